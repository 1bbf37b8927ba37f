#include "engines/SoundPlayer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {

SoundPlayer::Hook &hook()
{
    static SoundPlayer::Hook h;
    return h;
}

void playWithQt(const QString &file)
{
    if (!QCoreApplication::instance() || !QFileInfo(file).isFile())
        return;
    if (QMediaDevices::defaultAudioOutput().isNull())
        return;
    // One effect per file, kept for the next engine; a new play restarts it
    // rather than waiting for the device.
    static QHash<QString, QSoundEffect *> effects;
    QSoundEffect *&effect = effects[file];
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
        effect->setSource(QUrl::fromLocalFile(file));
    }
    effect->stop();
    effect->play();
}

} // namespace

namespace SoundPlayer {

void play(const QString &file)
{
    if (file.isEmpty())
        return;
    if (hook())
        hook()(file);
    else
        playWithQt(file);
}

Hook setHook(Hook h)
{
    Hook previous = std::move(hook());
    hook() = std::move(h);
    return previous;
}

} // namespace SoundPlayer
