// The file panel's main thread over a large folder, in the release build, offscreen:
//
//   QT_QPA_PLATFORM=offscreen panel_bench [files]     (200,000 by default)
//
// close: a panel that listed the folder goes away, against freeing the same rows in place (what
// the panel's end held the main thread for while the rows were freed there). accept: a Save
// whose file system answers only after 150 ms, against that wait (what the accept held while
// the path was asked about there). select: Ctrl+A over the listed folder of an Add panel
// (the view's selection and the name field), against listing the selection's rows as the view
// does (what the panel's choice was read from there). answer: Open pressed with every row
// chosen, against the same check of the paths on the main thread's clock; every chosen file
// must come back, in the list's order, also for 20,000 files of 200-byte names. heard: the
// same Ctrl+A with assistive technology listening (told of the change's first row), against
// listing the selection's indexes, as the view's tree told of its first one there. asked: a
// reader's count of the rows and cells chosen, against counting them index by index. Medians of
// five rounds, in milliseconds, with the ratio.

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTreeView>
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
#include <utility>
#include <vector>

#include "Platform/Kit/Widgets/Application/PauseWatch.h"
#include "Platform/Kit/Widgets/Panels/FilePanelDialog.h"
#include "Platform/Kit/Widgets/Panels/FolderEntries.h"
#include "Platform/Kit/Widgets/Panels/FolderModel.h"
#include "Platform/Kit/Widgets/Panels/PathFacts.h"
#include "bench/RoundTimes.h"

namespace {

using namespace platform::kit;
using bench::Median;
using bench::Milliseconds;

constexpr int kRounds = 5;
constexpr auto kSlowCheck = std::chrono::milliseconds(150);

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

// Ctrl+A on the panel's list, as the keyboard gives it.
void SelectAll(QTreeView* view) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(view, &release);
}

struct Chosen {
    std::vector<double> selects, listings, accepts, answers;
    bool whole = true;  // every row answered, in order
};

// Add panels over `folder` with every row chosen, answered.
Chosen ChooseAll(const QString& folder) {
    Chosen chosen;
    for (int round = 0; round < kRounds; ++round) {
        FilePanelDialog* dialog = ListedPanel(false, folder);
        dialog->setChoosing(true, true, true);
        chosen.selects.push_back(Milliseconds([dialog] { SelectAll(dialog->view()); }));
        chosen.listings.push_back(Milliseconds(
            [dialog] { (void)dialog->view()->selectionModel()->selectedRows(); }));
        QElapsedTimer answered;
        answered.start();
        chosen.accepts.push_back(Milliseconds([dialog] { dialog->accept(); }));
        PumpUntil([dialog] { return !dialog->isVisible(); });
        chosen.answers.push_back(static_cast<double>(answered.nsecsElapsed()) / 1e6);
        const QStringList& answer = dialog->selectedFiles();
        chosen.whole = chosen.whole && answer.size() == dialog->model()->rowCount();
        for (qsizetype row = 0; chosen.whole && row < answer.size(); ++row)
            chosen.whole = answer[row] == dialog->model()->pathAt(int(row));
        delete dialog;
    }
    return chosen;
}

// Ctrl+A over `folder` while assistive technology listens; nothing where the platform has
// none (offscreen: run it on an X server with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).
std::pair<std::vector<double>, std::vector<double>> ChooseAllHeard(const QString& folder) {
    std::vector<double> selects, listings;
    QAccessible::setActive(true);
    if (!QAccessible::isActive())
        return {{0.0}, {0.0}};
    for (int round = 0; round < kRounds; ++round) {
        FilePanelDialog* dialog = ListedPanel(false, folder);
        dialog->setChoosing(true, true, true);
        selects.push_back(Milliseconds([dialog] { SelectAll(dialog->view()); }));
        listings.push_back(Milliseconds(
            [dialog] { (void)dialog->view()->selectionModel()->selection().indexes(); }));
        delete dialog;
    }
    QAccessible::setActive(false);
    return {selects, listings};
}

// A reader asking how many rows and cells the Ctrl+A chose, through the list's accessible
// table, against counting the selection's rows and indexes, as Qt's table does.
std::pair<std::vector<double>, std::vector<double>> ChooseAllAsked(const QString& folder) {
    std::vector<double> asks, counts;
    for (int round = 0; round < kRounds; ++round) {
        FilePanelDialog* dialog = ListedPanel(false, folder);
        dialog->setChoosing(true, true, true);
        SelectAll(dialog->view());
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dialog->view());
        QAccessibleTableInterface* table = list != nullptr ? list->tableInterface() : nullptr;
        if (table == nullptr)
            return {{0.0}, {0.0}};
        asks.push_back(Milliseconds([table] {
            (void)table->selectedRowCount();
            (void)table->selectedCellCount();
        }));
        const QItemSelectionModel* chosen = dialog->view()->selectionModel();
        counts.push_back(Milliseconds([chosen] {
            (void)chosen->selectedRows().size();
            (void)chosen->selectedIndexes().size();
        }));
        delete dialog;
    }
    return {asks, counts};
}

struct Row {
    const char* step;
    double ours;
    double baseline;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Freed pages go back between inputs, as the program's application object has them.
    const platform::kit::PauseWatch pauses;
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

    const Chosen all = ChooseAll(dir.path());
    const auto [heard, indexListings] = ChooseAllHeard(dir.path());
    const auto [asked, selectionCounts] = ChooseAllAsked(dir.path());
    QTemporaryDir longNames;
    const int longFiles = std::min(files, 20000);
    for (int i = 0; i < longFiles; ++i) {
        QString name = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        name += QString(200 - name.size() - 4, u'n') + QStringLiteral(".wav");
        QFile(longNames.filePath(name)).open(QIODevice::WriteOnly);
    }
    const Chosen longAll = ChooseAll(longNames.path());

    std::printf("a folder of %d files (ms on the main thread; median of %d rounds)\n", files,
                kRounds);
    std::printf("%-8s %10s %10s %10s\n", "step", "panel", "in place", "ratio");
    for (const Row& row : {Row{"close", Median(closes), Median(freesInPlace)},
                           Row{"accept", Median(accepts), Median(checks)},
                           Row{"select", Median(all.selects), Median(all.listings)},
                           Row{"answer", Median(all.accepts), Median(all.answers)},
                           Row{"heard", Median(heard), Median(indexListings)},
                           Row{"asked", Median(asked), Median(selectionCounts)}}) {
        if (row.baseline <= 0.0) {
            std::printf("%-8s no assistive technology on this platform\n", row.step);
            continue;
        }
        std::printf("%-8s %10.2f %10.2f %10.4f\n", row.step, row.ours, row.baseline,
                    row.ours / row.baseline);
    }
    std::printf("every chosen file answered in order: %s\n", all.whole ? "yes" : "NO");
    std::printf("%d files of 200-byte names: select %.2f (listing %.2f), answer %.2f "
                "(checked in %.2f); every one answered in order: %s\n",
                longFiles, Median(longAll.selects), Median(longAll.listings),
                Median(longAll.accepts), Median(longAll.answers), longAll.whole ? "yes" : "NO");
    return all.whole && longAll.whole ? 0 : 1;
}
