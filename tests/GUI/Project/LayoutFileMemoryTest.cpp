// Opening a project file takes memory of at most four times the file's size, and 150 MB: the
// reader is run in a process of its own on files of the shapes that once took many times
// their size, and its peak is measured.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "Platform/Kit/Core/Tasks/Task.h"
#include "tests/support/TempDir.h"

namespace {

using platform::kit::Task;

constexpr long long kMB = 1000 * 1000;

const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>Signature</key>\n\t<string>VYR PYQ 9988</string>\n";
const char kTail[] = "</dict>\n</plist>\n";

// `bytes` of data as a plist's base64, in lines of 68 characters.
void WriteBase64(std::ofstream& out, long long bytes) {
    const QByteArray line = QByteArray(51, '\x5a').toBase64();
    for (long long written = 0; written < bytes; written += 51)
        out << '\t' << line.constData() << '\n';
}

struct Shape {
    const char* name;
    std::function<void(std::ofstream&)> body;
    // What the record holds of it.
    std::map<std::string, long long> expected;
};

void PrintTo(const Shape& shape, std::ostream* os) {
    *os << shape.name;
}

// The figures the reader prints, by name.
std::map<std::string, long long> Figures(const QByteArray& output) {
    std::map<std::string, long long> figures;
    const QRegularExpression line(QStringLiteral("^([a-z-]+): (-?\\d+)$"),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromUtf8(output)); it.hasNext();) {
        const auto match = it.next();
        figures[match.captured(1).toStdString()] = match.captured(2).toLongLong();
    }
    return figures;
}

class LayoutFileMemory : public ::testing::TestWithParam<Shape> {
  protected:
    testsupport::TempDir dir;
};

TEST_P(LayoutFileMemory, PeakStaysWithinFourTimesTheFileAnd150MB) {
    const std::filesystem::path file = dir.Path() / "large.vyr";
    {
        std::ofstream out(file, std::ios::binary);
        out << kHead;
        GetParam().body(out);
        out << kTail;
    }
    const long long size = static_cast<long long>(std::filesystem::file_size(file));
    const char* binary = std::getenv("QM_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    // The sanitizer holds freed memory back for a while; the reader's own peak is measured.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    Task::Options run;
    run.captureOutput = true;
    const Task::Result result = Task::run(
        {QString::fromUtf8(binary) + QStringLiteral("/tests/GUI/Project/layout_file_peak"),
         QString::fromStdString(file.string())},
        run);
    if (asan != nullptr)
        setenv("ASAN_OPTIONS", asan, 1);
    else
        unsetenv("ASAN_OPTIONS");
    ASSERT_EQ(result.exitStatus, 0) << result.output.constData();
    const std::map<std::string, long long> figures = Figures(result.output);
    std::printf("%s: %.1f MB file, memory grew by %.1f MB\n", GetParam().name, double(size) / kMB,
                double(figures.at("growth-bytes")) / kMB);
    EXPECT_LE(figures.at("growth-bytes"), 4 * size + 150 * kMB);
    for (const auto& [name, value] : GetParam().expected)
        EXPECT_EQ(figures.at(name), value) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LayoutFileMemory,
    ::testing::Values(
        // Data under a key no project reads: checked, not kept.
        Shape{"unknownKeyData",
              [](std::ofstream& out) {
                  out << "\t<key>Unknown</key>\n\t<data>\n";
                  WriteBase64(out, 30 * kMB);
                  out << "\t</data>\n";
              },
              {{"read", 1}, {"dictionary", 1}, {"tree-map-bytes", 0}}},
        // Longer than any text of a project: no project.
        Shape{"longTitle",
              [](std::ofstream& out) {
                  out << "\t<key>Title</key>\n\t<string>" << std::string(40 * kMB, 't')
                      << "</string>\n";
              },
              {{"read", 1}, {"dictionary", 0}}},
        Shape{"shortTitle",
              [](std::ofstream& out) {
                  out << "\t<key>Title</key>\n\t<string>" << std::string(1 << 20, 't')
                      << "</string>\n";
              },
              {{"read", 1}, {"dictionary", 1}, {"title-chars", 1 << 20}}},
        Shape{"treeMap",
              [](std::ofstream& out) {
                  out << "\t<key>FSTree Map</key>\n\t<data>\n";
                  WriteBase64(out, 30 * kMB);
                  out << "\t</data>\n";
              },
              {{"read", 1}, {"dictionary", 1}, {"tree-map-bytes", (30 * kMB + 50) / 51 * 51}}},
        // A multiple copy naming far more recorders than a machine holds: the first are
        // kept, the rest counted.
        Shape{"manyRecorders",
              [](std::ofstream& out) {
                  out << "\t<key>Destination Recorders</key>\n\t<array>\n";
                  for (int i = 0; i < 100'000; ++i)
                      out << "\t\t<dict><key>Model</key><string>CD-RW " << i
                          << "</string><key>Vendor</key><string>QM</string>"
                             "<key>Version</key><string>1.0</string></dict>\n";
                  out << "\t</array>\n";
              },
              {{"read", 1},
               {"dictionary", 1},
               {"recorders", 256},
               {"recorders-left-out", 100'000 - 256}}},
        // Millions of values, each small in the file and larger in memory: more than the
        // record may keep, so the file is no project.
        Shape{"manySmallValues",
              [](std::ofstream& out) {
                  out << "\t<key>CD Text</key>\n\t<dict>\n\t\t<key>Tracks</key>\n\t\t<array>\n";
                  for (int i = 0; i < 4'000'000; ++i)
                      out << "<true/>";
                  out << "\n\t\t</array>\n\t</dict>\n";
              },
              {{"read", 1}, {"dictionary", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
