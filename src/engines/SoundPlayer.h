#pragma once

#include <QString>

#include <functional>

// The sounds of a run. Played asynchronously; silent without an audio
// device, and a file that cannot be played is ignored.
namespace SoundPlayer {

void play(const QString &file);

// Replaces the player (tests record the files, headless tools stay silent);
// returns the previous one. An empty hook restores the real player.
using Hook = std::function<void(const QString &file)>;
Hook setHook(Hook hook);

} // namespace SoundPlayer
