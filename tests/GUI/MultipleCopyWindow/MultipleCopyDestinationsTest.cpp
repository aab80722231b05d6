// The table of recorders: the source's row is disabled and off, a reader listed first keeps
// every tick on the right recorder, and the Burn button refuses before marking any drive.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QLabel>

#include <algorithm>
#include <utility>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/PropertyList/PropertyList.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"
#include "tests/support/Kit/KitTesting.h"

namespace multiplecopydestinationstest {

using namespace platform::emulator;

// What a reopened project file holds of the ticked recorders.
enum class StoredTicks { AsSaved, WithoutPlaces, Absent };

class MultipleCopyDestinationsTest : public multiplecopytest::MultipleCopyFixture {
  protected:
    platform::kit::Cell CellOf(deviceRef drive) {
        platform::kit::Cell cell;
        multiple->dressDestinationCell(cell, QStringLiteral("DeviceUse"), RowOf(drive));
        return cell;
    }
    bool Ticked(deviceRef drive) { return gui::updatedDeviceList()->isDriveSelected(drive); }
    static QVariantMap ReadPlist(const std::filesystem::path& path) {
        QFile file(copywindowtest::QPath(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return platform::kit::PropertyList::read(file.readAll()).value_or(QVariant()).toMap();
    }
    static void WritePlist(const std::filesystem::path& path, const QVariantMap& dict) {
        QFile file(copywindowtest::QPath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(platform::kit::PropertyList::write(dict).value_or(QByteArray()));
    }
    // `count` recorders of one model, the last the source of a new multiple copy that ticks
    // those at `ticked`, saved at `path` and closed.
    std::vector<deviceRef> SaveTicked(int count, const std::vector<size_t>& ticked,
                                      const std::filesystem::path& path) {
        std::vector<deviceRef> drives;
        for (int i = 0; i < count; ++i)
            drives.push_back(PlugAsIs(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR)));
        Launch();
        WaitForDiscs();
        gui::ProjectDocument* document = NewDocument(QStringLiteral("MultipleCDCopy CD"));
        multiple = document != nullptr
                       ? dynamic_cast<gui::MultipleCDCopyWinCtlr*>(document->projectWindow())
                       : nullptr;
        if (multiple == nullptr) {
            ADD_FAILURE() << "no multiple copy window";
            return drives;
        }
        window = multiple;
        ChooseSource(drives.back());
        multiple->toggleSource(nullptr);
        for (size_t i : ticked)
            Tick(drives[i]);
        multiple = nullptr;
        window = nullptr;
        SaveAndClose(document, path);
        return drives;
    }
    // Opens `path` as the test's window; null when it is no multiple copy.
    gui::ProjectDocument* Reopen(const std::filesystem::path& path) {
        gui::ProjectDocument* reopened = OpenDocument(copywindowtest::QPath(path));
        multiple = reopened != nullptr
                       ? dynamic_cast<gui::MultipleCDCopyWinCtlr*>(reopened->projectWindow())
                       : nullptr;
        window = multiple;
        return multiple != nullptr ? reopened : nullptr;
    }
    void CloseReopened(gui::ProjectDocument* reopened) {
        multiple = nullptr;
        window = nullptr;
        reopened->close();
        Settle();
    }
    // The saved project as an older writer or an older program would have left it.
    static QVariantMap Stored(QVariantMap dict, StoredTicks stored) {
        if (stored == StoredTicks::Absent) {
            dict.remove("Destination Recorders");
        } else if (stored == StoredTicks::WithoutPlaces) {
            QVariantList recorders = dict.value("Destination Recorders").toList();
            for (QVariant& recorder : recorders) {
                QVariantMap entry = recorder.toMap();
                entry.remove("Place");
                recorder = entry;
            }
            dict.insert("Destination Recorders", recorders);
        }
        return dict;
    }
};

TEST_F(MultipleCopyDestinationsTest, TheSourceRowIsOffUntilAnotherSourceIsChosen) {
    const auto recorders = NewWindowOver(DataCd(MakeIso("rows")), 2);
    ASSERT_GE(RowOf(sourceDrive), 0);
    Tick(sourceDrive);
    EXPECT_FALSE(Ticked(sourceDrive));
    EXPECT_FALSE(CellOf(sourceDrive).enabled);
    EXPECT_EQ(CellOf(sourceDrive).state, 0);
    EXPECT_TRUE(CellOf(recorders[0]).enabled);
    Tick(recorders[0]);
    EXPECT_EQ(Text("dstNumDrivesField"), "1");
    // The ticked recorder becomes the source: its row goes off, the old source's comes back.
    ChooseSource(recorders[0]);
    multiple->toggleSource(nullptr);
    EXPECT_FALSE(Ticked(recorders[0]));
    EXPECT_FALSE(CellOf(recorders[0]).enabled);
    EXPECT_TRUE(CellOf(sourceDrive).enabled);
    EXPECT_FALSE(Ticked(sourceDrive));
    EXPECT_EQ(Text("dstNumDrivesField"), "0");
}

// The drive panel under the table shows the highlighted recorder's disc, never the source's:
// the source's row cannot stay highlighted, and a recorder chosen as the source gives way.
TEST_F(MultipleCopyDestinationsTest, TheDrivePanelShowsAHighlightedRecorderNeverTheSource) {
    const auto recorders = NewWindowOver(DataCd(MakeIso("panel")), 2);
    auto* table = multiple->outlet<platform::kit::TableView>(QStringLiteral("dstDriveListView"));
    ASSERT_EQ(RowOf(sourceDrive), 0);
    EXPECT_EQ(multiple->dstDriveRef, recorders[0]);
    EXPECT_EQ(table->selectedRow(), RowOf(recorders[0]));
    EXPECT_TRUE(Text("layoutDiscTypeField").endsWith(QStringLiteral("Free")))
        << Text("layoutDiscTypeField").toStdString();
    table->selectRow(RowOf(recorders[1]), false);
    EXPECT_EQ(multiple->dstDriveRef, recorders[1]);
    table->selectRow(RowOf(sourceDrive), false);
    EXPECT_EQ(multiple->dstDriveRef, recorders[0]);
    EXPECT_EQ(table->selectedRow(), RowOf(recorders[0]));
    ChooseSource(recorders[0]);
    multiple->toggleSource(nullptr);
    EXPECT_EQ(multiple->dstDriveRef, sourceDrive);
    EXPECT_EQ(table->selectedRow(), RowOf(sourceDrive));
    EXPECT_TRUE(Text("layoutDiscTypeField").endsWith(QStringLiteral("Closed Disc")))
        << Text("layoutDiscTypeField").toStdString();
}

// A person using an assistive tool ticks a recorder with its cell's Toggle, and hears the
// window's status values as caption and value.
TEST_F(MultipleCopyDestinationsTest, AnAssistiveToggleTicksARecorderAndTheCountIsReadAsItsValue) {
    const auto recorders = NewWindowOver(DataCd(MakeIso("toggle")), 2);
    auto* table = multiple->outlet<platform::kit::TableView>(QStringLiteral("dstDriveListView"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(table);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->tableInterface(), nullptr);
    QAccessibleInterface* cell = accessible->tableInterface()->cellAt(
        RowOf(recorders[1]), table->columnWithIdentifier(QStringLiteral("DeviceUse")));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->actionInterface(), nullptr);
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(Ticked(recorders[1]));
    EXPECT_FALSE(Ticked(recorders[0]));
    EXPECT_EQ(Text("dstNumDrivesField"), "1");
    for (const auto& [outlet, caption] :
         {std::pair{"dstNumDrivesField", "Copies Recorders Ticked"},
          std::pair{"srcDiscTypeField", "Source Status"},
          std::pair{"srcDiscSizeField", "Source Disc"},
          std::pair{"sessionTrackField", "Source Sessions And Tracks"}}) {
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(
            multiple->outlet<QLabel>(QString::fromLatin1(outlet)));
        ASSERT_NE(field, nullptr) << outlet;
        EXPECT_EQ(field->text(QAccessible::Name), QString::fromLatin1(caption)) << outlet;
        ASSERT_NE(field->textInterface(), nullptr) << outlet;
        EXPECT_EQ(field->textInterface()->text(0, -1), Text(outlet)) << outlet;
        EXPECT_FALSE(Text(outlet).isEmpty()) << outlet;
    }
}

TEST_F(MultipleCopyDestinationsTest, AReaderListedFirstKeepsTicksOnTheRightRecorder) {
    std::string error;
    const deviceRef reader = Plug(PlainReaderModel(), DataCd(MakeIso("reader")));
    const deviceRef first = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const deviceRef second = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    NewMultipleWindow();
    ChooseSource(reader);
    multiple->toggleSource(nullptr);
    EXPECT_EQ(RowOf(reader), -1);
    Tick(first);
    EXPECT_TRUE(Ticked(first));
    EXPECT_FALSE(Ticked(second));
}

TEST_F(MultipleCopyDestinationsTest, NoTickedRecorderIsRefusedAndNothingIsMarked) {
    const auto recorders = NewWindowOver(DataCd(MakeIso("none")), 1);
    EXPECT_FALSE(multiple->BSburnDisc(nullptr));
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().title, "No Drives Selected");
    EXPECT_EQ(DriveStatus(recorders[0]), gui::kDriveReady);
    EXPECT_EQ(DriveStatus(sourceDrive), gui::kDriveReady);
}

// A source larger than the smallest disc in a ticked recorder: refused with the figures
// against that disc, nothing marked busy.
TEST_F(MultipleCopyDestinationsTest, ASourceLargerThanATickedDiscIsRefusedWithItsFigures) {
    UseShortfallTestStrings();
    const deviceRef roomy = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const TightCopy copy = PlugTightCopy("tight");
    ASSERT_LT(copy.free, copy.used);
    sourceDrive = copy.source;
    NewMultipleWindow(false);
    ChooseSource(sourceDrive);
    multiple->toggleSource(nullptr);
    Tick(roomy);
    Tick(copy.target);
    EXPECT_FALSE(multiple->BSburnDisc(nullptr));
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().title, "Not Enough Space");
    EXPECT_EQ(alerts.shown().front().message, ShortfallTestText(copy.used, copy.free));
    EXPECT_EQ(DriveStatus(roomy), gui::kDriveReady);
    EXPECT_EQ(DriveStatus(copy.target), gui::kDriveReady);
}

// Three recorders of one model: a saved project reopens on its own source and highlighted
// recorder, not on the first of the model.
TEST_F(MultipleCopyDestinationsTest, RecordersOfOneModelReopenAsSaved) {
    std::vector<deviceRef> drives;
    for (int i = 0; i < 3; ++i)
        drives.push_back(PlugAsIs(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR)));
    Launch();
    WaitForDiscs();
    gui::ProjectDocument* document = NewDocument(QStringLiteral("MultipleCDCopy CD"));
    ASSERT_NE(document, nullptr);
    multiple = dynamic_cast<gui::MultipleCDCopyWinCtlr*>(document->projectWindow());
    window = multiple;
    ASSERT_NE(multiple, nullptr);
    ChooseSource(drives[2]);
    auto* table = multiple->outlet<platform::kit::TableView>(QStringLiteral("dstDriveListView"));
    table->selectRow(RowOf(drives[1]), false);
    ASSERT_EQ(multiple->dstDriveRef, drives[1]);
    const std::filesystem::path project = dir.Path() / "copies.qmmulticopy";
    multiple = nullptr;
    window = nullptr;
    SaveAndClose(document, project);
    gui::ProjectDocument* reopened = OpenDocument(copywindowtest::QPath(project));
    ASSERT_NE(reopened, nullptr);
    multiple = dynamic_cast<gui::MultipleCDCopyWinCtlr*>(reopened->projectWindow());
    ASSERT_NE(multiple, nullptr);
    EXPECT_EQ(multiple->srcDriveRef, drives[2]);
    EXPECT_EQ(multiple->dstDriveRef, drives[1]);
}

}  // namespace multiplecopydestinationstest

namespace multiplecopydestinationstest {

// Four recorders of one model, the last the source, the first and third ticked and saved; the
// second alone ticked before the project reopens. As saved it ticks the two it names; a file
// whose recorders carry no place takes the first two of their names, each drive once; an
// older file without ticks leaves them as they are.
TEST_F(MultipleCopyDestinationsTest, TickedRecordersReopenTicked) {
    const std::filesystem::path saved = dir.Path() / "ticked.qmmulticopy";
    const std::vector<deviceRef> drives = SaveTicked(4, {0, 2}, saved);
    const QVariantMap dict = ReadPlist(saved);
    ASSERT_EQ(dict.value("Destination Recorders").toList().size(), 2);

    const struct {
        StoredTicks stored;
        std::vector<size_t> ticked;
    } cases[] = {{StoredTicks::AsSaved, {0, 2}},
                 {StoredTicks::WithoutPlaces, {0, 1}},
                 {StoredTicks::Absent, {1}}};
    for (const auto& c : cases) {
        const std::filesystem::path project =
            dir.Path() / ("case" + std::to_string(static_cast<int>(c.stored)) + ".qmmulticopy");
        WritePlist(project, Stored(dict, c.stored));
        for (size_t i = 0; i < 3; ++i)
            gui::updatedDeviceList()->updateSelectedDriveSelect(drives[i], i == 1);
        gui::ProjectDocument* reopened = Reopen(project);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(multiple->srcDriveRef, drives[3]);
        for (size_t i = 0; i < 4; ++i) {
            const bool want =
                std::find(c.ticked.begin(), c.ticked.end(), i) != c.ticked.end();
            EXPECT_EQ(Ticked(drives[i]), want) << "case " << int(c.stored) << " drive " << i;
            auto* table =
                multiple->outlet<platform::kit::TableView>(QStringLiteral("dstDriveListView"));
            EXPECT_EQ(multiple->tableViewObjectValueForTableColumnRow(
                                  *table, QStringLiteral("DeviceUse"), RowOf(drives[i]))
                          .toBool(),
                      want)
                << "case " << int(c.stored) << " row of drive " << i;
        }
        EXPECT_EQ(Text("dstNumDrivesField"), QString::number(c.ticked.size()));
        CloseReopened(reopened);
    }
}

// A file naming more recorders than a record keeps: the ticks of the first are taken, and
// the window says how many were left unread; a stored recorder that is not present is
// passed over without a word, as before.
TEST_F(MultipleCopyDestinationsTest, RecordersPastTheBoundAreNamedAsLeftOut) {
    testsupport::ScopedStringTables texts;
    texts.set(QStringLiteral("GUIMsgs"), R"("Recorders Left Out" = "first %@ read, %@ left out";)");
    const std::filesystem::path saved = dir.Path() / "one.qmmulticopy";
    const std::vector<deviceRef> drives = SaveTicked(3, {1}, saved);
    QVariantMap dict = ReadPlist(saved);
    QVariantList recorders = dict.value("Destination Recorders").toList();
    ASSERT_EQ(recorders.size(), 1);
    const QVariantMap absent{{"Vendor", QStringLiteral("QM")},
                             {"Model", QStringLiteral("Not Here")},
                             {"Version", QStringLiteral("0")}};

    for (const qsizetype absentOnes : {qsizetype{5}, LayoutFileIO::kMaxStoredRecorders + 9}) {
        SCOPED_TRACE(absentOnes);
        QVariantList stored = recorders;
        for (qsizetype i = 0; i < absentOnes; ++i)
            stored.push_back(absent);
        dict.insert("Destination Recorders", stored);
        const std::filesystem::path project =
            dir.Path() / ("many" + std::to_string(absentOnes) + ".qmmulticopy");
        WritePlist(project, dict);
        gui::updatedDeviceList()->updateSelectedDriveSelect(drives[1], false);
        const size_t shown = alerts.shown().size();
        gui::ProjectDocument* reopened = Reopen(project);
        ASSERT_NE(reopened, nullptr);
        EXPECT_TRUE(Ticked(drives[1]));
        EXPECT_FALSE(Ticked(drives[0]));
        const qsizetype leftOut = stored.size() - LayoutFileIO::kMaxStoredRecorders;
        if (leftOut > 0) {
            ASSERT_EQ(alerts.shown().size(), shown + 1);
            EXPECT_EQ(alerts.shown().back().title, "Recorders Left Out Title");
            EXPECT_EQ(alerts.shown().back().message,
                      QStringLiteral("first 256 read, %1 left out").arg(leftOut));
        } else {
            EXPECT_EQ(alerts.shown().size(), shown);
        }
        CloseReopened(reopened);
    }
}

// A stored recorder present now only as a drive of its names that cannot write: not ticked,
// and not without a word.
TEST_F(MultipleCopyDestinationsTest, AStoredRecorderNowAReaderIsNamed) {
    testsupport::ScopedStringTables texts;
    texts.set(QStringLiteral("GUIMsgs"),
              R"("Stored Recorders Now Readers" = "%@ cannot write now";)");
    const std::filesystem::path project = dir.Path() / "reader.qmmulticopy";
    const std::vector<deviceRef> saved = SaveTicked(2, {0}, project);
    Unplug(saved[0]);
    Unplug(saved[1]);
    RecorderModel model = DvdReaderModel();
    model.vendor = CdRecorderModel().vendor;
    model.product = CdRecorderModel().product;
    model.revision = CdRecorderModel().revision;
    const deviceRef reader = PlugAsIs(model, DataCd(MakeIso("reader")));
    const deviceRef recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Until([&] { return gui::updatedDeviceList()->DDI_getDiscInfo(reader) != nullptr; },
          "reader read");
    const size_t shown = alerts.shown().size();
    gui::ProjectDocument* reopened = Reopen(project);
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(Ticked(reader));
    ASSERT_EQ(alerts.shown().size(), shown + 1);
    const gui::DeviceListManager& drives = *gui::updatedDeviceList();
    EXPECT_EQ(alerts.shown().back().message,
              drives.titleOfDriveByIndexInterface(drives.getIndexOfDeviceByRef(reader), true) +
                  QStringLiteral(" cannot write now"));
    EXPECT_GE(RowOf(recorder), 0);
    CloseReopened(reopened);
}

TEST_F(MultipleCopyDestinationsTest, TheChoosersKindOpensAMultipleCopyWindow) {
    Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    gui::ProjectDocument* document = NewDocument(QStringLiteral("MultipleCDCopy CD"));
    ASSERT_NE(document, nullptr);
    auto* opened = dynamic_cast<gui::MultipleCDCopyWinCtlr*>(document->projectWindow());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitleForDocumentDisplayName("Untitled"),
              "Multiple CD Copy Title - Untitled");
    EXPECT_NE(opened->outlet<platform::kit::TableView>(QStringLiteral("dstDriveListView")),
              nullptr);
}

}  // namespace multiplecopydestinationstest

namespace multiplecopydestinationstest {

// A DVD-ROM reader takes commands (a copy reads its source through them) but writes nothing: on
// every route that fills the table of recorders it is no row, never the highlighted recorder
// whose status the panel shows (and which a read pass into the hard disk marks busy), never
// ticked, and it stays a source. Each route lists the recorders it brings, so the reader's
// absence is the table's choice.
class AReaderOnEveryRoute : public MultipleCopyDestinationsTest,
                            public testing::WithParamInterface<size_t> {
  public:
    struct Scene {
        deviceRef reader = 0;
        std::vector<deviceRef> recorders;
    };
    deviceRef Reader(const std::string& name) {
        RecorderModel model = DvdReaderModel();
        model.product = name;
        return PlugAsIs(model, DataCd(MakeIso(name)));
    }
    deviceRef Blank() { return Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR)); }
    void Open() {
        Launch();
        WaitForDiscs();
        NewMultipleWindow();
    }
    static bool Known(deviceRef drive) {
        return gui::updatedDeviceList()->DDI_getDiscInfo(drive) != nullptr;
    }
    // The routes, each to the window it leaves open.
    Scene OpenedBesideRecorders() {
        const deviceRef reader = Reader("DVD READER");
        Scene s{reader, {Blank(), Blank()}};
        Open();
        return s;
    }
    Scene OpenedWithReadersOnly() {
        Scene s{Reader("DVD READER"), {}};
        Reader("SECOND READER");
        Open();
        return s;
    }
    Scene PluggedWhileOpen() {
        Scene s{0, {Blank()}};
        Open();
        s.reader = Reader("DVD READER");
        s.recorders.push_back(Blank());
        Until([&] { return Known(s.reader) && RowOf(s.recorders.back()) >= 0; }, "rebuilt");
        return s;
    }
    Scene RecordersUnpluggedWhileOpen() {
        const deviceRef reader = Reader("DVD READER");
        const deviceRef recorder = Blank();
        Open();
        Tick(recorder);
        Unplug(recorder);
        Until([&] { return RowOf(recorder) < 0; }, "rebuilt");
        return Scene{reader, {}};
    }
    Scene SavedRecorderNowAReaderOfItsNames() {
        const std::filesystem::path project = dir.Path() / "reader.qmmulticopy";
        const std::vector<deviceRef> saved = SaveTicked(2, {0}, project);
        Unplug(saved[0]);
        RecorderModel model = DvdReaderModel();
        model.vendor = CdRecorderModel().vendor;
        model.product = CdRecorderModel().product;
        model.revision = CdRecorderModel().revision;
        Scene s{PlugAsIs(model, DataCd(MakeIso("renamed"))), {}};
        Until([&] { return Known(s.reader); }, "reader read");
        EXPECT_NE(Reopen(project), nullptr);
        return s;
    }
};

using SceneOf = AReaderOnEveryRoute::Scene (AReaderOnEveryRoute::*)();
const struct {
    const char* name;
    SceneOf scene;
} kReaderRoutes[] = {
    {"opened_beside_recorders", &AReaderOnEveryRoute::OpenedBesideRecorders},
    {"opened_with_readers_only", &AReaderOnEveryRoute::OpenedWithReadersOnly},
    {"plugged_while_open", &AReaderOnEveryRoute::PluggedWhileOpen},
    {"recorders_unplugged_while_open", &AReaderOnEveryRoute::RecordersUnpluggedWhileOpen},
    {"saved_recorder_now_a_reader", &AReaderOnEveryRoute::SavedRecorderNowAReaderOfItsNames},
};

TEST_P(AReaderOnEveryRoute, IsNoRecorderAndStaysASource) {
    const Scene s = (this->*kReaderRoutes[GetParam()].scene)();
    ASSERT_NE(multiple, nullptr);
    const gui::DeviceListManager& drives = *gui::updatedDeviceList();
    EXPECT_EQ(RowOf(s.reader), -1);
    EXPECT_FALSE(drives.isSupportedDrive(drives.getIndexOfDeviceByRef(s.reader)));
    EXPECT_FALSE(Ticked(s.reader));
    EXPECT_NE(multiple->dstDriveRef, s.reader);
    for (const deviceRef recorder : s.recorders)
        EXPECT_GE(RowOf(recorder), 0) << recorder;
    EXPECT_EQ(Text("dstNumDrivesField"), "0");
    ChooseSource(s.reader);
    multiple->toggleSource(nullptr);
    EXPECT_EQ(multiple->srcDriveRef, s.reader);
    EXPECT_NE(multiple->dstDriveRef, s.reader);
    const size_t before = alerts.shown().size();
    EXPECT_FALSE(multiple->BSburnDisc(nullptr));
    ASSERT_EQ(alerts.shown().size(), before + 1);
    EXPECT_EQ(alerts.shown().back().title, "No Drives Selected");
    EXPECT_EQ(DriveStatus(s.reader), gui::kDriveReady);
}

INSTANTIATE_TEST_SUITE_P(Routes, AReaderOnEveryRoute,
                         testing::Range(size_t{0}, std::size(kReaderRoutes)),
                         [](const auto& info) { return kReaderRoutes[info.param].name; });

// A tick that reaches a reader by any way is refused as what it is, naming the drive, before
// the disc in it is looked at and before any drive is marked.
TEST_F(MultipleCopyDestinationsTest, ATickedReaderIsRefusedAsAReader) {
    testsupport::ScopedStringTables texts;
    texts.set(QStringLiteral("GUIMsgs"), R"("Ticked Reader" = "%@ cannot write";)");
    RecorderModel model = DvdReaderModel();
    model.product = "DVD READER";
    const deviceRef reader = PlugAsIs(model, DataCd(MakeIso("ticked")));
    const auto recorders = NewWindowOver(DataCd(MakeIso("source")), 1);
    Tick(recorders[0]);
    gui::updatedDeviceList()->updateSelectedDriveSelect(reader, true);
    EXPECT_FALSE(multiple->BSburnDisc(nullptr));
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().title, "Ticked Reader Title");
    const QString title = gui::updatedDeviceList()->titleOfDriveInterface(reader, true);
    EXPECT_TRUE(title.contains(QStringLiteral("DVD READER"))) << title.toStdString();
    EXPECT_EQ(alerts.shown().front().message, title + QStringLiteral(" cannot write"));
    for (const deviceRef drive : {reader, recorders[0], sourceDrive})
        EXPECT_EQ(DriveStatus(drive), gui::kDriveReady) << drive;
}

}  // namespace multiplecopydestinationstest
