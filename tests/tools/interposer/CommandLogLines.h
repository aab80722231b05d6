#pragma once
// The command log the interposer writes when QM_EMULATED_COMMAND_LOG names a file: one line per
// command a drive received, "<drive> <direction> <bytes> <timeout ms> <block bytes in hex>".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Emulator/EmulatedRecorder.h"

namespace interposer {

inline constexpr const char* kCommandLogVariable = "QM_EMULATED_COMMAND_LOG";

std::string FormatCommandLine(uint32_t drive, const platform::emulator::LoggedCommand& command);

// The commands of `drive`, in order; lines that do not parse are skipped.
std::vector<platform::emulator::LoggedCommand> ParseCommandLines(std::string_view text,
                                                                 uint32_t drive);

}  // namespace interposer
