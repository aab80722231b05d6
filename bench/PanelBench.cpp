// The file panel's main thread over a large folder, in the release build, offscreen:
//
//   QT_QPA_PLATFORM=offscreen panel_bench [files]     (200,000 by default)
//
// close: a panel that listed the folder goes away, against freeing the same rows in place (what
// the panel's end held the main thread for while the rows were freed there). accept: a Save
// whose file system answers only after 150 ms, against that wait (what the accept held while
// the path was asked about there). Medians of five rounds, in milliseconds, with the ratio.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "Platform/Kit/Widgets/Panels/FilePanelDialog.h"
#include "Platform/Kit/Widgets/Panels/FolderEntries.h"
#include "Platform/Kit/Widgets/Panels/FolderModel.h"
#include "Platform/Kit/Widgets/Panels/PathFacts.h"

namespace {

using namespace platform::kit;

constexpr int kRounds = 5;
constexpr auto kSlowCheck = std::chrono::milliseconds(150);

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Milliseconds(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void PumpUntil(const std::function<bool()>& done) {
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

// A shown panel over `folder`, once it has listed it.
FilePanelDialog* ListedPanel(bool save, const QString& folder) {
    auto* dialog = new FilePanelDialog(save);
    dialog->setDirectory(folder);
    dialog->show();
    PumpUntil([dialog] { return !dialog->model()->isLoading(); });
    return dialog;
}

struct Row {
    const char* step;
    double ours;
    double baseline;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 200000;
    QTemporaryDir dir;
    for (int i = 0; i < files; ++i)
        QFile(dir.filePath(QStringLiteral("track %1.wav").arg(i))).open(QIODevice::WriteOnly);

    std::vector<double> closes, freesInPlace;
    for (int round = 0; round < kRounds; ++round) {
        FilePanelDialog* dialog = ListedPanel(false, dir.path());
        closes.push_back(Milliseconds([dialog] { delete dialog; }));
        FolderListing listing = readFolderEntries(dir.path(), {}, std::atomic_bool(false));
        freesInPlace.push_back(
            Milliseconds([&listing] { std::vector<FolderEntry>().swap(listing.entries); }));
    }

    setPathFactsSource([](const QString& path) {
        std::this_thread::sleep_for(kSlowCheck);
        const QFileInfo info(path);
        return PathFacts{info.exists(), info.isDir()};
    });
    std::vector<double> accepts, checks;
    for (int round = 0; round < kRounds; ++round) {
        FilePanelDialog* dialog = ListedPanel(true, dir.path());
        dialog->nameField()->setText(QStringLiteral("new %1.qrz").arg(round));
        QElapsedTimer answered;
        answered.start();
        accepts.push_back(Milliseconds([dialog] { dialog->accept(); }));
        PumpUntil([dialog] { return !dialog->isVisible(); });
        checks.push_back(static_cast<double>(answered.nsecsElapsed()) / 1e6);
        delete dialog;
    }
    setPathFactsSource({});

    std::printf("a folder of %d files (ms on the main thread; median of %d rounds)\n", files,
                kRounds);
    std::printf("%-8s %10s %10s %10s\n", "step", "panel", "in place", "ratio");
    for (const Row& row : {Row{"close", Median(closes), Median(freesInPlace)},
                           Row{"accept", Median(accepts), Median(checks)}})
        std::printf("%-8s %10.2f %10.2f %10.4f\n", row.step, row.ours, row.baseline,
                    row.ours / row.baseline);
    return 0;
}
