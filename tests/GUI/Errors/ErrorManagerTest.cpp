/*
 * Checks the texts ErrorManager makes from engine codes, drive sense data and the results of a
 * burn or its planning, and the alerts that carry them. Before main runs, string tables are
 * written to a temporary directory and QUILLMAR_RESOURCES is pointed at it, so every expected
 * sentence comes from this program's own tables. Most tests pass out pointers and compare whole
 * texts; those about alerts put an AlertResponder in place first and read what it recorded.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Base/EngineErrors.h"
#include "Engine/Burn/RuntimeSharedData.h"
#include "Engine/Errors/ErrorStrings.h"
#include "GUI/Errors/ErrorManager.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::kit;

// This program's tables: an "EngineErrorMsgs" without entries, so the titles show their keys.
const testsupport::TempDir& Resources() {
    // Made at first use, which is the initializer below, so it exists whatever the order of the
    // globals, and it lasts until the program ends.
    static const testsupport::TempDir dir;
    return dir;
}

// Runs as a global's initializer, ahead of every test, so that no text is looked up before the
// tables exist. Each %@ is filled in turn, so the order of the figures in a sentence is part of
// what the tests check. A key with no entry here shows up as itself.
const bool g_resourcesSet = [] {
    Resources().WriteFile("Strings/en/EngineErrorMsgs.strings", "/* empty */\n");
    Resources().WriteFile(
        "Strings/en/GUIMsgs.strings",
        "\"OK\" = \"OK\";\n"
        "\"Source Blocks Unreadable Title\" = \"Some blocks of the source could not be read\";\n"
        "\"Source Blocks Unreadable\" = \"%@ blocks of the source could not be read and were "
        "copied as silence, the first at block %@ (track %@).\";\n"
        "\"Source Block Unreadable Once\" = \"1 block of the source could not be read and was "
        "copied as silence: block %@ (track %@).\";\n"
        "\"Source Run-Out Unreadable\" = \"The last %@ blocks of track %@ could not be read and "
        "were taken as its run-out.\";\n"
        "\"Source Run-Out Block Unreadable\" = \"Block %@ of the source, in the run-out of track "
        "%@, could not be read; the copy ends the track in a run-out of its own.\";\n"
        "\"Not Enough Space\" = \"Not enough space\";\n"
        "\"Layout Does Not Fit\" = \"The layout needs %@ blocks (%@); the disc has room for %@ "
        "blocks (%@): %@ blocks (%@) too many.\";\n"
        "\"Blank Holds CD\" = \"An 80-minute CD-R or CD-RW holds it.\";\n"
        "\"Blank Holds DVD\" = \"A DVD-R, DVD+R, DVD-RW or DVD+RW holds it.\";\n"
        "\"Blank Holds DVD DL\" = \"A double-layer DVD+R holds it.\";\n"
        "\"Blank Holds None\" = \"No single disc holds it: take at least the blocks too many "
        "out of the layout.\";\n"
        "\"Source Index Unsure\" = \"Index %@ of track %@ lies beside blocks of the source that "
        "could not be read: the copy may not have it exactly where the source has it.\";\n"
        "\"Source Index Lost\" = \"Index %@ of track %@ could not be found on the source beside "
        "blocks that could not be read: the copy does not have it.\";\n"
        "\"Source Block Unreadable\" = \"The source could not be read at block %@.\";\n"
        "\"Source Block Of Track Unreadable\" = \"The source could not be read at block %@ "
        "(track %@).\";\n"
        "\"Recorder Failed At Block\" = \"The recorder failed at block %@ of the disc (%@).\";\n"
        "\"Recorder Failed After Block\" = \"The recorder failed after block %@ of the disc, "
        "the last one written (%@).\";\n"
        "\"Recorder Command Failed\" = \"The recorder failed at %@.\";\n"
        "\"Point Moved Track At Once\" = \"Index %@ of track %@, at block %@ of the source, "
        "would lie at block %@ written track at once.\";\n"
        "\"Point Left Out Track At Once\" = \"Index %@ of track %@, at block %@ of the source, "
        "cannot be written track at once.\";\n"
        "\"Pre-Gap Silenced Track At Once\" = \"The pre-gap of track %@, from block %@ of the "
        "source, holds sound that track at once would write as silence.\";\n"
        "\"Pre-Gap Zeroed Track At Once\" = \"The pre-gap of track %@, from block %@ of the "
        "source, holds data that track at once would write as zeros.\";\n"
        "\"More Points Track At Once\" = \"... and %@ more points (the burn log names every "
        "one).\";\n");
    // The result is kept so that a test can assert it; a failed setenv would otherwise show only
    // as odd texts.
    return ::setenv("QUILLMAR_RESOURCES", Resources().Path().c_str(), 1) == 0;
}();

constexpr int16_t kCode = -1177;
constexpr MMC_SenseData kNotReady{0x02, 0x04, 0x01};

// Takes the expected sense line from the engine itself, so the alert tests check that it is passed
// on whole and leave its wording to others.
QString SenseLine() {
    std::string title;
    std::string line;
    returnErrorStrings(kCode, &kNotReady, &title, &line);
    return QString::fromStdString(line);
}

TEST(ErrorManager, ACriticalSheetOnTheWindowTitledWithTheCodeAndTheSenseLine) {
    ASSERT_TRUE(g_resourcesSet);
    Window window;
    // Has to exist before the alert is raised, as it stands in for the user and records what is
    // shown.
    AlertResponder responder;
    gui::ErrorManager::displayErrorWindowSense(kCode, &window, &kNotReady);
    ASSERT_EQ(responder.shown().size(), 1u);
    const ShownAlert& alert = responder.shown()[0];
    EXPECT_EQ(alert.style, AlertStyle::Critical);
    EXPECT_EQ(alert.title, QStringLiteral("-1177"));
    EXPECT_EQ(alert.message, SenseLine());
    EXPECT_FALSE(alert.message.isEmpty());
    EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("OK")});
}

TEST(ErrorManager, WithoutAWindowTheAlertStandsFree) {
    AlertResponder responder;
    // A null window is allowed: the alert is then attached to nothing but has the same title and
    // message.
    gui::ErrorManager::displayErrorWindowSense(kCode, nullptr, &kNotReady);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].title, QStringLiteral("-1177"));
    EXPECT_EQ(responder.shown()[0].message, SenseLine());
}

// The result sheet and the alerts tell a buffer underrun once, in the title, over the bare
// sense line; the failed write's own title does not contradict it.
TEST(ErrorManager, AnUnderrunIsTheTitleAndTheSenseLineTheMessage) {
    constexpr MMC_SenseData kUnderrun{0x03, 0x0C, 0x09};
    QString title;
    QString message;
    // The sense data decides the title here: for 03h, 0ch, 09h it tells of the underrun, and the
    // code -1191 appears nowhere.
    gui::ErrorManager::returnErrorStringsSenseTitleStringMessageString(-1191, &kUnderrun, &title,
                                                                       &message);
    EXPECT_EQ(title, QStringLiteral("Buffer underrun: the recorder ran out of data and stopped "
                                    "writing; the disc may be unusable."));
    EXPECT_EQ(message,
              QStringLiteral("((03h, 0ch, 09h), Medium Error, Write error, loss of streaming)"));
}

TEST(ErrorManager, NullOutPointersAreLeftAlone) {
    QString title;
    gui::ErrorManager::returnErrorStringsSenseTitleStringMessageString(kCode, &kNotReady, &title,
                                                                       nullptr);
    EXPECT_EQ(title, QStringLiteral("-1177"));
    // Both out pointers may be null at once; the call just has to return.
    gui::ErrorManager::returnErrorStringsSenseTitleStringMessageString(kCode, &kNotReady, nullptr,
                                                                       nullptr);
}

// A failed source read names its block after the sense line, and its track when known.
TEST(ErrorManager, AnUnreadableSourceBlockFollowsTheSenseLineWithItsTrack) {
    const struct {
        uint32_t block;
        uint16_t track;
        const char* line;  // null: none
    } cases[] = {
        {1653, 4, "The source could not be read at block 1653 (track 4)."},
        {1653, 0, "The source could not be read at block 1653."},
        {gui::kNoSourceBlock, 4, nullptr},
    };
    for (const auto& c : cases) {
        QString message;
        gui::ErrorManager::returnErrorStringsSenseTitleStringMessageString(
            kCode, &kNotReady, nullptr, &message, c.block, c.track);
        // The block's sentence goes on a line of its own after the sense line; the newline appears
        // only when there is such a sentence.
        EXPECT_EQ(message, c.line == nullptr
                               ? SenseLine()
                               : SenseLine() + QLatin1Char('\n') + QString::fromUtf8(c.line));
    }
}

// A refusal made before any command has no sense line: neither alone nor before the block.
TEST(ErrorManager, ARefusalThatSentNoCommandHasNoSenseLine) {
    // All zeros, which counts as no sense data, just like a null pointer.
    const MMC_SenseData none{};
    Window window;
    AlertResponder responder;
    gui::ErrorManager::displayErrorWindowSense(-1140, &window, &none);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].title, QStringLiteral("-1140"));
    EXPECT_EQ(responder.shown()[0].message, QString());
    // Filled beforehand to show that the message is overwritten with an empty text and not merely
    // left alone.
    QString message = QStringLiteral("before");
    gui::ErrorManager::returnErrorStringsSenseTitleStringMessageString(-1123, nullptr, nullptr,
                                                                       &message);
    EXPECT_EQ(message, QString());
    // With no sense line the block's sentence stands first, without a newline before it.
    gui::ErrorManager::returnErrorStringsSenseTitleStringMessageString(-1129, &none, nullptr,
                                                                       &message, 12);
    EXPECT_EQ(message, QStringLiteral("The source could not be read at block 12."));
}

// A destination's failure: the recorder's sense line, then the command that failed and the
// block of the disc; a failed source read keeps its own block.
TEST(ErrorManager, AWriterTellsTheRecorderCommandThatFailedAndItsBlock) {
    const MMC_SenseData kWriteError{0x03, 0x0C, 0x00};
    const MMC_SenseData kHardwareError{0x04, 0x08, 0x00};
    const MMC_SenseData kRefused{0x05, 0x24, 0x00};
    // The kind of block picks the sentence: kAt names the block that failed, kAfter the last one
    // written, kNone only the command. Blocks are signed, so -150, ahead of the disc's block 0, is
    // printed as it is, and block 0 is a real block and not a missing one.
    const struct {
        RecorderFailure failure;
        const char* sentence;  // null: none
    } cases[] = {
        {{"WRITE(10)", kWriteError, FailedBlock::kAt, 1500},
         "The recorder failed at block 1500 of the disc (WRITE(10))."},
        {{"WRITE(10)", kWriteError, FailedBlock::kAt, -150},
         "The recorder failed at block -150 of the disc (WRITE(10))."},
        {{"SYNCHRONIZE CACHE", kWriteError, FailedBlock::kAfter, 2999},
         "The recorder failed after block 2999 of the disc, the last one written (SYNCHRONIZE "
         "CACHE)."},
        {{"SEND CUE SHEET", kWriteError, FailedBlock::kNone, 0},
         "The recorder failed at SEND CUE SHEET."},
        // A refusal keeps the code's title.
        {{"SEND CUE SHEET", kRefused, FailedBlock::kNone, 0},
         "The recorder failed at SEND CUE SHEET."},
        {{"WRITE(10)", kHardwareError, FailedBlock::kAt, 0},
         "The recorder failed at block 0 of the disc (WRITE(10))."},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        BP_WriterRTInfo writer;
        writer.errorCode = -1191;
        // The last row names no command, so it has no sense data of its own and borrows the write
        // error; its message is then the sense line alone.
        writer.curSense = c.failure.command != nullptr ? c.failure.sense : kWriteError;
        writer.recorderFailure = c.failure;
        QString title;
        QString message;
        gui::ErrorManager::returnErrorStringsOfWriter(writer, &title, &message);
        // The recorder's own title is for a named command that failed with any sense key except
        // that of a refusal, 05h. SEND CUE SHEET with 05h therefore keeps -1191 as its title,
        // while its sentence is still added.
        const bool failed = c.failure.command != nullptr && c.failure.sense.key != kRefused.key;
        // This key has no entry in the tables above, so the title shows the key itself.
        EXPECT_EQ(title, failed ? QStringLiteral("Recorder Could Not Write Title")
                                : QStringLiteral("-1191"));
        QString line;
        gui::ErrorManager::returnErrorStringsSenseTitleStringMessageString(-1191, &writer.curSense,
                                                                           nullptr, &line);
        // The sense line is asked for separately with the same data, which leaves only the added
        // sentence to spell out in the table.
        EXPECT_EQ(message, c.sentence == nullptr
                               ? line
                               : line + QLatin1Char('\n') + QString::fromUtf8(c.sentence));
    }
    QString line;
    gui::ErrorManager::returnErrorStringsSenseTitleStringMessageString(-1191, &kWriteError, nullptr,
                                                                       &line);
    // Spelled out once in full, so that the comparisons above cannot pass on two empty lines.
    EXPECT_EQ(line, QStringLiteral("((03h, 0ch, 00h), Medium Error, Write error)"));
    // The other kind of failure: no recorder command is set, only the source block and track, so
    // the sentence is the one for the source. No sense data is set either, hence no line before
    // it.
    BP_WriterRTInfo reader;
    reader.errorCode = -1129;
    reader.errorBlock = 700;
    reader.errorTrack = 2;
    QString message;
    gui::ErrorManager::returnErrorStringsOfWriter(reader, nullptr, &message);
    EXPECT_EQ(message, QStringLiteral("The source could not be read at block 700 (track 2)."));
}

// A copy's source blocks copied as silence: how many, the first and its track; each run-out
// taken from blocks that did not read; none, nothing.
TEST(ErrorManager, UnreadableSourceBlocksAreCountedAndPlaced) {
    // A row gives the number of silenced blocks, the first of them and its track, then the
    // run-outs as track and count, then the index points as track, index and whether the point was
    // lost. The message keeps that order, one line each, so {1, 17, 1} with two run-outs gives
    // three lines. A count of zero leaves the first line out.
    const struct {
        BP_UnreadableBlocks blocks;
        const char* message;
    } cases[] = {
        {{3, 900, 3},
         "3 blocks of the source could not be read and were copied as silence, the first at "
         "block 900 (track 3)."},
        {{1, 17, 1},
         "1 block of the source could not be read and was copied as silence: block 17 "
         "(track 1)."},
        {{0, kNoErrorBlock, 0, {{2, 2}}},
         "The last 2 blocks of track 2 could not be read and were taken as its run-out."},
        {{1, 17, 1, {{1, 2}, {3, 2}}},
         "1 block of the source could not be read and was copied as silence: block 17 "
         "(track 1).\nThe last 2 blocks of track 1 could not be read and were taken as its "
         "run-out.\nThe last 2 blocks of track 3 could not be read and were taken as its "
         "run-out."},
        // Index points alone still name the source's unreadable blocks, in disc order.
        {{0, kNoErrorBlock, 0, {}, {{2, 0, true}, {2, 3, false}}},
         "Index 0 of track 2 could not be found on the source beside blocks that could not be "
         "read: the copy does not have it.\nIndex 3 of track 2 lies beside blocks of the source "
         "that could not be read: the copy may not have it exactly where the source has it."},
        // One run-out block alone is named by its block.
        {{0, kNoErrorBlock, 0, {{1, 1, 301}}},
         "Block 301 of the source, in the run-out of track 1, could not be read; the copy ends "
         "the track in a run-out of its own."},
        {{2, 598, 2, {{4, 2}}, {{2, 0, false}}},
         "2 blocks of the source could not be read and were copied as silence, the first at "
         "block 598 (track 2).\nThe last 2 blocks of track 4 could not be read and were taken "
         "as its run-out.\nIndex 0 of track 2 lies beside blocks of the source that could not "
         "be read: the copy may not have it exactly where the source has it."},
    };
    for (const auto& c : cases) {
        QString title;
        QString message;
        // The function returns whether there is anything to tell; the texts are worth comparing
        // only if it does.
        ASSERT_TRUE(gui::ErrorManager::unreadableBlocksTitleMessage(c.blocks, &title, &message));
        EXPECT_EQ(title, QStringLiteral("Some blocks of the source could not be read"));
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
    // With nothing unreadable the call returns false and leaves the title as it was, so a caller's
    // own text survives.
    QString title = QStringLiteral("kept");
    EXPECT_FALSE(
        gui::ErrorManager::unreadableBlocksTitleMessage(BP_UnreadableBlocks{}, &title, nullptr));
    EXPECT_EQ(title, QStringLiteral("kept"));
}

// A layout past its disc: what it needs and the room, in blocks and bytes, how many too many,
// and the smallest blank that holds it (no DVD for what only a CD carries).
TEST(ErrorManager, ALayoutPastItsDiscNamesItsFiguresAndTheBlankThatHoldsIt) {
    // Each row holds the blocks needed, the room on the disc and whether only a CD can carry the
    // layout. The excess is the difference: 1367188 - 359849 = 1007339. The blank named is the
    // smallest that fits: one block past 359849 already calls for a DVD, 2400000 blocks for a
    // double-layer DVD+R and 5000000 for none. With the flag set no DVD is offered, so 451649
    // blocks fit nothing, while 300000 fit a CD.
    const struct {
        BP_SpaceShortfall shortfall;
        const char* message;
    } cases[] = {
        {{359'850, 359'849, false},
         "The layout needs 359850 blocks (702.9 MB); the disc has room for 359849 blocks "
         "(702.9 MB): 1 blocks (2 KB) too many. A DVD-R, DVD+R, DVD-RW or DVD+RW holds it."},
        {{1'367'188, 359'849, false},
         "The layout needs 1367188 blocks (2.6 GB); the disc has room for 359849 blocks "
         "(702.9 MB): 1007339 blocks (1.9 GB) too many. A DVD-R, DVD+R, DVD-RW or DVD+RW holds "
         "it."},
        {{2'400'000, 2'298'496, false},
         "The layout needs 2400000 blocks (4.6 GB); the disc has room for 2298496 blocks "
         "(4.4 GB): 101504 blocks (198.3 MB) too many. A double-layer DVD+R holds it."},
        {{5'000'000, 4'173'824, false},
         "The layout needs 5000000 blocks (9.5 GB); the disc has room for 4173824 blocks "
         "(8.0 GB): 826176 blocks (1.6 GB) too many. No single disc holds it: take at least "
         "the blocks too many out of the layout."},
        {{451'649, 359'849, true},
         "The layout needs 451649 blocks (882.1 MB); the disc has room for 359849 blocks "
         "(702.9 MB): 91800 blocks (179.3 MB) too many. No single disc holds it: take at least "
         "the blocks too many out of the layout."},
        {{300'000, 200'000, true},
         "The layout needs 300000 blocks (586.0 MB); the disc has room for 200000 blocks "
         "(390.6 MB): 100000 blocks (195.3 MB) too many. An 80-minute CD-R or CD-RW holds it."},
    };
    for (const auto& c : cases) {
        QString title;
        QString message;
        gui::ErrorManager::spaceShortfallTitleMessage(c.shortfall, &title, &message);
        EXPECT_EQ(title, QStringLiteral("Not enough space"));
        EXPECT_EQ(message.toStdString(), c.message);
        // A refusal of the planning with these figures tells them; without, the code's title.
        QString refusal;
        const gui::PlanRefusal planned{c.shortfall, {}};
        // The same figures reached through a refusal must read exactly as when they are told
        // directly, so both are checked with one expected text.
        gui::ErrorManager::returnRefusalStrings(engine_error::kLayoutDoesNotFit, nullptr, &planned,
                                                &title, &refusal);
        EXPECT_EQ(refusal, message);
    }
    QString title;
    // A refusal that carries no figures falls back to the code as its title; the message pointer
    // may be null here too.
    gui::ErrorManager::returnRefusalStrings(engine_error::kLayoutDoesNotFit, nullptr, nullptr,
                                            &title, nullptr);
    EXPECT_EQ(title, QStringLiteral("-1143"));
}

// A copy that track at once would not keep as its source: the code's title, then a line per
// point the planning noted (moved, left out, a pre-gap of sound gone silent), the first
// kNamed of them and then how many more; any other code, and a refusal without points, names
// none.
TEST(ErrorManager, ACopyRefusedTrackAtOnceNamesEachPointUpToTheBound) {
    using Fate = BP_TrackAtOncePoint::Fate;
    // A point that shifts by two blocks, with figures that follow from the track number: track 2
    // goes from block 900 to 902, track 3 from 1350 to 1352.
    const auto moved = [](uint16_t track) {
        return BP_TrackAtOncePoint{track, 1, 450u * track, 450u * track + 2, Fate::kMoved};
    };
    // The sentence expected for a point made by moved, worked out from the same track number, so
    // the two must be changed together.
    const auto movedLine = [](uint16_t track) {
        return "Index 1 of track " + std::to_string(track) + ", at block " +
               std::to_string(450 * track) + " of the source, would lie at block " +
               std::to_string(450 * track + 2) + " written track at once.";
    };
    BP_TrackAtOncePoints many;
    std::string manyLines;
    // Makes exactly kNamed points, starting at track 2, and collects their lines with a newline
    // after each, ready for the closing line about the rest.
    for (uint16_t track = 2; track < 2 + BP_TrackAtOncePoints::kNamed; ++track) {
        many.named.push_back(moved(track));
        manyLines += movedLine(track) + "\n";
    }
    // The total counts all points, also those not listed; the last line tells the difference, 79
    // here.
    many.total = BP_TrackAtOncePoints::kNamed + 79;
    // Lines follow the order in which the points were noted and are not sorted by track: the
    // second row goes 3, 4, 2, 1. The last row has a point but another code, and so must give an
    // empty message.
    const struct {
        const char* name;
        int16_t code;
        BP_TrackAtOncePoints points;
        std::string message;
    } cases[] = {
        {"moved", engine_error::kCopyNeedsSessionAtOnce, {{moved(2)}, 1}, movedLine(2)},
        {"each fate, in order",
         engine_error::kCopyNeedsSessionAtOnce,
         {{{3, 0, 705, 0, Fate::kSilenced},
           {4, 0, 1500, 0, Fate::kZeroed},
           {2, 2, 1160, 0, Fate::kLeftOut},
           {1, 1, 75, 0, Fate::kMoved}},
          4},
         "The pre-gap of track 3, from block 705 of the source, holds sound that track at once "
         "would write as silence.\n"
         "The pre-gap of track 4, from block 1500 of the source, holds data that track at once "
         "would write as zeros.\n"
         "Index 2 of track 2, at block 1160 of the source, cannot be written track at once.\n"
         "Index 1 of track 1, at block 75 of the source, would lie at block 0 written track at "
         "once."},
        {"bounded", engine_error::kCopyNeedsSessionAtOnce, many,
         manyLines + "... and 79 more points (the burn log names every one)."},
        {"no points", engine_error::kCopyNeedsSessionAtOnce, {}, ""},
        {"another code", engine_error::kCopyWouldMoveSession, {{moved(2)}, 1}, ""},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, as the codes and long texts alone would not tell the
        // rows apart.
        SCOPED_TRACE(c.name);
        const gui::PlanRefusal planned{{}, c.points};
        QString title;
        QString message;
        gui::ErrorManager::returnRefusalStrings(c.code, nullptr, &planned, &title, &message);
        EXPECT_EQ(title, QString::number(c.code));
        EXPECT_EQ(message.toStdString(), c.message);
    }
    // After the drive's sense line, when a command failed.
    const gui::PlanRefusal planned{{}, {{moved(2)}, 1}};
    QString message;
    gui::ErrorManager::returnRefusalStrings(engine_error::kCopyNeedsSessionAtOnce, &kNotReady,
                                            &planned, nullptr, &message);
    std::string title, line;
    // The line comes from the engine, so this checks only how the two parts are joined.
    returnErrorStrings(engine_error::kCopyNeedsSessionAtOnce, &kNotReady, &title, &line);
    EXPECT_EQ(message.toStdString(), line + "\n" + movedLine(2));
}

}  // namespace
