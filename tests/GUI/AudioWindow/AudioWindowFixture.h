#pragma once
// The audio CD window offscreen with the program's "Audio CD" document and its real track
// list: tracks made by sox, drops handed to the list as a drop would, recording workers, and
// emulated recorders for the burns.

#include <QMimeData>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <vector>

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/AudioLayout/AudioTrackWorkers.h"
#include "GUI/AudioWindow/AudioWinCtlr.h"
#include "GUI/MixedWindow/DataAudioWinCtlr.h"
#include "tests/GUI/ProjectWindow/support/WindowFixture.h"

namespace audiowindowtest {

// Workers that only remember what the list handed them.
class RecordingWorkers final : public gui::AudioTrackWorkers {
  public:
    struct Conversion {
        QString path, title, artist;
        int position;
    };
    explicit RecordingWorkers(gui::AudioLayoutCtlr& list) : AudioTrackWorkers(list) {}
    void convertAACToAIFFTitleArtistPosition(const QString& path, const QString& title,
                                             const QString& artist, int position) override {
        conversions.push_back({path, title, artist, position});
    }
    void startSwapCDTrackToHDThreadFromDriveRef(const std::vector<gui::CDTrackCopyJob>& jobs,
                                                deviceRef drive) override {
        copies.push_back({jobs, drive});
    }
    void startUpdateCDDBTimer() override { ++cddbStarts; }
    void setWindowIsClosing(bool closing) override { windowClosing = closing; }

    std::vector<Conversion> conversions;
    std::vector<std::pair<std::vector<gui::CDTrackCopyJob>, deviceRef>> copies;
    int cddbStarts = 0;
    bool windowClosing = false;
};

// The windows that take sound into a track list: the audio window, and the audio part of the
// mixed-mode and CD-Extra windows, which share its list, its Add panel and its project fields.
enum class TrackWindow { kAudio, kMixedMode, kCDExtra };
inline constexpr TrackWindow kTrackWindows[] = {TrackWindow::kAudio, TrackWindow::kMixedMode,
                                                TrackWindow::kCDExtra};
// "Audio", "MixedMode", "CDExtra": a test's name.
const char* TrackWindowName(TrackWindow kind);
// The document type a new project of the window's kind is asked for by.
QString TrackWindowDocumentType(TrackWindow kind);

class AudioWindowFixture : public projectwindowtest::WindowFixture<gui::AudioWinCtlr> {
  protected:
    ~AudioWindowFixture() override;

    // A shown audio window with recording workers (owned by the test).
    gui::AudioWinCtlr& NewWindow();
    // A shown window of `kind` with recording workers; List() and Shown() are its own from then
    // on.
    gui::BaseLayoutWinCtlr& NewWindow(TrackWindow kind);
    gui::BaseLayoutWinCtlr& Shown();
    gui::AudioLayoutCtlr& List() {
        return twin_ != nullptr ? *twin_->audioList() : *window->audioList();
    }
    RecordingWorkers& Workers() { return *workers; }

    // A stereo 44.1 kHz WAV of `seconds` made by sox below the test's folder.
    QString Tone(const std::string& name, double seconds = 1.0);
    QString PathOf(const std::string& relative) const;
    // `count` tracks appended straight to the list, titled by their names.
    void FillTracks(const std::vector<std::string>& names);

    // A file drag of `paths`, and the drag of `rows` that `from`'s table writes.
    static std::unique_ptr<QMimeData> FilesDrag(const QStringList& paths);
    static std::unique_ptr<QMimeData> RowsDrag(gui::AudioLayoutCtlr& from, const QList<int>& rows);
    // The operation validation answers for a drop at `row`.
    static unsigned Validate(gui::AudioLayoutCtlr& list, const QMimeData& data, int row);
    // Validates, then drops at the row validation chose; false when refused or failed.
    static bool Drop(gui::AudioLayoutCtlr& list, const QMimeData& data, int row);
    // The tracks' titles in list order.
    QStringList Titles();
    // Notifications posted with the table as object since the last call, in order.
    QStringList Posted();
    // The files the posted notifications named as left out since the last call, in order.
    gui::LeftOutFiles LeftOut();

    // The end of every refusal, with the track list editable.
    void ExpectIdle(deviceRef drive) { ExpectIdleWith(List(), drive); }

    RecordingWorkers* workers = nullptr;

  private:
    // Recording workers for `list`, and the notifications it posts watched.
    void Watch(gui::AudioLayoutCtlr& list);

    QStringList posted_;
    gui::LeftOutFiles leftOut_;
    // A mixed-mode or CD-Extra window, when NewWindow made one.
    std::unique_ptr<gui::DataAudioWinCtlr> twin_;
};

}  // namespace audiowindowtest
