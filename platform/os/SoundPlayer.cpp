#include "platform/os/SoundPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QLibrary>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// Qt's GStreamer media backend uses the elements it creates without checking them, so on a machine without
// GStreamer's base plugins the first sound would crash the program. The elements are looked up first.
bool mediaBackendUsable()
{
    static const bool usable = [] {
        QLibrary gst(QStringLiteral("gstreamer-1.0"), 0);
        using InitCheck = int (*)(int *, char ***, void **);
        using FactoryFind = void *(*)(const char *);
        using ObjectUnref = void (*)(void *);
        const auto init = reinterpret_cast<InitCheck>(gst.resolve("gst_init_check"));
        const auto find = reinterpret_cast<FactoryFind>(gst.resolve("gst_element_factory_find"));
        const auto unref = reinterpret_cast<ObjectUnref>(gst.resolve("gst_object_unref"));
        if (!init || !find || !unref || !init(nullptr, nullptr, nullptr))
            return false;
        for (const char *element : {"uridecodebin", "audioconvert", "audioresample", "volume", "videoconvert",
                                    "videoscale", "input-selector"}) {
            void *factory = find(element);
            if (!factory)
                return false;
            unref(factory);
        }
        return true;
    }();
    return usable;
}

} // namespace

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
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !mediaBackendUsable())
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
