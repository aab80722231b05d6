// An Add panel's choice of many files, handed to a data project's window as the panel's Open
// hands it, offscreen, in the release build:
//
//   QT_QPA_PLATFORM=offscreen adding_bench [files...]     (20,000 and 200,000 by default)
//
// The files lie empty in one folder, one in ten of another kind: chosen under the filter
// "All", then under one that leaves those out (named in the adding's alert). Timed: the
// longest turn of the main thread from the hand-over to the adding's end (the budget is
// 100 ms); checked: the files the filter takes are in the outline, the others not.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GUI/Documents/DocumentTypes.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Application/PauseWatch.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "bench/BenchDocuments.h"
#include "bench/OutlineRows.h"

namespace {

// `count` files in `folder`, every tenth one ".bin", the others ".txt"; the paths in order.
QStringList MakeFiles(const QString& folder, int count) {
    QDir().mkpath(folder);
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/file %2.%3")
                                 .arg(folder)
                                 .arg(i, 7, 10, QChar(u'0'))
                                 .arg(i % 10 == 9 ? "bin" : "txt");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        paths << path;
    }
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    bench::useBenchEnvironment(home, QM_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    // Freed pages go back between inputs, as the program's application object has them.
    const platform::kit::PauseWatch pauses;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {20000, 200000};

    gui::registerProjectDocumentTypes();
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
    bench::FigureTable figures("An Add panel's chosen files in a data window", 36);
    for (const int count : counts) {
        const QString folder = home.path() + QStringLiteral("/Chosen %1").arg(count);
        const QStringList paths = MakeFiles(folder, count);
        if (paths.isEmpty()) {
            std::fprintf(stderr, "the files could not be written\n");
            return 1;
        }
        for (const bool leavesOut : {false, true}) {
            const QString project = folder + (leavesOut ? u'1' : u'0') + QStringLiteral(".qmdata");
            if (bench::writeDataProject(project,
                                        bench::layoutRecord("Adding", "-", true, 0, true)) < 0) {
                std::fprintf(stderr, "the project could not be written\n");
                return 1;
            }
            platform::kit::Document* document = bench::open(project);
            auto* projectDocument = dynamic_cast<gui::ProjectDocument*>(document);
            gui::BaseLayoutWinCtlr* window =
                projectDocument != nullptr ? projectDocument->projectWindow() : nullptr;
            if (window == nullptr) {
                std::fprintf(stderr, "the project did not open\n");
                return 1;
            }
            document->window()->resize(900, 700);
            QCoreApplication::processEvents();
            bench::LayoutRows<gui::DataTreeModel> rows(document->window());
            if (!rows.ready()) {
                std::fprintf(stderr, "the window has no data outline\n");
                return 1;
            }
            rows.model().setNewFilter(leavesOut ? QStringLiteral("txt")
                                                : gui::GuiString(gui::GuiKey("All")));
            bench::underWay = [window] { return window->isReadingFolders(); };
            const double longest = bench::longestTurn(
                [&] { window->DLopenDataPanelDidEnd(paths, platform::kit::kOKButton); });
            const uint32_t entered = rows.childrenOf(rows.root());
            figures.note(
                {std::to_string(count) +
                     (leavesOut ? " chosen, a tenth left out" : " chosen, all taken"),
                 longest,
                 entered == static_cast<uint32_t>(leavesOut ? count - count / 10 : count)});
            bench::underWay = [] { return false; };
            bench::close(*document);
        }
    }
    return figures.exitCode();
}
