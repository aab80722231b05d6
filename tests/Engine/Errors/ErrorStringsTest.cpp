/*
 * Checks that the engine's error codes, their titles in the English strings file and the texts
 * made from them agree. One hand-written list of codes ties the tests together: it is held first
 * against the constants found in the header's own text, then against the entries of the strings
 * file. With both comparisons passing, a loop over the list reaches each declared error. The
 * remaining tests call returnErrorStrings, which takes the title from the code and the message
 * from the sense data, and cover the cases where the sense supplies the title, a code has no
 * title, or an output pointer is null.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "Base/EngineErrors.h"
#include "Engine/Errors/ErrorStrings.h"
#include "Platform/Text/StringsTable.h"
#include "tests/support/TempDir.h"

namespace {

// Every code of Base/EngineErrors.h.
constexpr int16_t kEveryCode[] = {engine_error::kBadArgument,
                                  engine_error::kNoMemory,
                                  engine_error::kNoSenseData,
                                  engine_error::kAtipUnusable,
                                  engine_error::kBadBurnHandle,
                                  engine_error::kSettingMissing,
                                  engine_error::kNothingToBurn,
                                  engine_error::kCannotStartThreads,
                                  engine_error::kDestinationWriteFailed,
                                  engine_error::kSourceReadFailed,
                                  engine_error::kNoTrackProducers,
                                  engine_error::kWriteThreadCannotStart,
                                  engine_error::kSessionCannotOpen,
                                  engine_error::kTrackCannotReserve,
                                  engine_error::kTooManyTracks,
                                  engine_error::kVideoTsNotCapitals,
                                  engine_error::kFormatNotWritten,
                                  engine_error::kCopyWouldMoveSession,
                                  engine_error::kCopyNeedsSessionAtOnce,
                                  engine_error::kPrepareStopped,
                                  engine_error::kCopyPreGapCannotFit,
                                  engine_error::kLayoutDoesNotFit,
                                  engine_error::kCopyNotForDvd,
                                  engine_error::kIsoTooManyFolders,
                                  engine_error::kNoSuchDrive,
                                  engine_error::kCannotReleaseExclusive,
                                  engine_error::kCommandFailedWithSense,
                                  engine_error::kExclusiveUnavailable,
                                  engine_error::kPlatformCommandFailed,
                                  engine_error::kRecorderWriteFailed,
                                  engine_error::kHfsLayoutFailed,
                                  engine_error::kGeneratorNoSource,
                                  engine_error::kHfsTooManyItems,
                                  engine_error::kHfsNoAllocationSize,
                                  engine_error::kHybridHeaderWrongSize,
                                  engine_error::kAudioNoSourcePath,
                                  engine_error::kCatalogIndexNodeFull,
                                  engine_error::kFileDataRanOut,
                                  engine_error::kHybridFormatInvalid,
                                  engine_error::kFileTooLarge,
                                  engine_error::kTitleExists,
                                  engine_error::kNotAChild,
                                  engine_error::kNotInTree,
                                  engine_error::kTreeHasNoRoot,
                                  engine_error::kNoParent,
                                  engine_error::kWalkStopped,
                                  engine_error::kMoveIntoItself,
                                  engine_error::kSourceFileNotFound,
                                  engine_error::kCacheEmpty,
                                  engine_error::kNoUsableDescriptor,
                                  engine_error::kDirectoryUnreadable,
                                  engine_error::kImageCannotOpen,
                                  engine_error::kImageSecondRawTrack,
                                  engine_error::kImageWrongMode,
                                  engine_error::kImageBadMagic,
                                  engine_error::kImageIoFailed,
                                  engine_error::kCueSheetInvalid,
                                  engine_error::kCueDataFileMissing};

// Every value the header declares is in the list above and nothing else is: a new code must
// get its title too.
TEST(EngineErrorTable, ListAboveCoversTheHeader) {
    // C++ cannot enumerate the constants of a namespace, so the header is read as text from the
    // source tree when the test runs.
    const std::string header =
        testsupport::ReadFile(testsupport::SourceDir() / "Base/EngineErrors.h");
    // Only constants declared in exactly this form are found. One written with another type or
    // spacing would be missing from the declared set, and the comparison with the list would fail.
    const std::string declaration = "inline constexpr int16_t k";
    std::set<int> declared;
    // The step past each match is needed because find would otherwise return the same position for
    // ever.
    for (size_t at = 0; (at = header.find(declaration, at)) != std::string::npos; ++at) {
        const size_t equals = header.find('=', at);
        const size_t end = header.find(';', at);
        // A declaration with no '=' before its ';' stops the test here, before stoi is given text
        // that holds no value.
        ASSERT_LT(equals, end) << header.substr(at, 80);
        // stoi skips the blank after '=', accepts a minus sign and reads decimal digits only. A
        // value written as an expression or in hexadecimal would be read wrongly, so the header
        // has to keep to plain decimal numbers.
        declared.insert(std::stoi(header.substr(equals + 1, end - equals - 1)));
    }
    std::set<int> listed(std::begin(kEveryCode), std::end(kEveryCode));
    // kNone is declared in the header but is no error. It is added here and not to the list,
    // because the next test demands a title for each code of the list.
    listed.insert(engine_error::kNone);
    EXPECT_EQ(declared, listed);
    // A set drops duplicates, so a code listed twice, or two constants of equal value, would leave
    // it smaller than the list. The 1 is for kNone.
    EXPECT_EQ(listed.size(), std::size(kEveryCode) + 1) << "no code listed twice";
}

TEST(EngineErrorTable, FileHasATitleForEveryCodeAndNothingElse) {
    std::string error;
    auto table = platform::text::StringsTable::Load(
        testsupport::SourceDir() / "Resources/Strings/en/EngineErrorMsgs.strings", &error);
    // Stops on a failed load, since the table is used through the pointer below; the loader's
    // reason is printed with the failure.
    ASSERT_TRUE(table) << error;
    for (int16_t code : kEveryCode) {
        // The keys of the strings file are the codes as decimal text, minus sign included.
        const std::string* title = table->Find(std::to_string(code));
        ASSERT_NE(title, nullptr) << code;
        EXPECT_FALSE(title->empty()) << code;
    }
    // Each distinct code was found above, so an equal count leaves no room for an entry under any
    // other key.
    EXPECT_EQ(table->Size(), std::size(kEveryCode));
}

TEST(ReturnErrorStrings, TitleFromTheTableMessageFromTheSense) {
    std::string title, message;
    // The three values are the sense key, the additional sense code and its qualifier. The message
    // shows them in hexadecimal, followed by their names.
    const MMC_SenseData sense{2, 0x3A, 0};
    returnErrorStrings(engine_error::kCommandFailedWithSense, &sense, &title, &message);
    EXPECT_EQ(title, "The drive reported an error.");
    EXPECT_EQ(message, "((02h, 3ah, 00h), Not Ready, Medium not present)");
    for (int16_t code : kEveryCode) {
        // Both strings still hold the texts of the call before, so an empty message shows that a
        // null sense clears it and does not merely leave it alone.
        returnErrorStrings(code, nullptr, &title, &message);
        // The bare number is what a code without a title gets, so a title equal to it would mean
        // that the lookup failed.
        EXPECT_NE(title, std::to_string(code));
        EXPECT_EQ(message, "");
    }
}

// One message, the true one: the underrun is the title, whatever code the failed write
// carries, and the code's own title ("refused the data") is not shown beside it.
TEST(ReturnErrorStrings, LossOfStreamingIsToldAsABufferUnderrun) {
    std::string title, message;
    // Only the title is replaced for this sense; the message is still built from its three values
    // as for any other.
    const MMC_SenseData sense{3, 0x0C, 0x09};
    for (int16_t code : {engine_error::kRecorderWriteFailed, engine_error::kDestinationWriteFailed,
                         engine_error::kCommandFailedWithSense}) {
        returnErrorStrings(code, &sense, &title, &message);
        EXPECT_EQ(title,
                  "Buffer underrun: the recorder ran out of data and stopped writing; the disc "
                  "may be unusable.")
            << code;
        EXPECT_EQ(message, "((03h, 0ch, 09h), Medium Error, Write error, loss of streaming)");
    }
    // Another medium error keeps its code's title.
    const MMC_SenseData other{3, 0x0C, 0x00};
    // This sense differs from the one above in the qualifier alone, 00h against 09h. Key 3 with
    // code 0Ch is therefore not enough to be told as an underrun.
    returnErrorStrings(engine_error::kRecorderWriteFailed, &other, &title, &message);
    EXPECT_EQ(title, "The recorder refused the data or the cue sheet.");
    // An empty text means that the sense has no title of its own and the code's title stands. A
    // null sense is answered the same way.
    EXPECT_EQ(TitleOfSense(&other), "");
    EXPECT_EQ(TitleOfSense(nullptr), "");
}

TEST(ReturnErrorStrings, CodeWithoutTitleShowsItsDecimalText) {
    std::string title, message;
    // A sense of zeros is not the same as no sense: it gives the message below, where a null
    // pointer gives an empty one.
    const MMC_SenseData none{};
    returnErrorStrings(-1180, &none, &title, &message);
    EXPECT_EQ(title, "-1180");
    EXPECT_EQ(message, "No Sense code.");
    returnErrorStrings(0, &none, &title, &message);
    EXPECT_EQ(title, "0");
}

TEST(ReturnErrorStrings, NullOutPointerWritesNothing) {
    std::string title = "before", message = "before";
    const MMC_SenseData sense{5, 0x24, 0};
    // One null output keeps the other from being written too, so a caller never gets half of the
    // pair. Each call leaves out a different one.
    returnErrorStrings(engine_error::kNoSuchDrive, &sense, nullptr, &message);
    returnErrorStrings(engine_error::kNoSuchDrive, &sense, &title, nullptr);
    EXPECT_EQ(title, "before");
    EXPECT_EQ(message, "before");
}

}  // namespace
