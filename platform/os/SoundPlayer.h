#pragma once

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

// Plays a notice's sound file once. A file that is missing or cannot be played (no sound device, no media
// backend on the machine, a format the system cannot decode) is skipped silently.
class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    void play(const QString &fileName);
    void stop();
    // The file of the last play that was started, empty after stop or a file that is not there.
    QString playing() const { return m_playing; }

private:
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QString m_playing;
};
