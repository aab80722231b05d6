#pragma once
// What a developer sees of the commands the emulated drives receive, in every program that
// drives them (the program itself, the interposer under real tools):
//   QM_EMULATED_TRACE=1          logs every command block and its outcome on stderr;
//   QM_EMULATED_COMMAND_LOG=FILE appends each command to FILE, one line each:
//                                "<drive> <direction> <bytes> <timeout ms> <block bytes in hex>".

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Drive/DriveSource.h"
#include "Platform/Drive/ScsiTransport.h"
#include "Platform/Emulator/EmulatedRecorder.h"

namespace platform::emulator {

inline constexpr const char* kTraceVariable = "QM_EMULATED_TRACE";
inline constexpr const char* kCommandLogVariable = "QM_EMULATED_COMMAND_LOG";

std::string FormatCommandLine(uint32_t drive, const LoggedCommand& command);

// The commands of `drive` in a command log, in order; lines that do not parse are skipped.
std::vector<LoggedCommand> ParseCommandLines(std::string_view text, uint32_t drive);

// Before and after one command reaches `drive`: the log line and the trace, as the variables
// ask. errno is left as it was (the interposer runs inside tools that read it).
void LogCommand(uint32_t drive, const drive::CommandRequest& request);
void TraceCommand(const drive::CommandRequest& request, const drive::CommandResult& result);

// `source` itself when neither variable is set, else a source whose command channels log and
// trace each command; drives are numbered as the emulator names them ("emu<n>": n).
std::shared_ptr<drive::DriveSource> ObservedDriveSource(std::shared_ptr<drive::DriveSource> source);

}  // namespace platform::emulator
