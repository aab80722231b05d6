// Where the drive database is found, its version, and what counts as a whole database.

#include <gtest/gtest.h>

#include <QFile>

#include "GUI/DriveDatabase/DriveDatabaseFile.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "tests/GUI/DriveDatabase/BDBFixture.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using platform::kit::Bundle;
using testsupport::Q;

// A bundle of its own: a shipped folder and a per-user folder in scratch space.
class DriveDatabaseFileTest : public ::testing::Test {
  protected:
    // Makes the scratch bundle the main one, so the free functions under test look for their files
    // below dir_.
    DriveDatabaseFileTest() : bundle_(Q(dir_.Path() / "shipped"), Q(dir_.Path() / "user"), {}) {
        Bundle::setMain(&bundle_);
    }
    // Clears the main bundle while bundle_ still exists; members are destroyed only after this
    // body.
    ~DriveDatabaseFileTest() override { Bundle::setMain(nullptr); }

    void Ship(const std::string& bytes) const { dir_.WriteFile("shipped/Vuro32.bdb", bytes); }
    void Install(const std::string& bytes) const { dir_.WriteFile("user/Vuro32.bdb", bytes); }

    // Must stay ahead of bundle_: members are built in order, and the bundle's paths are taken
    // from this folder.
    testsupport::TempDir dir_;
    Bundle bundle_;
};

TEST_F(DriveDatabaseFileTest, UserCopyWinsOverTheShippedOneAndItsRemovalReturnsToIt) {
    Ship(bdbfixture::Header(7));
    EXPECT_EQ(gui::driveDatabasePath(), Q(dir_.Path() / "shipped/Vuro32.bdb"));
    EXPECT_EQ(gui::getCurrentBDBVersion(), 7u);

    // Installing a second file must change the answer at once, from 7 to 298, and removing it must
    // bring back 7, so neither path nor version may be remembered between calls.
    Install(bdbfixture::Header(298));
    EXPECT_EQ(gui::driveDatabasePath(), Q(dir_.Path() / "user/Vuro32.bdb"));
    EXPECT_EQ(gui::userDriveDatabasePath(), Q(dir_.Path() / "user/Vuro32.bdb"));
    EXPECT_EQ(gui::getCurrentBDBVersion(), 298u);

    ASSERT_TRUE(QFile::remove(gui::userDriveDatabasePath()));
    EXPECT_EQ(gui::getCurrentBDBVersion(), 7u);
}

TEST_F(DriveDatabaseFileTest, VersionIsLittleEndianAtOffsetSixWithoutMagicCheck) {
    std::string header(140, '\0');
    // 0x2A + 0x01 * 256 = 42 + 256 = 298. The six bytes before it stay zero, so the version is
    // read although the magic is absent.
    header.replace(6, 4, "\x2A\x01\x00\x00", 4);
    Ship(header);
    EXPECT_EQ(gui::getCurrentBDBVersion(), 298u);
}

TEST_F(DriveDatabaseFileTest, MissingOrShortFileReadsAsVersionZero) {
    EXPECT_TRUE(gui::driveDatabasePath().isNull());
    EXPECT_EQ(gui::getCurrentBDBVersion(), 0u);
    // The explicit length keeps the embedded zero byte, which would otherwise end the string. The
    // file stops after two of the version's four bytes.
    Ship(std::string("\x88\x88\xB7\xBD\x00\x10\x2A\x01", 8));
    EXPECT_EQ(gui::getCurrentBDBVersion(), 0u);
}

TEST_F(DriveDatabaseFileTest, FolderInTheUserCopysPlaceLeavesTheShippedOne) {
    // The path exists but is a folder, so a lookup that tested only for existence would pick it
    // and miss version 5.
    std::filesystem::create_directories(dir_.Path() / "user/Vuro32.bdb");
    Ship(bdbfixture::Header(5));
    EXPECT_EQ(gui::getCurrentBDBVersion(), 5u);
}

TEST(DriveDatabaseWholeFile, AcceptsOnlyHeaderPlusWholeRecordsWithMagicAndFormat) {
    const std::string header = bdbfixture::Header(3);
    const std::string record = bdbfixture::RecordBytes({"VEND", "MODEL"});
    struct Case {
        const char* what;
        std::string bytes;
        bool whole;
    };
    std::string badMagic = header;
    badMagic[3] = 'X';
    std::string badFormat = header;
    badFormat[5] = 0x11;
    // Only 140 bytes plus multiples of 129 can pass: 140 and 398 do, while 139, 200 and 270 do
    // not. The two altered headers have a valid size, so their content alone must get them
    // refused.
    const Case cases[] = {
        {"header only", header, true},
        {"two records", header + record + record, true},
        {"empty", "", false},
        {"short header", header.substr(0, 139), false},
        {"cut record", header + record.substr(0, 60), false},
        {"one byte over", header + record + "x", false},
        {"wrong magic", badMagic + record, false},
        {"wrong format word", badFormat, false},
        {"html page", "<html><body>Not Found</body></html>", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gui::isWholeBDBDatabase(QByteArray::fromStdString(c.bytes)), c.whole) << c.what;
    }
}

TEST(DriveDatabaseShipped, ShippedFileIsAWholeHeaderOnlyDatabaseOfVersionZero) {
    const std::string bytes =
        testsupport::ReadFile(testsupport::SourceDir() / "Resources/Vuro32.bdb");
    // Compares every byte, so a record or a stray nonzero byte in the shipped file fails here even
    // if the file is still whole.
    EXPECT_EQ(bytes, bdbfixture::Header(0));
    EXPECT_TRUE(gui::isWholeBDBDatabase(QByteArray::fromStdString(bytes)));
}

}  // namespace
