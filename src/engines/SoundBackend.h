#pragma once

#include <QString>
#include <QtPlugin>

#include <functional>

// What plays the sounds: a plug-in in the private library folder, so Qt
// Multimedia and the audio stack are loaded with the first sound rather
// than by every program start.
class SoundBackend
{
public:
    virtual ~SoundBackend() = default;

    // Plays the file from its start, asynchronously; a file already playing
    // restarts. Silent without an audio device. `failed` is called once,
    // on the caller's thread, when there is no device or the file cannot be
    // played.
    virtual void play(const QString &file, const std::function<void()> &failed) = 0;
    virtual bool isPlaying(const QString &file) const = 0;
};

#define SoundBackend_iid "de.velmara.SoundBackend/1"
Q_DECLARE_INTERFACE(SoundBackend, SoundBackend_iid)
