/*
 * Runs an outside reader to its end and lists extracted files, so a test can compare a disc with
 * its source as text and paths.
 */
#include "tests/GUI/ProjectWindow/support/ReadBack.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>

namespace projectwindowtest {

QString Tool(const QString& program, const QStringList& arguments, bool latin1) {
    QProcess process;
    process.start(program, arguments);
    // The limit is 30 seconds; a failure is recorded and whatever was printed is still returned.
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QByteArray output = process.readAllStandardOutput();
    return latin1 ? QString::fromLatin1(output) : QString::fromUtf8(output);
}

std::vector<std::filesystem::path> FilesBelow(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), root));
    // Directory iteration has no fixed order, so two listings compare equal only once sorted.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace projectwindowtest
