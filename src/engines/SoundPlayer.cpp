/*
 * Routes sound requests either to a replaceable hook or to a sound plug-in fetched through
 * PrivatePlugin on each call. play ignores empty names and gives anything else to a set hook.
 * Otherwise it plays only an existing, readable file while a QCoreApplication runs, and it always
 * passes an absolute path. tryOut bypasses the hook and calls failed when the file or the plug-in
 * is missing.
 */
#include "engines/SoundPlayer.h"

#include "common/PrivatePlugin.h"
#include "engines/SoundBackend.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <cstdio>

namespace {

SoundPlayer::Hook &hook()
{
    static SoundPlayer::Hook h;
    return h;
}

// Loaded with the first sound; nullptr when the plug-in is missing.
SoundBackend *backend()
{
    QString error;
    SoundBackend *b = PrivatePlugin::load<SoundBackend>(QStringLiteral("libvelmara_sound.so"), &error);
    if (!b) {
        // Only the first load error of the process reaches stderr, so repeated sounds without the
        // plug-in stay quiet.
        static std::atomic_bool told = false;
        if (!told.exchange(true))
            std::fprintf(stderr, "velmara: %s\n", qPrintable(error));
    }
    return b;
}

bool playable(const QString &file)
{
    const QFileInfo info(file);
    return QCoreApplication::instance() && info.isFile() && info.isReadable();
}

} // namespace

namespace SoundPlayer {

void play(const QString &file)
{
    if (file.isEmpty())
        return;
    if (hook()) {
        hook()(file);
        return;
    }
    if (!playable(file))
        return;
    if (SoundBackend *b = backend())
        b->play(QFileInfo(file).absoluteFilePath(), {});
}

void tryOut(const QString &file, const std::function<void()> &failed)
{
    SoundBackend *b = playable(file) ? backend() : nullptr;
    if (!b) {
        failed();
        return;
    }
    const QString path = QFileInfo(file).absoluteFilePath();
    if (!b->isPlaying(path))
        b->play(path, failed);
}

Hook setHook(Hook h)
{
    Hook previous = std::move(hook());
    hook() = std::move(h);
    return previous;
}

} // namespace SoundPlayer
