// The memory a large project takes and gives back: a data project of 300,000 files is opened
// and closed four times and saved once under a new name, through the program's documents and
// its data window (offscreen). Printed against the bounds: an opening or a save peaks within
// 4 x the file's size + 150 MB over what the program used before it, and a closed document
// leaves the program within 50 MB of what it used before it opened. Run it in the release
// build: the sanitizers' allocator keeps freed memory on purpose.
//
// With --item-limit the project holds as many items as a data layout may (2^20 below its
// root): it is opened, saved under a new name, and the saved file opened again.
//
//   project_memory_bench [--item-limit] [folder]     (a temporary folder by default)

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GUI/Documents/DocumentTypes.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "bench/BenchDocuments.h"

namespace {

using platform::kit::Document;

// The project's shape: folders below the root, each with its files.
struct Shape {
    int folders;
    int filesPerFolder;
    long long Items() const { return 1 + folders + 1LL * folders * filesPerFolder; }
};
constexpr Shape kLarge{300, 1000};
// 1 + 1,024 + 1,024 x 1,023 = 2^20 + 1 items, the root with the most a layout holds.
constexpr Shape kAtItemLimit{1024, 1023};
constexpr int kOpenings = 4;
constexpr long long kMB = 1000 * 1000;

// A project of `shape` under `source`, whose folders are made; its size in bytes.
qint64 WriteProject(const QString& path, const QString& source, Shape shape) {
    QByteArray tree = bench::layoutRecord("Large Project", "-", true, 0, true);
    quint32 records = 1;
    for (int folder = 0; folder < shape.folders; ++folder) {
        const QByteArray name = QByteArray("Artist With A Longer Name ") +
                                QByteArray::number(folder).rightJustified(3, '0');
        const QByteArray folderPath = source.toUtf8() + '/' + name;
        QDir().mkpath(QString::fromUtf8(folderPath));
        const quint32 parent = records++;
        tree += bench::layoutRecord(name, folderPath, true, 0);
        for (int file = 0; file < shape.filesPerFolder; ++file, ++records) {
            const QByteArray title = QByteArray::number(file).rightJustified(4, '0') +
                                     " A Track Title Of A Usual Length.flac";
            tree += bench::layoutRecord(title, folderPath + '/' + title, false, parent);
        }
    }
    return bench::writeDataProject(path, tree);
}

// Resident memory now, or its peak since the last ResetPeak, in bytes.
long long Status(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').front().toLongLong() * 1024;
    return -1;
}
long long Resident() {
    return Status("VmRSS:");
}
long long Peak() {
    return Status("VmHWM:");
}
void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

const char* Verdict(long long figure, long long bound) {
    return figure <= bound ? "within" : "OVER";
}

// Opens `path` and prints the peak over what was used before; null when it did not open.
Document* OpenMeasured(const QString& path, const char* what, long long bound, bool& over) {
    const long long before = Resident();
    ResetPeak();
    Document* document = bench::open(path);
    if (document == nullptr) {
        std::fprintf(stderr, "%s did not open\n", what);
        return nullptr;
    }
    const long long peak = Peak() - before;
    std::printf("%s: peak +%lld MB (%s)\n", what, peak / kMB, Verdict(peak, bound));
    over |= peak > bound;
    return document;
}

// The project at the item limit opened, saved under a new name, and the saved file opened.
int AtItemLimit(const QString& project, const QString& saved, qint64 size) {
    bool over = false;
    const long long bound = 4 * size + 150 * kMB;
    Document* document = OpenMeasured(project, "opening", bound, over);
    if (document == nullptr)
        return 1;
    const long long beforeSave = Resident();
    ResetPeak();
    if (!bench::saveAs(*document, saved)) {
        std::fprintf(stderr, "the project was not saved\n");
        return 1;
    }
    const long long savePeak = Peak() - beforeSave;
    const qint64 savedSize = QFileInfo(saved).size();
    std::printf("saved: %.1f MB, save peak +%lld MB (%s)\n", double(savedSize) / kMB,
                savePeak / kMB, Verdict(savePeak, bound));
    over |= savePeak > bound;
    bench::close(*document);
    document = OpenMeasured(saved, "reopening the saved file", 4 * savedSize + 150 * kMB, over);
    if (document == nullptr)
        return 1;
    bench::close(*document);
    return over ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    bench::useBenchEnvironment(home, QM_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    const bool atItemLimit = argc > 1 && std::strcmp(argv[1], "--item-limit") == 0;
    const int folderArg = atItemLimit ? 2 : 1;
    const QString folder = argc > folderArg ? QString::fromLocal8Bit(argv[folderArg]) : home.path();
    const Shape shape = atItemLimit ? kAtItemLimit : kLarge;
    const QString project = folder + QStringLiteral("/large.qmdata");
    const QString saved = folder + QStringLiteral("/saved.qmdata");
    QFile::remove(saved);

    gui::registerProjectDocumentTypes();
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
    const qint64 size = WriteProject(project, folder + QStringLiteral("/Music"), shape);
    if (size < 0) {
        std::fprintf(stderr, "the project could not be written\n");
        return 1;
    }
    const long long bound = 4 * size + 150 * kMB;
    std::printf("project of %lld files: %.1f MB; peak bound 4 x size + 150 MB = %lld MB\n",
                1LL * shape.folders * shape.filesPerFolder, double(size) / kMB, bound / kMB);
    if (atItemLimit) {
        std::printf("items with the root: %lld\n", shape.Items());
        const int result = AtItemLimit(project, saved, size);
        gui::tmpFolderMgr.reset();
        return result;
    }

    // One open and close first, so that what the program keeps for good (Qt's caches, the
    // window's resources) is counted in the figure before.
    bench::close(*bench::open(project));
    bool over = false;
    for (int round = 1; round <= kOpenings; ++round) {
        const long long before = Resident();
        ResetPeak();
        Document* document = bench::open(project);
        if (document == nullptr) {
            std::fprintf(stderr, "the project did not open\n");
            return 1;
        }
        const long long openPeak = Peak() - before;
        const long long open = Resident() - before;
        std::printf("opening %d: before %lld MB, peak +%lld MB (%s), open +%lld MB", round,
                    before / kMB, openPeak / kMB, Verdict(openPeak, bound), open / kMB);
        over |= openPeak > bound;
        if (round == 1) {
            const long long beforeSave = Resident();
            ResetPeak();
            if (!bench::saveAs(*document, saved)) {
                std::fprintf(stderr, "\nthe project was not saved\n");
                return 1;
            }
            const long long savePeak = Peak() - beforeSave;
            std::printf(", save peak +%lld MB (%s, %.1f x the file)", savePeak / kMB,
                        Verdict(savePeak, bound), double(savePeak) / double(size));
            over |= savePeak > bound;
        }
        bench::close(*document);
        const long long settled = Resident() - before;
        std::printf(", closed %+lld MB (%s 50 MB)\n", settled / kMB, Verdict(settled, 50 * kMB));
        over |= settled > 50 * kMB;
    }
    gui::tmpFolderMgr.reset();
    return over ? 2 : 0;
}
