/*
 * Gives tests a scratch folder to fill with files and folders, a way to add them to a data window
 * as the Add panel would, and views of what the outline then holds. A test normally makes its
 * paths first, adds them, and then finds nodes by title to select or compare. Adding waits until
 * the folders are read, so the tree can be examined right after it. Nodes are handed out as plain
 * pointers into the window's tree, so they must not be used once the node or window is gone.
 */
#pragma once
// The fixture of the data outline's editing tests: reference data windows over a scratch
// folder, and the outline's titles, selection, alerts and change notifications.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

#include "Engine/FileTree/FS_Node.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace dataeditingtest {

using platform::kit::NotificationCenter;
using platform::kit::OutlineView;

class DataEditingTest : public ProjectWindowFixture {
  protected:
    // A file of `bytes` zero bytes below the scratch folder (sparse).
    QString File(const QString& relative, qint64 bytes = 0) {
        const QString path = Path(relative);
        // Opening a file for writing does not create its parent folders.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Growing an empty file by resize writes no data, so large sizes cost little time.
        file.resize(bytes);
        return path;
    }
    QString Folder(const QString& relative) {
        const QString path = Path(relative);
        QDir().mkpath(path);
        return path;
    }
    QString Path(const QString& relative) const {
        return QString::fromStdString(scratch.Path().string()) + u'/' + relative;
    }
    static OutlineView* OutlineOf(ReferenceWinCtlr& w) {
        return w.outlet<OutlineView>(QStringLiteral("dataLayoutView"));
    }
    static FS_Node* Root(ReferenceWinCtlr& w) { return GetRootTreeNode(w.DLgetDataTreeRef()); }
    static QStringList Titles(FS_Node* folder) {
        QStringList titles;
        for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
            titles << QString::fromUtf8(GetTitleNode(GetChildNodeAtIndex(folder, i)));
        return titles;
    }
    static FS_Node* Child(FS_Node* folder, const char* title) {
        for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
            if (QString::fromUtf8(GetTitleNode(GetChildNodeAtIndex(folder, i))) ==
                QLatin1String(title))
                return GetChildNodeAtIndex(folder, i);
        // No child has this title. With duplicate titles the first one in order is returned, and
        // deeper levels are not searched.
        return nullptr;
    }
    // Adds through the Add panel's end and waits for the folders to be read.
    void Add(ReferenceWinCtlr& w, const QStringList& paths) {
        w.DLopenDataPanelDidEnd(paths, platform::kit::kOKButton);
        Until([&] { return !w.isReadingFolders(); }, "the chosen folders read");
    }
    static void Select(ReferenceWinCtlr& w, FS_Node* node, bool extend = false) {
        // The outline's item is the node's address itself, so no lookup is needed.
        OutlineOf(w)->selectItem(reinterpret_cast<platform::kit::OutlineItem>(node), extend);
    }
    std::vector<QString> AlertTitles() const {
        std::vector<QString> titles;
        for (const platform::kit::ShownAlert& alert : alerts.shown())
            titles.push_back(alert.title);
        return titles;
    }
    // Counts PYQ_LayoutChangedNotification from `w`'s outline.
    struct ChangeCounter {
        explicit ChangeCounter(ReferenceWinCtlr& w) {
            // Passing the outline as the sender keeps changes in other windows out of the count.
            NotificationCenter::defaultCenter().addObserver(
                this, gui::PYQ_LayoutChangedNotification, static_cast<QObject*>(OutlineOf(w)),
                [this](const auto&) { ++count; });
        }
        // The callback holds this object's address, so it must be unregistered before the counter
        // goes away.
        ~ChangeCounter() { NotificationCenter::defaultCenter().removeObserver(this); }
        int count = 0;
    };

    testsupport::TempDir scratch;
};

}  // namespace dataeditingtest
}  // namespace projectwindowtest
