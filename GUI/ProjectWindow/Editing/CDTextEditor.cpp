// The CD-Text sheet: a page for the disc and one for a track of the audio table, stepping from
// track to track and copying a field to every track; and the CD-Text of a project file.

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace gui {

using platform::kit::Sheet;
using platform::kit::TableView;
using platform::kit::TabView;
using platform::kit::TextField;

namespace {

// Each loop over the fields runs to this count and hands its index to CDTextFieldAt, which does
// not check the range. One index must mean the same field in the records, kPageParts and
// kFileKeys: 2 is the songwriter in all three.
constexpr int kCDTextFields = 5;
// The fields' names in the sheet's outlets and in the project file, in the records' order.
constexpr std::array<const char*, kCDTextFields> kPageParts = {"Title", "Performer", "Songwriter",
                                                               "Composer", "Arranger"};
// These differ from the outlet names in "Song Writer", with its space. StoreDictionary looks the
// keys up by exact spelling, so changing one here would leave that field empty when a project
// saved earlier is read.
constexpr std::array<const char*, kCDTextFields> kFileKeys = {"Title", "Performer", "Song Writer",
                                                              "Composer", "Arranger"};

// CDTstoreCDText and the tab handler compare the tab view's identifiers with these two strings, so
// they must match the identifiers the sheet gives its tabs.
const QString kDiscTab = QStringLiteral("DiscTab");
const QString kTrackTab = QStringLiteral("TrackTab");

// Positions count from 1, rows from 0: callers pass row + 1, so row 0 is "Track 1". Writing,
// reading and TrackOfKey's check all build the key here, which keeps them in step.
QString TrackKey(int position) {
    return QStringLiteral("Track %1").arg(position);
}

// The first byte is enough to tell an empty field, because StoreCDTextField ends the text with
// zeros to the end of the field.
bool AnyText(AudioCDText& text) {
    for (int f = 0; f < kCDTextFields; ++f)
        if (CDTextFieldAt(text, f)[0] != '\0')
            return true;
    return false;
}

// The result is the track's own memory, not a copy: what the disc helpers write through it lands
// in the track. It holds only while both records begin with the same five fields of the same size
// in the same order.
AudioCDText& TextOf(AudioTrackInfo& info) {
    // A track's record opens with the five fields of a disc record.
    return *reinterpret_cast<AudioCDText*>(&info);
}

// Fields that hold text stay as they are. The dash goes into the record itself, so the sheet shows
// it and a save writes it from then on.
void FillEmptyFields(AudioCDText& text) {
    for (int f = 0; f < kCDTextFields; ++f)
        if (char* field = CDTextFieldAt(text, f); field[0] == '\0')
            StoreCDTextField(field, QByteArrayLiteral("-"));
}

// Empty fields are left out of the map. StoreDictionary reads a missing key as empty text, so a
// record comes back from a project as it was saved.
QVariantMap FieldsAsDictionary(AudioCDText& text) {
    QVariantMap fields;
    for (int f = 0; f < kCDTextFields; ++f)
        if (const char* field = CDTextFieldAt(text, f); field[0] != '\0')
            fields.insert(QString::fromLatin1(kFileKeys[f]), CDTextFieldString(field));
    return fields;
}

// Replaces all five fields and merges nothing: a key that is missing yields an empty string, which
// clears its field. An empty map therefore clears the whole record.
void StoreDictionary(AudioCDText& text, const QVariantMap& fields) {
    for (int f = 0; f < kCDTextFields; ++f)
        StoreCDTextField(CDTextFieldAt(text, f),
                         fields.value(QString::fromLatin1(kFileKeys[f])).toString());
}

// The first few entries of a project's CD-Text that were not taken, then an ellipsis: a
// hand-made file may hold any number of them.
class UnreadEntries {
  public:
    // After twenty names the next entry adds the ellipsis, which brings the size to 21, where
    // neither branch applies: 25 entries leave 20 names and one ellipsis.
    void add(const QString& entry) {
        if (names_.size() < kMostNamed)
            names_ << entry;
        else if (names_.size() == kMostNamed)
            names_ << QStringLiteral("\u2026");
    }
    // The fields of `fields`, of `owner`, that are no field of a record or not text.
    void addFields(const QVariantMap& fields, const QString& owner) {
        // Each entry is named with its owner, so an unknown key "Genre" under "Track 3" is told as
        // "Track 3: Genre".
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
            if (it->typeId() != QMetaType::QString ||
                std::none_of(kFileKeys.begin(), kFileKeys.end(),
                             [&](const char* key) { return it.key() == QLatin1String(key); }))
                add(owner + QStringLiteral(": ") + it.key());
    }
    const QStringList& names() const { return names_; }

  private:
    static constexpr qsizetype kMostNamed = 20;
    QStringList names_;
};

// The track `key` names ("Track 1" and on, as getCDTextAsDictionary writes them); 0 for none.
uint32_t TrackOfKey(const QString& key) {
    const QString prefix = QStringLiteral("Track ");
    if (!key.startsWith(prefix))
        return 0;
    bool number = false;
    const uint32_t track = key.mid(prefix.size()).toUInt(&number);
    // Rebuilding the key admits only the spelling a save writes: "Track 01" parses as 1 but
    // rebuilds as "Track 1", so it counts as no track and is reported instead of passing for the
    // first one.
    return number && TrackKey(static_cast<int>(track)) == key ? track : 0;
}

}  // namespace

// ---- the sheet's pages ----

namespace {

// Joins the page, the part and "Field": "CDTTrack" with index 0 is the outlet
// "CDTTrackTitleField". It may return null, which callers have to check.
TextField* PageField(BaseLayoutWinCtlr& window, const char* page, int f) {
    return window.outlet<TextField>(QString::fromLatin1(page) + QString::fromLatin1(kPageParts[f]) +
                                    QStringLiteral("Field"));
}

// Overwrites whatever is typed on the page, so a page with edits worth keeping has to go through
// StorePage first.
void ShowRecord(BaseLayoutWinCtlr& window, const char* page, AudioCDText& text) {
    for (int f = 0; f < kCDTextFields; ++f)
        if (TextField* field = PageField(window, page, f))
            field->setStringValue(CDTextFieldString(CDTextFieldAt(text, f)));
}

// Writes all five fields, changed or not, so the page must show the record it is stored into. A
// text too long for its field is cut on the way; the page keeps the long one until ShowRecord
// fills it again.
void StorePage(BaseLayoutWinCtlr& window, const char* page, AudioCDText& text) {
    for (int f = 0; f < kCDTextFields; ++f) {
        const TextField* field = PageField(window, page, f);
        StoreCDTextField(CDTextFieldAt(text, f), field != nullptr ? field->stringValue() : QString());
    }
}

void SetEnabled(BaseLayoutWinCtlr& window, const char* button, bool on) {
    if (auto* b = window.outlet<QPushButton>(QString::fromLatin1(button)))
        b->setEnabled(on);
}

// "performer - title" of the disc record, or the untitled text for an empty title.
void ShowDiscTitle(BaseLayoutWinCtlr& window, AudioCDText& disc) {
    auto* title = window.outlet<TextField>(QStringLiteral("audioTitleField"));
    if (title == nullptr)
        return;
    const QString name = disc.title[0] != '\0' ? CDTextFieldString(disc.title)
                                               : GuiString(GuiKey("Untitled String"));
    // Both texts go in with one call of arg: with two chained calls, a performer containing "%2"
    // would have the title put inside it.
    title->setStringValue(QStringLiteral("%1 - %2").arg(CDTextFieldString(disc.performer), name));
}

// The track page for `row`: its five texts, its file, its tab and label.
void ShowTrackPage(BaseLayoutWinCtlr& window, FS_Node* node, int row) {
    if (TextField* title = PageField(window, "CDTTrack", 0))
        title->selectAll();
    AudioTrackInfo* info = TrackRecord(node);
    // A track without a record shows five blank fields; without this the texts of the track shown
    // before would stay on the page.
    AudioCDText empty{};
    ShowRecord(window, "CDTTrack", info != nullptr ? TextOf(*info) : empty);
    if (auto* location = window.outlet<QLabel>(QStringLiteral("CDTTrackLocationField")))
        location->setText(platform::kit::pathText(GetFullPathNameNode(node)));
    if (auto* tabs = window.outlet<TabView>(QStringLiteral("CDTTabView"))) {
        tabs->selectTabViewItemWithIdentifier(kTrackTab);
        // Tab 1 is the track tab, and its label counts from 1: row 4 reads "Track 5".
        tabs->setTabText(1, QStringLiteral("Track %1").arg(row + 1));
    }
}

}  // namespace

// Fills the disc page and then the track page from the records before the sheet begins, since
// later steps store whole pages back. Without a selected row, or with no track behind it, no sheet
// opens.
void BaseLayoutWinCtlr::doubleAudioAction(QObject* /*sender*/) {
    AudioListModel* model = audioModel();
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    auto* sheet = outlet<QDialog>(QStringLiteral("CDTWindow"));
    if (model == nullptr || table == nullptr || sheet == nullptr)
        return;
    AudioCDText* disc = model->getDiscCDText();
    const int row = table->selectedRow();
    if (row < 0)
        return;
    // Playback is stopped before the flag is looked at, so it stays stopped even when the flag
    // then keeps the sheet from opening.
    ALStopAudioPlaying();
    if (!audioSwappingFinished)
        return;
    ShowRecord(*this, "CDTDisc", *disc);
    FS_List* list = model->listData();
    FS_Node* node = NodeAtIndex(list, static_cast<uint32_t>(row));
    if (node == nullptr || TrackCount(list) == 0)
        return;
    // Remembered because the disc tab clears the table's selection; the track tab selects this row
    // again.
    lastTrack = row;
    // With five tracks the last row is 4, and there is no next track to step to. The empty list
    // was turned away above, so the subtraction cannot go below zero.
    const bool last = row == static_cast<int>(TrackCount(list)) - 1;
    SetEnabled(*this, "CDTNextTrackButton", !last);
    if (last)
        SetEnabled(*this, "CDTPreviousTrackButton", true);
    ShowTrackPage(*this, node, row);
    // OK and Cancel both end the sheet, so they stay off until Sheet::begin has returned.
    SetEnabled(*this, "CDTOKButton", false);
    SetEnabled(*this, "CDTCancelButton", false);
    Sheet::begin(sheet, window(),
                 [this, sheet](int code) { sheetDidEndReturnCodeContextInfo(sheet, code, nullptr); });
    SetEnabled(*this, "CDTOKButton", true);
    SetEnabled(*this, "CDTCancelButton", true);
}

// Moves one page's texts into the records. The track is the one selected in the table, so callers
// store before they change or clear the selection. An identifier that is neither tab, such as the
// empty one of a missing tab view, stores nothing.
void BaseLayoutWinCtlr::CDTstoreCDText(const QString& identifier) {
    AudioListModel* model = audioModel();
    if (model == nullptr)
        return;
    if (identifier == kDiscTab) {
        AudioCDText& disc = *model->getDiscCDText();
        StorePage(*this, "CDTDisc", disc);
        ShowDiscTitle(*this, disc);
        return;
    }
    if (identifier != kTrackTab)
        return;
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    if (table == nullptr)
        return;
    FS_Node* node = NodeAtIndex(model->listData(), static_cast<uint32_t>(table->selectedRow()));
    // The selected row is -1 when nothing is selected; the record is then null whatever the lookup
    // gave, and nothing is stored.
    AudioTrackInfo* info = table->selectedRow() >= 0 ? TrackRecord(node) : nullptr;
    if (info == nullptr)
        return;
    // The node's title is taken from the stored field, not from the page, so the table shows the
    // text as cut. "Intro" becomes the title "Intro."; an empty field leaves the node's title
    // alone.
    StorePage(*this, "CDTTrack", TextOf(*info));
    // The table shows titles without their extension: the period keeps the whole title.
    if (info->cdTextTitle[0] != '\0')
        SetTitleNode(node, (QByteArray(info->cdTextTitle) + '.').constData(), false);
}

// The identifier is the tab just chosen, and the page stored is the one being left: choosing the
// disc tab stores the track page, and the other way round.
void BaseLayoutWinCtlr::CDTtabViewDidSelectTabViewItem(const QString& identifier) {
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    if (table == nullptr)
        return;
    if (identifier == kDiscTab) {
        SetEnabled(*this, "CDTPreviousTrackButton", false);
        SetEnabled(*this, "CDTNextTrackButton", true);
        // Has to come before clearSelection, since the selected row tells which track the page
        // belongs to.
        CDTstoreCDText(kTrackTab);
        lastTrack = table->selectedRow();
        table->clearSelection();
    } else if (identifier == kTrackTab) {
        SetEnabled(*this, "CDTPreviousTrackButton", true);
        // Selects the track again before the row is read below; the disc page that is stored next
        // does not depend on the selection.
        if (lastTrack >= 0)
            table->selectRow(lastTrack);
        CDTstoreCDText(kDiscTab);
        AudioListModel* model = audioModel();
        const int row = table->selectedRow();
        FS_Node* node = model != nullptr && row >= 0
                            ? NodeAtIndex(model->listData(), static_cast<uint32_t>(row))
                            : nullptr;
        if (node == nullptr)
            return;
        if (TextField* title = PageField(*this, "CDTTrack", 0))
            title->selectAll();
        // The page is filled again from the record because the track may have changed while the
        // disc page was up: an apply to all made there writes into every track that has a record,
        // this one included.
        AudioTrackInfo* info = TrackRecord(node);
        AudioCDText empty{};
        ShowRecord(*this, "CDTTrack", info != nullptr ? TextOf(*info) : empty);
    }
}

// ---- buttons ----

namespace {

// Without a tab view the identifier is empty, which CDTstoreCDText takes for neither page.
QString SelectedTab(BaseLayoutWinCtlr& window) {
    auto* tabs = window.outlet<TabView>(QStringLiteral("CDTTabView"));
    return tabs != nullptr ? tabs->identifierOfSelectedItem() : QString();
}

// CD-Text carries ASCII and Latin-1 only: the user learns which fields will lose characters
// before a burn writes them as '?'.
void WarnOfUnwritableCDText(BaseLayoutWinCtlr& window) {
    AudioListModel* model = window.audioModel();
    platform::kit::Window* projectWindow = window.window();
    // With another sheet on the window the warning is dropped, not kept for later.
    if (model == nullptr || projectWindow == nullptr || projectWindow->attachedSheet() != nullptr)
        return;
    // Looks through the disc and the whole list, not just the page that was stored, so text from
    // an earlier edit or from a project is named too.
    const QStringList fields = UnwritableCDTextFields(*model->getDiscCDText(), model->listData());
    if (fields.isEmpty())
        return;
    platform::kit::Alert::beginSheet(
        projectWindow, platform::kit::AlertStyle::Warning,
        GuiString(GuiKey("CD-Text Characters Title")),
        GuiString(GuiKey("CD-Text Characters")) + QStringLiteral("\n") + fields.join(QStringLiteral(", ")),
        {}, {});
}

}  // namespace

void BaseLayoutWinCtlr::CDTapplyCDText(QObject* /*sender*/) {
    // First of all, because clearSelection below would lose the track this page belongs to.
    CDTstoreCDText(SelectedTab(*this));
    if (auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"))) {
        table->clearSelection();
        // Storing may have given nodes new titles, which the table shows only once it is reloaded.
        table->reloadData();
    }
    if (auto* sheet = outlet<QDialog>(QStringLiteral("CDTWindow"))) {
        sheet->hide();
        Sheet::end(sheet, 1);
    }
    singleAudioAction(nullptr);
    // Comes after Sheet::end, since the warning is skipped while the window still has a sheet
    // attached.
    WarnOfUnwritableCDText(*this);
}

// Skips storing the page in view and nothing more: texts already stored by stepping, changing tabs
// or applying to all stay in the records. The sheet ends with code 1, as it does for apply, so its
// end handler cannot tell the two apart by the code.
void BaseLayoutWinCtlr::CDTcancelCDText(QObject* /*sender*/) {
    if (auto* table = outlet<TableView>(QStringLiteral("audioLayoutView")))
        table->clearSelection();
    if (auto* sheet = outlet<QDialog>(QStringLiteral("CDTWindow"))) {
        sheet->hide();
        Sheet::end(sheet, 1);
    }
    singleAudioAction(nullptr);
}

void BaseLayoutWinCtlr::CDTnextTrack(QObject* /*sender*/) {
    AudioListModel* model = audioModel();
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    if (model == nullptr || table == nullptr)
        return;
    const int rows = model->numberOfRowsInTableView(*table);
    // On the disc page nothing is selected, so the row is -1 and the next is 0: the button leads
    // from the disc to the first track.
    const int next = table->selectedRow() + 1;
    // With three rows and row 2 selected, the next would be 3: only the buttons are set, and the
    // page stays as it is, not yet stored.
    if (next >= rows) {
        SetEnabled(*this, "CDTNextTrackButton", false);
        SetEnabled(*this, "CDTPreviousTrackButton", true);
        return;
    }
    SetEnabled(*this, "CDTPreviousTrackButton", true);
    // Stored while the old row is still selected; after selectRow these texts would go into the
    // next track.
    CDTstoreCDText(SelectedTab(*this));
    table->selectRow(next);
    lastTrack = next;
    if (next == rows - 1)
        SetEnabled(*this, "CDTNextTrackButton", false);
    if (FS_Node* node = NodeAtIndex(model->listData(), static_cast<uint32_t>(next)))
        ShowTrackPage(*this, node, next);
}

void BaseLayoutWinCtlr::CDTpreviousTrack(QObject* /*sender*/) {
    AudioListModel* model = audioModel();
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    if (model == nullptr || table == nullptr)
        return;
    // Stored before any move, for the same reason as in CDTnextTrack, and also when the step leads
    // to the disc page.
    CDTstoreCDText(SelectedTab(*this));
    const int row = table->selectedRow();
    // Before the first track comes the disc page. This branch leaves row 0 selected; clearing it
    // belongs to CDTtabViewDidSelectTabViewItem.
    if (row == 0) {
        SetEnabled(*this, "CDTPreviousTrackButton", false);
        if (TextField* title = PageField(*this, "CDTDisc", 0))
            title->selectAll();
        ShowRecord(*this, "CDTDisc", *model->getDiscCDText());
        if (auto* tabs = outlet<TabView>(QStringLiteral("CDTTabView")))
            tabs->selectTabViewItemWithIdentifier(kDiscTab);
        return;
    }
    if (row < 0)
        return;
    SetEnabled(*this, "CDTPreviousTrackButton", true);
    // After a step back there is a track ahead again, so the next button comes on even if the last
    // row had turned it off.
    SetEnabled(*this, "CDTNextTrackButton", true);
    table->selectRow(row - 1);
    lastTrack = row - 1;
    if (FS_Node* node = NodeAtIndex(model->listData(), static_cast<uint32_t>(row - 1)))
        ShowTrackPage(*this, node, row - 1);
}

// ---- apply to all ----

namespace {

// Copies field `f` of the shown page to the disc (when a track is shown) and to every other
// track; the shown track itself waits for its page to be stored.
void ApplyToAll(BaseLayoutWinCtlr& window, int f) {
    AudioListModel* model = window.audioModel();
    auto* table = window.outlet<TableView>(QStringLiteral("audioLayoutView"));
    if (model == nullptr || table == nullptr)
        return;
    AudioCDText& disc = *model->getDiscCDText();
    // On the disc page this is -1, which equals no index in the loop below, so no track is passed
    // over.
    const int shown = table->selectedRow();
    const TextField* source = PageField(window, shown >= 0 ? "CDTTrack" : "CDTDisc", f);
    const QString text = source != nullptr ? source->stringValue() : QString();
    // On the disc page the disc record is left alone here: it gets the text when its page is
    // stored, as a shown track does.
    if (shown >= 0) {
        StoreCDTextField(CDTextFieldAt(disc, f), text);
        // The disc page must follow the record: it is stored whole when the user leaves it, and an
        // old text there would overwrite the one just applied.
        if (TextField* discField = PageField(window, "CDTDisc", f))
            discField->setStringValue(CDTextFieldString(CDTextFieldAt(disc, f)));
        if (f == 0)
            ShowDiscTitle(window, disc);
    }
    FS_List* list = model->listData();
    const uint32_t count = TrackCount(list);
    for (uint32_t i = 0; i < count; ++i) {
        if (static_cast<int>(i) == shown)
            continue;
        FS_Node* node = NodeAtIndex(list, static_cast<uint32_t>(i));
        AudioTrackInfo* info = TrackRecord(node);
        if (info == nullptr)
            continue;
        char* field = CDTextFieldAt(*info, f);
        // An empty text is applied too and clears the field in each of these tracks, though the
        // check below then keeps the node's title.
        StoreCDTextField(field, text);
        if (f == 0 && field[0] != '\0')
            SetTitleNode(node, field, false);
    }
}

}  // namespace

void BaseLayoutWinCtlr::CDTapplyToAllTitle(QObject* /*sender*/) {
    // The five buttons pass the field's index in the records' order. Index 0, the title, is the
    // only one that also renames nodes.
    ApplyToAll(*this, 0);
}

void BaseLayoutWinCtlr::CDTapplyToAllPerformer(QObject* /*sender*/) {
    ApplyToAll(*this, 1);
}

void BaseLayoutWinCtlr::CDTapplyToAllSongwriter(QObject* /*sender*/) {
    ApplyToAll(*this, 2);
}

void BaseLayoutWinCtlr::CDTapplyToAllComposer(QObject* /*sender*/) {
    ApplyToAll(*this, 3);
}

void BaseLayoutWinCtlr::CDTapplyToAllArranger(QObject* /*sender*/) {
    ApplyToAll(*this, 4);
}

// ---- before a burn, and the project file ----

void BaseLayoutWinCtlr::checkForCDText() {
    AudioListModel* model = audioModel();
    if (model == nullptr)
        return;
    AudioCDText& disc = *model->getDiscCDText();
    FS_List* list = model->listData();
    const uint32_t count = TrackCount(list);
    bool any = AnyText(disc);
    // Stops at the first record with text, since one is enough to decide for the whole disc.
    for (uint32_t i = 0; i < count && !any; ++i)
        if (AudioTrackInfo* info = TrackRecord(NodeAtIndex(list, static_cast<uint32_t>(i))))
            any = AnyText(TextOf(*info));
    // Set either way, so a layout whose texts were all cleared turns CD-Text off again.
    useCDText = any;
    if (!any)
        return;
    // A pass of its own, for the search may have stopped early. If only track 3 has a title, its
    // other four fields get a dash, and so do all five of the disc and of each other track with a
    // record.
    FillEmptyFields(disc);
    for (uint32_t i = 0; i < count; ++i)
        if (AudioTrackInfo* info = TrackRecord(NodeAtIndex(list, static_cast<uint32_t>(i))))
            FillEmptyFields(TextOf(*info));
}

QVariantMap BaseLayoutWinCtlr::getCDTextAsDictionary() {
    QVariantMap cdText;
    AudioListModel* model = audioModel();
    if (model == nullptr)
        return cdText;
    // Present even when the disc has no text; its map is then empty.
    cdText.insert(QStringLiteral("Disc"), FieldsAsDictionary(*model->getDiscCDText()));
    FS_List* list = model->listData();
    const uint32_t count = TrackCount(list);
    for (uint32_t i = 0; i < count; ++i) {
        AudioTrackInfo* info = TrackRecord(NodeAtIndex(list, static_cast<uint32_t>(i)));
        // A track without a record still gets an entry, an empty one, so the keys run from "Track
        // 1" to the track count without gaps.
        cdText.insert(TrackKey(static_cast<int>(i) + 1),
                      info != nullptr ? FieldsAsDictionary(TextOf(*info)) : QVariantMap());
    }
    return cdText;
}

// Expects the tracks to be in the list already, for texts are matched to them by position. Returns
// the names of entries it did not take; without a model it stores nothing and names none.
QStringList BaseLayoutWinCtlr::setCdText(const QVariantMap& cdText) {
    AudioListModel* model = audioModel();
    if (model == nullptr)
        return {};
    // A project without a "Disc" entry gives an empty map here, which clears the disc's fields;
    // the same holds below for a track without an entry.
    StoreDictionary(*model->getDiscCDText(), cdText.value(QStringLiteral("Disc")).toMap());
    FS_List* list = model->listData();
    const uint32_t count = TrackCount(list);
    for (uint32_t i = 0; i < count; ++i)
        if (AudioTrackInfo* info = TrackRecord(NodeAtIndex(list, static_cast<uint32_t>(i))))
            StoreDictionary(TextOf(*info),
                            cdText.value(TrackKey(static_cast<int>(i) + 1)).toMap());
    // A save writes the disc's and each track's fields alone: whatever else is named.
    UnreadEntries unread;
    // The map is sorted by key as text, so "Track 10" comes before "Track 2", and the names are
    // told in that order.
    for (auto it = cdText.constBegin(); it != cdText.constEnd(); ++it) {
        const uint32_t track = TrackOfKey(it.key());
        // A track the project's list lost, to damage or the tracks of a disc, took its text
        // with it: that loss is told already.
        if (track > count && projectListCut_)
            continue;
        // With three tracks, "Track 4" or an unknown key is named whole, and so is a "Track 2"
        // that holds no map. For an entry that was taken, only the fields inside it that do not
        // belong are named.
        if ((it.key() != QStringLiteral("Disc") && (track == 0 || track > count)) ||
            it->typeId() != QMetaType::QVariantMap)
            unread.add(it.key());
        else
            unread.addFields(it->toMap(), it.key());
    }
    return unread.names();
}

}  // namespace gui
