#include "platform/os/SoundPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent)
{
}

SoundPlayer::~SoundPlayer()
{
    stop();
}

void SoundPlayer::play(const QString &fileName)
{
    stop();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    // The media backend is loaded only once a sound is really wanted.
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this] { m_playing.clear(); });
    }
    m_playing = fileName;
    m_player->setSource(QUrl::fromLocalFile(fileName));
    m_player->play();
}

void SoundPlayer::stop()
{
    m_playing.clear();
    if (m_player)
        m_player->stop();
}
