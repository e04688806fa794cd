#include "scheme/tables/AlarmSound.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include "scheme/tables/FileData.h"

namespace AlarmSound {

namespace {

TPlayerFactory& Factory()
{
    static TPlayerFactory factory;
    return factory;
}

// Said once for the whole library, not per view or per alarm.
void TellOnce(const std::string& text)
{
    static bool told = false;
    if (told)
        return;
    told = true;
    FileData::Journal(text);
}

class TQtPlayer : public TSoundPlayer {
public:
    bool Open(const std::string& path) override
    {
        if (QMediaDevices::audioOutputs().isEmpty()) {
            TellOnce("Звук тревог отключён: нет устройства вывода звука");
            return false;
        }
        if (!FPlayer) {
            FOutput = std::make_unique<QAudioOutput>();
            FPlayer = std::make_unique<QMediaPlayer>();
            FPlayer->setAudioOutput(FOutput.get());
            QObject::connect(FPlayer.get(), &QMediaPlayer::errorOccurred, [](QMediaPlayer::Error, const QString& text) {
                TellOnce("Звук тревог: " + text.toStdString());
            });
            QObject::connect(FPlayer.get(), &QMediaPlayer::mediaStatusChanged, FPlayer.get(),
                             [this](QMediaPlayer::MediaStatus status) {
                                 if (status == QMediaPlayer::EndOfMedia && OnFinished)
                                     OnFinished();
                             });
        }
        FPlayer->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
        return true;
    }

    void Play() override
    {
        if (FPlayer)
            FPlayer->play();
    }

    void Pause() override
    {
        if (FPlayer)
            FPlayer->pause();
    }

    void Stop() override
    {
        if (FPlayer)
            FPlayer->stop();
    }

    bool IsPlaying() const override { return FPlayer && FPlayer->playbackState() == QMediaPlayer::PlayingState; }

private:
    std::unique_ptr<QAudioOutput> FOutput;
    std::unique_ptr<QMediaPlayer> FPlayer;
};

}  // namespace

void SetPlayerFactory(TPlayerFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<TSoundPlayer> MakePlayer()
{
    if (Factory())
        return Factory()();
    return std::make_unique<TQtPlayer>();
}

}  // namespace AlarmSound
