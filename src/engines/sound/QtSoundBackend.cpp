/*
 * Plays sound files with Qt Multimedia, as a plugin implementing SoundBackend. Each file gets one
 * QSoundEffect, created on first play and kept in a hash for later calls. A repeated play stops
 * and restarts that effect. The optional failed callback runs when there is no default audio
 * output, or when the effect reports an error, either at once or later on a status change.
 */
#include "engines/SoundBackend.h"

#include <QAudioDevice>
#include <QHash>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

class QtSoundBackend : public QObject, public SoundBackend
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SoundBackend_iid)
    Q_INTERFACES(SoundBackend)

public:
    void play(const QString &file, const std::function<void()> &failed) override
    {
        if (QMediaDevices::defaultAudioOutput().isNull()) {
            if (failed)
                failed();
            return;
        }
        // One effect per file, kept for the next engine; a new play restarts
        // it rather than waiting for the device.
        QPointer<QSoundEffect> &effect = m_effects[file];
        if (!effect) {
            effect = new QSoundEffect(this);
            effect->setSource(QUrl::fromLocalFile(file));
        }
        if (failed) {
            QSoundEffect *e = effect;
            // An effect that already failed reports it here and is not played.
            if (e->status() == QSoundEffect::Error) {
                failed();
                return;
            }
            // The connection lives in a shared pointer that the lambda captures, so the lambda can
            // disconnect itself. It does so on the first Error or Ready, which makes failed run at
            // most once per connection.
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(e, &QSoundEffect::statusChanged, this, [e, failed, connection] {
                if (e->status() == QSoundEffect::Error) {
                    disconnect(*connection);
                    failed();
                } else if (e->status() == QSoundEffect::Ready) {
                    disconnect(*connection);
                }
            });
        }
        effect->stop();
        effect->play();
    }

    bool isPlaying(const QString &file) const override
    {
        // value() gives a null pointer for an unknown file, which counts as not playing.
        const QPointer<QSoundEffect> effect = m_effects.value(file);
        return effect && effect->isPlaying();
    }

private:
    QHash<QString, QPointer<QSoundEffect>> m_effects;
};

#include "QtSoundBackend.moc"
