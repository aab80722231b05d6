// Shows the data and video editing of the project windows in a real X server and saves what
// the screen shows: editing_screenshots OUTPUT-FOLDER (run under xvfb-run). Saves
// data-window.png (outline and options drawer), properties-sheet.png, filter-sheet.png and
// video-window.png (track table and preview drawer).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "GUI/Defaults/ApplicationDefaults.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/ProjectWindow/support/ReferenceWindows.h"
#include "tests/GUI/support/LayoutFills.h"
#include "tests/support/TempDir.h"

namespace {

using projectwindowtest::ReferenceWinCtlr;

// The whole screen once the windows painted: drawers and sheets are windows of their own.
bool Save(const QString& path) {
    // qWait keeps events running while it waits, so the windows can paint and the drawers and
    // sheets can finish opening.
    QTest::qWait(800);
    const QImage screen = QApplication::primaryScreen()->grabWindow(0).toImage();
    // A failed grab gives a null image. The file format follows from the suffix of the path.
    return !screen.isNull() && screen.save(path);
}

// Makes the parent folders and a file of the given length without writing content, since resize
// alone sets the size that the outline shows. The path comes back even if the file could not be
// opened, so that calls can stand inside a path list.
QString Write(const QString& path, qint64 bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.resize(bytes);
    return path;
}

// Takes three pictures of one window, each building on the state the previous one left, so the
// order of the steps matters.
bool DataScenes(const QString& scratch, const QString& out) {
    projectwindowtest::ReferenceDataWinCtlr w;
    w.showWindow();
    w.window()->move(20, 20);
    w.window()->resize(560, 420);
    const QString docs = scratch + "/Documents";
    Write(docs + "/Report.pdf", 420000);
    Write(docs + "/Notes.txt", 3000);
    Write(docs + "/Photos/Beach.jpg", 2400000);
    Write(docs + "/Photos/Harbour.jpg", 1800000);
    // Calls the end handler of the open panel directly with the paths and a result code, so no
    // file dialog has to be shown.
    w.DLopenDataPanelDidEnd({docs, Write(scratch + "/Read Me.txt", 1200)}, 1);
    // The folder is read in the background. Events must run for the reading to end, and the rows
    // used below exist only afterwards.
    while (w.isReadingFolders())
        QTest::qWait(20);
    w.DLnewDataItem(nullptr);
    auto* formats = w.outlet<platform::kit::PopUpButton>("formatButton");
    formats->selectItemWithTag(512);
    w.toggleFormat(formats);
    auto* outline = w.outlet<platform::kit::OutlineView>("dataLayoutView");
    // Once row 1 is expanded its children take the rows from 2 on, which the properties sheet
    // below relies on.
    outline->expandItem(outline->itemAtRow(1));
    w.DLtoggleDataOptions(nullptr);
    bool saved = Save(out + "/data-window.png");
    // The second toggle closes the drawer again, to keep it out of the next picture.
    w.DLtoggleDataOptions(nullptr);

    outline->selectItem(outline->itemAtRow(2));  // a file of the folder
    w.doubleDataAction(nullptr);
    // Save stands first in the condition, so this picture is taken even when an earlier one
    // failed.
    saved = Save(out + "/properties-sheet.png") && saved;
    w.FPCancelAction(nullptr);

    auto* filter = w.outlet<platform::kit::PopUpButton>("dataFilterButton");
    // The last entry of the pop-up is the one that opens the sheet instead of choosing a filter.
    filter->setCurrentIndex(filter->count() - 1);
    w.dataFilterChange(filter);
    w.dataFilterAdd(nullptr);
    saved = Save(out + "/filter-sheet.png") && saved;
    w.dataFilterClose(nullptr);
    return saved;
}

bool VideoScene(const QString& scratch, const QString& out) {
    const QString movie = scratch + "/Holiday.mpg";
    QProcess ffmpeg;
    // ffmpeg generates a test picture and silence itself, so no sample file is needed. Both
    // sources are endless; -t ends the movie after 3 seconds.
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=352x288:r=25", "-f", "lavfi",
                  "-i", "anullsrc=r=44100:cl=stereo", "-t", "3", "-target", "pal-vcd", movie});
    // waitForFinished also returns false when ffmpeg could not be started, so a missing tool fails
    // the scene.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return false;
    projectwindowtest::ReferenceVCDWinCtlr w;
    w.showWindow();
    w.window()->move(330, 40);
    w.window()->resize(520, 360);
    w.openVideoPanelDidEndLayout({movie, movie}, 1);
    // The tracks are filled in after the handler returns, so row 0 can be selected only after this
    // wait.
    testsupport::WaitForLayoutFills();
    w.outlet<platform::kit::TableView>("vcdLayoutView")->selectRow(0);
    w.VLtableViewSelectionDidChange(nullptr);
    w.doubleVideoAction(nullptr);
    return Save(out + "/video-window.png");
}

// Creates the folder before the variable points to it; the 1 makes setenv replace a value already
// set.
void SetFolder(const char* variable, const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    ::setenv(variable, path.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    // The user's own defaults and caches stay untouched.
    testsupport::TempDir home;
    // The variables must be set before QApplication and the defaults are created, since paths are
    // derived from them from then on.
    SetFolder("HOME", home.Path());
    SetFolder("XDG_CONFIG_HOME", home.Path() / "config");
    SetFolder("XDG_CACHE_HOME", home.Path() / "cache");
    QApplication app(argc, argv);
    gui::registerApplicationDefaults(platform::kit::UserDefaults::standard());
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QString scratch = QString::fromStdString((home.Path() / "files").string());
    // Both scenes run before the results are looked at, so a failure in the first still leaves the
    // video picture.
    const bool data = DataScenes(scratch, out);
    const bool video = VideoScene(scratch, out);
    if (!data || !video)
        std::fprintf(stderr, "a scene could not be saved\n");
    return data && video ? 0 : 1;
}
