#pragma once
// Plays a local sound or movie file for a preview: play, pause, stop, volume, position,
// duration and a call at the end. Remote URLs are refused. Without a sound output the
// preview still runs (silently) where the media backend allows, and never crashes; without
// the sound module every file is refused with a sentence saying so. A player made while the
// media system still starts (PreviewPreparation.h) takes its file and settings at once and
// plays once that system runs.

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace platform::kit {

class PreviewEngine;

// A widget that shows a preview player's movie (for setVideoOutput's maker); null when the
// sound module cannot be loaded. Made on the main thread once the media system runs.
QWidget* makeVideoView(QWidget* parent);

class PreviewPlayer {
  public:
    PreviewPlayer();
    ~PreviewPlayer();
    PreviewPlayer(const PreviewPlayer&) = delete;
    PreviewPlayer& operator=(const PreviewPlayer&) = delete;

    // False, with error() set, for a path that is not an existing local file.
    bool setFile(const QString& path);
    const QString& file() const { return file_; }

    void play();
    void pause();
    // Stops and goes back to the start.
    void stop();
    bool isPlaying() const;

    // 0.0 (silent) .. 1.0
    void setVolume(double volume);
    double volume() const { return volume_; }

    // Milliseconds; the duration is 0 until the file has been read.
    qint64 position() const;
    void setPosition(qint64 milliseconds);
    qint64 duration() const;

    // Called on the main thread when playing reached the end, and when the file cannot be
    // played, with a sentence saying why.
    void setOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }
    void setOnError(std::function<void(const QString& message)> onError) {
        onError_ = std::move(onError);
    }
    const QString& error() const { return error_; }

    // Where a movie's pictures go: `make` makes it (a view from makeVideoView; null for
    // none) once the media system runs, which a view needs.
    void setVideoOutput(std::function<QObject*()> make);

  private:
    // The media system runs: makes the engine and hands it what it was given meanwhile.
    void StartEngine();
    void Fail(const QString& message);

    bool started_ = false;                   // StartEngine ran
    std::unique_ptr<PreviewEngine> engine_;  // null when the sound module cannot be loaded
    bool playWhenStarted_ = false;           // play() came before the engine
    std::function<QObject*()> makeVideoOutput_;
    // A player gone before the media system runs is not started.
    std::shared_ptr<PreviewPlayer*> self_;
    QString file_;
    QString error_;
    double volume_ = 1.0;
    std::function<void()> onEnd_;
    std::function<void(const QString&)> onError_;
};

}  // namespace platform::kit
