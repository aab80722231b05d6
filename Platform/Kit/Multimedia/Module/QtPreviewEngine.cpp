// The preview player's engine on Qt Multimedia.
#include "Platform/Kit/Multimedia/Module/QtPreviewEngine.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace platform::kit {
namespace {

// Pairs one QMediaPlayer with one QAudioOutput and forwards each call: the volume goes to the
// output, the rest to the player. The constructor must link the two, since a QMediaPlayer has no
// audio output until it is given one.
class QtPreviewEngine final : public PreviewEngine {
  public:
    QtPreviewEngine() { player_.setAudioOutput(&audio_); }
    ~QtPreviewEngine() override { player_.stop(); }

    void setSource(const QString& file) override {
        // An empty name becomes an empty QUrl, which unloads the current media. fromLocalFile
        // takes the name literally, so a '#' or '%' in it stays part of the file name.
        player_.setSource(file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file));
    }
    void play() override { player_.play(); }
    void pause() override { player_.pause(); }
    void stop() override { player_.stop(); }
    bool isPlaying() const override {
        return player_.playbackState() == QMediaPlayer::PlayingState;
    }
    void setVolume(float volume) override { audio_.setVolume(volume); }
    qint64 position() const override { return player_.position(); }
    void setPosition(qint64 milliseconds) override { player_.setPosition(milliseconds); }
    qint64 duration() const override { return player_.duration(); }
    void setVideoOutput(QObject* output) override { player_.setVideoOutput(output); }

    // Replaces the earlier pair of handlers. Both stored connections are cut first, so a second
    // call does not make each event report twice; on the first call they are still empty and the
    // disconnects do nothing.
    void setHandlers(std::function<void()> ended,
                     std::function<void(const QString&)> failed) override {
        // Only this engine's own connections: the player's others serve its video output.
        QObject::disconnect(statusChanged_);
        QObject::disconnect(errorOccurred_);
        statusChanged_ =
            QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_,
                             [ended, failed](QMediaPlayer::MediaStatus status) {
                                 // The status carries no text, so an unplayable file is reported
                                 // here with an empty message. The player's error signal below may
                                 // report the same file with a message.
                                 if (status == QMediaPlayer::EndOfMedia && ended)
                                     ended();
                                 else if (status == QMediaPlayer::InvalidMedia && failed)
                                     failed(QString());
                             });
        errorOccurred_ = QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_,
                                          [failed](QMediaPlayer::Error, const QString& message) {
                                              if (failed)
                                                  failed(message);
                                          });
    }

  private:
    QAudioOutput audio_;  // outlives the player that plays into it
    QMediaPlayer player_;
    QMetaObject::Connection statusChanged_;
    QMetaObject::Connection errorOccurred_;
};

}  // namespace

std::unique_ptr<PreviewEngine> makeQtPreviewEngine() {
    return std::make_unique<QtPreviewEngine>();
}

}  // namespace platform::kit
