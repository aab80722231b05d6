#include "Engine/BurnThreads/BurnLog.h"

#include <cstring>
#include <ctime>

#include "Engine/Device/MediaProfiles.h"
#include "Engine/Sense/SenseText.h"
#include "Engine/Utilities/GeneralUtilities.h"

namespace {

// ctime's text, line feed included; ctime_r because several threads log at once.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    char text[64] = {};
    return ctime_r(&now, text) != nullptr ? text : "\n";
}

void Write(std::FILE* log, const std::string& line) {
    if (log != nullptr)
        GU_Log_Write(log, line.data(), line.size());
}

const char* MediaText(deviceRef dev, uint16_t profile) {
    if (dev == kIsoWriterDeviceRef)
        return "ISO image file";
    if (dev == kImageFileDeviceRef)
        return "CD/DVD image file";
    using namespace media_profile;
    switch (profile) {
        case 0x09:
            return "CD-R";
        case 0x0A:
            return "CD-RW";
        case kDvdMinusR:
            return "DVD-R";
        case kDvdRam:
            return "DVD-RAM";
        case kDvdMinusRwOverwrite:
        case kDvdMinusRwSequential:
            return "DVD-RW";
        case kDvdMinusRDl:
            return "DVD-R DL";
        case kDvdPlusRw:
            return "DVD+RW";
        case kDvdPlusR:
            return "DVD+R";
        case kDvdPlusRDl:
            return "DVD+R DL";
        default:
            return "CD-R/RW";
    }
}

}  // namespace

void logReadThreadStart(std::FILE* log) {
    Write(log, "\n\n=> Read thread start @ " + Now());
}

void logReadThreadEnd(std::FILE* log) {
    Write(log, "\n\n=> Read thread finished @ " + Now());
}

void logSourceProblem(std::FILE* log, const FS_SourceProblem& problem) {
    std::string line =
        "\n Source file " + std::string(FS_SourceProblemText(problem.kind)) + ": " + problem.path;
    if (problem.resourceFork)
        line += " (resource fork)";
    if (problem.kind == FS_SourceProblemKind::kMissing)
        line += ": zeros in its place on the disc";
    Write(log, line);
}

void logUnreadableBlocks(std::FILE* log, const BP_UnreadableBlocks& blocks) {
    if (blocks.count != 0)
        Write(log,
              "\n Unreadable source blocks written as silence: " + std::to_string(blocks.count) +
                  ", the first at block " + std::to_string(blocks.first) + " (track " +
                  std::to_string(blocks.firstTrack) + ")");
    for (const BP_RunOutTaken& runOut : blocks.runOuts)
        Write(log, runOut.blocks == 1 && runOut.block != kNoErrorBlock
                       ? "\n Unreadable source block " + std::to_string(runOut.block) +
                             " in the run-out of track " + std::to_string(runOut.track) +
                             ": the copy writes its own run-out"
                       : "\n Unreadable last " + std::to_string(runOut.blocks) +
                             " blocks of track " + std::to_string(runOut.track) +
                             " taken as its run-out");
    for (const BP_IndexUnsure& index : blocks.indexes)
        Write(log, "\n Index " + std::to_string(index.index) + " of track " +
                       std::to_string(index.track) +
                       (index.lost ? " not found beside unreadable source blocks: not copied"
                                   : " beside unreadable source blocks: placed at the earliest "
                                     "block it can begin at"));
}

void logUnreadableBlock(std::FILE* log, uint32_t block, uint16_t track) {
    std::string line = "\n Unreadable source block: " + std::to_string(block);
    if (track != 0)
        line += " (track " + std::to_string(track) + ")";
    Write(log, line);
}

void logWriteThreadStart(const myBP_Pack& pack, deviceRef dev, const BP_WriterRTInfo& writer) {
    std::string line = "\n=> Write thread start @ " + Now() +
                       "   Drive Ref : " + std::to_string(dev) +
                       "\n   Burn Type : " + (pack.bSAO ? "SAO/DAO" : "TAO") +
                       "\n   Media     : " + MediaText(dev, writer.mediaProfile) +
                       "\n   Write     : " + (pack.bSimulate ? "Simulation" : "Real Write") +
                       "\n   Speed     : " + std::to_string(writer.actualBurnSpeed.load()) +
                       "x\n   BUP Status: " + (pack.bBurnProof ? "ON" : "OFF") + "\n";
    Write(pack.shared.logFile, line);
}

std::string recorderFailureText(const RecorderFailure& f) {
    std::string text = std::string(f.command != nullptr ? f.command : "?") + " failed";
    if (f.where != FailedBlock::kNone)
        text += std::string(f.where == FailedBlock::kAt ? " at block " : " after block ") +
                std::to_string(f.block);
    return text + ": " + engine::sense::SenseLine(f.sense);
}

void logRecorderFailures(std::FILE* log, const std::vector<RecorderFailure>& failures) {
    for (const RecorderFailure& f : failures) {
        std::string line = "\n?? Recorder: " + recorderFailureText(f);
        if (f.repeats > 1)
            line += " (" + std::to_string(f.repeats) + " times in a row)";
        Write(log, line + "\n");
    }
}

std::string imageFailureText(const ImageFailure& failure) {
    std::string text = "writing " + failure.path + " failed: " + std::strerror(failure.error);
    if (failure.DiskFull())
        text += " (the disk holding " + failure.Folder() + " is full)";
    return text;
}

void logImageFailure(std::FILE* log, const ImageFailure& failure) {
    if (failure.error != 0)
        Write(log, "\n?? Image file: " + imageFailureText(failure) + "\n");
}

void logWriteThreadEnd(std::FILE* log, deviceRef dev, const std::string& errorText) {
    if (errorText.empty())
        Write(log, "\n=> Write thread finished @ " + Now() +
                       "   Drive Ref: " + std::to_string(dev) + "\n\n");
    else
        Write(log, "\n=> Write thread finished with ERROR!!! @ " + Now() +
                       "Drive Ref: " + std::to_string(dev) + "\n" + errorText + "\n\n");
}

std::string writeThreadErrorText(const char* call) {
    return std::string("\n?? ") + call + " error! Abort write thread!!!\n";
}
