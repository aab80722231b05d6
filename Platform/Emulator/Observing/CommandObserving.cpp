#include "Platform/Emulator/Observing/CommandObserving.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <utility>

namespace platform::emulator {
namespace {

using drive::CommandRequest;
using drive::CommandResult;

// The number n of an emulator drive "emu<n>"; 0 for another name.
uint32_t DriveNumber(const drive::DriveIdentity& identity) {
    constexpr std::string_view kPrefix = "emu";
    if (identity.id.compare(0, kPrefix.size(), kPrefix) != 0)
        return 0;
    return static_cast<uint32_t>(std::strtoul(identity.id.c_str() + kPrefix.size(), nullptr, 10));
}

class ObservedTransport final : public drive::ScsiTransport {
  public:
    ObservedTransport(uint32_t drive, std::unique_ptr<drive::ScsiTransport> inner)
        : drive_(drive), inner_(std::move(inner)) {}
    CommandResult Execute(const CommandRequest& request) override {
        LogCommand(drive_, request);
        const CommandResult result = inner_->Execute(request);
        TraceCommand(request, result);
        return result;
    }
    drive::HoldResult TakeExclusive() override { return inner_->TakeExclusive(); }
    void ReleaseExclusive() override { inner_->ReleaseExclusive(); }
    bool HoldsExclusive() const override { return inner_->HoldsExclusive(); }
    uint32_t MaxTransferBytes() const override { return inner_->MaxTransferBytes(); }

  private:
    const uint32_t drive_;
    const std::unique_ptr<drive::ScsiTransport> inner_;
};

class ObservedSource final : public drive::DriveSource {
  public:
    explicit ObservedSource(std::shared_ptr<drive::DriveSource> inner) : inner_(std::move(inner)) {}
    std::vector<drive::DriveIdentity> Enumerate() override { return inner_->Enumerate(); }
    std::unique_ptr<drive::ScsiTransport> Open(const drive::DriveIdentity& drive) override {
        auto transport = inner_->Open(drive);
        if (transport == nullptr)
            return nullptr;
        return std::make_unique<ObservedTransport>(DriveNumber(drive), std::move(transport));
    }
    bool HoldsMedium(const drive::DriveIdentity& drive) override {
        return inner_->HoldsMedium(drive);
    }
    std::unique_ptr<drive::MediumNode> OpenMedium(const drive::DriveIdentity& drive) override {
        return inner_->OpenMedium(drive);
    }
    void Watch(Listener listener) override { inner_->Watch(std::move(listener)); }

  private:
    const std::shared_ptr<drive::DriveSource> inner_;
};

}  // namespace

std::string FormatCommandLine(uint32_t drive, const LoggedCommand& command) {
    std::ostringstream line;
    line << drive << ' ' << static_cast<int>(command.direction) << ' ' << command.transferLength
         << ' ' << command.timeoutMs << std::hex;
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
        command.direction = static_cast<drive::Direction>(direction);
        for (unsigned byte = 0; fields >> std::hex >> byte;)
            command.cdb.push_back(static_cast<uint8_t>(byte));
        commands.push_back(std::move(command));
    }
    return commands;
}

// Shows what a tool asks: the command block, a short parameter list sent with it (MODE
// SELECT, FORMAT UNIT, ...), and the outcome.
void TraceCommand(const CommandRequest& request, const CommandResult& result) {
    static const bool enabled = std::getenv(kTraceVariable) != nullptr;
    if (!enabled)
        return;
    const int saved = errno;
    std::string line = "emulated drive:";
    char hex[4];
    for (uint8_t i = 0; i < request.cdbLength; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", request.cdb[i]);
        line += hex;
    }
    if (request.direction == drive::Direction::ToDevice && request.byteCount <= 64) {
        line += " <";
        for (uint32_t i = 0; i < request.byteCount; ++i) {
            std::snprintf(hex, sizeof hex, " %02X", request.buffer[i]);
            line += hex;
        }
    }
    char tail[64];
    std::snprintf(tail, sizeof tail, " -> %d %X/%02X/%02X %u/%u\n", static_cast<int>(result.kind),
                  result.senseKey, result.asc, result.ascq, result.transferred, request.byteCount);
    std::fputs((line + tail).c_str(), stderr);
    errno = saved;
}

// The file is reopened when the variable names another one.
void LogCommand(uint32_t drive, const CommandRequest& request) {
    static std::mutex mutex;
    static std::string openedName;
    static int fd = -1;
    const char* name = std::getenv(kCommandLogVariable);
    if (!name)
        return;
    LoggedCommand command;
    command.cdb.assign(request.cdb, request.cdb + request.cdbLength);
    command.direction = request.direction;
    command.transferLength = request.byteCount;
    command.timeoutMs = request.timeoutMs;
    const std::string line = FormatCommandLine(drive, command);
    const int saved = errno;
    std::lock_guard lock(mutex);
    if (name != openedName) {
        if (fd >= 0)
            ::close(fd);
        fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        openedName = name;
    }
    if (fd >= 0 && ::write(fd, line.data(), line.size()) < 0)
        std::perror("emulated drives: command log");
    errno = saved;
}

std::shared_ptr<drive::DriveSource> ObservedDriveSource(
    std::shared_ptr<drive::DriveSource> source) {
    if (std::getenv(kTraceVariable) == nullptr && std::getenv(kCommandLogVariable) == nullptr)
        return source;
    return std::make_shared<ObservedSource>(std::move(source));
}

}  // namespace platform::emulator
