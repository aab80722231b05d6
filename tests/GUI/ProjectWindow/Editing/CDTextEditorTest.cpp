// The CD-Text sheet, the CD-Text of a project file, the check before a burn, and the cut of
// every text into a 160-byte field.

#include <gtest/gtest.h>

#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include <fstream>

#include "Engine/Burn/AudioTrackInfo.h"
#include "GUI/CDDB/CddbNames.h"
#include "GUI/CDDB/FreeDBWindowController.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/CDDB/FakeCddbServer.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace cdtexteditortest {

using platform::kit::Sheet;
using platform::kit::TableView;
using platform::kit::TabView;
using platform::kit::TextField;

// ---- the cut ----

struct CutCase {
    // Printed through SCOPED_TRACE when a check of this case fails.
    const char* name;
    // A QByteArray carries its own length, which lets a case hold a zero in the middle of its
    // text.
    QByteArray text;
    QByteArray expected;
};

// The piece ends at its first zero, so the result has times × strlen(piece) bytes: a 2-byte
// character repeated 200 times gives 400.
QByteArray Repeat(const char* piece, int times) {
    QByteArray bytes;
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

// A field has 160 bytes and the last is kept for the closing zero, which leaves 159 for text.
// After 157 letters a 3-byte character would end at byte 160, so it goes whole and 157 stay. After
// 156 it ends at 159 and stays, while the "b" behind it goes. With 2-byte characters 79 fit,
// making 158 bytes, because the 80th would end at 160.
TEST(CDTextCut, KeepsAtMost159BytesAndNeverSplitsACharacter) {
    const QByteArray euro = "\xE2\x82\xAC";  // three bytes
    const QByteArray clef = "\xF0\x9D\x84\x9E";  // four bytes
    const CutCase cases[] = {
        {"empty", "", ""},
        {"159 bytes stay whole", Repeat("a", 159), Repeat("a", 159)},
        {"160 ASCII bytes give 159", Repeat("a", 160), Repeat("a", 159)},
        {"a 3-byte character across byte 159 is left out whole", Repeat("a", 157) + euro,
         Repeat("a", 157)},
        {"a 3-byte character ending at byte 159 stays", Repeat("a", 156) + euro + "b",
         Repeat("a", 156) + euro},
        {"a 4-byte character across the limit", Repeat("a", 156) + clef, Repeat("a", 156)},
        {"400 bytes of 2-byte characters", Repeat("\xC3\xA9", 200), Repeat("\xC3\xA9", 79)},
        {"a zero ends the text", QByteArray("ab\0cd", 5), "ab"},
        {"broken UTF-8 is cut at the limit", Repeat("\x80", 200), Repeat("\x80", 159)},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gui::CutCDText(c.text), c.expected);
        char field[gui::kCDTextFieldBytes];
        // Filling the field with a visible byte first shows whether the store writes the whole
        // field; leftovers behind the text would still be 'x'.
        std::memset(field, 'x', sizeof field);
        gui::StoreCDTextField(field, c.text);
        // This constructor reads up to the first zero, so it sees just the stored text; the tail
        // is checked below.
        EXPECT_EQ(QByteArray(field), c.expected);
        // The field always ends in zeros.
        EXPECT_EQ(field[gui::kCDTextFieldBytes - 1], '\0');
        // For the expected text "ab" this checks bytes 2 to 159.
        for (size_t i = static_cast<size_t>(c.expected.size()); i < sizeof field; ++i)
            ASSERT_EQ(field[i], '\0') << i;
    }
}

// A 400-byte title of 2- and 3-byte characters.
QString LongTitle() {
    // Each round adds 2 + 3 = 5 bytes, so the loop ends after 80 rounds with exactly 400 bytes in
    // 160 characters.
    QString title;
    while (title.toUtf8().size() < 400)
        title += QStringLiteral("é€");
    return title;
}

// The field holds a whole-character prefix of `text` of at most 159 bytes.
void ExpectCutOf(const char* field, const QString& text) {
    const QByteArray stored(field);
    EXPECT_LE(stored.size(), 159);
    // The lower bound catches a cut that drops more than it must. For LongTitle, 31 pairs make 155
    // bytes, the next é makes 157, and the € after it would reach 160, so 157 bytes are expected.
    EXPECT_GE(stored.size(), 155);
    EXPECT_TRUE(text.toUtf8().startsWith(stored));
    // A character cut in half would decode to the replacement character and encode back to
    // different bytes.
    EXPECT_EQ(QString::fromUtf8(stored).toUtf8(), stored);  // valid UTF-8
}

// ---- the sheet ----

// An audio window that keeps its CD-Text in its project file, as the audio windows do.
class CDTextAudioWindow final : public ReferenceAudioWinCtlr {
  public:
    void saveLayout(LayoutFileIO& layoutFile) override {
        ReferenceAudioWinCtlr::saveLayout(layoutFile);
        // Added after the base class has written its part, so the same layout object carries both.
        layoutFile.SetCDTextEntries(getCDTextAsDictionary());
    }
    void loadLayout(LayoutFileIO& layoutFile) override {
        ReferenceAudioWinCtlr::loadLayout(layoutFile);
        // A file without CD-Text gives an empty map and setCdText still runs, so texts already in
        // the window do not survive the load.
        setCdText(layoutFile.CdTextEntries().value_or(QVariantMap()));
    }
};

// Rows count from 0 in the table and in these helpers, while file names, tab labels and project
// file keys count from 1: row 1 is "2.wav", "Track 2".
class CDTextEditorTest : public ProjectWindowFixture {
  protected:
    // The tracks are appended by path and title alone; the test creates no files under /music. Row
    // 0 is titled "1.wav", and 0 tracks gives an empty list.
    std::unique_ptr<CDTextAudioWindow> Window(int tracks) {
        auto w = OpenWindow<CDTextAudioWindow>();
        for (int i = 1; i <= tracks; ++i)
            w->audioList()->appendTrack(QStringLiteral("/music/%1.wav").arg(i),
                                        QStringLiteral("%1.wav").arg(i));
        return w;
    }
    static TableView& Table(gui::BaseLayoutWinCtlr& w) {
        return *w.outlet<TableView>(QStringLiteral("audioLayoutView"));
    }
    static TextField* Field(gui::BaseLayoutWinCtlr& w, const char* name) {
        return w.outlet<TextField>(QString::fromLatin1(name));
    }
    static QPushButton* Button(gui::BaseLayoutWinCtlr& w, const char* name) {
        return w.outlet<QPushButton>(QString::fromLatin1(name));
    }
    // The reference leads into the track's own record, so a test can write through it to prepare a
    // text and read it to see what the sheet stored.
    static AudioTrackInfo& Record(gui::BaseLayoutWinCtlr& w, int row) {
        return *gui::TrackRecord(NodeAtIndex(w.ALgetAudioListRef(), static_cast<uint32_t>(row)));
    }
    static AudioCDText& Disc(ReferenceWinCtlr& w) { return *w.audioList()->getDiscCDText(); }
    // The double click on `row`.
    static void Open(gui::BaseLayoutWinCtlr& w, int row) {
        // The double click action takes no row and works on the table's selection, so the row is
        // selected first. The ASSERT below ends only this helper; the calling test goes on.
        Table(w).selectRow(row);
        w.doubleAudioAction(nullptr);
        ASSERT_TRUE(Sheet::isAttached(w.outlet<QDialog>(QStringLiteral("CDTWindow"))));
    }
    static QString Tab(gui::BaseLayoutWinCtlr& w) {
        return w.outlet<TabView>(QStringLiteral("CDTTabView"))->identifierOfSelectedItem();
    }
};

TEST_F(CDTextEditorTest, OpeningShowsTheTrackPageOfTheDoubleClickedTrack) {
    auto w = Window(4);
    // Both texts are stored before the sheet opens, as it fills its fields from the records at
    // that moment.
    gui::StoreCDTextField(Record(*w, 1).cdTextTitle, QStringLiteral("Second"));
    gui::StoreCDTextField(Disc(*w).performer, QStringLiteral("Band"));
    Open(*w, 1);
    EXPECT_EQ(Tab(*w), QStringLiteral("TrackTab"));
    auto* tabs = w->outlet<TabView>(QStringLiteral("CDTTabView"));
    // Row 1 is shown to people as track 2.
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Track 2"));
    EXPECT_EQ(Field(*w, "CDTTrackTitleField")->stringValue(), QStringLiteral("Second"));
    EXPECT_EQ(Field(*w, "CDTDiscPerformerField")->stringValue(), QStringLiteral("Band"));
    EXPECT_EQ(w->outlet<QLabel>(QStringLiteral("CDTTrackLocationField"))->text(),
              QStringLiteral("/music/2.wav"));
    // The controller remembers the open track by its zero-based row.
    EXPECT_EQ(w->lastTrack, 1);
    EXPECT_TRUE(Button(*w, "CDTNextTrackButton")->isEnabled());
    EXPECT_TRUE(Button(*w, "CDTOKButton")->isEnabled());
    // While CD tracks are copied the sheet stays closed.
    Button(*w, "CDTCancelButton")->click();
    // The sheet was cancelled first; otherwise the check below would find the one opened earlier.
    w->audioSwappingFinished = false;
    Table(*w).selectRow(0);
    w->doubleAudioAction(nullptr);
    EXPECT_FALSE(Sheet::isAttached(w->outlet<QDialog>(QStringLiteral("CDTWindow"))));
}

TEST_F(CDTextEditorTest, ApplyToAllSetsTheDiscAndTheOtherTracksAndTheShownTrackWhenStored) {
    auto w = Window(4);
    Open(*w, 1);
    Field(*w, "CDTTrackPerformerField")->setStringValue(QStringLiteral("The Band"));
    Button(*w, "CDTApplyPerformerButton")->click();
    EXPECT_STREQ(Disc(*w).performer, "The Band");
    EXPECT_EQ(Field(*w, "CDTDiscPerformerField")->stringValue(), QStringLiteral("The Band"));
    // The shown track is row 1, so it is left out here. Its record stays empty until OK stores the
    // page, which is checked next.
    for (int row : {0, 2, 3})
        EXPECT_STREQ(Record(*w, row).cdTextPerformer, "The Band") << row;
    EXPECT_STREQ(Record(*w, 1).cdTextPerformer, "");
    Button(*w, "CDTOKButton")->click();
    EXPECT_STREQ(Record(*w, 1).cdTextPerformer, "The Band");
    EXPECT_FALSE(Sheet::isAttached(w->outlet<QDialog>(QStringLiteral("CDTWindow"))));
    // Closing with OK also clears the table's selection, so Open has to select a row again.
    EXPECT_EQ(Table(*w).numberOfSelectedRows(), 0);

    // The title member retitles the other tracks with the plain text.
    Open(*w, 0);
    Field(*w, "CDTTrackTitleField")->setStringValue(QStringLiteral("Same"));
    Button(*w, "CDTApplyTitleButton")->click();
    // Applying to all gives the other nodes the plain text, without the dot that a stored title
    // gets. The shown track, row 0, keeps its old title because its page has not been stored.
    EXPECT_STREQ(GetTitleNode(NodeAtIndex(w->ALgetAudioListRef(), 3)), "Same");
    EXPECT_STREQ(GetTitleNode(NodeAtIndex(w->ALgetAudioListRef(), 0)), "1.wav");
    Button(*w, "CDTCancelButton")->click();
    EXPECT_STREQ(Record(*w, 0).cdTextTitle, "");  // Cancel stores nothing
}

TEST_F(CDTextEditorTest, OkNamesTheFieldsWhoseCharactersWouldBeWrittenAsQuestionMarks) {
    auto w = Window(3);
    gui::StoreCDTextField(Disc(*w).performer, QStringLiteral("Bj\u00f6rk"));  // Latin-1: fine
    Open(*w, 1);
    Field(*w, "CDTTrackTitleField")->setStringValue(QStringLiteral("Caf\u00e9"));
    // Earlier alerts stay in the list, so the test compares with the count taken here.
    const size_t before = alerts.shown().size();
    Button(*w, "CDTOKButton")->click();
    EXPECT_EQ(alerts.shown().size(), before) << "nothing to warn of";

    // This text belongs to a track whose page is not open, so the warning has to come from a look
    // at all the tracks and not only at the shown fields.
    gui::StoreCDTextField(Record(*w, 2).cdTextComposer, QStringLiteral("\u6771\u4eac"));
    Open(*w, 1);
    // Several characters outside Latin-1 in one field still name that field once in the message.
    Field(*w, "CDTTrackTitleField")->setStringValue(QStringLiteral("\u6771\u4eac \u2603"));
    Button(*w, "CDTOKButton")->click();
    // The warning may come after the click has returned, so the test waits for it.
    Until([&] { return alerts.shown().size() == before + 1; }, "the warning");
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("CD-Text Characters Title"));
    EXPECT_EQ(alerts.shown().back().message,
              QStringLiteral("CD-Text Characters\nTrack 2 title, Track 3 composer"));
}

TEST_F(CDTextEditorTest, NextOnTheLastTrackStoresNothingAndPreviousOnTheFirstShowsTheDisc) {
    auto w = Window(3);
    Open(*w, 2);
    EXPECT_FALSE(Button(*w, "CDTNextTrackButton")->isEnabled());
    Field(*w, "CDTTrackTitleField")->setStringValue(QStringLiteral("Unsaved"));
    // Qt ignores click() on a disabled button, so the typed title stays in its field and does not
    // reach the record.
    Button(*w, "CDTNextTrackButton")->click();
    EXPECT_STREQ(Record(*w, 2).cdTextTitle, "");
    EXPECT_TRUE(Button(*w, "CDTPreviousTrackButton")->isEnabled());
    EXPECT_EQ(Table(*w).selectedRow(), 2);

    // Previous stores the page it leaves and steps back.
    Button(*w, "CDTPreviousTrackButton")->click();
    // The text left in the field by the ignored Next is stored now, since Previous stores the page
    // before it moves.
    EXPECT_STREQ(Record(*w, 2).cdTextTitle, "Unsaved");
    // The node's title takes the stored text with a dot after it: "Unsaved" becomes "Unsaved.".
    EXPECT_STREQ(GetTitleNode(NodeAtIndex(w->ALgetAudioListRef(), 2)), "Unsaved.");
    EXPECT_EQ(Table(*w).selectedRow(), 1);
    EXPECT_EQ(w->outlet<TabView>(QStringLiteral("CDTTabView"))->tabText(1),
              QStringLiteral("Track 2"));
    Button(*w, "CDTPreviousTrackButton")->click();
    EXPECT_EQ(Table(*w).selectedRow(), 0);
    Field(*w, "CDTTrackTitleField")->setStringValue(QStringLiteral("First"));
    // From row 0 there is no earlier track, so Previous stores the first track and turns to the
    // disc page. That page comes before all tracks, hence the disabled Previous and the enabled
    // Next.
    Button(*w, "CDTPreviousTrackButton")->click();
    EXPECT_EQ(Tab(*w), QStringLiteral("DiscTab"));
    EXPECT_STREQ(Record(*w, 0).cdTextTitle, "First");
    EXPECT_FALSE(Button(*w, "CDTPreviousTrackButton")->isEnabled());
    EXPECT_TRUE(Button(*w, "CDTNextTrackButton")->isEnabled());

    // Next from the disc page stores the disc and shows the first track again.
    Field(*w, "CDTDiscTitleField")->setStringValue(QStringLiteral("Album"));
    Field(*w, "CDTDiscPerformerField")->setStringValue(QStringLiteral("Band"));
    Button(*w, "CDTNextTrackButton")->click();
    EXPECT_STREQ(Disc(*w).title, "Album");
    EXPECT_EQ(Tab(*w), QStringLiteral("TrackTab"));
    // The disc page left the selection on row 0, and Next shows that track instead of moving on to
    // row 1.
    EXPECT_EQ(Table(*w).selectedRow(), 0);
    EXPECT_EQ(Field(*w, "CDTTrackTitleField")->stringValue(), QStringLiteral("First"));
    // Storing the disc also rewrites the window's title field as performer, " - ", title.
    EXPECT_EQ(w->outlet<platform::kit::TextField>(QStringLiteral("audioTitleField"))->stringValue(),
              QStringLiteral("Band - Album"));
}

TEST_F(CDTextEditorTest, AStoredTitleRetitlesTheNodeAndAnEmptyDiscTitleReadsUntitled) {
    auto w = Window(2);
    Open(*w, 0);
    Field(*w, "CDTTrackTitleField")->setStringValue(QStringLiteral("Intro"));
    Field(*w, "CDTDiscPerformerField")->setStringValue(QStringLiteral("Band"));
    Field(*w, "CDTDiscTitleField")->setStringValue(QString());
    // Stores the disc page while the track page is the one showing; the argument names the page to
    // store.
    w->CDTstoreCDText(QStringLiteral("DiscTab"));
    Button(*w, "CDTOKButton")->click();
    EXPECT_STREQ(GetTitleNode(NodeAtIndex(w->ALgetAudioListRef(), 0)), "Intro.");
    EXPECT_EQ(w->outlet<platform::kit::TextField>(QStringLiteral("audioTitleField"))->stringValue(),
              QStringLiteral("Band - Untitled String"));
    // An empty title leaves the node's title alone.
    Open(*w, 1);
    // The title field of this track is empty. Storing it must not rename the node, or the row
    // would lose the name "2.wav".
    Button(*w, "CDTOKButton")->click();
    EXPECT_STREQ(GetTitleNode(NodeAtIndex(w->ALgetAudioListRef(), 1)), "2.wav");
}

TEST_F(CDTextEditorTest, TheCheckBeforeABurnFillsEmptyFieldsOnlyWhenSomeTextExists) {
    auto w = Window(2);
    // No field holds text yet, so the check turns CD-Text off and writes no placeholders. Filling
    // in "-" here would make every later check find text.
    w->checkForCDText();
    EXPECT_FALSE(w->useCDText);
    EXPECT_STREQ(Disc(*w).performer, "");
    EXPECT_STREQ(Record(*w, 0).cdTextTitle, "");

    gui::StoreCDTextField(Disc(*w).title, QStringLiteral("Album"));
    // One text anywhere is enough: the disc title switches CD-Text on, and every field still empty
    // gets "-", on the disc and on both tracks.
    w->checkForCDText();
    EXPECT_TRUE(w->useCDText);
    EXPECT_STREQ(Disc(*w).title, "Album");
    for (const char* field :
         {Disc(*w).performer, Disc(*w).songwriter, Disc(*w).composer, Disc(*w).arranger})
        EXPECT_STREQ(field, "-");
    for (int row : {0, 1})
        for (int f = 0; f < 5; ++f)
            EXPECT_STREQ(gui::CDTextFieldAt(Record(*w, row), f), "-") << row << " " << f;
}

TEST_F(CDTextEditorTest, TheProjectFileKeepsTheCDTextAndAMissingTrackEmptiesIt) {
    testsupport::TempDir dir;
    auto w = Window(4);
    gui::StoreCDTextField(Disc(*w).title, QStringLiteral("Album"));
    gui::StoreCDTextField(Record(*w, 0).cdTextTitle, QStringLiteral("One"));
    gui::StoreCDTextField(Record(*w, 0).cdTextSongwriter, QStringLiteral("Writer"));
    // Row 2 is "Track 3", the entry removed from the file further down. Row 1 gets no text, to
    // show how an empty track is written.
    gui::StoreCDTextField(Record(*w, 2).cdTextComposer, QStringLiteral("Three"));
    LayoutFileIO saved;
    w->saveLayout(saved);
    const auto xml = saved.XMLData();
    ASSERT_TRUE(xml.has_value());
    const auto path = dir.WriteFile("project.qmref", xml->toStdString());

    // An independent reader of the property list.
    const isotest::ToolResult read = isotest::RunTool(
        {"python3", "-c",
         "import json, plistlib, sys; print(json.dumps(plistlib.load(open(sys.argv[1], 'rb'))"
         "['CD Text']))",
         path.string()});
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    const QJsonObject cdText =
        QJsonDocument::fromJson(QByteArray::fromStdString(read.output)).object();
    // QJsonObject returns its keys sorted, so the list does not depend on the order in the file. A
    // track without text still has its key, with an empty dictionary.
    EXPECT_EQ(cdText.keys(), (QStringList{QStringLiteral("Disc"), QStringLiteral("Track 1"),
                                          QStringLiteral("Track 2"), QStringLiteral("Track 3"),
                                          QStringLiteral("Track 4")}));
    EXPECT_EQ(cdText[QStringLiteral("Disc")].toObject()[QStringLiteral("Title")].toString(),
              QStringLiteral("Album"));
    EXPECT_EQ(cdText[QStringLiteral("Track 1")].toObject()[QStringLiteral("Song Writer")].toString(),
              QStringLiteral("Writer"));
    EXPECT_TRUE(cdText[QStringLiteral("Track 2")].toObject().isEmpty());

    // Back in, without "Track 3" (removed by the same reader), into tracks that hold text.
    const isotest::ToolResult edited = isotest::RunTool(
        {"python3", "-c",
         "import plistlib, sys; p = plistlib.load(open(sys.argv[1], 'rb')); "
         "del p['CD Text']['Track 3']; plistlib.dump(p, open(sys.argv[1], 'wb'))",
         path.string()});
    ASSERT_EQ(edited.exitCode, 0) << edited.errors;
    auto again = Window(4);
    // Row 2 matches the missing "Track 3". Its old title must be gone after the load, which shows
    // that a missing entry empties the record instead of leaving it alone.
    gui::StoreCDTextField(Record(*again, 2).cdTextTitle, QStringLiteral("Stale"));
    LayoutFileIO opened(QByteArray::fromStdString(testsupport::ReadFile(path)));
    again->loadLayout(opened);
    EXPECT_STREQ(Disc(*again).title, "Album");
    EXPECT_STREQ(Record(*again, 0).cdTextTitle, "One");
    EXPECT_STREQ(Record(*again, 0).cdTextSongwriter, "Writer");
    for (int f = 0; f < 5; ++f)
        EXPECT_STREQ(gui::CDTextFieldAt(Record(*again, 2), f), "") << f;
}

TEST_F(CDTextEditorTest, ALongTitleIsCutInTheSheetAndInTheProjectFile) {
    const QString title = LongTitle();
    ASSERT_GE(title.toUtf8().size(), 400);
    auto w = Window(2);
    Open(*w, 0);
    Field(*w, "CDTTrackTitleField")->setStringValue(title);
    Field(*w, "CDTTrackPerformerField")->setStringValue(title);
    // The performer reaches the disc and row 1 through this button, while row 0 gets its texts
    // through OK, so the cut is checked on both ways.
    Button(*w, "CDTApplyPerformerButton")->click();
    Button(*w, "CDTOKButton")->click();
    ExpectCutOf(Record(*w, 0).cdTextTitle, title);
    ExpectCutOf(Record(*w, 1).cdTextPerformer, title);
    ExpectCutOf(Disc(*w).performer, title);

    // The number 42 checks that a value that is not a string is stored as its text, "42".
    QVariantMap disc{{QStringLiteral("Title"), title}, {QStringLiteral("Arranger"), 42}};
    // "Track 2" holds a string where a dictionary belongs. It counts as having no texts, so the
    // performer applied to row 1 above is emptied.
    w->setCdText({{QStringLiteral("Disc"), disc},
                  {QStringLiteral("Track 1"), QVariantMap{{QStringLiteral("Composer"), title}}},
                  {QStringLiteral("Track 2"), QStringLiteral("not a dictionary")}});
    ExpectCutOf(Disc(*w).title, title);
    EXPECT_STREQ(Disc(*w).arranger, "42");
    ExpectCutOf(Record(*w, 0).cdTextComposer, title);
    EXPECT_STREQ(Record(*w, 1).cdTextPerformer, "");
}

TEST_F(CDTextEditorTest, ALongCddbAlbumIsCutWhenTheAnswerIsApplied) {
    // Declared before the window, so it outlives it.
    testsupport::FakeCddbServer server;
    platform::kit::UserDefaults::standard().setObjectForKey(QStringLiteral("127.0.0.1"),
                                                            gui::PYQCDDBServerKey);
    platform::kit::UserDefaults::standard().setIntegerForKey(server.port(), gui::PYQCDDBPortKey);
    const QString album = LongTitle();
    testsupport::CddbReply query;
    // Code 200 announces a single exact match, so the lookup goes on to "cddb read" without asking
    // the person to choose.
    query.lines = {"200 rock 01020304 Someone / Something"};
    server.Reply("cddb query", query);
    testsupport::CddbReply entry;
    // DTITLE holds performer and album with " / " between them, so "Band" goes to the disc's
    // performer and the long text to its title. TTITLE0 is the title of the first track, as CDDB
    // counts tracks from 0.
    entry.lines = {"210 rock 01020304", ("DTITLE=Band / " + album).toUtf8(),
                   ("TTITLE0=" + album).toUtf8(), "."};
    server.Reply("cddb read", entry);
    gui::cddbCtlr = std::make_unique<gui::FreeDBWindowController>();

    auto w = Window(0);
    w->audioList()->appendTrack(QStringLiteral("/cd/01 Track.wav"), QStringLiteral("01"));
    // Lists the track among the nodes that take part in the lookup; it is the one that receives
    // TTITLE0.
    w->audioList()->getArrayOfCDDBNodes().push_back(NodeAtIndex(w->ALgetAudioListRef(), 0));
    gui::cddbCtlr->getCDDBInfoView(0, &Table(*w));
    // An empty field starts with a zero, so a first byte other than zero shows that the worker's
    // answer has arrived.
    Until([&] { return Disc(*w).title[0] != '\0'; }, "the answer is applied");
    ExpectCutOf(Disc(*w).title, album);
    ExpectCutOf(Record(*w, 0).cdTextTitle, album);
    EXPECT_STREQ(Disc(*w).performer, "Band");
    EXPECT_TRUE(w->outlet<platform::kit::TextField>(QStringLiteral("audioTitleField"))
                    ->stringValue()
                    .startsWith(QStringLiteral("Band - ")));

    // The order matters: the controller goes first so that it starts no new lookup, then the
    // workers run out, and only then do the server address and port disappear from the shared
    // defaults.
    gui::cddbCtlr.reset();
    Until([] { return platform::kit::liveWorkers() == 0; }, "the lookup ends");
    platform::kit::UserDefaults::standard().removeObjectForKey(gui::PYQCDDBServerKey);
    platform::kit::UserDefaults::standard().removeObjectForKey(gui::PYQCDDBPortKey);
}

}  // namespace cdtexteditortest
}  // namespace projectwindowtest
