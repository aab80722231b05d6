/*
 * Turns an engine code, the drive's sense data and the records of a burn or copy into a title and
 * a message, and shows such pairs as critical alerts. The sentences come from localized templates
 * filled with block, track and index numbers, so the order of the arguments has to match the
 * templates. The functions for a writer and for a refusal first let the code-and-sense function
 * set both strings, then override the title or add lines to the message. A layout that does not
 * fit and unreadable source blocks build their text on their own. No state is kept between calls,
 * and the display functions that take a code build their strings first and pass them to one
 * helper.
 */
#include "GUI/Errors/ErrorManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Base/EngineErrors.h"
#include "Engine/Burn/RuntimeSharedData.h"
#include "Engine/Errors/ErrorStrings.h"
#include "Engine/Planning/BlankRoom.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {

// The writer's errorBlock is passed on unchanged as `block`, so both "no block" values must be the
// same. If they differed, an error without a block would gain a line naming the marker as a block
// number.
static_assert(kNoSourceBlock == kNoErrorBlock);

// Title and message are made independently, so a caller may ask for just one. The message is
// replaced, not extended, which is why callers add their own sentences after this call.
void ErrorManager::returnErrorStringsSenseTitleStringMessageString(int16_t code,
                                                                   const MMC_SenseData* sense,
                                                                   QString* title, QString* message,
                                                                   uint32_t block, uint16_t track) {
    if (title != nullptr) {
        // What the drive says happened outranks the code of the command that met it.
        const std::string senseTitle = TitleOfSense(sense);
        *title = !senseTitle.empty()
                     ? QString::fromStdString(senseTitle)
                     : platform::kit::Bundle::main().localizedString(
                           QString::number(code), QString::fromLatin1(kEngineErrorMsgsTable));
    }
    if (message != nullptr) {
        QStringList lines;
        // A sense record equal to a default one counts as no sense, the same as a null pointer,
        // and then no drive line is written.
        if (sense != nullptr && *sense != MMC_SenseData{}) {
            std::string englishTitle;  // the bundle's table names the title
            std::string line;
            returnErrorStrings(code, sense, &englishTitle, &line);
            lines << QString::fromStdString(line);
        }
        // Block 0 is a real block and only the marker means none, while track 0 means the track is
        // unknown. Block 1200 with track 3 names both, block 1200 with track 0 names the block
        // alone, and a track without a block adds nothing.
        if (block != kNoSourceBlock && track != 0)
            lines << platform::kit::format(GuiString(GuiKey("Source Block Of Track Unreadable")),
                                           QString::number(block), QString::number(track));
        else if (block != kNoSourceBlock)
            lines << platform::kit::format(GuiString(GuiKey("Source Block Unreadable")),
                                           QString::number(block));
        *message = lines.join(QLatin1Char('\n'));
    }
}

namespace {

// A critical alert with the single button "OK": a sheet on `window`, free-standing without.
void ShowCritical(platform::kit::Window* window, const QString& title, const QString& message) {
    const QStringList buttons{GuiString(GuiKey("OK"))};
    constexpr auto kCritical = platform::kit::AlertStyle::Critical;
    // The return keeps a null window from reaching beginSheet below.
    if (window == nullptr) {
        platform::kit::Alert::showFreeStanding(kCritical, title, message, buttons);
        return;
    }
    platform::kit::Alert::beginSheet(window, kCritical, title, message, buttons, {});
}

constexpr uint8_t kMediumErrorKey = 0x03;
constexpr uint8_t kHardwareErrorKey = 0x04;

// The sentence naming the recorder command that failed and the block of the disc; empty when
// no recorder command failed.
QString RecorderFailureSentence(const RecorderFailure& failure) {
    // A null command is the mark of no failure; the block and `where` are not looked at then.
    if (failure.command == nullptr)
        return {};
    const QString command = QString::fromLatin1(failure.command);
    const QString block = QString::number(failure.block);
    switch (failure.where) {
        case FailedBlock::kAt:
            return platform::kit::format(GuiString(GuiKey("Recorder Failed At Block")), block,
                                         command);
        case FailedBlock::kAfter:
            return platform::kit::format(GuiString(GuiKey("Recorder Failed After Block")), block,
                                         command);
        // Without a usable block the case leaves the switch for the sentence that names the
        // command alone, so failure.block is not shown.
        case FailedBlock::kNone:
            break;
    }
    return platform::kit::format(GuiString(GuiKey("Recorder Command Failed")), command);
}

// The sentence of an image file whose write failed; empty for none.
QString ImageFailureSentence(const ImageFailure& failure) {
    // The error is an errno value, as strerror below expects, and 0 means that no write failed.
    if (failure.error == 0)
        return {};
    const QString path = QString::fromStdString(failure.path);
    if (failure.DiskFull())
        return platform::kit::format(GuiString(GuiKey("Image Disk Full")),
                                     QString::fromStdString(failure.Folder()), path);
    // strerror answers in the encoding of the locale, hence fromLocal8Bit here, while the path is
    // read as UTF-8.
    return platform::kit::format(GuiString(GuiKey("Image Write Failed")), path,
                                 QString::fromLocal8Bit(std::strerror(failure.error)));
}

// The sentence of the audio blocks copied as silence; empty for none.
QString SilentBlocksSentence(const BP_UnreadableBlocks& blocks) {
    if (blocks.count == 0)
        return {};
    const QString first = QString::number(blocks.first);
    const QString track = QString::number(blocks.firstTrack);
    // A single block has its own sentence without a count. Five blocks starting at 300 in track 2
    // fill the other one with 5, 300 and 2.
    return blocks.count == 1 ? platform::kit::format(
                                   GuiString(GuiKey("Source Block Unreadable Once")), first, track)
                             : platform::kit::format(GuiString(GuiKey("Source Blocks Unreadable")),
                                                     QString::number(blocks.count), first, track);
}

// The sentence of a run-out taken from blocks that did not read: the block itself when one
// alone did not.
QString RunOutSentence(const BP_RunOutTaken& runOut) {
    // One block whose number was not recorded also takes the counted sentence, so the marker is
    // not printed as a block.
    if (runOut.blocks == 1 && runOut.block != kNoErrorBlock)
        return platform::kit::format(GuiString(GuiKey("Source Run-Out Block Unreadable")),
                                     QString::number(runOut.block), QString::number(runOut.track));
    return platform::kit::format(GuiString(GuiKey("Source Run-Out Unreadable")),
                                 QString::number(runOut.blocks), QString::number(runOut.track));
}

}  // namespace

// The steps depend on their order: the general strings come first, because they replace both
// outputs, then the title overrides, then the added sentences.
void ErrorManager::returnErrorStringsOfWriter(const BP_WriterRTInfo& writer, QString* title,
                                              QString* message) {
    returnErrorStringsSenseTitleStringMessageString(static_cast<int16_t>(writer.errorCode.load()),
                                                    &writer.curSense, title, message,
                                                    writer.errorBlock, writer.errorTrack);
    // This failure carries its own sense, separate from curSense; the title override tests the key
    // of this one.
    const RecorderFailure& failure = writer.recorderFailure;
    // The code's own title says the recorder refused what it was sent; a damaged disc or a
    // failing drive refused nothing.
    if (title != nullptr && failure.command != nullptr &&
        (failure.sense.key == kMediumErrorKey || failure.sense.key == kHardwareErrorKey))
        *title = GuiString(GuiKey("Recorder Could Not Write Title"));
    // Tested last, so a full disk wins over the recorder title when both apply.
    if (title != nullptr && writer.imageFailure.DiskFull())
        *title = GuiString(GuiKey("Image Disk Full Title"));
    // The recorder sentence comes before the image sentence. The line break goes in only when
    // there is text before it, so an empty message does not start with a blank line.
    for (const QString& sentence :
         {RecorderFailureSentence(failure), ImageFailureSentence(writer.imageFailure)})
        if (message != nullptr && !sentence.isEmpty())
            *message += (message->isEmpty() ? QString() : QStringLiteral("\n")) + sentence;
}

bool ErrorManager::unreadableBlocksTitleMessage(const BP_UnreadableBlocks& blocks, QString* title,
                                                QString* message) {
    // Any one of the three records is enough to go on. The test comes before the outputs are
    // touched, so on false the caller's strings keep their values.
    if (blocks.count == 0 && blocks.runOuts.empty() && blocks.indexes.empty())
        return false;
    if (title != nullptr)
        *title = GuiString(GuiKey("Source Blocks Unreadable Title"));
    if (message != nullptr) {
        QStringList sentences;
        // Run-outs or indexes may be the only finding. Adding the empty sentence of a zero count
        // would leave a blank line at the top after the join.
        if (blocks.count != 0)
            sentences << SilentBlocksSentence(blocks);
        for (const BP_RunOutTaken& runOut : blocks.runOuts)
            sentences << RunOutSentence(runOut);
        for (const BP_IndexUnsure& index : blocks.indexes)
            sentences << platform::kit::format(
                index.lost ? GuiString(GuiKey("Source Index Lost"))
                           : GuiString(GuiKey("Source Index Unsure")),
                QString::number(index.index), QString::number(index.track));
        *message = sentences.join(QLatin1Char('\n'));
    }
    // True depends on the records alone, so a call with two null pointers works as a plain test.
    return true;
}

namespace {

// 64 bits wide so that the product holds for a DVD: 2295104 blocks make 4700372992 bytes, more
// than 32 bits can hold.
constexpr uint64_t kBlockBytes = 2048;

// Gives two texts at once: the block count as the result and its size through `bytes`, which must
// not be null.
QString BlocksAndBytes(uint64_t blocks, QString* bytes) {
    *bytes = VYRUtils::bytesToString(blocks * kBlockBytes);
    return QString::number(blocks);
}

QString BlankSentence(uint64_t blocks, bool onlyACd) {
    switch (blankThatHolds(blocks, onlyACd)) {
        case BlankThatHolds::kCd80:
            return GuiString(GuiKey("Blank Holds CD"));
        case BlankThatHolds::kDvd:
            return GuiString(GuiKey("Blank Holds DVD"));
        case BlankThatHolds::kDvdDoubleLayer:
            return GuiString(GuiKey("Blank Holds DVD DL"));
        case BlankThatHolds::kNone:
            break;
    }
    return GuiString(GuiKey("Blank Holds None"));
}

}  // namespace

void ErrorManager::spaceShortfallTitleMessage(const BP_SpaceShortfall& shortfall, QString* title,
                                              QString* message) {
    if (title != nullptr)
        *title = GuiString(GuiKey("Not Enough Space"));
    if (message == nullptr)
        return;
    const uint64_t needed = shortfall.neededBlocks;
    // The room is capped at the need so that the unsigned subtraction below cannot wrap. A need of
    // 400000 with room for 360000 is 40000 over; room for 500000 is taken as 400000, which is 0
    // over.
    const uint64_t room = std::min(shortfall.roomBlocks, needed);
    QString neededBytes, roomBytes, overBytes;
    // These three calls stand before the format call because each also fills a byte text. Inside
    // one argument list the order of evaluation is not fixed, and a byte text could be read before
    // it is set.
    const QString neededText = BlocksAndBytes(needed, &neededBytes);
    const QString roomText = BlocksAndBytes(room, &roomBytes);
    const QString overText = BlocksAndBytes(needed - room, &overBytes);
    *message = platform::kit::format(GuiString(GuiKey("Layout Does Not Fit")), neededText,
                                     neededBytes, roomText, roomBytes, overText, overBytes) +
               u' ' + BlankSentence(needed, shortfall.onlyACd);
}

PlanRefusal PlanRefusal::Of(const BP_RuntimeSharedData* shared) {
    if (shared == nullptr)
        return {};
    // Both parts are copied by value, so the result does not depend on the record staying alive.
    return {shared->spaceShortfall, shared->trackAtOncePoints};
}

namespace {

// The sentence of a point of the source that track at once would not keep.
QString TrackAtOncePointSentence(const BP_TrackAtOncePoint& point) {
    const QString index = QString::number(point.index);
    const QString track = QString::number(point.track);
    const QString block = QString::number(point.sourceBlock);
    // The two pre-gap sentences take no index, and only a moved point also gives its new block. A
    // point left out shares the last return with any value not listed.
    switch (point.fate) {
        case BP_TrackAtOncePoint::Fate::kMoved:
            return platform::kit::format(GuiString(GuiKey("Point Moved Track At Once")), index,
                                         track, block, QString::number(point.trackAtOnceBlock));
        case BP_TrackAtOncePoint::Fate::kSilenced:
            return platform::kit::format(GuiString(GuiKey("Pre-Gap Silenced Track At Once")), track,
                                         block);
        case BP_TrackAtOncePoint::Fate::kZeroed:
            return platform::kit::format(GuiString(GuiKey("Pre-Gap Zeroed Track At Once")), track,
                                         block);
        case BP_TrackAtOncePoint::Fate::kLeftOut:
            break;
    }
    return platform::kit::format(GuiString(GuiKey("Point Left Out Track At Once")), index, track,
                                 block);
}

// A line per point named, then how many more there are.
QStringList TrackAtOncePointLines(const BP_TrackAtOncePoints& points) {
    QStringList lines;
    for (const BP_TrackAtOncePoint& point : points.named)
        lines << TrackAtOncePointSentence(point);
    // With 12 points in total and 8 named, eight lines are followed by one that says 4 more. The
    // test also keeps the subtraction from going below zero.
    if (points.total > points.named.size())
        lines << platform::kit::format(GuiString(GuiKey("More Points Track At Once")),
                                       QString::number(points.total - points.named.size()));
    return lines;
}

}  // namespace

void ErrorManager::returnRefusalStrings(int16_t code, const MMC_SenseData* sense,
                                        const PlanRefusal* refusal, QString* title,
                                        QString* message) {
    // A need of 0 blocks means that no shortfall was recorded; the refusal then falls through to
    // the words of the code, instead of figures of zero.
    if (code == engine_error::kLayoutDoesNotFit && refusal != nullptr &&
        refusal->spaceShortfall.neededBlocks != 0) {
        spaceShortfallTitleMessage(refusal->spaceShortfall, title, message);
        return;
    }
    returnErrorStringsSenseTitleStringMessageString(code, sense, title, message);
    // Title and message are already set here, so leaving early still gives a full answer for the
    // other codes.
    if (code != engine_error::kCopyNeedsSessionAtOnce || refusal == nullptr || message == nullptr)
        return;
    QStringList lines = TrackAtOncePointLines(refusal->trackAtOncePoints);
    // The general message goes above the points, and only when it has text, since an empty first
    // entry would become a blank line. With no points the join gives the message back unchanged.
    if (!message->isEmpty())
        lines.prepend(*message);
    *message = lines.join(QLatin1Char('\n'));
}

void ErrorManager::displayRefusal(int16_t code, platform::kit::Window* window,
                                  const MMC_SenseData* sense, const PlanRefusal* refusal) {
    QString title;
    QString message;
    returnRefusalStrings(code, sense, refusal, &title, &message);
    ShowCritical(window, title, message);
}

void ErrorManager::displayErrorWindowSense(int16_t code, platform::kit::Window* window,
                                           const MMC_SenseData* sense, uint32_t block,
                                           uint16_t track) {
    QString title;
    QString message;
    returnErrorStringsSenseTitleStringMessageString(code, sense, &title, &message, block, track);
    ShowCritical(window, title, message);
}

void ErrorManager::displayErrorWindowTitleMessage(const QString& title, const QString& message,
                                                  platform::kit::Window* window) {
    ShowCritical(window, title, message);
}

}  // namespace gui
