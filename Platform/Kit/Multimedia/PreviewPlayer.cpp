/*
 * Keeps a preview's file, volume, video output and wish to play, and passes them to an engine that
 * may come later. The constructor asks for the media system; once it runs, StartEngine makes the
 * engine and replays what was stored. Until then the setters only record, and afterwards they
 * record and forward. `started_` together with a null `engine_` means the sound module could not
 * be loaded, which is reported as an error and not retried by the player.
 */
#include "Platform/Kit/Multimedia/PreviewPlayer.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <utility>

#include "Platform/Kit/Multimedia/PreviewPreparation.h"
#include "Platform/Kit/Multimedia/SoundCalls.h"

namespace platform::kit {

QWidget* makeVideoView(QWidget* parent) {
    const SoundCalls* calls = SoundModule();
    return calls != nullptr ? calls->makeVideoView(parent) : nullptr;
}

// The callback may run at once, inside this constructor, when the media system is already up. That
// works because the members are all initialised before the body begins.
PreviewPlayer::PreviewPlayer() : self_(std::make_shared<PreviewPlayer*>(this)) {
    whenPreviewsPrepared([weak = std::weak_ptr<PreviewPlayer*>(self_)] {
        if (const auto self = weak.lock())
            (*self)->StartEngine();
    });
}

void PreviewPlayer::StartEngine() {
    started_ = true;
    if (const SoundCalls* calls = SoundModule())
        engine_ = calls->makePreviewEngine();
    if (engine_ == nullptr) {
        // With no file chosen yet there is nothing to report; setFile() gives the same sentence
        // later. The exchange empties `file_` while building the message, so a later play()
        // returns early.
        if (!file_.isEmpty())
            Fail(QStringLiteral("\"%1\" cannot be played: the sound system cannot be loaded.")
                     .arg(std::exchange(file_, QString())));
        return;
    }
    engine_->setHandlers(
        [this] {
            if (onEnd_)
                onEnd_();
        },
        [this](const QString& message) {
            // An empty message comes without a cause, so it must not replace a more telling error
            // already recorded. A message with text replaces whatever is there.
            if (message.isEmpty()) {
                if (error_.isEmpty())
                    Fail(QStringLiteral("\"%1\" cannot be played.").arg(file_));
            } else {
                Fail(QStringLiteral("\"%1\" cannot be played: %2").arg(file_, message));
            }
        });
    // The stored settings go in before the source, and the source before play(), so playback
    // starts with the right volume and picture output.
    engine_->setVolume(static_cast<float>(volume_));
    if (makeVideoOutput_)
        engine_->setVideoOutput(makeVideoOutput_());
    if (!file_.isEmpty())
        engine_->setSource(file_);
    // The flag is cleared as it is read. `engine_` is set by now, so play() reaches the engine and
    // does not set the flag again.
    if (std::exchange(playWhenStarted_, false))
        play();
}

// Members are destroyed in reverse order of declaration, so without the reset `onEnd_`, `onError_`
// and `error_` would be gone before the engine.
PreviewPlayer::~PreviewPlayer() {
    engine_.reset();  // its last calls may still reach this player's handlers
}

bool PreviewPlayer::setFile(const QString& path) {
    // Also cancels a play() still waiting for the engine, so that it does not carry over to the
    // new file.
    stop();
    error_.clear();
    file_.clear();
    // A null engine before StartEngine ran only means "not yet", and the file is then accepted.
    if (started_ && engine_ == nullptr) {
        error_ =
            QStringLiteral("\"%1\" cannot be played: the sound system cannot be loaded.").arg(path);
        return false;
    }
    const QUrl url = QUrl::fromUserInput(path);
    const QFileInfo info(url.isLocalFile() ? url.toLocalFile() : path);
    if (!url.isLocalFile() || !info.isFile() || !info.isReadable()) {
        // Unloads the previous media, so a refused path does not leave the old file in the engine.
        if (engine_ != nullptr)
            engine_->setSource(QString());
        error_ = QStringLiteral("\"%1\" is not a readable file on this computer.").arg(path);
        return false;
    }
    file_ = info.absoluteFilePath();
    if (engine_ != nullptr)
        engine_->setSource(file_);
    return true;
}

void PreviewPlayer::play() {
    if (file_.isEmpty())
        return;
    if (engine_ != nullptr)
        engine_->play();
    else
        playWhenStarted_ = true;
}

void PreviewPlayer::pause() {
    playWhenStarted_ = false;
    if (engine_ != nullptr)
        engine_->pause();
}

void PreviewPlayer::stop() {
    // Cleared even without an engine, which is how a play() made too early is taken back.
    playWhenStarted_ = false;
    if (engine_ == nullptr)
        return;
    engine_->stop();
    engine_->setPosition(0);
}

bool PreviewPlayer::isPlaying() const {
    // Before the engine exists, a waiting play() counts as playing.
    return engine_ != nullptr ? engine_->isPlaying() : playWhenStarted_;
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
    // With a duration of 5000, 9000 becomes 5000 and -20 becomes 0; while the duration is still 0,
    // each request becomes 0. The inner max keeps the upper bound from falling below the lower
    // one, which std::clamp requires.
    if (engine_ != nullptr)
        engine_->setPosition(std::clamp<qint64>(milliseconds, 0, std::max<qint64>(duration(), 0)));
}

qint64 PreviewPlayer::duration() const {
    return engine_ != nullptr ? engine_->duration() : 0;
}

void PreviewPlayer::setVideoOutput(std::function<QObject*()> make) {
    // The maker is kept and called by StartEngine when there is no engine yet. With an engine it
    // is called now, and an empty maker takes the output away.
    makeVideoOutput_ = std::move(make);
    if (engine_ != nullptr)
        engine_->setVideoOutput(makeVideoOutput_ ? makeVideoOutput_() : nullptr);
}

void PreviewPlayer::Fail(const QString& message) {
    // Stored before the callback runs, so the handler can already read error().
    error_ = message;
    if (onError_)
        onError_(message);
}

}  // namespace platform::kit
