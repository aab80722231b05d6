#pragma once
// Plays a local sound or movie file for a preview: play, pause, stop, volume, position,
// duration and a call at the end. Remote URLs are refused. Without a sound output the
// preview still runs (silently) where the media backend allows, and never crashes; without
// the sound module every file is refused with a sentence saying so.

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace platform::kit {

class PreviewEngine;

// A widget that shows a preview player's movie (hand it to setVideoOutput); null when the
// sound module cannot be loaded.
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

    // Where a movie's pictures go (a view from makeVideoView); null for none.
    void setVideoOutput(QObject* output);

  private:
    void Fail(const QString& message);

    std::unique_ptr<PreviewEngine> engine_;  // null when the sound module cannot be loaded
    QString file_;
    QString error_;
    double volume_ = 1.0;
    std::function<void()> onEnd_;
    std::function<void(const QString&)> onError_;
};

}  // namespace platform::kit
