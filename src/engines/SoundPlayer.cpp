#include "engines/SoundPlayer.h"

#include "common/Folders.h"
#include "engines/SoundBackend.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

#include <cstdio>

namespace {

SoundPlayer::Hook &hook()
{
    static SoundPlayer::Hook h;
    return h;
}

// Loaded with the first sound and kept; nullptr when the plug-in is missing.
SoundBackend *backend()
{
    static SoundBackend *const instance = [] () -> SoundBackend * {
        QPluginLoader loader(Folders::privateLibraryFolder() + QStringLiteral("libvelmara_sound.so"));
        SoundBackend *b = qobject_cast<SoundBackend *>(loader.instance());
        if (!b)
            std::fprintf(stderr, "velmara: %s\n", qPrintable(loader.errorString()));
        return b;
    }();
    return instance;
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
