/*
 * Turns a logged command into one line of text and reads such lines back for one drive. Both
 * directions depend on the same field order and number bases: four decimal fields, then the
 * block's bytes in hex.
 */
#include "tests/tools/interposer/CommandLogLines.h"

#include <sstream>

namespace interposer {

using platform::emulator::LoggedCommand;

std::string FormatCommandLine(uint32_t drive, const LoggedCommand& command) {
    std::ostringstream line;
    line << drive << ' ' << static_cast<int>(command.direction) << ' ' << command.transferLength
         << ' ' << command.timeoutMs << std::hex;
    // Without the cast a byte would print as a character. Bytes are not padded: 0x12, 0x00 gives "
    // 12 0".
    for (const uint8_t byte : command.cdb)
        line << ' ' << static_cast<unsigned>(byte);
    line << '\n';
    return line.str();
}

std::vector<LoggedCommand> ParseCommandLines(std::string_view text, uint32_t drive) {
    std::vector<LoggedCommand> commands;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        uint32_t number = 0;
        int direction = 0;
        LoggedCommand command;
        if (!(fields >> number >> direction >> command.transferLength >> command.timeoutMs) ||
            number != drive)
            continue;
        command.direction = static_cast<platform::drive::Direction>(direction);
        // Stops at the line's end or at the first field that is not hex, keeping the bytes read so
        // far.
        for (unsigned byte = 0; fields >> std::hex >> byte;)
            command.cdb.push_back(static_cast<uint8_t>(byte));
        commands.push_back(std::move(command));
    }
    return commands;
}

}  // namespace interposer
