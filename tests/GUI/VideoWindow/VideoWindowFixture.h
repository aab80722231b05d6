#pragma once
// The Video CD and Super Video CD windows offscreen over emulated recorders: the project
// window fixture with the program's documents, movies made by ffmpeg, drags as the table
// receives them, and the notifications the table posted.

#include <QMimeData>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

#include "GUI/VideoLayout/VCDLayoutCtlr.h"
#include "GUI/VideoWindow/VCDWinCtlr.h"
#include "tests/GUI/ProjectWindow/support/WindowFixture.h"

namespace videowindowtest {

class VideoWindowFixture : public projectwindowtest::WindowFixture<gui::MovieDiscWinCtlr> {
  protected:
    ~VideoWindowFixture() override;

    // A shown window of the kind (owned by the test, idle-waited at the end).
    gui::MovieDiscWinCtlr& NewWindow(bool superVideoCD = false);
    gui::VCDLayoutCtlr& Table() { return *window->videoTable(); }
    platform::kit::TableView& View() { return *Table().tableView(); }

    // Movies of `seconds` made by ffmpeg for its pal-vcd and pal-svcd targets (shared by the
    // build tree), and an MP3 file under the name `name`.
    static QString VideoCDMovie(double seconds = 5);
    static QString SuperVideoCDMovie(double seconds = 5);
    QString Mp3File(const char* name);
    // A copy of `movie` in the test's folder named `name`.
    QString CopyOf(const QString& movie, const char* name);

    // A drag of files from outside, and one of rows of the window's table.
    static std::unique_ptr<QMimeData> FilesDrag(const QStringList& paths);
    std::unique_ptr<QMimeData> RowsDrag(gui::VCDLayoutCtlr& from, const QList<int>& rows);
    // What the table answers a drag at `row`, and the result of dropping it there, once what
    // it brought went in.
    unsigned Validate(gui::VCDLayoutCtlr& to, const QMimeData& data, int row);
    bool Drop(gui::VCDLayoutCtlr& to, const QMimeData& data, int row);
    // Drops `paths` at the table's end and waits for them.
    void AddMovies(const QStringList& paths);
    // Chooses `paths` in the window's Add panel and waits for the adding to end.
    void AddThroughPanel(const QStringList& paths);
    QStringList Titles();

    // The notifications posted by the window's table since the last Clear.
    int Posted(const QString& name) const;
    QStringList PostedInOrder() const { return posted_; }
    void ClearPosted() { posted_.clear(); }

    void ChooseDestination(deviceRef writer);
    // The end of every refusal, with the table editable.
    void ExpectIdle(deviceRef drive) { ExpectIdleWith(Table(), drive); }

  private:
    void Observe();
    QStringList posted_;
};

}  // namespace videowindowtest
