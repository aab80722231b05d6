#pragma once
// The burn threads' lines in the per-burn log; nothing when the burn has no log.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Engine/Burn/BurnHandle.h"

void logReadThreadStart(std::FILE* log);
void logReadThreadEnd(std::FILE* log);
// A source file that was streamed other than laid out: its path and what happened.
void logSourceProblem(std::FILE* log, const FS_SourceProblem& problem);
// How many of the source's audio blocks went onto the disc as silence; nothing for none.
void logUnreadableBlocks(std::FILE* log, const BP_UnreadableBlocks& blocks);
// The source block whose failed read ended the burn; track 0 is not known.
void logUnreadableBlock(std::FILE* log, uint32_t block, uint16_t track);
void logWriteThreadStart(const myBP_Pack& pack, deviceRef dev, const BP_WriterRTInfo& writer);
// "WRITE(10) failed at block 1500: " and the sense line.
std::string recorderFailureText(const RecorderFailure& failure);
// A line for each failure of a recorder command: the command, the block and the sense.
void logRecorderFailures(std::FILE* log, const std::vector<RecorderFailure>& failures);
// "writing /x/a.qrz failed: No space left on device (the disk holding /x is full)".
std::string imageFailureText(const ImageFailure& failure);
// The line of an image file whose write failed; nothing for none.
void logImageFailure(std::FILE* log, const ImageFailure& failure);
void logWriteThreadEnd(std::FILE* log, deviceRef dev, const std::string& errorText);

// The error text of a failed writer call, for the finish line.
std::string writeThreadErrorText(const char* call);
