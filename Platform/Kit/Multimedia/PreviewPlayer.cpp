#include "Platform/Kit/Multimedia/PreviewPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>

namespace platform::kit {

PreviewPlayer::PreviewPlayer()
    : player_(std::make_unique<QMediaPlayer>()), audio_(std::make_unique<QAudioOutput>()) {
    player_->setAudioOutput(audio_.get());
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, player_.get(),
                     [this](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia && onEnd_)
                             onEnd_();
                         else if (status == QMediaPlayer::InvalidMedia && error_.isEmpty())
                             Fail(QStringLiteral("\"%1\" cannot be played.").arg(file_));
                     });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                     [this](QMediaPlayer::Error, const QString& message) {
                         Fail(QStringLiteral("\"%1\" cannot be played: %2").arg(file_, message));
                     });
}

PreviewPlayer::~PreviewPlayer() {
    player_->stop();
}

bool PreviewPlayer::setFile(const QString& path) {
    player_->stop();
    error_.clear();
    const QUrl url = QUrl::fromUserInput(path);
    const QFileInfo info(url.isLocalFile() ? url.toLocalFile() : path);
    if (!url.isLocalFile() || !info.isFile() || !info.isReadable()) {
        file_.clear();
        player_->setSource(QUrl());
        error_ = QStringLiteral("\"%1\" is not a readable file on this computer.").arg(path);
        return false;
    }
    file_ = info.absoluteFilePath();
    player_->setSource(QUrl::fromLocalFile(file_));
    return true;
}

void PreviewPlayer::play() {
    if (!file_.isEmpty())
        player_->play();
}

void PreviewPlayer::pause() {
    player_->pause();
}

void PreviewPlayer::stop() {
    player_->stop();
    player_->setPosition(0);
}

bool PreviewPlayer::isPlaying() const {
    return player_->playbackState() == QMediaPlayer::PlayingState;
}

void PreviewPlayer::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
    audio_->setVolume(static_cast<float>(volume_));
}

qint64 PreviewPlayer::position() const {
    return player_->position();
}

void PreviewPlayer::setPosition(qint64 milliseconds) {
    player_->setPosition(std::clamp<qint64>(milliseconds, 0, std::max<qint64>(duration(), 0)));
}

qint64 PreviewPlayer::duration() const {
    return player_->duration();
}

void PreviewPlayer::setVideoOutput(QObject* output) {
    player_->setVideoOutput(output);
}

void PreviewPlayer::Fail(const QString& message) {
    error_ = message;
    if (onError_)
        onError_(message);
}

}  // namespace platform::kit
