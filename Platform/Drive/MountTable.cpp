#include "Platform/Drive/MountTable.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform::drive {
namespace {

std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// mountinfo: id parent major:minor root mountpoint options [optional...] - fstype source ...
bool ParseLine(const std::string& line, std::string& mountPoint, std::string& source) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string f; in >> f;)
        fields.push_back(f);
    if (fields.size() < 5)
        return false;
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-")
        ++dash;
    if (dash + 2 >= fields.size())
        return false;
    mountPoint = Unescape(fields[4]);
    source = Unescape(fields[dash + 2]);
    return true;
}

// fstab may name the drive by a link (/dev/cdrom): compare where the names lead.
bool SameDevice(const std::string& source, const std::string& devicePath) {
    if (source == devicePath)
        return true;
    if (source.empty() || source[0] != '/')
        return false;
    std::error_code ec1, ec2;
    const auto a = std::filesystem::canonical(source, ec1);
    const auto b = std::filesystem::canonical(devicePath, ec2);
    return !ec1 && !ec2 && a == b;
}

}  // namespace

std::vector<std::string> MountPointsOf(const std::string& mountinfo,
                                       const std::string& devicePath) {
    std::vector<std::string> points;
    std::istringstream lines(mountinfo);
    for (std::string line; std::getline(lines, line);) {
        std::string mountPoint, source;
        if (ParseLine(line, mountPoint, source) && SameDevice(source, devicePath))
            points.push_back(mountPoint);
    }
    return points;
}

std::vector<std::string> CurrentMountPointsOf(const std::string& devicePath) {
    std::ifstream in("/proc/self/mountinfo");
    std::string text{std::istreambuf_iterator<char>(in), {}};
    return MountPointsOf(text, devicePath);
}

}  // namespace platform::drive
