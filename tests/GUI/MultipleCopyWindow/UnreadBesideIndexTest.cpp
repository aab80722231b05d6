// A table of copies at once of an audio CD with index points 00 to 03, ISRCs and a catalogue
// number, each row a source drive that cannot read one block (the disc's first, a track's
// first, one beside each kind of index point, one inside a pre-gap) or the disc's last two,
// on the routes of both copy windows. Each copy holds every code, every block the drive read
// and every index point where the source has it, or its result names each index point it
// could not keep; it names the blocks copied as silence by their first block and its track.
// Both run-out blocks of a track written track at once are named as its run-out; the last two
// blocks of such a disc, whose lead-out follows them, are sound. A disc written track at once
// is also copied track at once by the single copy window: a run-out block alone that does not
// read moves nothing and is named, as is the disc's last block. One run-out block of a
// mixed-mode CD's data track is run-out on every route, named as such.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <utility>

#include "GUI/DriveList/DeviceListManager.h"
#include "Platform/Emulator/Media/CdSector.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"

namespace unreadbesideindextest {

namespace fs = std::filesystem;
using namespace platform::emulator;
using copywindowtest::Bytes;

enum class Window { Copy, Multiple };

struct Route {
    Window window;
    bool throughDisk;
    const char* name;
    bool trackAtOnce = false;  // copied track at once: only discs written so
};

void PrintTo(const Route& route, std::ostream* out) {
    *out << route.name;
}

struct Row {
    const char* name;
    int64_t first;  // the first block the source drive cannot read; negative: from the lead-out
    uint32_t count;
    bool trackAtOnce;  // the source disc was written track at once, not from IndexedAudioCd
    // What the result says of index points after its sentence of the blocks: unsure, those
    // whose first block or the block before it did not read (index 1 is the table of
    // contents'); lost, the pre-gap an unread block just before a gapless start may hide.
    const char* named;
    bool fromRunOut = false;  // `first` counts from track 1's first run-out block
    bool runOut = false;      // the unread blocks are taken as a run-out, on every route
    // One run-out block: named as such where the copy itself reads the source track at once.
    bool runOutAlone = false;
    // Copied at once only: track at once the recorder's run-out after the last track's sound
    // would move the lead-out.
    bool atOnceOnly = false;
    // The source is a mixed-mode CD written track at once, its data track first: a run-out
    // block of it that does not read is written as the recorder writes run-out.
    bool dataTrack = false;
};

const Row kRows[] = {
    {"the disc's first block", 0, 1, false, ""},
    {"track 3's first block", 975, 1, false, ""},
    {"track 2's INDEX 00", 450, 1, false, "unsure index 0 of track 2"},
    {"the block before track 2's INDEX 01", 524, 1, false, ""},
    {"the block before track 3's gapless start", 974, 1, false, "lost index 0 of track 3"},
    {"track 2's INDEX 02", 750, 1, false, "unsure index 2 of track 2"},
    {"the block before track 2's INDEX 03", 824, 1, false, "unsure index 3 of track 2"},
    {"inside track 4's pre-gap", 1310, 1, false, ""},
    {"the last two of a disc written at once", -2, 2, false, ""},
    {"the last two of a disc written track at once", -2, 2, true, "", false, false, false, true},
    {"track 1's first run-out block", 0, 1, true, "", true, false, true},
    {"track 1's second run-out block", 1, 1, true, "", true, false, true},
    {"both of track 1's run-out blocks", 0, 2, true, "", true, true},
    {"the last block of a disc written track at once", -1, 1, true, ""},
    {"a data track's second run-out block", 1, 1, true, "", true, false, true, false, true},
};

// What the disc.cue of an export tells: the catalogue number, each track's ISRC and its
// index points (track, index) at blocks from track 1's INDEX 01 on, and the lead-out.
struct CueDisc {
    std::string mcn;
    std::map<int, std::string> isrcs;
    std::map<std::pair<int, int>, int64_t> points;
    int64_t leadOut = 0;
    int64_t binStart = 0;  // disc.bin's block of track 1's INDEX 01
};

int64_t BlockOfMsf(const QString& msf) {
    const QStringList parts = msf.split(QLatin1Char(':'));
    return parts.size() != 3
               ? -1
               : (parts[0].toLongLong() * 60 + parts[1].toLongLong()) * 75 + parts[2].toLongLong();
}

CueDisc ReadCue(const fs::path& exported) {
    CueDisc disc;
    int track = 0;
    const QString cue = QString::fromStdString(Bytes(exported / "disc.cue"));
    for (const QString& line : cue.split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() == 2 && words[0] == "CATALOG")
            disc.mcn = words[1].toStdString();
        else if (words.size() >= 2 && words[0] == "TRACK")
            track = words[1].toInt();
        else if (words.size() == 2 && words[0] == "ISRC")
            disc.isrcs[track] = words[1].toStdString();
        else if (words.size() == 3 && words[0] == "INDEX")
            disc.points[{track, words[1].toInt()}] = BlockOfMsf(words[2]);
    }
    // Track 1's pre-gap is the lead-in's: a disc laid out from a sheet tells it, a written
    // one does not.
    disc.points.erase({1, 0});
    disc.binStart = disc.points.count({1, 1}) != 0 ? disc.points[{1, 1}] : 0;
    for (auto& [point, at] : disc.points)
        at -= disc.binStart;
    disc.leadOut = static_cast<int64_t>(fs::file_size(exported / "disc.bin") / cd::kSectorBytes) -
                   disc.binStart;
    return disc;
}

// The index points the result sheet names, by what it says of them.
struct Named {
    std::map<std::pair<int, int>, bool> points;  // (track, index): true lost, false unsure
    QStringList others;                          // every other sentence
};

Named ReadSheet(const QString& message) {
    static const QRegularExpression point(
        QStringLiteral("^(unsure|lost) index (\\d+) of track (\\d+)$"));
    Named named;
    for (const QString& sentence : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = point.match(sentence);
        if (match.hasMatch())
            named.points[{match.captured(3).toInt(), match.captured(2).toInt()}] =
                match.captured(1) == "lost";
        else
            named.others << sentence;
    }
    return named;
}

// The track a block lies in as its Q sub-channel tells: a pre-gap is its track's.
int TrackOf(const Medium& disc, int64_t block) {
    int track = disc.tracks.front().number;
    for (const TrackInfo& t : disc.tracks)
        if (static_cast<int64_t>(t.start) - t.pregap <= block)
            track = t.number;
    return track;
}

// What the result says of the row's blocks: a track-at-once disc's run-out blocks that do
// not read are taken as its run-out; all others were copied as silence.
std::string UnreadSentence(const Row& row, const Route& route, int64_t first, int track) {
    const std::string inTrack = " (track " + std::to_string(track) + ")";
    if (row.runOut)
        return "run-out " + std::to_string(row.count) + inTrack;
    if (row.runOutAlone && (row.dataTrack || (route.trackAtOnce && !route.throughDisk)))
        return "run-out block " + std::to_string(first) + inTrack;
    if (row.count == 1)
        return "unread " + std::to_string(first) + inTrack;
    return "unread " + std::to_string(row.count) + " from " + std::to_string(first) + inTrack;
}

class UnreadBesideIndexTest : public multiplecopytest::MultipleCopyFixture,
                              public ::testing::WithParamInterface<Route> {
  protected:
    UnreadBesideIndexTest() {
        texts.set(QStringLiteral("GUIMsgs"), QByteArray(copywindowtest::kUnreadSentences));
    }

    struct Source {
        std::shared_ptr<Medium> disc;
        deviceRef drive = 0;
        int64_t first = 0;  // the first unreadable block
        fs::path original;  // its export
    };

    // One source drive per row, each holding its disc, and the route's recorders with blank
    // CD-Rs (two for the multiple copy window), launched; the route's window.
    void OpenRoute(const Route& route) {
        std::shared_ptr<Medium> indexed = IndexedAudioCd();
        ASSERT_TRUE(indexed);
        std::shared_ptr<Medium> trackAtOnce = WrittenTrackAtOnce(AudioProject("tao", 2), "tao");
        ASSERT_TRUE(trackAtOnce);
        std::vector<std::string> mixedProject = AudioProject("tao-mixed", 2);
        MakeIso("tao-mixed");
        mixedProject.insert(mixedProject.end(),
                            {"--format", "256", (dir.Path() / "tao-mixed-files").string()});
        std::shared_ptr<Medium> mixed = WrittenTrackAtOnce(mixedProject, "tao-mixed");
        ASSERT_TRUE(mixed);
        const fs::path indexedExport = ExportOf(*indexed, "indexed original");
        const fs::path trackAtOnceExport = ExportOf(*trackAtOnce, "tao original");
        const fs::path mixedExport = ExportOf(*mixed, "tao mixed original");
        for (const Row& row : kRows) {
            Source source;
            source.disc = row.dataTrack ? mixed : row.trackAtOnce ? trackAtOnce : indexed;
            source.original = row.dataTrack     ? mixedExport
                              : row.trackAtOnce ? trackAtOnceExport
                                                : indexedExport;
            source.first =
                row.first >= 0 ? row.first : source.disc->sessions.back().leadOut + row.first;
            if (row.fromRunOut) {
                const TrackInfo& second = source.disc->tracks.at(1);
                source.first = static_cast<int64_t>(second.start) - second.pregap - 2 + row.first;
            }
            // A disc of its own in each drive, its image files shared.
            source.drive = Plug(CdRecorderModel(), std::make_shared<Medium>(*source.disc));
            RecorderOf(source.drive)
                .AddUnreadableBlocks(static_cast<uint32_t>(source.first), row.count);
            sources.push_back(source);
        }
        for (int i = route.window == Window::Multiple ? 2 : 1; i > 0; --i)
            targets.push_back(Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR)));
        Launch();
        WaitForDiscs();
        if (route.window == Window::Copy) {
            NewWindow();
        } else {
            NewMultipleWindow();
            for (deviceRef target : targets)
                Tick(target);
        }
    }

    // Copies `source` at once on the route until its result: the result sheet's title and
    // message, the sheet dismissed and the temporary image gone.
    void Copy(const Route& route, const Source& source, QString* title, QString* message) {
        ChooseSource(source.drive);
        if (route.window == Window::Copy)
            ChooseDestination(targets.front());
        else
            multiple->toggleSource(nullptr);
        auto* toHD = window->outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"));
        ASSERT_TRUE(toHD->isEnabled());
        if (toHD->isChecked() != route.throughDisk)
            toHD->click();
        const size_t alertsBefore = alerts.shown().size();
        const auto refused = [&] { return alerts.shown().size() > alertsBefore; };
        if (route.window == Window::Copy) {
            ASSERT_TRUE(window->BSburnDisc(nullptr)) << LastAlert();
            Until([&] { return Attached("burnOptionSheet") || refused(); }, "options sheet");
            ASSERT_FALSE(refused()) << LastAlert();
            SetSwitch("BSsmartSwitch", false);
            SetSwitch("BSsaoSwitch", !route.trackAtOnce);
            BurnFromOptions();
        } else {
            Button("layoutBurnOptionsButton")->click();
        }
        Until([&] { return Attached("alertSheet") || refused(); }, "result sheet");
        ASSERT_FALSE(refused()) << LastAlert();
        *title = Text("ASErrorTitleField");
        *message = Text("ASErrorMsgField");
        Button("ASOkButton")->click();
        Until([&] { return !window->isBusy(); }, "window idle");
        // OK offered to keep the image; cancelling that panel deleted it.
        Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
    }

    std::string LastAlert() {
        return alerts.shown().empty() ? std::string()
                                      : alerts.shown().back().title.toStdString() + ": " +
                                            alerts.shown().back().message.toStdString();
    }

    void SetSwitch(const char* name, bool on) {
        auto* box = window->outlet<QCheckBox>(QString::fromLatin1(name));
        ASSERT_TRUE(box != nullptr && box->isEnabled()) << name;
        if (box->isChecked() != on)
            box->click();
    }

    // New blank discs in the route's recorders for the next row, as a person puts them in:
    // once OK has ejected the written ones and the drive list has seen them go, until it has
    // read the blanks.
    void NewBlanks(const Route& route) {
        const gui::DeviceListManager& drives = *gui::updatedDeviceList();
        for (deviceRef target : targets)
            Until([&] { return TrayIsOpen(target) && drives.DDI_getDiscInfo(target) == nullptr; },
                  "the written disc ejected");
        for (deviceRef target : targets)
            ASSERT_TRUE(registry->Insert(IdOf(target), MakeBlankMedium(BlankKind::CdR)));
        for (deviceRef target : targets)
            Until(
                [&] {
                    const auto disc = drives.DDI_getDiscInfo(target);
                    return disc != nullptr && disc->discStatus == 0;
                },
                "the blank disc read");
        WaitForDiscs();
        if (route.window == Window::Multiple) {
            for (deviceRef target : targets)
                Tick(target);
        } else {
            window->deviceStatusDidChange();
        }
    }

    std::vector<Source> sources;
    std::vector<deviceRef> targets;
};

// The copy `copied` of the source exported in `original`, whose drive could not read `count`
// blocks from `first` on, against the points its result `named`: every code kept; every index
// point where the source has it, or named unsure (then near it) or lost (then missing), and
// only points beside the unreadable blocks named; every block the source read equal, the
// unread ones silence (`runOut`: as the recorder writes run-out, not compared).
void ExpectKeptOrNamed(const fs::path& copied, const fs::path& original, int64_t first,
                       uint32_t count, const Named& named, bool runOut) {
    const CueDisc want = ReadCue(original);
    const CueDisc got = ReadCue(copied);
    EXPECT_EQ(got.mcn, want.mcn);
    EXPECT_EQ(got.isrcs, want.isrcs);
    EXPECT_EQ(got.leadOut, want.leadOut);
    for (const auto& [point, at] : want.points) {
        const std::string name = "index " + std::to_string(point.second) + " of track " +
                                 std::to_string(point.first) + " at " + std::to_string(at);
        const auto copy = got.points.find(point);
        const auto told = named.points.find(point);
        if (copy != got.points.end() && copy->second == at)
            EXPECT_TRUE(told == named.points.end() || !told->second) << name << " named lost";
        else if (copy != got.points.end())
            EXPECT_TRUE(told != named.points.end() && !told->second &&
                        std::abs(copy->second - at) <= count + 1)
                << name << " moved to " << copy->second << " unnamed";
        else
            EXPECT_TRUE(told != named.points.end() && told->second) << name << " lost unnamed";
        if (told != named.points.end())
            EXPECT_TRUE(at >= first - 1 && at <= first + count + 1)
                << name << " named, far from the unreadable blocks";
    }
    for (const auto& [point, at] : got.points)
        EXPECT_EQ(want.points.count(point), 1u)
            << "index " << point.second << " of track " << point.first << " added at " << at;
    // The pre-gap the unread blocks before a track's start may hide is named lost: the copy
    // has none.
    for (const auto& [point, lost] : named.points) {
        const auto start = want.points.find({point.first, 1});
        const bool hidden = point.second == 0 && lost && start != want.points.end() &&
                            start->second == first + count && got.points.count(point) == 0;
        EXPECT_TRUE(want.points.count(point) == 1 || hidden)
            << "index " << point.second << " of track " << point.first << " named, not there";
    }

    const std::string wantBin = Bytes(original / "disc.bin");
    const std::string gotBin = Bytes(copied / "disc.bin");
    const std::string silence(cd::kSectorBytes, '\0');
    int64_t differing = 0;
    for (int64_t block = 0; block < std::min(want.leadOut, got.leadOut); ++block) {
        const std::string_view from = std::string_view(wantBin).substr(
            static_cast<size_t>(want.binStart + block) * cd::kSectorBytes, cd::kSectorBytes);
        const std::string_view copy = std::string_view(gotBin).substr(
            static_cast<size_t>(got.binStart + block) * cd::kSectorBytes, cd::kSectorBytes);
        const bool unread = block >= first && block < first + count;
        if (unread && runOut)
            continue;
        if (copy != (unread ? std::string_view(silence) : from) && differing++ == 0)
            ADD_FAILURE() << "block " << block << (unread ? " not silence" : " differs");
    }
    EXPECT_EQ(differing, 0) << "blocks differ";
}

TEST_P(UnreadBesideIndexTest, EveryIndexPointAndCodeIsKeptOrNamed) {
    const Route route = GetParam();
    OpenRoute(route);
    bool first = true;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        const Source& source = sources[i];
        if (route.trackAtOnce && (!row.trackAtOnce || row.atOnceOnly))
            continue;
        SCOPED_TRACE(row.name);
        if (!first)
            NewBlanks(route);
        first = false;
        const QString logged = BurnLog();
        QString title;
        QString message;
        ASSERT_NO_FATAL_FAILURE(Copy(route, source, &title, &message));
        EXPECT_EQ(title, "Source Blocks Unreadable Title");
        const std::string unread =
            UnreadSentence(row, route, source.first, TrackOf(*source.disc, source.first));
        EXPECT_EQ(message.toStdString(), *row.named ? unread + "\n" + row.named : unread);
        const Named named = ReadSheet(message);
        // The burn log tells each too.
        const QString added = BurnLog().mid(logged.size());
        for (const auto& [point, lost] : named.points)
            EXPECT_TRUE(added.contains(
                QStringLiteral("Index %1 of track %2 ").arg(point.second).arg(point.first)))
                << added.toStdString();
        for (size_t t = 0; t < targets.size(); ++t)
            ExpectKeptOrNamed(
                Export(targets[t], "row " + std::to_string(i) + " copy " + std::to_string(t)),
                source.original, source.first, row.count, named, row.dataTrack);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRoute, UnreadBesideIndexTest,
    ::testing::Values(Route{Window::Copy, false, "CopyDirect"},
                      Route{Window::Copy, true, "CopyHardDiskFirst"},
                      Route{Window::Multiple, false, "MultipleDirect"},
                      Route{Window::Multiple, true, "MultipleHardDiskFirst"},
                      Route{Window::Copy, false, "CopyDirectTrackAtOnce", true},
                      Route{Window::Copy, true, "CopyHardDiskFirstTrackAtOnce", true}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

}  // namespace unreadbesideindextest
