#include "Platform/Kit/Multimedia/PreviewPlayer.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include "Platform/Kit/Multimedia/SoundCalls.h"

namespace platform::kit {

QWidget* makeVideoView(QWidget* parent) {
    const SoundCalls* calls = SoundModule();
    return calls != nullptr ? calls->makeVideoView(parent) : nullptr;
}

PreviewPlayer::PreviewPlayer() {
    if (const SoundCalls* calls = SoundModule())
        engine_ = calls->makePreviewEngine();
    if (engine_ == nullptr)
        return;
    engine_->setHandlers(
        [this] {
            if (onEnd_)
                onEnd_();
        },
        [this](const QString& message) {
            if (message.isEmpty()) {
                if (error_.isEmpty())
                    Fail(QStringLiteral("\"%1\" cannot be played.").arg(file_));
            } else {
                Fail(QStringLiteral("\"%1\" cannot be played: %2").arg(file_, message));
            }
        });
}

PreviewPlayer::~PreviewPlayer() {
    engine_.reset();  // its last calls may still reach this player's handlers
}

bool PreviewPlayer::setFile(const QString& path) {
    stop();
    error_.clear();
    file_.clear();
    if (engine_ == nullptr) {
        error_ = QStringLiteral("\"%1\" cannot be played: the sound system cannot be loaded.")
                     .arg(path);
        return false;
    }
    const QUrl url = QUrl::fromUserInput(path);
    const QFileInfo info(url.isLocalFile() ? url.toLocalFile() : path);
    if (!url.isLocalFile() || !info.isFile() || !info.isReadable()) {
        engine_->setSource(QString());
        error_ = QStringLiteral("\"%1\" is not a readable file on this computer.").arg(path);
        return false;
    }
    file_ = info.absoluteFilePath();
    engine_->setSource(file_);
    return true;
}

void PreviewPlayer::play() {
    if (engine_ != nullptr && !file_.isEmpty())
        engine_->play();
}

void PreviewPlayer::pause() {
    if (engine_ != nullptr)
        engine_->pause();
}

void PreviewPlayer::stop() {
    if (engine_ == nullptr)
        return;
    engine_->stop();
    engine_->setPosition(0);
}

bool PreviewPlayer::isPlaying() const {
    return engine_ != nullptr && engine_->isPlaying();
}

void PreviewPlayer::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (engine_ != nullptr)
        engine_->setVolume(static_cast<float>(volume_));
}

qint64 PreviewPlayer::position() const {
    return engine_ != nullptr ? engine_->position() : 0;
}

void PreviewPlayer::setPosition(qint64 milliseconds) {
    if (engine_ != nullptr)
        engine_->setPosition(std::clamp<qint64>(milliseconds, 0, std::max<qint64>(duration(), 0)));
}

qint64 PreviewPlayer::duration() const {
    return engine_ != nullptr ? engine_->duration() : 0;
}

void PreviewPlayer::setVideoOutput(QObject* output) {
    if (engine_ != nullptr)
        engine_->setVideoOutput(output);
}

void PreviewPlayer::Fail(const QString& message) {
    error_ = message;
    if (onError_)
        onError_(message);
}

}  // namespace platform::kit
