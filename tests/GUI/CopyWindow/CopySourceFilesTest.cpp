// What the copy window decides about image files: kinds, bin/cue partners, one file under two
// names, the temporary image's size, the source's texts.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <filesystem>

#include "GUI/CopyWindow/CopySourceFiles.h"
#include "GUI/CopyWindow/CopySourceTexts.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace copysourcefilestest {

namespace fs = std::filesystem;

// Arguments and expected paths both go through this conversion, so an equality check below
// compares paths spelled the same way.
QString Q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

TEST(CopySourceFilesTest, KindsFollowTheLastExtensionInLowerCase) {
    EXPECT_EQ(gui::imageFileKind("a/Disc.QRZ"), gui::ImageFileKind::Own);
    // The list mixes upper and lower case on purpose, and "x.tar.iso" shows that an earlier dot in
    // the name has no say.
    for (const char* disk : {"x.dmg", "x.Toast", "x.cdr", "x.iso", "x.IMG", "x.tar.iso"})
        EXPECT_EQ(gui::imageFileKind(disk), gui::ImageFileKind::DiskImage) << disk;
    EXPECT_EQ(gui::imageFileKind("x.BIN"), gui::ImageFileKind::BinCue);
    // Here the image extension is present but not last, so the name counts as "txt" and the file
    // is no image.
    EXPECT_EQ(gui::imageFileKind("x.iso.txt"), gui::ImageFileKind::Other);
    EXPECT_EQ(gui::imageFileKind("noextension"), gui::ImageFileKind::Other);
}

TEST(CopySourceFilesTest, APairIsTakenOnlyWithItsPartner) {
    testsupport::TempDir dir;
    dir.WriteFile("Disc.bin", "x");
    dir.WriteFile("Disc.cue", "y");
    dir.WriteFile("Lone.bin", "x");
    // Either half of the pair leads to the sheet, so a caller can pass whichever file the user
    // picked and go on with the cue path.
    EXPECT_EQ(gui::cueSheetOfPair(Q(dir.Path() / "Disc.bin")), Q(dir.Path() / "Disc.cue"));
    EXPECT_EQ(gui::cueSheetOfPair(Q(dir.Path() / "Disc.cue")), Q(dir.Path() / "Disc.cue"));
    // The partner's extension is written in lower case.
    EXPECT_EQ(gui::binCuePartnerPath(Q(dir.Path() / "Disc.BIN")), Q(dir.Path() / "Disc.cue"));
    // Lone.bin exists but Lone.cue does not; the answer is an empty string, which callers must
    // test for before using it as a path.
    EXPECT_TRUE(gui::cueSheetOfPair(Q(dir.Path() / "Lone.bin")).isEmpty());
    // A sheet is its own pair: its FILE line names the data file, whatever it is called.
    dir.WriteFile("Named.CUE", "z");
    // No Named.bin exists, yet the sheet is accepted, and its path comes back with the upper-case
    // extension it was given.
    EXPECT_EQ(gui::cueSheetOfPair(Q(dir.Path() / "Named.CUE")), Q(dir.Path() / "Named.CUE"));
    // A cue path is not simply echoed: a sheet that is not on disk gives an empty result.
    EXPECT_TRUE(gui::cueSheetOfPair(Q(dir.Path() / "Gone.cue")).isEmpty());
    // A name that is neither bin nor cue has no partner, which is also told by an empty string.
    EXPECT_TRUE(gui::binCuePartnerPath("Disc.iso").isEmpty());
}

TEST(CopySourceFilesTest, OneFileUnderTwoNamesIsTheSameImage) {
    testsupport::TempDir dir;
    dir.WriteFile("image.qrz", "data");
    // The directory has to exist, because the paths below step through "sub/.." and are resolved
    // on the real file system.
    fs::create_directories(dir.Path() / "sub");
    fs::create_symlink(dir.Path() / "image.qrz", dir.Path() / "link.qrz");
    const QString image = Q(dir.Path() / "image.qrz");
    EXPECT_TRUE(gui::sameImageFile(image, Q(dir.Path() / "link.qrz")));
    EXPECT_TRUE(gui::sameImageFile(image, Q(dir.Path() / "sub" / ".." / "image.qrz")));
    // Two different names in one directory stay different, even though other.qrz does not exist.
    EXPECT_FALSE(gui::sameImageFile(image, Q(dir.Path() / "other.qrz")));
    // A destination not written yet is compared by its canonical path.
    EXPECT_TRUE(
        gui::sameImageFile(Q(dir.Path() / "new.qrz"), Q(dir.Path() / "sub" / ".." / "new.qrz")));
    // The current directory belongs to the whole process, so it is saved here and put back once
    // the relative name has been compared.
    const QString here = QDir::currentPath();
    QDir::setCurrent(Q(dir.Path()));
    EXPECT_TRUE(gui::sameImageFile(image, QStringLiteral("image.qrz")));
    QDir::setCurrent(here);
}

TEST(CopySourceFilesTest, ATemporaryImageHoldsACdsRawSectors) {
    GDT_DiscInfo cd{};
    cd.usedBlocks = 300000;
    cd.mediaType = kGdtMediaCd;
    // A CD counts 2352 bytes for a used block plus a fixed 93774: 705600000 + 93774 = 705693774
    // bytes.
    EXPECT_EQ(gui::temporaryImageBytes(cd), 300000ull * 2352 + 93774);
    GDT_DiscInfo dvd{};
    dvd.usedBlocks = 2295104;
    dvd.mediaType = kGdtMediaDvd;
    // A DVD counts 2048 bytes for a block with nothing added: 2295104 * 2048 = 4700372992. That is
    // more than 32 bits can hold, so the product must be formed in 64 bits.
    EXPECT_EQ(gui::temporaryImageBytes(dvd), 4700372992ull);
}

// Every text shows its key.
class CopySourceTextsTest : public ::testing::Test {
  protected:
    // The table is replaced in the constructor, which runs anew for each test, so the expected
    // strings below are lookup keys and not wording that a translation could change.
    CopySourceTextsTest() { texts.set(QStringLiteral("GUIMsgs"), QByteArray()); }
    testsupport::ScopedStringTables texts;
};

TEST_F(CopySourceTextsTest, DiscKindsAndTableCells) {
    EXPECT_EQ(gui::sourceDiscKindName(0), "No Disc");
    EXPECT_EQ(gui::sourceDiscKindName(7), "Blank Disc");
    EXPECT_EQ(gui::sourceDiscKindName(16), "Unknown Disc");
    EXPECT_EQ(gui::sourceDiscKindName(17), "Blank DVD");
    // Kind 18 has an empty name, while 19, past the named kinds, falls back to the unknown text.
    EXPECT_EQ(gui::sourceDiscKindName(18), "");
    EXPECT_EQ(gui::sourceDiscKindName(19), "Unknown Disc");

    // The track entries sit at the end of the structure, so the block must be larger than the
    // structure itself to hold four of them.
    const size_t bytes = sizeof(GDT_DiscInfo) + 4 * sizeof(GDT_OneTrack);
    // Zeroed memory leaves the fields that are not set below at 0. It comes from calloc, so it
    // must go back through free.
    auto* disc = static_cast<GDT_DiscInfo*>(std::calloc(1, bytes));
    disc->trackCount = 4;
    const GDT_OneTrack tracks[] = {
        {1, 1, 0, 0, 0, 4500}, {1, 2, 8, 0, 0, 4500}, {2, 3, 9, 0, 0, 10}, {2, 4, 255, 0, 0, 1}};
    std::copy(std::begin(tracks), std::end(tracks), disc->tracks);
    // Drawn in any order, a session's number stands on its first track only.
    EXPECT_EQ(gui::sourceTrackCell(*disc, 2, "Session").toString(), "2");
    // Row 1 belongs to session 1 like row 0, so its session cell is blank.
    EXPECT_EQ(gui::sourceTrackCell(*disc, 1, "Session").toString(), "");
    EXPECT_EQ(gui::sourceTrackCell(*disc, 0, "Session").toString(), "1");
    // An audio track's length is shown as minutes, seconds and frames at 75 frames a second: 4500
    // / 75 = 60 seconds, hence 01:00:00. The data track in the next check has the same length but
    // shows the plain block count.
    EXPECT_EQ(gui::sourceTrackCell(*disc, 0, "Length").toString(), "01:00:00");
    EXPECT_EQ(gui::sourceTrackCell(*disc, 1, "Length").toString(), "4500");
    EXPECT_EQ(gui::sourceTrackCell(*disc, 0, "Mode").toString(), "Track Mode CDDA");
    EXPECT_EQ(gui::sourceTrackCell(*disc, 2, "Mode").toString(), "Track Data");
    EXPECT_EQ(gui::sourceTrackCell(*disc, 3, "Mode").toString(), "Track Unknown");
    EXPECT_EQ(gui::sourceTrackCell(*disc, 3, "Track").toString(), "4");
    disc->tracks[3].mode = 3;
    // Mode 3 gives an empty cell, unlike mode 255, which is named as unknown.
    EXPECT_EQ(gui::sourceTrackCell(*disc, 3, "Mode").toString(), "");
    // Rows count from 0, so row 4 is one past the last track. It yields an invalid value rather
    // than an empty text, and the track array is not to be read there.
    EXPECT_FALSE(gui::sourceTrackCell(*disc, 4, "Track").isValid());
    std::free(disc);
}

}  // namespace copysourcefilestest
