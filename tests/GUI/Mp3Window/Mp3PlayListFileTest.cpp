// The autorun files: "playlist.m3u" written from the play list with the names the disc
// carries, "autorun.inf" and "Play.exe" from the resources, and their removal.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <filesystem>

#include "Engine/DPMs/ISO9660/JolietNames.h"
#include "tests/GUI/Mp3Window/Mp3WindowFixture.h"
#include "tests/support/TempDir.h"

namespace mp3windowtest {
namespace mp3playlistfiletest {

namespace fs = std::filesystem;

// Opens a new window before each test and checks the autorun files both on disk and as nodes of
// the disc tree. The tests drop their songs first, then call Written(), which has the model add
// its nodes and hands back the play list's bytes.
class Mp3PlayListFileTest : public Mp3WindowFixture {
  protected:
    void SetUp() override { NewWindow(); }
    // The checks are EXPECT because ASSERT cannot stand in a function that returns a value. A file
    // that failed to open also reads as empty, so the check on open() is what tells an empty play
    // list from an absent one.
    QByteArray Written() {
        Model().createAutoRunMP3CDNodes();
        EXPECT_TRUE(Model().isAutorunMP3CD());
        QFile file(Model().playListPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Model().playListPath().toStdString();
        return file.readAll();
    }
};

TEST_F(Mp3PlayListFileTest, LinesArePathsBelowTheRootWithBackslashesAndCrLf) {
    Mp3("in/Album/01 Intro.mp3");
    Mp3("in/Outro.mp3");
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the
    // "be" of "ber" would join \x9c.
    Mp3("in/\xc3\x9c"
        "ber.mp3");
    ASSERT_TRUE(DropFiles({"in/Album", "in/Outro.mp3",
                           "in/\xc3\x9c"
                           "ber.mp3"}));
    // Lines follow the order of the drop, and the folder appears just as its song's prefix. The
    // names take 18 + 9 + 9 bytes and the three line ends 6, so the node's size below must be 42.
    const QByteArray expected(
        "Album\\01 Intro.mp3\r\nOutro.mp3\r\n\xc3\x9c"
        "ber.mp3\r\n");
    EXPECT_EQ(Written(), expected);
    // The three files at the root, the play list's node holding what was written.
    for (const char* title : {"autorun.inf", "Play.exe", "playlist.m3u"})
        EXPECT_NE(Child(Root(), title), nullptr) << title;
    EXPECT_EQ(dataActualSizeNode(Child(Root(), "playlist.m3u")),
              static_cast<uint64_t>(expected.size()));
    EXPECT_EQ(QFileInfo(Model().playListPath()).fileName(), "playlist.m3u");
    EXPECT_TRUE(
        QFileInfo(QString::fromUtf8(GetFullPathNameNode(Child(Root(), "Play.exe")))).isFile());
    EXPECT_EQ(testsupport::ReadFile(GetFullPathNameNode(Child(Root(), "autorun.inf"))),
              "[autorun]\r\nopen=Play.exe\r\nicon=Play.exe,0\r\n");
}

TEST_F(Mp3PlayListFileTest, AnEmptyPlayListGivesAnEmptyFileThatIsStillAdded) {
    EXPECT_EQ(Written(), QByteArray());
    EXPECT_NE(Child(Root(), "playlist.m3u"), nullptr);
}

TEST_F(Mp3PlayListFileTest, LongAndClashingTitlesAreWrittenAsTheDiscNamesThem) {
    const std::string longName = std::string(66, 'L') + ".mp3";  // 70 characters
    // The two titles have 101 characters and share the first 96, so cutting both anywhere before
    // the 97th would make them equal.
    const std::string clashA = std::string(96, 'C') + "A.mp3";
    const std::string clashB = std::string(96, 'C') + "B.mp3";
    for (const std::string& name : {longName, clashA, clashB})
        Mp3("in/" + name);
    ASSERT_TRUE(
        DropFiles({QString::fromStdString("in/" + longName), QString::fromStdString("in/" + clashA),
                   QString::fromStdString("in/" + clashB)}));
    const QByteArray written = Written();
    JolietNameMap names;
    // Mapped after Written(), so that the tree already holds the added autorun nodes.
    ASSERT_EQ(ISO9660_JolietNames(Model().treeData(), &names), 0);
    QByteArray expected;
    for (const std::string& name : {longName, clashA, clashB})
        expected += QByteArray::fromStdString(names.at(Child(Root(), name.c_str()))) + "\r\n";
    EXPECT_EQ(written, expected);
    // Proves that a title was really shortened; the comparison above would also hold if both sides
    // kept it whole.
    EXPECT_FALSE(written.contains(QByteArray::fromStdString(longName)));
    const QList<QByteArray> lines = written.split('\n');
    EXPECT_NE(lines[1], lines[2]);
}

TEST_F(Mp3PlayListFileTest, RemovalTakesOnlyTheNodesThisModelAddedAndDeletesTheFile) {
    // Only audio files are dropped in: the user's own item comes as a project would bring it.
    dir.WriteFile("in/autorun.inf", "the user's own");
    Mp3("in/song.mp3");
    ASSERT_TRUE(DropFiles({"in/song.mp3"}));
    const QByteArray own = PathOf("in/autorun.inf").toUtf8();
    ASSERT_EQ(AddTreeNode(Model().treeData(),
                          initNode(own.constData(), "autorun.inf", nullptr, false), nullptr),
              0);
    Written();
    // Noted before the removal, which leaves the model's path empty.
    const QString playList = Model().playListPath();
    const QString folder = QFileInfo(playList).absolutePath();
    // The user's item stayed in place of the resource's.
    EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(Child(Root(), "autorun.inf"))),
              PathOf("in/autorun.inf"));
    Model().deleteAutoRunMP3CDNodes();
    EXPECT_FALSE(Model().isAutorunMP3CD());
    // Play.exe and playlist.m3u are gone; autorun.inf stays because it was in the tree before the
    // model added its own nodes.
    EXPECT_EQ(Titles(Root()), (QStringList{"autorun.inf", "song.mp3"}));
    EXPECT_FALSE(QFile::exists(playList));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(Model().playListPath().isEmpty());
}

}  // namespace mp3playlistfiletest
}  // namespace mp3windowtest
