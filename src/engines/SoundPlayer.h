#pragma once

#include <QString>

#include <functional>

// The sounds of a run. Played asynchronously; silent without an audio
// device, and a file that cannot be played is ignored.
namespace SoundPlayer {

void play(const QString &file);

// The options dialog's test: plays the file unless it is playing already;
// `failed` is called when it cannot be played (no file, no device, no
// player, not a sound).
void tryOut(const QString &file, const std::function<void()> &failed);

// Replaces the player (tests record the files, headless tools stay silent);
// returns the previous one. An empty hook restores the real player.
using Hook = std::function<void(const QString &file)>;
Hook setHook(Hook hook);

} // namespace SoundPlayer
