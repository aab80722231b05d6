// Opens one project file as the program reads it (the document reader, then the record) and
// tells how far its resident memory grew meanwhile; the memory-bound test runs it alone in a
// process of its own.

#include <QFile>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "GUI/Project/LayoutFileIO.h"
#include "Platform/Kit/Widgets/Documents/Document.h"

namespace {

// A "VmRSS" or "VmHWM" figure of this process, in bytes.
long long StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s project-file\n", argv[0]);
        return 2;
    }
    const long long before = StatusBytes("VmRSS");
    // The peak starts again from here.
    std::ofstream("/proc/self/clear_refs") << "5";
    std::optional<LayoutFileIO> record;
    {
        const std::optional<QByteArray> bytes =
            platform::kit::Document::readDocumentFile(QFile::decodeName(argv[1]));
        if (bytes)
            record.emplace(*bytes);
    }
    const long long peak = StatusBytes("VmHWM");
    std::printf("growth-bytes: %lld\n", peak - before);
    std::printf("read: %d\n", record.has_value() ? 1 : 0);
    std::printf("dictionary: %d\n", record && record->hasDictionary() ? 1 : 0);
    std::printf("title-chars: %lld\n",
                record ? static_cast<long long>(record->Title().value_or(QString()).size()) : 0);
    std::printf("recorders: %lld\n",
                record ? static_cast<long long>(
                             record->DstRecorders().value_or(std::vector<StoredDrive>()).size())
                       : 0);
    std::printf("recorders-left-out: %lld\n",
                record ? static_cast<long long>(record->DstRecordersLeftOut()) : 0);
    std::printf(
        "tree-map-bytes: %lld\n",
        record ? static_cast<long long>(record->FSTreeMap().value_or(QByteArray()).size()) : 0);
    return 0;
}
