// Project files holding more than their windows keep: each kind's window opens with the first
// items, and says what it left out as an add says it; a copy project never reads its blocks.
// The data and MP3 documents are read with a cap of a few items, standing in for the disc's.
// A damaged block is told as such. After either, the document's Save asks for a file. Every
// kind saves its blocks on the worker that writes the file.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Base/ByteOrder.h"
#include "GUI/AudioWindow/AudioWinCtlr.h"
#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/MixedWindow/CDExtraWinCtlr.h"
#include "GUI/MixedWindow/MixedModeWinCtlr.h"
#include "GUI/MultipleCopyWindow/MultipleCDCopyWinCtlr.h"
#include "GUI/LiveAudioWindow/LiveAudioWinCtlr.h"
#include "GUI/Mp3Window/Mp3WinCtlr.h"
#include "GUI/PictureWindow/PictureWinCtlr.h"
#include "GUI/VideoWindow/VCDWinCtlr.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "Engine/Device/DeviceTypes.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "tests/GUI/Desktop/DocumentsFixture.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/Kit/ScriptedAudio.h"
#include "tests/support/TempDir.h"

namespace {

// One file record, field by field: "TMND", version 2, lengths, flags, parent, pause -1.
void AppendRecord(QByteArray& block, const std::string& title, const std::string& path,
                  bool folder) {
    uint8_t header[59] = {'T', 'M', 'N', 'D'};
    byteorder::StoreBE16(header + 4, 2);
    byteorder::StoreBE16(header + 6, static_cast<uint16_t>(59 + title.size() + path.size()));
    byteorder::StoreBE16(header + 8, static_cast<uint16_t>(title.size()));
    byteorder::StoreBE16(header + 10, static_cast<uint16_t>(path.size()));
    byteorder::StoreBE16(header + 12, folder ? 1 : 0);
    byteorder::StoreBE16(header + 20, 0xFFFF);
    block.append(reinterpret_cast<const char*>(header), sizeof header);
    block.append(title.data(), static_cast<qsizetype>(title.size()));
    block.append(path.data(), static_cast<qsizetype>(path.size()));
}

// `count` files f0, f1, ... (with `ext`) at /nowhere/f0, ...; or all titled "same" at one
// path. A tree's block has a root folder first.
QByteArray Files(int count, bool tree, bool identical = false, const std::string& ext = {}) {
    QByteArray block;
    if (tree)
        AppendRecord(block, "Disc", "-", true);
    for (int i = 0; i < count; ++i) {
        const std::string title = identical ? "same" : "f" + std::to_string(i) + ext;
        AppendRecord(block, title, "/nowhere/" + title, false);
    }
    return block;
}

// A block whose record at `at` lies about its length: the reading stops there.
QByteArray DamagedAt(QByteArray block, qsizetype at) {
    byteorder::StoreBE16(reinterpret_cast<uint8_t*>(block.data()) + at + 6, 0xFFFF);
    return block;
}

constexpr qsizetype kRecordBytes = 59 + 2 + 11;  // "f0" at "/nowhere/f0"

std::vector<std::string> Titles(FS_List* list) {
    std::vector<std::string> titles;
    for (uint32_t i = 0; list != nullptr && i < SizeOfList(list); ++i)
        titles.push_back(GetTitleNode(NodeAtIndex(list, i)));
    return titles;
}

std::vector<std::string> RootTitles(FS_Tree* tree) {
    std::vector<std::string> titles;
    for (uint32_t i = 0; tree != nullptr && i < NumNodeChildren(tree, nullptr); ++i)
        titles.push_back(GetTitleNode(TreeNodeAtIndex(tree, nullptr, i)));
    return titles;
}

std::vector<std::string> FirstTitles(int count, const std::string& ext = {}) {
    std::vector<std::string> titles;
    for (int i = 0; i < count; ++i)
        titles.push_back("f" + std::to_string(i) + ext);
    return titles;
}

// `record` written as the file "project" in `dir`; its path.
QString WrittenProject(const testsupport::TempDir& dir, const LayoutFileIO& record) {
    return QString::fromStdString(
        dir.WriteFile("project", record.XMLData().value_or(QByteArray()).toStdString()).string());
}

template <class W>
gui::ProjectDocument::WindowFactory Factory() {
    return [] { return std::make_unique<W>(); };
}

// The live audio window asks for the sound devices: a scripted server, not the machine's,
// whose client threads the sanitizers cannot see into.
class ProjectFileCapTest : public desktoptest::DocumentsFixture {
    testsupport::ScopedAudioBackend sound_{
        std::make_shared<testsupport::ScriptedAudioBackend>(std::vector<testsupport::ScriptedDevice>{})};

  protected:
    // The alerts shown since `from`, less the one that names items lying nowhere: these
    // records name files that do not exist, and an alert of its own tells that.
    std::vector<platform::kit::ShownAlert> ToldSince(size_t from) const {
        std::vector<platform::kit::ShownAlert> others;
        for (size_t i = from; i < alerts.shown().size(); ++i)
            if (alerts.shown()[i].title != "Project Items Unusable Title")
                others.push_back(alerts.shown()[i]);
        return others;
    }
};

TEST_F(ProjectFileCapTest, EachKindOpensItsFirstItemsAndTellsWhatItLeftOut) {
    constexpr uint32_t kCap = 5;  // the data and MP3 documents' cap in this test
    constexpr int kTracks = gui::kAudioTrackRowLimit + 1;
    // The count of items the cap left out, told with the first of them.
    testsupport::ScopedStringTables texts;
    texts.set(QStringLiteral("GUIMsgs"), R"("Past Item Cap Count" = "%zu in all";)");
    struct Case {
        const char* name;
        gui::ProjectDocument::WindowFactory window;
        gui::LayoutRecordItems items;
        QByteArray tree, list;
        std::vector<std::string> treeKept, listKept;
        QString alertTitle;      // empty: no alert
        QStringList alertNames;  // what its message says
        FS_List* (gui::BaseLayoutWinCtlr::*listOf)() = nullptr;  // null: by the items read
        bool opensShort = !alertTitle.isEmpty();
    };
    const QString damaged = QStringLiteral("Project Damaged Title");
    const auto video = &gui::BaseLayoutWinCtlr::VLgetVideoListRef;
    const auto audio = &gui::BaseLayoutWinCtlr::ALgetAudioListRef;
    const Case cases[] = {
        {"data past the cap",
         Factory<gui::DataWinCtlr>(),
         {kCap, 0},
         Files(8, true),
         {},
         FirstTitles(5),
         {},
         "Name Clash Title",
         {"Items Left Out Message", "/nowhere/f5: more items than a disc holds, 3 in all"}},
        {"data at the cap",
         Factory<gui::DataWinCtlr>(),
         {kCap, 0},
         Files(5, true),
         {},
         FirstTitles(5),
         {},
         {},
         {}},
        {"data of identical records",
         Factory<gui::DataWinCtlr>(),
         {kCap, 0},
         Files(5, true, true),
         {},
         {"same"},
         {},
         "Name Clash Title",
         {"Name Clash Message", "/nowhere/same"}},
        {"audio past the tracks of a disc",
         Factory<gui::AudioWinCtlr>(),
         gui::AudioWinCtlr::kLayoutRecordItems,
         {},
         Files(kTracks + 20, false),
         {},
         FirstTitles(kTracks),
         "Too Many Tracks Title",
         {"/nowhere/f99"}},
        {"audio at the tracks of a disc",
         Factory<gui::AudioWinCtlr>(),
         gui::AudioWinCtlr::kLayoutRecordItems,
         {},
         Files(kTracks, false),
         {},
         FirstTitles(kTracks),
         {},
         {}},
        {"MP3 past the cap",
         Factory<gui::Mp3WinCtlr>(),
         {kCap, kCap},
         Files(8, true, false, ".mp3"),
         Files(8, false, false, ".mp3"),
         FirstTitles(5, ".mp3"),
         FirstTitles(5, ".mp3"),
         "Name Clash Title",
         {"/nowhere/f5.mp3: more items than a disc holds, 3 in all"}},
        {"Video CD past the movies of a disc",
         Factory<gui::VCDWinCtlr>(),
         gui::VCDWinCtlr::kLayoutRecordItems,
         {},
         Files(gui::kMostVideoTracks + 20, false),
         {},
         FirstTitles(gui::kMostVideoTracks),
         "Too Many Tracks Title",
         {"Too Many Video Tracks", "/nowhere/f98: Left Out Movie Limit"},
         video},
        {"Super Video CD at the movies of a disc",
         Factory<gui::SVCDWinCtlr>(),
         gui::SVCDWinCtlr::kLayoutRecordItems,
         {},
         Files(gui::kMostVideoTracks, false),
         {},
         FirstTitles(gui::kMostVideoTracks),
         {},
         {},
         video},
        {"mixed-mode past the tracks of a disc",
         Factory<gui::MixedModeWinCtlr>(),
         {kCap, kTracks},
         Files(3, true),
         Files(kTracks + 1, false),
         FirstTitles(3),
         FirstTitles(kTracks),
         "Too Many Tracks Title",
         {"/nowhere/f99"},
         audio},
        {"data with a damaged record",
         Factory<gui::DataWinCtlr>(),
         {kCap, 0},
         DamagedAt(Files(4, true), 59 + 4 + 1 + 2 * kRecordBytes),
         {},
         FirstTitles(2),
         {},
         damaged,
         {"Project Tree Damaged"}},
        {"CD Extra whose first track is damaged",
         Factory<gui::CDExtraWinCtlr>(),
         {kCap, kTracks},
         Files(2, true),
         DamagedAt(Files(3, false), 0),
         FirstTitles(2),
         {},
         damaged,
         {"Project List Damaged"},
         audio},
        {"audio whose first track has a title of 0xFFFF bytes",
         Factory<gui::AudioWinCtlr>(),
         gui::AudioWinCtlr::kLayoutRecordItems,
         {},
         [] {
             QByteArray block = Files(3, false);
             byteorder::StoreBE16(reinterpret_cast<uint8_t*>(block.data()) + 8, 0xFFFF);
             return block;
         }(),
         {},
         {},
         damaged,
         {"Project List Damaged"}},
        {"copy with blocks it never reads",
         Factory<gui::CDCopyWinCtlr>(),
         gui::CDCopyWinCtlr::kLayoutRecordItems,
         Files(8, true),
         Files(8, false),
         {},
         {},
         damaged,
         {"Project Of Another Kind"}},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFileIO record;
        if (!c.tree.isEmpty())
            record.SetFSTreeMap(c.tree);
        if (!c.list.isEmpty())
            record.SetFSListMap(c.list);
        const QString path = WrittenProject(dir, record);
        gui::ProjectDocument document(c.window, c.items);
        ASSERT_TRUE(document.readFromFile(path, QStringLiteral("Project")));
        const size_t alertsBefore = alerts.shown().size();
        document.makeWindowControllers();
        gui::BaseLayoutWinCtlr* window = document.projectWindow();
        ASSERT_NE(window, nullptr);
        window->window();
        EXPECT_EQ(RootTitles(window->DLgetDataTreeRef()), c.treeKept);
        FS_List* list = c.listOf != nullptr ? (window->*c.listOf)()
                         : c.items.tree == 0 ? window->ALgetAudioListRef()
                                             : window->DLgetDataListRef();
        EXPECT_EQ(Titles(list), c.listKept);
        EXPECT_EQ(document.openedShort(), c.opensShort);
        // Nothing decoded is left lying unused: a copy never read its blocks at all.
        if (!c.tree.isEmpty())
            EXPECT_EQ(gui::DecodedMaps::takeTree(*document.layoutFile()->FSTreeMap()), nullptr);
        const auto told = [&] { return ToldSince(alertsBefore); };
        if (c.alertTitle.isEmpty()) {
            EXPECT_TRUE(told().empty());
            continue;
        }
        Until([&] { return !told().empty(); }, "the alert");
        EXPECT_EQ(told().back().title, c.alertTitle);
        for (const QString& name : c.alertNames)
            EXPECT_TRUE(told().back().message.contains(name))
                << told().back().message.toStdString();
    }
}

// A track list read short takes the CD-Text of the tracks it lost along: one alert says why,
// the damage or the tracks of a disc, and blames no CD-Text entry for a track that is not
// there. An entry that fits no track at all is still named, in the same alert.
TEST_F(ProjectFileCapTest, AListReadShortIsToldOnceWithoutBlamingTheCdTextOfItsLostTracks) {
    testsupport::ScopedStringTables texts;
    texts.set(QStringLiteral("GUIMsgs"), R"("Project List Damaged" = "list damaged";
"Project Entries Unread" = "cd text: %@";)");
    constexpr uint32_t kTracks = gui::kAudioTrackRowLimit + 1;
    const QVariantMap fields{{"Title", "t"}};
    QVariantMap cdText{{"Disc", fields}};
    for (uint32_t track = 1; track <= kTracks + 1; ++track)
        cdText.insert(QStringLiteral("Track %1").arg(track), fields);
    const struct {
        const char* name;
        gui::ProjectDocument::WindowFactory window;
        gui::LayoutRecordItems items;
        QByteArray list;
        bool strayEntry;  // an entry of a track 0, which no list holds
        QString title;
        QString says;  // the alert's message contains it; empty: no alert
        QString saysNot;
    } cases[] = {
        {"audio damaged at its second track", Factory<gui::AudioWinCtlr>(),
         gui::AudioWinCtlr::kLayoutRecordItems, DamagedAt(Files(3, false), kRecordBytes), false,
         QStringLiteral("Project Damaged Title"), QStringLiteral("list damaged"),
         QStringLiteral("cd text")},
        {"CD Extra damaged, with an entry of no track", Factory<gui::CDExtraWinCtlr>(),
         gui::CDExtraWinCtlr::kLayoutRecordItems, DamagedAt(Files(3, false), kRecordBytes), true,
         QStringLiteral("Project Damaged Title"), QStringLiteral("list damaged cd text: Track 0"),
         QStringLiteral("Track 2")},
        {"audio past the tracks of a disc",
         Factory<gui::AudioWinCtlr>(),
         {0, kTracks},
         Files(static_cast<int>(kTracks) + 1, false),
         false,
         QStringLiteral("Too Many Tracks Title"),
         QString(),
         QStringLiteral("cd text")},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFileIO record;
        record.SetFSListMap(c.list);
        QVariantMap entries = cdText;
        if (c.strayEntry)
            entries.insert(QStringLiteral("Track 0"), fields);
        record.SetCDTextEntries(entries);
        const QString path = WrittenProject(dir, record);
        gui::ProjectDocument document(c.window, c.items);
        ASSERT_TRUE(document.readFromFile(path, QStringLiteral("Project")));
        const size_t alertsBefore = alerts.shown().size();
        document.makeWindowControllers();
        ASSERT_NE(document.projectWindow(), nullptr);
        document.projectWindow()->window();
        Until([&] { return !ToldSince(alertsBefore).empty(); }, "the alert");
        testsupport::pumpUntil([] { return false; }, 50);
        ASSERT_EQ(ToldSince(alertsBefore).size(), 1u);
        const platform::kit::ShownAlert told = ToldSince(alertsBefore).back();
        EXPECT_EQ(told.title, c.title);
        EXPECT_TRUE(told.message.contains(c.says)) << told.message.toStdString();
        EXPECT_FALSE(told.message.contains(c.saysNot)) << told.message.toStdString();
        EXPECT_TRUE(document.openedShort());
    }
}

// A block stored as another kind of value than data is damage too: told, and no save of the
// empty window replaces the file unasked.
TEST_F(ProjectFileCapTest, ABlockOfAnotherKindIsToldAsDamage) {
    const struct {
        const char* name;
        gui::ProjectDocument::WindowFactory window;
        gui::LayoutRecordItems items;
        const char* key;
        const char* told;
    } cases[] = {
        {"data tree as a string", Factory<gui::DataWinCtlr>(), {5, 0}, "FSTree Map",
         "Project Tree Damaged"},
        {"audio list as a number", Factory<gui::AudioWinCtlr>(),
         gui::AudioWinCtlr::kLayoutRecordItems, "FSList Map", "Project List Damaged"},
        {"Video CD list as a string", Factory<gui::VCDWinCtlr>(),
         gui::VCDWinCtlr::kLayoutRecordItems, "FSList Map", "Project List Damaged"},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file =
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                        "<dict><key>") +
            c.key + "</key>" + (c.key[2] == 'L' ? "<integer>7</integer>" : "<string>x</string>") +
            "</dict></plist>\n";
        const QString path = QString::fromStdString(dir.WriteFile("damaged", file).string());
        gui::ProjectDocument document(c.window, c.items);
        ASSERT_TRUE(document.readFromFile(path, QStringLiteral("Project")));
        const size_t alertsBefore = alerts.shown().size();
        document.makeWindowControllers();
        ASSERT_NE(document.projectWindow(), nullptr);
        document.projectWindow()->window();
        Until([&] { return alerts.shown().size() > alertsBefore; }, "the alert");
        EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Project Damaged Title"));
        EXPECT_TRUE(alerts.shown().back().message.contains(QString::fromLatin1(c.told)));
        EXPECT_TRUE(document.openedShort());
    }
}

// Every kind's save leaves its blocks to the worker that writes the file: its window's step on
// the main thread stores none of them, and the worker's make the file a direct save makes.
TEST_F(ProjectFileCapTest, EveryKindsSaveLeavesItsBlocksToTheWorker) {
    const struct {
        const char* name;
        gui::ProjectDocument::WindowFactory window;
        gui::LayoutRecordItems items;
    } cases[] = {
        {"data", Factory<gui::DataWinCtlr>(), gui::DataWinCtlr::kLayoutRecordItems},
        {"picture", Factory<gui::PictureWinCtlr>(), gui::PictureWinCtlr::kLayoutRecordItems},
        {"audio", Factory<gui::AudioWinCtlr>(), gui::AudioWinCtlr::kLayoutRecordItems},
        {"mixed-mode", Factory<gui::MixedModeWinCtlr>(), gui::MixedModeWinCtlr::kLayoutRecordItems},
        {"CD Extra", Factory<gui::CDExtraWinCtlr>(), gui::CDExtraWinCtlr::kLayoutRecordItems},
        {"MP3", Factory<gui::Mp3WinCtlr>(), gui::Mp3WinCtlr::kLayoutRecordItems},
        {"Video CD", Factory<gui::VCDWinCtlr>(), gui::VCDWinCtlr::kLayoutRecordItems},
        {"Super Video CD", Factory<gui::SVCDWinCtlr>(), gui::SVCDWinCtlr::kLayoutRecordItems},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFileIO stored;
        if (c.items.tree != 0)
            stored.SetFSTreeMap(Files(3, true, false, ".mp3"));
        if (c.items.list != 0)
            stored.SetFSListMap(Files(3, false, false, ".mp3"));
        const QString path = QString::fromStdString(
            dir.WriteFile("saved", stored.XMLData().value_or(QByteArray()).toStdString())
                .string());
        gui::ProjectDocument document(c.window, c.items);
        ASSERT_TRUE(document.readFromFile(path, QStringLiteral("Project")));
        document.makeWindowControllers();
        gui::BaseLayoutWinCtlr* window = document.projectWindow();
        ASSERT_NE(window, nullptr);
        window->window();
        LayoutFileIO record;
        gui::MapsWhenWritten maps;
        maps.noteDuring([&] { window->saveLayout(record); });
        EXPECT_TRUE(maps.noted());
        EXPECT_FALSE(record.FSTreeMap().has_value());
        EXPECT_FALSE(record.FSListMap().has_value());
        maps.encodeInto(record);
        LayoutFileIO direct;
        window->saveLayout(direct);
        EXPECT_TRUE(direct.FSTreeMap().has_value() || direct.FSListMap().has_value());
        EXPECT_EQ(record.XMLData(), direct.XMLData());

        // The save itself: the window busy with it until the worker wrote those bytes.
        const QString written = QString::fromStdString((dir.Path() / "written").string());
        std::optional<platform::kit::Document::WriteEnd> end;
        document.writeToFileThen(written, document.fileType(),
                                 [&end](platform::kit::Document::WriteEnd e) { end = e; });
        EXPECT_TRUE(window->isWorking(gui::BaseLayoutWinCtlr::Work::Saving));
        Until([&end] { return end.has_value(); }, "the save ended");
        EXPECT_EQ(end, platform::kit::Document::WriteEnd::Written);
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(LayoutFileIO(file.readAll()).XMLData(), direct.XMLData());
    }
}

// What a document decodes ahead is what its window keeps: a block of no use to it is not read.
TEST(DecodedMapsTest, TheWindowsItemsDecideWhatIsRead) {
    struct Case {
        const char* name;
        gui::LayoutRecordItems items;
        uint32_t treeItems, listItems;  // what is decoded; 0 for nothing
    };
    const Case cases[] = {
        {"data", gui::DataWinCtlr::kLayoutRecordItems, 8, 0},
        {"audio", gui::AudioWinCtlr::kLayoutRecordItems, 0, 8},
        {"MP3 with a cap of 3", {3, 3}, 3, 3},
        {"copy", gui::CDCopyWinCtlr::kLayoutRecordItems, 0, 0},
    };
    LayoutFileIO record;
    record.SetFSTreeMap(Files(8, true));
    record.SetFSListMap(Files(8, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto maps = std::make_shared<gui::DecodedMaps>(record, QString(), c.items);
        gui::DecodedMaps::offer(maps);
        TNC_ReadReport treeReport, listReport;
        std::unique_ptr<FS_Tree, decltype(&termTree)> tree(
            gui::DecodedMaps::takeTree(*record.FSTreeMap(), &treeReport), &termTree);
        std::unique_ptr<FS_List, decltype(&termList)> list(
            gui::DecodedMaps::takeList(*record.FSListMap(), &listReport), &termList);
        EXPECT_EQ(tree != nullptr ? NumNodes(tree.get()) : 0u, c.treeItems);
        EXPECT_EQ(list != nullptr ? SizeOfList(list.get()) : 0u, c.listItems);
        EXPECT_EQ(treeReport.pastLimit, tree != nullptr ? 8 - c.treeItems : 0u);
        EXPECT_EQ(listReport.pastLimit, list != nullptr ? 8 - c.listItems : 0u);
    }
}


// ---- every kind, every key and block it holds, read otherwise than stored ----

// How a key of the project file is stored; a value of the wrong kind is the other text.
struct StoredKey {
    const char* key;
    const char* value;  // as the program writes it
    const char* wrongKind;
};
constexpr const char* kInteger = "<integer>7</integer>";
constexpr const char* kString = "<string>x</string>";
const StoredKey kStoredKeys[] = {
    {"Destination Vendor", kString, kInteger},
    {"Destination Model", kString, kInteger},
    {"Destination Version", kString, kInteger},
    {"Destination Path", kString, "<true/>"},
    {"Destination Place", kString, "<array/>"},
    {"Destination ISO Path", kString, kInteger},
    {"Source Vendor", kString, kInteger},
    {"Source Model", kString, "<dict/>"},
    {"Source Version", kString, kInteger},
    {"Source Path", kString, "<data>AAAA</data>"},
    {"Source Place", kString, kInteger},
    {"Title", kString, kInteger},
    {"CD Text", "<dict/>", kString},
    {"Data Filter Key", kInteger, kString},
    {"Enable Disc Span Key", "<true/>", kString},
    {"CDROM XA", "<false/>", "<dict/>"},
    {"Apple Extension", "<true/>", kString},
    {"Volume Set Name", kString, kInteger},
    {"system Name", kString, kInteger},
    {"Publisher Name", kString, "<real>1.5</real>"},
    {"Preparer Name", kString, kInteger},
    {"Data File Format", kInteger, "<real>1e300</real>"},
    {"Destination Recorders", "<array/>", kString},
};

struct Kind {
    const char* name;
    gui::ProjectDocument::WindowFactory window;
    gui::LayoutRecordItems items;
    std::vector<std::string> keys;  // those its file holds, the blocks aside
};

const std::vector<std::string> kDestination = {"Destination Vendor", "Destination Model",
                                               "Destination Version", "Destination Path",
                                               "Destination Place"};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<Kind> Kinds() {
    const std::vector<std::string> iso = {"Destination ISO Path"};
    const std::vector<std::string> volume = {"Apple Extension", "Volume Set Name",
                                             "system Name",     "Publisher Name",
                                             "Preparer Name",   "Data File Format"};
    const std::vector<std::string> discTitle = {"Title", "CD Text"};
    const std::vector<std::string> filter = {"Data Filter Key"};
    const std::vector<std::string> xa = {"CDROM XA"};
    const std::vector<std::string> source = {"Source Vendor", "Source Model", "Source Version",
                                             "Source Path", "Source Place"};
    const auto data = Joined({kDestination, iso, filter, xa, volume});
    const auto audio = Joined({kDestination, iso, discTitle, filter});
    const auto mixed = Joined({kDestination, iso, discTitle, filter, xa, volume});
    return {
        {"data", Factory<gui::DataWinCtlr>(), {5, 0}, Joined({data, {"Enable Disc Span Key"}})},
        {"picture", Factory<gui::PictureWinCtlr>(), {5, 0}, data},
        {"audio", Factory<gui::AudioWinCtlr>(), gui::AudioWinCtlr::kLayoutRecordItems, audio},
        {"live audio", Factory<gui::LiveAudioWinCtlr>(), gui::AudioWinCtlr::kLayoutRecordItems,
         audio},
        {"mixed-mode", Factory<gui::MixedModeWinCtlr>(), {5, gui::kAudioTrackRowLimit + 1}, mixed},
        {"CD Extra", Factory<gui::CDExtraWinCtlr>(), {5, gui::kAudioTrackRowLimit + 1}, mixed},
        {"MP3", Factory<gui::Mp3WinCtlr>(), {5, 5}, Joined({kDestination, iso})},
        {"Video CD", Factory<gui::VCDWinCtlr>(), gui::VCDWinCtlr::kLayoutRecordItems, kDestination},
        {"Super Video CD", Factory<gui::SVCDWinCtlr>(), gui::SVCDWinCtlr::kLayoutRecordItems,
         kDestination},
        {"disc copy", Factory<gui::CDCopyWinCtlr>(), gui::CDCopyWinCtlr::kLayoutRecordItems,
         Joined({kDestination, source})},
        {"copy to several recorders", Factory<gui::MultipleCDCopyWinCtlr>(),
         gui::CDCopyWinCtlr::kLayoutRecordItems,
         Joined({kDestination, source, {"Destination Recorders"}})},
    };
}

// A recorder of a stored list.
std::string Recorder(const std::string& model) {
    return "<dict><key>Vendor</key><string>V</string><key>Model</key><string>" + model +
           "</string><key>Version</key><string>1</string></dict>";
}

std::string Base64(const QByteArray& block) {
    return "<data>" + block.toBase64().toStdString() + "</data>";
}

// A project file of `kind`: its blocks with two MP3 files, then `entries` as they stand.
std::string ProjectFile(const Kind& kind, const std::vector<std::pair<std::string, std::string>>& entries,
                        std::optional<QByteArray> tree = {}, std::optional<QByteArray> list = {}) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>Signature</key><string>VYR PYQ 9988</string>";
    if (kind.items.tree != 0)
        xml += "<key>FSTree Map</key>" + Base64(tree.value_or(Files(2, true, false, ".mp3")));
    if (kind.items.list != 0)
        xml += "<key>FSList Map</key>" + Base64(list.value_or(Files(2, false, false, ".mp3")));
    for (const auto& [key, value] : entries)
        xml += "<key>" + key + "</key>" + value;
    return xml + "</dict></plist>\n";
}

// Whether `kind`'s file holds `key`, a block too.
bool Holds(const Kind& kind, const std::string& key) {
    if (key == "FSTree Map")
        return kind.items.tree != 0;
    if (key == "FSList Map")
        return kind.items.list != 0;
    return std::find(kind.keys.begin(), kind.keys.end(), key) != kind.keys.end();
}

// The file of `kind` as the program writes it: every key it holds.
std::string OwnFile(const Kind& kind) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const StoredKey& key : kStoredKeys)
        if (Holds(kind, key.key))
            entries.emplace_back(key.key, key.value);
    return ProjectFile(kind, entries);
}

// What `kind`'s own file holds that `window`'s kind does not, in the order a file is read.
std::vector<std::string> ForeignKeys(const Kind& kind, const Kind& window) {
    std::vector<std::string> order;
    for (const StoredKey& key : kStoredKeys) {
        order.emplace_back(key.key);
        if (order.back() == "CD Text")
            order.insert(order.end(), {"FSTree Map", "FSList Map"});
    }
    std::vector<std::string> foreign;
    for (const std::string& key : order)
        if (Holds(kind, key) && !Holds(window, key))
            foreign.push_back(key);
    return foreign;
}

QString Listed(const std::vector<std::string>& names) {
    QStringList listed;
    for (const std::string& name : names)
        listed << QString::fromStdString(name);
    return listed.join(u", ");
}

const Kind& KindNamed(const std::vector<Kind>& kinds, const std::string& name) {
    return *std::find_if(kinds.begin(), kinds.end(), [&](const Kind& k) { return k.name == name; });
}

// The windows each kind's file is opened by, beside its own.
const char* const kOpeners[] = {"data", "audio", "MP3", "disc copy", "copy to several recorders"};

// Pokes the u16 at `offset` of the record at `at`.
QByteArray Poked(QByteArray block, qsizetype at, int offset, uint16_t value) {
    byteorder::StoreBE16(reinterpret_cast<uint8_t*>(block.data()) + at + offset, value);
    return block;
}

struct ReadCase {
    std::string name;
    const Kind* kind;
    std::string file;
    QString title;                  // of the alert that tells it
    QString says;                   // what its message holds
    std::vector<std::string> kept;  // the blocks' items still shown: the tree's, else the list's
};

std::vector<ReadCase> ReadCases(const std::vector<Kind>& kinds) {
    const QString damaged = QStringLiteral("Project Damaged Title");
    const std::vector<std::string> both = FirstTitles(2, ".mp3");
    std::vector<ReadCase> cases;
    for (const Kind& kind : kinds) {
        const bool blocks = kind.items.tree != 0 || kind.items.list != 0;
        const std::vector<std::string> kept = blocks ? both : std::vector<std::string>{};
        for (const StoredKey& key : kStoredKeys) {
            if (std::find(kind.keys.begin(), kind.keys.end(), key.key) != kind.keys.end())
                cases.push_back({std::string(kind.name) + ": " + key.key + " of the wrong kind",
                                 &kind, ProjectFile(kind, {{key.key, key.wrongKind}}), damaged,
                                 QString("wrong kind: ") + key.key, kept});
        }
        // Blocks that only other kinds read, in a file of none of its own.
        if (!blocks)
            cases.push_back({std::string(kind.name) + ": the blocks of another kind of project",
                             &kind,
                             ProjectFile(kind, {{"FSTree Map", Base64(Files(2, true))},
                                                {"FSList Map", Base64(Files(2, false))}}),
                             damaged, "another kind: FSTree Map, FSList Map", kept});
        // Records read otherwise than stored: the items before them stay.
        const bool tree = kind.items.tree != 0;
        const char* told = tree ? "Project Tree Damaged" : "Project List Damaged";
        // The second record: after the root's ("Disc" at "-") and a file's ("f0.mp3").
        const qsizetype second = (tree ? 59 + 4 + 1 : 0) + 59 + 6 + 15;
        const std::vector<std::string> first = FirstTitles(1, ".mp3");
        const struct {
            const char* name;
            int offset;
            uint16_t value;
        } records[] = {{"version 0", 4, 0},
                       {"version 0xFFFF", 4, 0xFFFF},
                       {"title length 0", 8, 0},
                       {"path length 0", 10, 0},
                       {"title length past the path", 8, 20},
                       // "f1.mp3" at "/nowhere/f1.mp3": 59 + 6 + 15 bytes.
                       {"record length past its title and path", 6, 84},
                       {"record length short of its title and path", 6, 79}};
        for (const auto& r : records) {
            if (!blocks)
                break;
            const QByteArray block =
                Poked(Files(2, tree, false, ".mp3"), second, r.offset, r.value);
            cases.push_back({std::string(kind.name) + ": second record's " + r.name, &kind,
                             tree ? ProjectFile(kind, {}, block) : ProjectFile(kind, {}, {}, block),
                             damaged, told, first});
        }
        // Keys no kind knows are passed over, and the file is not saved over without them.
        cases.push_back({std::string(kind.name) + ": keys no kind knows", &kind,
                         ProjectFile(kind, {{"Lyrics", kString}, {"Tempo", "<dict/>"}}), damaged,
                         "no kind: Lyrics, Tempo", kept});
        // CD-Text entries of no track or field, or not text, beside good ones.
        if (Holds(kind, "CD Text"))
            cases.push_back(
                {std::string(kind.name) + ": CD-Text entries of the wrong shape beside good ones",
                 &kind,
                 ProjectFile(kind, {{"CD Text",
                                     "<dict><key>Disc</key><dict><key>Title</key><string>Mixtape"
                                     "</string><key>Lyricist</key><string>x</string></dict>"
                                     "<key>Track 1</key><dict><key>Title</key><integer>7</integer>"
                                     "<key>Performer</key><string>A</string></dict>"
                                     "<key>Track 2</key><string>junk</string><key>Track 3</key>"
                                     "<dict><key>Title</key><string>ghost</string></dict>"
                                     "</dict>"}}),
                 damaged, "cd text: Disc: Lyricist, Track 1: Title, Track 2, Track 3", kept});
        if (tree) {
            QByteArray dots;
            AppendRecord(dots, "Disc", "-", true);
            AppendRecord(dots, ".", "/nowhere/f0.mp3", false);
            AppendRecord(dots, "..", "-", true);
            cases.push_back({std::string(kind.name) + ": titles \".\" and \"..\"", &kind,
                             ProjectFile(kind, {}, dots), "Items Renamed Title",
                             "/nowhere/f0.mp3", {"_", "__"}});
        }
    }
    // An audio project opened as a data disc.
    cases.push_back({"data: an audio project", &kinds.front(),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                     "<key>Title</key><string>Mixtape</string><key>CD Text</key><dict/>"
                     "<key>FSList Map</key>" + Base64(Files(2, false)) + "</dict></plist>\n",
                     damaged, "another kind: Title, CD Text, FSList Map", {}});
    // Each kind's own file opened as another kind: what that kind does not keep is told, and
    // the blocks it reads are kept.
    for (const char* opener : kOpeners) {
        const Kind& window = KindNamed(kinds, opener);
        for (const Kind& kind : kinds) {
            const std::vector<std::string> foreign = ForeignKeys(kind, window);
            if (&kind == &window || foreign.empty())
                continue;
            const bool keeps = window.items.tree != 0
                                   ? kind.items.tree != 0
                                   : window.items.list != 0 && kind.items.list != 0;
            cases.push_back({std::string(opener) + ": a " + kind.name + " project", &window,
                             OwnFile(kind), damaged, "another kind: " + Listed(foreign),
                             keeps ? both : std::vector<std::string>{}});
        }
    }
    const Kind& several = kinds.back();
    std::string past;
    for (int i = 0; i <= LayoutFileIO::kMaxStoredRecorders; ++i)
        past += Recorder("R" + std::to_string(i));
    cases.push_back({"several recorders: junk entries beside two good ones", &several,
                     ProjectFile(several, {{"Destination Recorders",
                                            "<array>" + Recorder("A") + kString + "<dict/>" +
                                                Recorder("B") + kInteger + "</array>"}}),
                     damaged, "wrong kind: Destination Recorders", {}});
    cases.push_back({"several recorders: a list of two as a string", &several,
                     ProjectFile(several, {{"Destination Recorders", "<string>V A 1</string>"}}),
                     damaged, "wrong kind: Destination Recorders", {}});
    cases.push_back({"several recorders: one past the cap", &several,
                     ProjectFile(several, {{"Destination Recorders", "<array>" + past + "</array>"}}),
                     "Recorders Left Out Title", "first 256 read, 1 left out", {}});
    const Kind& mp3 = *std::find_if(kinds.begin(), kinds.end(), [](const Kind& k) {
        return std::string(k.name) == "MP3";
    });
    QByteArray strangers;
    AppendRecord(strangers, "f0.mp3", "/nowhere/f0.mp3", false);
    AppendRecord(strangers, "elsewhere.mp3", "/else/elsewhere.mp3", false);
    cases.push_back({"MP3: play-list entries naming no file of the tree", &mp3,
                     ProjectFile(mp3, {}, {}, strangers), damaged, "play list: 1 left out", both});
    return cases;
}

std::vector<std::string> KeptItems(gui::BaseLayoutWinCtlr& window, const Kind& kind) {
    if (kind.items.tree != 0)
        return RootTitles(window.DLgetDataTreeRef());
    if (kind.items.list == 0)
        return {};
    return Titles(kind.items.list == gui::kMostVideoTracks ? window.VLgetVideoListRef()
                                                           : window.ALgetAudioListRef());
}

// Each is told, what could be read is kept, and neither Save nor Close writes over the file:
// Save asks for a file first, and a Cancel there leaves the file byte for byte as it was.
TEST_F(ProjectFileCapTest, EveryKindTellsWhatItReadOtherwiseAndNeverSavesOverIt) {
    testsupport::ScopedStringTables texts;
    texts.set(QStringLiteral("GUIMsgs"), R"("Project Keys Damaged" = "wrong kind: %@";
"Project Of Another Kind" = "another kind: %@";
"Project Keys Unknown" = "no kind: %@";
"Project Entries Unread" = "cd text: %@";
"Play List Entries Left Out" = "play list: %@ left out";
"Recorders Left Out" = "first %@ read, %@ left out";)");
    const std::vector<Kind> kinds = Kinds();
    testsupport::TempDir dir;
    for (const ReadCase& c : ReadCases(kinds)) {
        SCOPED_TRACE(c.name);
        const auto stored = dir.WriteFile("project", c.file);
        const QString path = QString::fromStdString(stored.string());
        gui::ProjectDocument document(c.kind->window, c.kind->items);
        ASSERT_TRUE(document.readFromFile(path, QStringLiteral("Project")));
        document.setFileName(path);
        const size_t alertsBefore = alerts.shown().size();
        document.makeWindowControllers();
        gui::BaseLayoutWinCtlr* window = document.projectWindow();
        ASSERT_NE(window, nullptr);
        window->window();
        const auto told = [&] {
            for (size_t i = alertsBefore; i < alerts.shown().size(); ++i)
                if (alerts.shown()[i].title == c.title && alerts.shown()[i].message.contains(c.says))
                    return true;
            return false;
        };
        Until(told, "the alert");
        EXPECT_TRUE(document.openedShort());
        EXPECT_EQ(KeptItems(*window, *c.kind), c.kept);

        platform::kit::PanelResponder panels;  // every panel cancelled
        std::optional<bool> saved;
        document.saveDocument([&](bool ok) { saved = ok; });
        Until([&] { return saved.has_value(); }, "the save ended");
        EXPECT_FALSE(*saved);
        EXPECT_EQ(panels.shown().size(), 1u);
        EXPECT_EQ(testsupport::ReadFile(stored), c.file);
        document.close();
        EXPECT_EQ(testsupport::ReadFile(stored), c.file);
    }
}

// The file at `path` opens in `window`'s kind of window with no alert, whole.
template <class Alerts>
void ExpectOpensWithoutAWord(const Alerts& alerts, const Kind& window, const QString& path) {
    gui::ProjectDocument document(window.window, window.items);
    ASSERT_TRUE(document.readFromFile(path, QStringLiteral("Project")));
    const size_t alertsBefore = alerts.shown().size();
    document.makeWindowControllers();
    ASSERT_NE(document.projectWindow(), nullptr);
    document.projectWindow()->window();
    EXPECT_FALSE(document.openedShort());
    // Its files may lie nowhere: that is told in an alert of its own, of the files, not the
    // project.
    for (size_t i = alertsBefore; i < alerts.shown().size(); ++i)
        EXPECT_EQ(alerts.shown()[i].title, "Project Items Unusable Title");
    document.close();
}

// What the program itself saves opens again without a word, kind by kind, and so does a
// file of a kind whose keys another kind holds all of (a picture disc's as a data disc).
TEST_F(ProjectFileCapTest, EveryKindsOwnFileOpensWithoutAWord) {
    testsupport::TempDir dir;
    const std::vector<Kind> kinds = Kinds();
    std::vector<std::pair<const Kind*, const Kind*>> opened;  // a kind's file, its window
    for (const Kind& kind : kinds) {
        opened.emplace_back(&kind, &kind);
        for (const char* opener : kOpeners) {
            const Kind& window = KindNamed(kinds, opener);
            // An MP3 play list without its tree names no file: told as such.
            const bool playListAlone =
                window.items.tree != 0 && window.items.list != 0 && kind.items.tree == 0;
            if (&window != &kind && ForeignKeys(kind, window).empty() &&
                !(playListAlone && kind.items.list != 0))
                opened.emplace_back(&kind, &window);
        }
    }
    for (const auto& [kind, window] : opened) {
        SCOPED_TRACE(std::string(kind->name) + " opened as " + window->name);
        const auto own = dir.WriteFile("own", OwnFile(*kind));
        ExpectOpensWithoutAWord(alerts, *window, QString::fromStdString(own.string()));
    }
}

// The edits a window offers beside its items: the CD-Text and disc title, the switches, and an
// image file as the destination.
void Edit(gui::BaseLayoutWinCtlr& window, const QString& image) {
    const QVariantMap fields{{"Title", "Mixtape"}, {"Performer", "Various"},
                             {"Song Writer", "S"}, {"Composer", "C"}, {"Arranger", "A"}};
    EXPECT_TRUE(window.setCdText({{"Disc", fields}, {"Track 1", fields}, {"Track 2", fields}})
                    .isEmpty());
    if (auto* title = window.outlet<platform::kit::TextField>(QStringLiteral("audioTitleField")))
        title->setStringValue(QStringLiteral("Mixtape"));
    for (const char* name :
         {"discSpanSwitch", "ISO9660_cdromXASwitch", "ISO9660_addAppleExtSwitch"})
        if (auto* box = window.outlet<QCheckBox>(QString::fromLatin1(name));
            box != nullptr && box->isEnabled())
            box->click();
    window.dstDriveRef = kImageFileDeviceRef;
    window.cdImageWriterPath = image;
}

// What each kind saves after those edits opens again without a word.
TEST_F(ProjectFileCapTest, WhatEveryKindSavesAfterItsEditsOpensWithoutAWord) {
    testsupport::TempDir dir;
    const QString image = QString::fromStdString((dir.Path() / "disc.iso").string());
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const std::string file = OwnFile(kind);
        const auto stored = dir.WriteFile("edited", file);
        const QString path = QString::fromStdString(stored.string());
        {
            gui::ProjectDocument document(kind.window, kind.items);
            ASSERT_TRUE(document.readFromFile(path, QStringLiteral("Project")));
            document.setFileName(path);
            document.makeWindowControllers();
            ASSERT_NE(document.projectWindow(), nullptr);
            document.projectWindow()->window();
            ASSERT_FALSE(document.openedShort());
            Edit(*document.projectWindow(), image);
            std::optional<bool> saved;
            document.saveDocument([&](bool ok) { saved = ok; });
            Until([&] { return saved.has_value(); }, "the save ended");
            ASSERT_TRUE(*saved);
            document.close();
        }
        const std::string written = testsupport::ReadFile(stored);
        EXPECT_NE(written, file);
        EXPECT_NE(written.find("disc.iso"), std::string::npos);
        ExpectOpensWithoutAWord(alerts, kind, path);
    }
}

}  // namespace
