// The previous sessions of the destination disc and the tables whose data source is the window.

#include <QCheckBox>
#include <QPushButton>

#include <clocale>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <locale.h>
#include <memory>

#include "Base/EngineErrors.h"
#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/Sessions/TNC_Sessions.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Sessions/SessionImport.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"

namespace gui {

using platform::kit::Notification;
using platform::kit::NotificationCenter;
using platform::kit::OutlineView;
using platform::kit::TableView;

// The window owns this through a shared pointer while workers hold weak ones, so an expired
// pointer tells a late answer that the window is gone.
struct BaseLayoutWinCtlr::SessionWork {
    // Workers started whose result has not yet reached the main thread.
    int running = 0;
    unsigned listing = 0;  // the latest listing asked for; older answers are dropped
};

namespace {

// Compared with discInfo->discStatus: such a disc is not listed and Import stays off.
constexpr uint8_t kDiscClosed = 1;

// Asked while the window is still being built, so by name and not through its outlets.
bool IsSessionTable(const QObject& view) {
    return view.objectName() == QStringLiteral("ISO9660_sessionLayout");
}

// A session listing as the reader made it (malloc'ed), freed unless taken.
struct SessionList {
    TNC_ISO9660Session* items = nullptr;
    uint16_t count = 0;
    // Whoever takes the items must leave null behind, or the list would be freed under its new
    // owner.
    ~SessionList() { std::free(items); }
};

// A session read into its own tree, deleted unless taken.
struct ReadSession {
    FS_Tree* tree = nullptr;
    QString name;
    ~ReadSession() { termTree(tree); }
};

// The bookkeeping is made on first use, so a window that never listed or read a session has none,
// and sessionWorkRunning has to allow for null. Call it on the main thread, where the counters are
// changed.
BaseLayoutWinCtlr::SessionWork& WorkOf(BaseLayoutWinCtlr& window) {
    if (window.sessionWork == nullptr)
        window.sessionWork = std::make_shared<BaseLayoutWinCtlr::SessionWork>();
    return *window.sessionWork;
}

// Runs `work` (which reads the drive) on a worker and hands its result to `done` on the main
// thread, unless the window has gone meanwhile; the result then frees what it holds.
template <class Result>
void OnWorker(BaseLayoutWinCtlr& window, std::function<std::shared_ptr<Result>()> work,
              std::function<void(std::shared_ptr<Result>)> done) {
    // Counted before the thread starts, so sessionWorkRunning is true as soon as this returns. The
    // call also makes sure that sessionWork exists for the weak pointer below.
    ++WorkOf(window).running;
    std::weak_ptr<BaseLayoutWinCtlr::SessionWork> alive = window.sessionWork;
    platform::kit::detachThread(
        [work = std::move(work), done = std::move(done), alive]() mutable {
            std::shared_ptr<Result> result = work();
            platform::kit::performOnMainThread(
                [result, done = std::move(done), alive] {
                    // `done` captures the window, so it may run only if the window's bookkeeping
                    // still exists. Otherwise the result is let go and its destructor frees the
                    // list or tree.
                    const auto state = alive.lock();
                    if (state == nullptr)
                        return;
                    // This worker no longer counts when `done` runs: with two under way, `done`
                    // sees one running.
                    --state->running;
                    done(result);
                },
                false);
        });
}

// Called on a worker, since it waits for the drive. The result is never null: a failed listing
// comes back as an empty list, so callers need look at the count alone.
std::shared_ptr<SessionList> ListSessions(deviceRef drive) {
    auto list = std::make_shared<SessionList>();
    // The disc is unmounted before the reader goes to the drive, with false passed for ejecting
    // it.
    VYRUtils::unmountDiskWithRefEject(drive, false);
    if (TNC_GetValidISOSessionInfo(drive, &list->items, &list->count) != 0) {
        // Whatever the reader left behind is freed here and the pointer cleared, so that the
        // destructor does not free it again.
        std::free(list->items);
        list->items = nullptr;
        list->count = 0;
    }
    return list;
}

// Also runs on a worker. A failed read gives a ReadSession whose tree is null, which
// ImportSessionTree takes as nothing to import.
std::shared_ptr<ReadSession> ReadSessionTree(const TNC_ISO9660Session& session) {
    auto read = std::make_shared<ReadSession>();
    // A session with a zero deviceRef names no drive to unmount; it is still read.
    if (session.deviceRef != 0)
        VYRUtils::unmountDiskWithRefEject(session.deviceRef, false);
    if (TNC_ISO9660SessionToFSTree(&session, &read->tree) != 0) {
        termTree(read->tree);
        read->tree = nullptr;
    }
    return read;
}

// The volume name a descriptor gave the session; else the read tree's title ("import").
QString SessionName(const TNC_ISO9660Session& session, const ReadSession& read) {
    // Both tests are needed: a session flagged as named but with an empty name falls through to
    // the tree's title. If the read failed as well, the name is empty.
    if ((session.flags & kTNC_SessionNamed) != 0 && session.volumeName[0] != '\0')
        return QString::fromUtf8(session.volumeName);
    return read.tree != nullptr ? QString::fromUtf8(GetTreeTitle(read.tree)) : QString();
}

// "%b %d, %Y" with the C locale's month names.
QString SessionDate(const struct tm& date) {
    // The locale is made once and kept. Passing it explicitly keeps the process's own locale out
    // of the month names: month 0, day 5, year 104 gives "Jan 05, 2004". A result of 0 from
    // strftime_l gives an empty string.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char text[64] = {};
    if (cLocale == static_cast<locale_t>(0) ||
        strftime_l(text, sizeof text, "%b %d, %Y", &date, cLocale) == 0)
        return {};
    return QString::fromLatin1(text);
}

// The child of `parent` titled like `title`, ignoring case as the tree does.
FS_Node* ChildTitled(FS_Node* parent, const char* title) {
    // Both titles are compared as Unicode text, so "README" finds "readme". The first match wins,
    // and null means that no child has the title.
    const QString wanted = QString::fromUtf8(title);
    for (uint32_t i = 0, n = GetNumberOfChildren(parent); i < n; ++i) {
        FS_Node* child = GetChildNodeAtIndex(parent, i);
        if (QString::fromUtf8(GetTitleNode(child)).compare(wanted, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

// Adds the unlinked `node` below `parent`; a folder whose title exists there is merged into
// that folder, item by item, and a file whose title exists is left out and deleted. Every node
// ends either in the tree or deleted, never in two folders.
void MergeInto(FS_Tree* tree, FS_Node* parent, FS_Node* node,
               const std::function<void(FS_Node*)>& added) {
    // Success alone is not enough: the node counts as added only if `parent` really became its
    // parent. Otherwise the title is looked up below to decide between merging and dropping.
    if (MergeWithANode(tree, parent, node) == 0 && GetParentNode(node) == parent) {
        added(node);
        return;
    }
    FS_Node* existing = ChildTitled(parent, GetTitleNode(node));
    if (IsFolderNode(node) != 0 && existing != nullptr && IsFolderNode(existing) != 0) {
        // Index 0 is taken each time because removing a child moves the next one up. The child is
        // unlinked without being deleted, as the recursive call goes on to place or delete it.
        while (GetNumberOfChildren(node) > 0) {
            FS_Node* child = GetChildNodeAtIndex(node, 0);
            RemoveChildNode(node, child, false);
            MergeInto(tree, existing, child, added);
        }
    }
    // A merged folder is empty by now, so deleting it does not touch the children that moved to
    // the existing folder.
    termNode(node);
}

struct ImportedWalk {
    bool found = false;
};

// A callback for WalkWholeTree, with an ImportedWalk as its context. One imported item settles the
// question, so the first hit stops the walk.
void FindImported(FS_Node* node, int32_t* stop, void* context, uint16_t /*depth*/,
                  int32_t* /*skipChildren*/) {
    if (IsISO9660ImportItem(node) != 0) {
        static_cast<ImportedWalk*>(context)->found = true;
        *stop = 1;
    }
}

}  // namespace

// Reads a counter that changes on the main thread, so ask there. It stays true until the answer
// has been received, not just until the drive is done.
bool BaseLayoutWinCtlr::sessionWorkRunning() const {
    return sessionWork != nullptr && sessionWork->running > 0;
}

// ---- the session list ----

void BaseLayoutWinCtlr::updateISO9660SessionInfo() {
    // The list is read only if the drawer is open, the drive's status is 0 and the session tab is
    // selected. Leaving at one of these tests keeps the earlier list and its number as they were.
    auto* drawer = outlet<platform::kit::Drawer>(QStringLiteral("optionsDrawer"));
    if (drawer == nullptr || drawer->state() != platform::kit::Drawer::State::Open)
        return;
    DeviceListManager* drives = updatedDeviceList();
    if (drives != nullptr && drives->statusOfDevice(dstDriveRef) != 0)
        return;
    auto* tabs = outlet<platform::kit::TabView>(QStringLiteral("ISO9660_iso9660TabView"));
    if (tabs == nullptr || tabs->identifierOfSelectedItem() != kSessionTabIdentifier)
        return;
    // The old rows go before the drive is asked, so the table does not show another disc's
    // sessions meanwhile. Pointer and count are reset together because the data source methods
    // read both.
    std::free(ISO9660SessionInfo);
    ISO9660SessionInfo = nullptr;
    numSessions = 0;
    // Raised before the closed-disc test, so an answer still on its way is outdated in that case
    // too. If listing 3 is pending and this makes it 4, the answer carrying 3 is dropped.
    const unsigned listing = ++WorkOf(*this).listing;
    auto* table = outlet<TableView>(QStringLiteral("ISO9660_sessionLayout"));
    if (drives != nullptr)
        discInfo = drives->DDI_getDiscInfo(dstDriveRef);
    // A closed disc gets an emptied table and a disabled Import button, and no worker is started.
    if (discInfo != nullptr && discInfo->discStatus == kDiscClosed) {
        if (auto* import = outlet<QPushButton>(QStringLiteral("ISO9660_importButton")))
            import->setEnabled(false);
        if (table != nullptr)
            table->reloadData();
        return;
    }
    if (table != nullptr)
        table->reloadData();
    // Copied for the worker, which must not read the window's dstDriveRef while the main thread
    // may change it.
    const deviceRef drive = dstDriveRef;
    OnWorker<SessionList>(
        *this, [drive] { return ListSessions(drive); },
        [this, listing](std::shared_ptr<SessionList> list) {
            // An outdated list is simply let go; its destructor frees the items.
            if (listing != sessionWork->listing)
                return;
            // The window takes the malloc'ed array and releases it with std::free at the next
            // listing. The null left behind keeps the list's destructor from freeing it too.
            ISO9660SessionInfo = std::exchange(list->items, nullptr);
            numSessions = list->count;
            if (auto* view = outlet<TableView>(QStringLiteral("ISO9660_sessionLayout")))
                view->reloadData();
        });
}

// ---- import ----

// Puts the session read into `read` into the data tree: into a folder of its own titled by
// the session's name or merged at the root.
static void ImportSessionTree(BaseLayoutWinCtlr& window, ReadSession& read) {
    // Runs on the main thread once the read is done. If either tree is missing, `read` keeps what
    // it has and frees it.
    DataTreeModel* model = window.dataModel();
    FS_Tree* tree = model != nullptr ? model->treeData() : nullptr;
    if (tree == nullptr || read.tree == nullptr)
        return;
    FS_Node* root = GetRootTreeNode(read.tree);
    // The root is unlinked first so that its nodes survive the end of the tree they were read
    // into. From here this function owns them until they are linked into the data tree or deleted.
    RemoveTreeNode(read.tree, root, false);
    // Clearing the pointer in the same step keeps ReadSession's destructor from ending the tree a
    // second time.
    termTree(std::exchange(read.tree, nullptr));
    const QString imported = GuiString(GuiKey("Imported String"));
    if (window.importToFolder) {
        const QString name = read.name.trimmed();
        QString title = platform::kit::formatArgs(QStringLiteral("%@ (%@)"), {name, imported});
        SetTitleNode(root, title.toUtf8().constData(), false);
        int16_t added = AddTreeNode(tree, root, nullptr);
        // A title already in use gets a number, counting from 1: with the name "Photos" and the
        // word "imported", the tries are "Photos (imported)", "Photos (imported)1", "Photos
        // (imported)2". Another error ends the loop and is handled below.
        for (int counter = 1; added == engine_error::kTitleExists; ++counter) {
            title = platform::kit::formatArgs(QStringLiteral("%@ (%@)%d"),
                                              {name, imported, counter});
            SetTitleNode(root, title.toUtf8().constData(), false);
            added = AddTreeNode(tree, root, nullptr);
        }
        // The folder was not linked, so it is deleted here, and the function leaves before it
        // announces a change.
        if (added != 0) {
            termNode(root);
            return;
        }
        model->setupNodeInfo(root);
    } else {
        // The session's own root is not wanted at this level: its children are merged one by one
        // into the layout's root, and the emptied node is deleted afterwards.
        FS_Node* layoutRoot = GetRootTreeNode(tree);
        while (GetNumberOfChildren(root) > 0) {
            FS_Node* child = GetChildNodeAtIndex(root, 0);
            RemoveChildNode(root, child, false);
            // setupNodeInfo runs for the nodes MergeInto really linked, not for those it left out.
            MergeInto(tree, layoutRoot, child, [model](FS_Node* node) {
                model->setupNodeInfo(node);
            });
        }
        termNode(root);
    }
    auto* outline = window.outlet<OutlineView>(QStringLiteral("dataLayoutView"));
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(PYQ_FilesAddedNotification, outline);
    center.post(PYQ_LayoutChangedNotification, outline);
    if (outline != nullptr) {
        outline->reloadData();
        if (platform::kit::OutlineItem first = outline->itemAtRow(0))
            outline->expandItem(first);
    }
    // Looked up in the tree instead of set to true: if each file's title was already there, the
    // merge left them all out and there may be nothing to remove.
    window.hasImportedData = window.layoutHoldsImportedData();
    if (auto* remove = window.outlet<QPushButton>(QStringLiteral("ISO9660_removeImportButton")))
        remove->setEnabled(window.hasImportedData);
}

void BaseLayoutWinCtlr::ISO9660_ImportSession(QObject* /*sender*/) {
    auto* table = outlet<TableView>(QStringLiteral("ISO9660_sessionLayout"));
    // Without a table the row is -1, which the range test refuses just like an empty selection.
    const int row = table != nullptr ? table->selectedRow() : -1;
    // The burn's workers read the tree from its checks on.
    if (row < 0 || row >= numSessions || ISO9660SessionInfo == nullptr || layoutsLockedForBurn())
        return;
    // The record is copied because a new listing may free ISO9660SessionInfo while the worker
    // still reads the session.
    const TNC_ISO9660Session session = ISO9660SessionInfo[row];
    OnWorker<ReadSession>(
        *this,
        [session] {
            // The name is settled on the worker while the tree is whole, as it may have to come
            // from the tree's title.
            auto read = ReadSessionTree(session);
            read->name = SessionName(session, *read);
            return read;
        },
        [this](std::shared_ptr<ReadSession> read) { ImportSessionTree(*this, *read); });
}

void BaseLayoutWinCtlr::didDropFileEndSheetReturnCodeContextInfo(QDialog* sheet, int returnCode,
                                                                 void* /*contextInfo*/) {
    // The question is closed whatever the answer was; only then is the answer looked at.
    if (sheet != nullptr) {
        sheet->hide();
        platform::kit::Sheet::end(sheet, 1);
    }
    if (returnCode != 1)
        return;
    // Same reset as in updateISO9660SessionInfo, and the raised number below outdates a listing
    // that is still running. The drawer and tab are not tested here, since the import does not
    // depend on what is shown.
    std::free(ISO9660SessionInfo);
    ISO9660SessionInfo = nullptr;
    numSessions = 0;
    const unsigned listing = ++WorkOf(*this).listing;
    // OnWorker carries a single result, so the list and the first session travel together and the
    // drive is visited in one go.
    struct Listed {
        std::shared_ptr<SessionList> list;
        std::shared_ptr<ReadSession> first;
    };
    const deviceRef drive = dstDriveRef;
    OnWorker<Listed>(
        *this,
        [drive] {
            auto listed = std::make_shared<Listed>();
            listed->list = ListSessions(drive);
            // With no sessions, or after a failed listing, `first` stays null and nothing is
            // imported.
            if (listed->list->count > 0) {
                listed->first = ReadSessionTree(listed->list->items[0]);
                listed->first->name = SessionName(listed->list->items[0], *listed->first);
            }
            return listed;
        },
        [this, listing](std::shared_ptr<Listed> listed) {
            // The number guards the table alone: if a newer listing was asked for meanwhile, this
            // list is dropped, but the session the user agreed to is still imported.
            if (listing == sessionWork->listing) {
                ISO9660SessionInfo = std::exchange(listed->list->items, nullptr);
                numSessions = listed->list->count;
                if (auto* view = outlet<TableView>(QStringLiteral("ISO9660_sessionLayout")))
                    view->reloadData();
            }
            if (listed->first != nullptr)
                ImportSessionTree(*this, *listed->first);
        });
}

void BaseLayoutWinCtlr::ISO9660_RemoveImport(QObject* /*sender*/) {
    auto* outline = outlet<OutlineView>(QStringLiteral("dataLayoutView"));
    DataTreeModel* model = dataModel();
    if (outline == nullptr || model == nullptr || model->treeData() == nullptr)
        return;
    // The selection is cleared before the removal, so that no selected row stands for an item
    // about to leave the tree.
    outline->deselectAll();
    RemoveISOImportItems(model->treeData());
    NotificationCenter::defaultCenter().post(PYQ_FilesAddedNotification, outline);
    outline->reloadData();
    // Asked of the tree again, so the button shows what is left after the removal.
    hasImportedData = layoutHoldsImportedData();
    if (auto* remove = outlet<QPushButton>(QStringLiteral("ISO9660_removeImportButton")))
        remove->setEnabled(hasImportedData);
}

void BaseLayoutWinCtlr::ISO9660_ToggleImportDestination(QObject* /*sender*/) {
    // ImportSessionTree reads this flag when the worker's result arrives, so a switch flipped
    // during a read still decides where that session goes.
    if (auto* toFolder = outlet<QCheckBox>(QStringLiteral("ISO9660_importToSwitch")))
        importToFolder = toFolder->isChecked();
}

bool BaseLayoutWinCtlr::layoutHoldsImportedData() {
    DataTreeModel* model = dataModel();
    if (model == nullptr || model->treeData() == nullptr)
        return false;
    // The walk stops at the first imported item; a tree without one is walked to its end.
    ImportedWalk walk;
    WalkWholeTree(model->treeData(), FindImported, &walk, nullptr);
    return walk.found;
}

// ---- tab changes ----

namespace {

// These have to equal the tab identifiers handed to tabViewDidSelectTabViewItem. They also tell
// CDTstoreCDText which tab's texts to store.
const QString kDiscTab = QStringLiteral("DiscTab");
const QString kTrackTab = QStringLiteral("TrackTab");

void EnableButton(BaseLayoutWinCtlr& window, const char* name, bool enabled) {
    if (auto* button = window.outlet<QPushButton>(QString::fromLatin1(name)))
        button->setEnabled(enabled);
}

// A 160-byte CD-Text field as text, whether or not it ends with a zero byte.
QString CDTextField(const char (&field)[160]) {
    // The length stops at the array's end: "abc" followed by a zero byte gives 3, a field filled
    // to the last byte gives 160.
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, sizeof field)));
}

}  // namespace


// One hook serves the options drawer's session tab and the two CD-Text tabs, told apart by
// identifier. Other identifiers do nothing.
void BaseLayoutWinCtlr::tabViewDidSelectTabViewItem(const QString& identifier) {
    auto* tracks = outlet<TableView>(QStringLiteral("audioLayoutView"));
    if (identifier == kSessionTabIdentifier) {
        updateISO9660SessionInfo();
    } else if (identifier == kDiscTab) {
        EnableButton(*this, "CDTPreviousTrackButton", false);
        EnableButton(*this, "CDTNextTrackButton", true);
        // The track's texts are stored while its row is still selected; the row is remembered and
        // deselected after that.
        CDTstoreCDText(kTrackTab);
        if (tracks != nullptr) {
            lastTrack = tracks->selectedRow();
            tracks->deselectAll();
        }
    } else if (identifier == kTrackTab) {
        EnableButton(*this, "CDTPreviousTrackButton", true);
        // The remembered row may be -1, or past the end if the list has become shorter, so it is
        // checked before it is selected.
        if (tracks != nullptr && lastTrack >= 0 && lastTrack < tracks->numberOfRows())
            tracks->selectRow(lastTrack);
        CDTstoreCDText(kDiscTab);
        // Has to come after the row is selected again, because the track is found through the
        // table's selection.
        ShowTrackCDText();
    }
}

void BaseLayoutWinCtlr::ShowTrackCDText() {
    auto* tracks = outlet<TableView>(QStringLiteral("audioLayoutView"));
    AudioListModel* audio = audioModel();
    // The selected row leads to a node and the node to its AudioTrackInfo. If a link in that chain
    // is missing, the fields keep their text.
    const int row = tracks != nullptr ? tracks->selectedRow() : -1;
    FS_Node* node = row >= 0 && audio != nullptr && audio->listData() != nullptr
                        ? NodeAtIndex(audio->listData(), static_cast<uint32_t>(row))
                        : nullptr;
    const auto* info = node != nullptr ? static_cast<const AudioTrackInfo*>(UsrData(node)) : nullptr;
    if (info == nullptr)
        return;
    // The texts are held as references to arrays, not as pointers, because CDTextField needs the
    // size of 160 in the type.
    const struct {
        const char* field;
        const char (&text)[160];
    } parts[] = {
        {"CDTTrackTitleField", info->cdTextTitle},
        {"CDTTrackPerformerField", info->cdTextPerformer},
        {"CDTTrackSongwriterField", info->cdTextSongwriter},
        {"CDTTrackComposerField", info->cdTextComposer},
        {"CDTTrackArrangerField", info->cdTextArranger},
    };
    for (const auto& part : parts)
        if (auto* field = outlet<platform::kit::TextField>(QString::fromLatin1(part.field)))
            field->setStringValue(CDTextField(part.text));
    // The title is left selected, so typing replaces it.
    if (auto* title = outlet<platform::kit::TextField>(QStringLiteral("CDTTrackTitleField")))
        title->selectAll();
}

// ---- the tables ----

int BaseLayoutWinCtlr::numberOfRowsInTableView(TableView& view) {
    // The session table has no rows while a listing is on its way, as the list is null until the
    // answer comes.
    if (IsSessionTable(view))
        return ISO9660SessionInfo != nullptr ? numSessions : 0;
    return 0;
}

QVariant BaseLayoutWinCtlr::tableViewObjectValueForTableColumnRow(TableView& view,
                                                                  const QString& column, int row) {
    // The list can be replaced between two questions of the view, so the row is checked against
    // the present count before it is used as an index.
    if (!IsSessionTable(view) || ISO9660SessionInfo == nullptr || row < 0 || row >= numSessions)
        return {};
    const TNC_ISO9660Session& session = ISO9660SessionInfo[row];
    if (column == QStringLiteral("Session"))
        return static_cast<int>(session.sessionNumber);
    // Shows the volume name as the record holds it; the fallback to the tree's title in
    // SessionName applies to imports, for which the session has been read.
    if (column == QStringLiteral("Title"))
        return QString::fromUtf8(session.volumeName);
    if (column == QStringLiteral("Date"))
        return SessionDate(session.creationDate);
    return {};
}

void BaseLayoutWinCtlr::tableViewSetObjectValueForTableColumnRow(TableView& /*view*/,
                                                                 const QVariant& /*value*/,
                                                                 const QString& /*column*/,
                                                                 int /*row*/) {}

bool BaseLayoutWinCtlr::tableViewWriteRowsToPasteboard(TableView& view, const QList<int>& rows,
                                                       platform::kit::Pasteboard& pasteboard) {
    if (!IsSessionTable(view))
        return false;
    // `rows` already names what is dragged, so clearing the selection does not change the drag.
    view.deselectAll();
    // The drive comes first and the rows follow in drag order: rows 0 and 2 of drive 5 give [5, 0,
    // 2], which sessionDragFor takes apart again.
    QVariantList items{static_cast<qulonglong>(dstDriveRef)};
    for (int row : rows)
        items << row;
    // The outline of this window owns the drag, so only it takes the drop.
    pasteboard.setItems(PYQ_SessionImportTableViewPboardType, items,
                        outlet<OutlineView>(QStringLiteral("dataLayoutView")));
    return true;
}

void BaseLayoutWinCtlr::tableViewSelectionDidChange(const Notification& notification) {
    auto* sessions = outlet<TableView>(QStringLiteral("ISO9660_sessionLayout"));
    // Once past this test `sessions` cannot be null, because it equals an object that is not null;
    // the code below relies on that.
    if (notification.object == nullptr || notification.object != sessions)
        return;
    // The disc is asked about again, as its state may differ from the one at the last listing.
    if (DeviceListManager* drives = updatedDeviceList())
        discInfo = drives->DDI_getDiscInfo(dstDriveRef);
    auto* import = outlet<QPushButton>(QStringLiteral("ISO9660_importButton"));
    if (discInfo != nullptr && discInfo->discStatus == kDiscClosed) {
        if (import != nullptr)
            import->setEnabled(false);
        sessions->reloadData();
        return;
    }
    // Clearing the selection comes through here too and turns Import off again.
    if (import != nullptr)
        import->setEnabled(sessions->numberOfSelectedRows() > 0);
}

// ---- drops of session rows on the data outline ----

std::optional<SessionDrag> sessionDragFor(const platform::kit::DraggingInfo& info,
                                          const QObject* outline) {
    const QStringList types{PYQ_SessionImportTableViewPboardType};
    const std::optional<QVariantList> items =
        info.draggingPasteboard().items(PYQ_SessionImportTableViewPboardType);
    // Fewer than two items means a drive without rows. The drag's source is the outline that
    // tableViewWriteRowsToPasteboard named as owner, so a drag begun in another window does not
    // match.
    if (outline == nullptr || !items.has_value() || items->size() < 2 ||
        info.draggingSource(types) != outline)
        return std::nullopt;
    SessionDrag drag;
    bool ok = false;
    const qulonglong drive = items->front().toULongLong(&ok);
    const DeviceListManager* drives = updatedDeviceList();
    const auto ref = static_cast<deviceRef>(drive);
    // The number is tested at full width, since 4294967297 would turn into 1 in a 32-bit
    // reference. The two references that stand for no real drive are refused, and the way from
    // reference to index and back must end at the same drive, which shows that the list holds it.
    if (!ok || drive == 0 || drive > UINT32_MAX || ref == kImageFileDeviceRef ||
        ref == kIsoWriterDeviceRef || drives == nullptr ||
        drives->getDeviceRefByIndex(drives->getIndexOfDeviceByRef(ref)) != ref)
        return std::nullopt;
    drag.drive = static_cast<deviceRef>(drive);
    for (qsizetype i = 1; i < items->size(); ++i) {
        // One entry that is not a number, or is negative, refuses the whole drag instead of
        // importing part of it. The upper bound is not tested here, as the session count is not
        // known to this function.
        const int row = items->at(i).toInt(&ok);
        if (!ok || row < 0)
            return std::nullopt;
        drag.rows << row;
    }
    return drag;
}

}  // namespace gui
