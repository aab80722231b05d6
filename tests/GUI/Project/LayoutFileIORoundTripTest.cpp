// A project saved and opened through a document, and read by other programs.

#include <gtest/gtest.h>

#include <QSize>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/FileTree/LayoutRecords.h"
#include "GUI/Project/LayoutFileIO.h"
#include "Platform/Kit/Core/Tasks/Task.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "tests/support/TempDir.h"

namespace {

using platform::kit::Task;

// A document that keeps its project record as the project documents do.
class ProjectDocument : public platform::kit::Document {
  public:
    // Accepts any bytes, even ones that do not parse. Such a record shows its state later by
    // giving no XML, which makes saving fail.
    bool readFromData(const QByteArray& data, const QString&) override {
        record = std::make_unique<LayoutFileIO>(data);
        return true;
    }
    // An empty result makes writeToFile fail, and the file already at that path must then stay as
    // it was.
    std::optional<QByteArray> dataOfType(const QString&) override { return record->XMLData(); }

    // Starts with a new record, so a document can be filled and saved without having read a file
    // first.
    std::unique_ptr<LayoutFileIO> record = std::make_unique<LayoutFileIO>();
};

// Trees are made by initTree or TNC_TreeMapToFSTree and have to be released with termTree, so the
// smart pointer needs its own deleter.
struct TreeDeleter {
    void operator()(FS_Tree* tree) const { termTree(tree); }
};
using Tree = std::unique_ptr<FS_Tree, TreeDeleter>;

// Titles, sources and kinds of every node, one line each, parents before children.
std::string Describe(FS_Node* node, int depth = 0) {
    // Two spaces for each level, then the title, a slash for a folder and the source path in angle
    // brackets. b.bin lies at depth 2 and so gets four spaces. Equal text means equal order,
    // nesting, titles and sources.
    std::string text = std::string(static_cast<size_t>(depth) * 2, ' ') + GetTitleNode(node) +
                       (IsFolderNode(node) ? "/" : "") + " <" + GetFullPathNameNode(node) + ">\n";
    for (uint32_t i = 0; i < GetNumberOfChildren(node); ++i)
        text += Describe(GetChildNodeAtIndex(node, i), depth + 1);
    return text;
}

Task::Result RunPeer(const QStringList& argv, const QByteArray& input = {}) {
    Task::Options options;
    // The tests read what the peer printed, both to search it and to parse it again as a project.
    options.captureOutput = true;
    options.input = input;
    return Task::run(argv, options);
}

// Holds a small tree and its serialized form: a.txt and Sub Folder with b.bin, below the root My
// Disc. Each test puts that block into a record and compares what comes back with the original.
class LayoutFileRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string a = dir.WriteFile("src/a.txt", "alpha").string();
        const std::string b = dir.WriteFile("src/sub/b.bin", std::string(3000, 'b')).string();
        // The root and Sub Folder have a title but no source path, while both files have one, so
        // the round trip covers the two sorts of node.
        FS_Node* root = initNode(nullptr, "My Disc", nullptr, false);
        tree.reset(initTree(root));
        FS_Node* sub = initNode(nullptr, "Sub Folder", nullptr, false);
        ASSERT_EQ(AddTreeNode(tree.get(), initNode(a.c_str(), "a.txt", nullptr, false), root), 0);
        ASSERT_EQ(AddTreeNode(tree.get(), sub, root), 0);
        ASSERT_EQ(AddTreeNode(tree.get(), initNode(b.c_str(), "b.bin", nullptr, false), sub), 0);
        void* block = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(TNC_FSTreeToTreeMap(tree.get(), &block, &length), 0);
        // QByteArray copies the bytes, so the block that the call allocated can be freed right
        // after.
        treeMap = QByteArray(static_cast<const char*>(block), static_cast<qsizetype>(length));
        std::free(block);
    }

    // A record with every key.
    void Fill(LayoutFileIO& record) const {
        record.SetDstDeviceModelVersionImagePath(QStringLiteral("VENDOR"), QStringLiteral("Model"),
                                                 QStringLiteral("1.02"), QStringLiteral("/i.qrz"));
        record.SetSrcDeviceModelVersionImagePath(QStringLiteral("SRC"), QStringLiteral("Reader"),
                                                 QStringLiteral("2.0"), QStringLiteral("/s.iso"));
        // Letters outside ASCII test the encoding; the ampersand and the angle brackets must be
        // escaped in XML.
        record.SetTitle(QStringLiteral("Ünïcode & <title>"));
        record.SetFSTreeMap(treeMap);
        // The length is given because the data holds a zero byte: four letters, the zero and a 2
        // make 6. Taken as a plain C string it would end after 4.
        record.SetFSListMap(QByteArray("TMND\0\2", 6));
        record.setDataFilterIndex(3);
        record.SetDiscSpan(true);
        record.SetWriteXA(true);
        // False where the two flags above are true, so a getter that read a neighbour's key would
        // be noticed.
        record.SetAppendAppleExtension(false);
        record.SetVolumeSetName(QStringLiteral("SET"));
        record.SetSystemName(QStringLiteral("LINUX"));
        record.SetPublisherName(QStringLiteral("PUB"));
        record.SetPreparerName(QStringLiteral("PREP"));
        record.SetFileFormat(514);
        record.SetCDTextEntries({{"Disc", QVariantMap{{"Title", QStringLiteral("Album")},
                                                      {"Performer", QStringLiteral("Band")}}},
                                 {"Track 1", QVariantMap{{"Title", QStringLiteral("Song")}}}});
    }

    // Names every value that Fill sets, so the two have to be changed together. The tree map is
    // passed in because the function is static.
    static void ExpectFilled(const LayoutFileIO& record, const QByteArray& treeMap) {
        EXPECT_EQ(record.DstVendor(), QStringLiteral("VENDOR"));
        EXPECT_EQ(record.DstModel(), QStringLiteral("Model"));
        EXPECT_EQ(record.DstVersion(), QStringLiteral("1.02"));
        EXPECT_EQ(record.DstCDImagePath(), QStringLiteral("/i.qrz"));
        EXPECT_EQ(record.SrcVendor(), QStringLiteral("SRC"));
        EXPECT_EQ(record.SrcModel(), QStringLiteral("Reader"));
        EXPECT_EQ(record.SrcVersion(), QStringLiteral("2.0"));
        EXPECT_EQ(record.SrcCDImagePath(), QStringLiteral("/s.iso"));
        EXPECT_EQ(record.Title(), QStringLiteral("Ünïcode & <title>"));
        EXPECT_EQ(record.FSTreeMap(), treeMap);
        EXPECT_EQ(record.FSListMap(), QByteArray("TMND\0\2", 6));
        EXPECT_EQ(record.dataFilterIndex(), 3);
        EXPECT_TRUE(record.discSpan());
        EXPECT_TRUE(record.writeXA());
        EXPECT_FALSE(record.appendAppleExtension());
        EXPECT_EQ(record.VolumeSetName(), QStringLiteral("SET"));
        EXPECT_EQ(record.SystemName(), QStringLiteral("LINUX"));
        EXPECT_EQ(record.PublisherName(), QStringLiteral("PUB"));
        EXPECT_EQ(record.PreparerName(), QStringLiteral("PREP"));
        EXPECT_EQ(record.FileFormat(), 514);
        // Ends the check here if the entries are missing, since the next line reads through the
        // optional.
        ASSERT_TRUE(record.CdTextEntries());
        EXPECT_EQ(record.CdTextEntries()->value("Disc").toMap().value("Performer"),
                  QStringLiteral("Band"));
    }

    // Failures come back as text in place of a tree, so a comparison with Describe fails and
    // prints which step went wrong.
    std::string ReopenedTree(const LayoutFileIO& record) const {
        const std::optional<QByteArray> block = record.FSTreeMap();
        if (!block)
            return "no tree";
        FS_Tree* raw = nullptr;
        if (TNC_TreeMapToFSTree(block->constData(), static_cast<uint32_t>(block->size()), &raw) !=
            0)
            return "unreadable tree";
        // Takes ownership at once, so the tree is released when the function returns.
        const Tree back(raw);
        return Describe(GetRootTreeNode(back.get()));
    }

    // Saves a record with every key as p.vyr and opens that file into `opened`.
    void SaveFilledAndOpen(ProjectDocument& opened) const {
        // The saving document lives only in this helper, so whatever `opened` holds afterwards
        // came from the file.
        ProjectDocument saved;
        Fill(*saved.record);
        ASSERT_TRUE(saved.writeToFile(Path("p.vyr"), "Data CD"));
        ASSERT_TRUE(opened.readFromFile(Path("p.vyr"), "Data CD"));
    }

    QString Path(const char* name) const {
        return QString::fromStdString((dir.Path() / name).string());
    }

    testsupport::TempDir dir;
    Tree tree;
    QByteArray treeMap;
};

TEST_F(LayoutFileRoundTrip, SavedAndReopenedGivesTheSameRecordAndTree) {
    ProjectDocument opened;
    SaveFilledAndOpen(opened);
    ExpectFilled(*opened.record, treeMap);
    EXPECT_EQ(ReopenedTree(*opened.record), Describe(GetRootTreeNode(tree.get())));
    // Guards against both descriptions being equal only because both lack the nested file.
    EXPECT_NE(ReopenedTree(*opened.record).find("b.bin"), std::string::npos);
}

TEST_F(LayoutFileRoundTrip, RecordReadFromAFileIsChangedAndSavedAgain) {
    ProjectDocument opened;
    SaveFilledAndOpen(opened);
    opened.record->SetTitle(QStringLiteral("Changed"));
    opened.record->SetFileFormat(256);
    // Saved over the file it was read from, so the new content has to replace the old.
    ASSERT_TRUE(opened.writeToFile(Path("p.vyr"), "Data CD"));

    ProjectDocument again;
    ASSERT_TRUE(again.readFromFile(Path("p.vyr"), "Data CD"));
    EXPECT_EQ(again.record->Title(), QStringLiteral("Changed"));
    EXPECT_EQ(again.record->FileFormat(), 256);
    // Not touched since the first save, so it shows that changing two keys keeps the others.
    EXPECT_EQ(again.record->PreparerName(), QStringLiteral("PREP"));
}

TEST_F(LayoutFileRoundTrip, FailingSaveLeavesThePreviousFileWhole) {
    ProjectDocument document;
    Fill(*document.record);
    ASSERT_TRUE(document.writeToFile(Path("p.vyr"), "Data CD"));
    // Kept from the good save and compared after both failures, so neither may truncate or replace
    // the file.
    const std::string before = testsupport::ReadFile(dir.Path() / "p.vyr");

    // A value no property list can carry makes the record unwritable.
    document.record->SetCDTextEntries({{"Disc", QVariant::fromValue(QSize(1, 2))}});
    EXPECT_FALSE(document.writeToFile(Path("p.vyr"), "Data CD"));
    // So does a record opened from data that did not parse.
    document.record = std::make_unique<LayoutFileIO>(QByteArray("garbage"));
    EXPECT_FALSE(document.writeToFile(Path("p.vyr"), "Data CD"));
    EXPECT_EQ(testsupport::ReadFile(dir.Path() / "p.vyr"), before);
}

TEST_F(LayoutFileRoundTrip, NewRecordIsReadByPeersAsTheSignatureAlone) {
    // A record in which nothing was set must still give XML.
    const std::string file = dir.WriteFile("new.vyr", LayoutFileIO().XMLData()->toStdString());
    EXPECT_EQ(RunPeer({"xmllint", "--noout", QString::fromStdString(file)}).exitStatus, 0);
    // The whole dictionary is compared, so any default value written along with the signature
    // would fail the assert and with it the exit status.
    const Task::Result python = RunPeer({"python3", "-c",
                                         "import plistlib, sys\n"
                                         "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                         "assert d == {'Signature': 'VYR PYQ 9988'}, d\n",
                                         QString::fromStdString(file)});
    EXPECT_EQ(python.exitStatus, 0) << python.output.constData();
    const Task::Result plistutil =
        RunPeer({"plistutil", "-i", QString::fromStdString(file), "-f", "xml"});
    ASSERT_EQ(plistutil.exitStatus, 0);
    EXPECT_TRUE(plistutil.output.contains("<key>Signature</key>"));
    EXPECT_TRUE(plistutil.output.contains("<string>VYR PYQ 9988</string>"));
}

// Each peer reads our file and writes its own; ours reads that back as the same record.
TEST_F(LayoutFileRoundTrip, FullRecordPassesThroughPeers) {
    LayoutFileIO record;
    Fill(record);
    const std::string file = dir.WriteFile("full.vyr", record.XMLData()->toStdString());
    EXPECT_EQ(RunPeer({"xmllint", "--noout", QString::fromStdString(file)}).exitStatus, 0);

    // Python checks a few keys by name and type, then writes the whole dictionary as a list of its
    // own. It uses the byte stream of stdout because dumps returns bytes.
    const Task::Result python =
        RunPeer({"python3", "-c",
                 "import plistlib, sys\n"
                 "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                 "assert d['system Name'] == 'LINUX' and d['Data File Format'] == 514\n"
                 "assert d['CD Text']['Disc']['Title'] == 'Album'\n"
                 "assert d['FSTree Map'][:4] == b'TMND' and d['CDROM XA'] is True\n"
                 "sys.stdout.buffer.write(plistlib.dumps(d))\n",
                 QString::fromStdString(file)});
    // Fatal, because the output of a failed run would be parsed as a project below.
    ASSERT_EQ(python.exitStatus, 0);
    const LayoutFileIO fromPython(python.output);
    ExpectFilled(fromPython, treeMap);
    EXPECT_EQ(ReopenedTree(fromPython), Describe(GetRootTreeNode(tree.get())));

    const std::string binary = (dir.Path() / "full.bplist").string();
    // The way through the binary form shows that the values keep their types outside XML: data,
    // integers, booleans and nested dictionaries.
    ASSERT_EQ(RunPeer({"plistutil", "-i", QString::fromStdString(file), "-o",
                       QString::fromStdString(binary), "-f", "bin"})
                  .exitStatus,
              0);
    const Task::Result xml =
        RunPeer({"plistutil", "-i", QString::fromStdString(binary), "-f", "xml"});
    ASSERT_EQ(xml.exitStatus, 0);
    // Compared with the tree map built in SetUp and not with another peer's result, so a loss at
    // any stage shows.
    ExpectFilled(LayoutFileIO(xml.output), treeMap);
}

// The open's size limit against the largest tree the program handles: a layout at the item
// limit of its folder reads (2^20 items) under long paths, measured on a small part of it (a
// project grows by a fixed record an item).
TEST(LayoutFileSize, AProjectAtTheItemLimitStaysBelowTheDocumentLimit) {
    // Gives 30 x 10 x 10 = 3000 tracks, in 300 album and 30 artist folders. Few enough to build
    // quickly, yet enough for the fixed parts of the file to weigh little in the average.
    constexpr int kArtists = 30, kAlbums = 10, kTracks = 10;
    const Tree tree(initTree(initNode(nullptr, "A Collection Of Music", nullptr, false)));
    const std::string home = "/home/a-user-with-a-long-name/Music/Collection of Albums";
    for (int artist = 0; artist < kArtists; ++artist) {
        const std::string artistName = "Artist With A Longer Name " + std::to_string(artist);
        FS_Node* artistNode =
            initNode((home + "/" + artistName).c_str(), artistName.c_str(), nullptr, false);
        // These paths are made up and exist on no disk, so the node is marked as a folder
        // explicitly.
        artistNode->SetFolder(true);
        AddTreeNode(tree.get(), artistNode, nullptr);
        for (int album = 0; album < kAlbums; ++album) {
            const std::string albumName = "The Album Title Number " + std::to_string(album);
            const std::string albumPath = home + "/" + artistName + "/" + albumName;
            FS_Node* albumNode = initNode(albumPath.c_str(), albumName.c_str(), nullptr, false);
            albumNode->SetFolder(true);
            AddTreeNode(tree.get(), albumNode, artistNode);
            for (int track = 0; track < kTracks; ++track) {
                const std::string title =
                    std::to_string(track) + " A Track Title Of A Usual Length.flac";
                AddTreeNode(
                    tree.get(),
                    initNode((albumPath + "/" + title).c_str(), title.c_str(), nullptr, false),
                    albumNode);
            }
        }
    }
    void* block = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(TNC_FSTreeToTreeMap(tree.get(), &block, &length), 0);
    LayoutFileIO record;
    record.SetFSTreeMap(QByteArray(static_cast<const char*>(block), int(length)));
    std::free(block);
    // The size of the XML is what counts, not that of the block: a property list holds data as
    // base64, four characters for every three bytes, plus line breaks.
    const std::optional<QByteArray> xml = record.XMLData();
    ASSERT_TRUE(xml.has_value());
    // Counts the tracks alone, so the bytes of the 330 folders and of the header are spread over
    // them and the estimate comes out slightly high.
    const double files = kArtists * kAlbums * kTracks;
    const double bytesFor300000 = double(xml->size()) / files * 300000.0;
    // 2^20 is 1,048,576, so the measured size is scaled up about 350 times.
    const double bytesAtItemLimit = double(xml->size()) / files * double(1u << 20);
    std::printf("project of 300,000 files: %.1f MB, of 2^20: %.1f MB (%.0f bytes a file)\n",
                bytesFor300000 / 1e6, bytesAtItemLimit / 1e6, double(xml->size()) / files);
    // The limit leaves the largest project a margin, and no more: opening takes memory of a few
    // times the file's size.
    EXPECT_LT(bytesAtItemLimit * 1.2, double(platform::kit::kMaxDocumentBytes));
    // Together with the line above, this holds the limit between 1.2 and 1.6 times the estimate:
    // for a project of 100 MB it would have to lie between 120 and 160 MB. A change to the record
    // size or to the limit that leaves this band fails here.
    EXPECT_GT(bytesAtItemLimit * 1.6, double(platform::kit::kMaxDocumentBytes));
}

}  // namespace
