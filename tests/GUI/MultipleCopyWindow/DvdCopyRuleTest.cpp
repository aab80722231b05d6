// What a DVD takes in a copy, one rule in both copy windows: a source of one session whose
// first track is Mode 1 goes to CD and DVD recorders alike and reads back as itself; a source
// of more sessions, of a Mode 2 (XA) first track or of sound goes to CD recorders only, and a
// copy to a DVD, or to several recorders one of which holds a DVD, is refused before a block is
// written. A disc in a drive goes only to recorders holding its own kind of disc.

#include <gtest/gtest.h>

#include <QCheckBox>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"

namespace multiplecopytest {
namespace {

namespace fs = std::filesystem;
using namespace platform::emulator;

enum class SourceKind { kIso, kOwnImage, kDvdInDrive, kCdInDrive };

struct SourceCase {
    const char* name;
    SourceKind kind;
    // The project of an own image: audio tracks, and a data folder in Mode 2 Form 1 blocks
    // ("xa"), in a second session ("cd-extra"), in Mode 1 ahead of the tracks ("mode-1"), or
    // none.
    bool audio = false;
    const char* data = nullptr;
};

constexpr SourceCase kSources[] = {
    {"OneSessionModeOneImage", SourceKind::kIso},
    {"TwoSessionImage", SourceKind::kOwnImage, true, "cd-extra"},
    {"ModeTwoXaImage", SourceKind::kOwnImage, false, "xa"},
    {"AudioImage", SourceKind::kOwnImage, true},
    {"MixedModeImage", SourceKind::kOwnImage, true, "mode-1"},
    {"OneSessionDvdInADrive", SourceKind::kDvdInDrive},
    {"TwoSessionXaCdInADrive", SourceKind::kCdInDrive},
};

enum class Window { kSingle, kSeveral };

struct RuleCase {
    Window window;
    SourceCase source;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << (c.window == Window::kSingle ? "single " : "several ") << c.source.name;
}

// The recorders a copy goes to.
struct Destinations {
    const char* name;
    bool cd, dvd;
};
constexpr Destinations kDestinations[] = {
    {"a CD recorder", true, false}, {"a DVD recorder", false, true}, {"both", true, true}};

class DvdCopyRuleTest : public MultipleCopyFixture, public ::testing::WithParamInterface<RuleCase> {
  protected:
    // The source of the row, in a drive or as a file; the reference each copy reads back as.
    void MakeSource(const SourceCase& c) {
        if (c.kind == SourceKind::kIso || c.kind == SourceKind::kDvdInDrive) {
            iso_ = MakeIso("source");
            if (c.kind == SourceKind::kDvdInDrive) {
                std::string error;
                medium_ = MakePressedMedium(iso_.string(), PressedKind::DvdRom, &error);
                ASSERT_TRUE(medium_) << error;
            }
            return;
        }
        if (c.kind == SourceKind::kCdInDrive) {
            medium_ = CdExtraXa(&iso_);
            ASSERT_TRUE(medium_);
            reference_ = ExportOf(*medium_, "original");
            return;
        }
        std::vector<std::string> project;
        if (c.audio)
            project = AudioProject("project", 2);
        if (c.data != nullptr) {
            dir.WriteFile("files/numbers.txt", std::string(300000, '7'));
            const std::string files = (dir.Path() / "files").string();
            if (std::string(c.data) == "mode-1")
                project.insert(project.end(), {"--format", "256", files});
            else
                project.insert(project.end(), {"--format", "514", "--xa", files});
            if (std::string(c.data) == "cd-extra")
                project.push_back("--cd-extra");
        }
        image_ = OwnImageOf(project, "source.qrz");
        reference_ = BurntDirectly(project, true, "direct");
    }

    void PlugDrives(const SourceCase& c) {
        if (medium_)
            sourceDrive =
                Plug(c.kind == SourceKind::kDvdInDrive ? DvdRecorderModel() : CdRecorderModel(),
                     medium_);
        cd_ = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
        dvd_ = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
        Launch();
        WaitForDiscs();
    }

    // The alert key the copy of the row to `to` is refused with; empty when it is copied.
    static std::string Refusal(const RuleCase& c, const Destinations& to) {
        const SourceKind kind = c.source.kind;
        const bool single = c.window == Window::kSingle;
        if (kind == SourceKind::kDvdInDrive || kind == SourceKind::kCdInDrive) {
            const bool other = kind == SourceKind::kDvdInDrive ? to.cd : to.dvd;
            if (other)
                return single ? "Source/Destination Different" : "Source/Destination(s) Different";
            return "";
        }
        const bool copiesWithDvd = kind == SourceKind::kIso;
        return to.dvd && !copiesWithDvd ? "DVDRW Copy Restriction Title" : "";
    }

    void ChooseRowSource(const RuleCase& c) {
        if (medium_) {
            ChooseSource(sourceDrive);
            if (c.window == Window::kSeveral)
                multiple->toggleSource(nullptr);
            return;
        }
        const fs::path file = image_.empty() ? iso_ : image_;
        if (c.window == Window::kSeveral) {
            ChooseImage(file);
            return;
        }
        ChooseSource(kImageFileDeviceRef);
        window->openImagePanelDidEndReturnCode(1, copywindowtest::QPath(file));
        Until([&] { return !window->diskImageCheckRunning(); }, "image checked");
        ASSERT_EQ(window->cdImageReaderPath, copywindowtest::QPath(file));
    }

    // Burn pressed towards `to`: the title of the alert that refused the copy, or empty once
    // the copy ended well and its result was closed.
    QString Copy(const RuleCase& c, const Destinations& to) {
        const size_t before = alerts.shown().size();
        const auto refused = [&] { return alerts.shown().size() > before; };
        if (c.window == Window::kSeveral) {
            Tick(cd_, to.cd);
            Tick(dvd_, to.dvd);
            if (!multiple->BSburnDisc(nullptr)) {
                EXPECT_TRUE(refused()) << "a refusal tells why";
                return refused() ? alerts.shown().back().title : QStringLiteral("(no alert)");
            }
            Until([&] { return Attached("alertSheet"); }, "result sheet");
            EXPECT_TRUE(Text("ASMsgField").startsWith("Burn Complete"))
                << Text("ASMsgField").toStdString() << ": "
                << Text("ASErrorMsgField").toStdString();
            PressOk();
            return {};
        }
        ChooseDestination(to.cd ? cd_ : dvd_);
        window->BSburnDisc(nullptr);
        Until([&] { return Attached("burnOptionSheet") || refused(); }, "options or refusal");
        if (!Attached("burnOptionSheet"))
            return alerts.shown().back().title;
        BurnFromOptions();
        FinishBurn();
        return {};
    }

    // Each copy reads back as the source.
    void ExpectCopiesOfSource(const std::vector<deviceRef>& recorders) {
        static int copies = 0;
        for (deviceRef r : recorders) {
            SCOPED_TRACE(r == cd_ ? "CD-R" : "DVD+R");
            if (reference_.empty()) {
                const std::string want = copywindowtest::Bytes(iso_);
                EXPECT_TRUE(ExportedBytes(r, want.size()) == want);
            } else {
                copywindowtest::ExpectSameDisc(Export(r, "copy " + std::to_string(++copies)),
                                               reference_);
            }
        }
    }

    // Blank, with not a block written.
    void ExpectUntouched(deviceRef r) {
        const std::shared_ptr<Medium> disc = RecorderOf(r).CurrentMedium();
        ASSERT_NE(disc, nullptr);
        EXPECT_EQ(disc->status, DiscStatus::Blank);
        EXPECT_TRUE(disc->sessions.empty());
        EXPECT_TRUE(disc->tracks.empty());
        EXPECT_EQ(disc->writtenEnd, 0u);
    }

    // A new blank in each of `recorders`, read by the drive list.
    void NewBlanks(const std::vector<deviceRef>& recorders) {
        for (deviceRef r : recorders) {
            registry->Eject(IdOf(r));
            ASSERT_TRUE(registry->Insert(
                IdOf(r), MakeBlankMedium(r == cd_ ? BlankKind::CdR : BlankKind::DvdPlusR)));
        }
        WaitForDiscs();
    }

    fs::path iso_, image_, reference_;
    std::shared_ptr<Medium> medium_;
    deviceRef cd_ = 0, dvd_ = 0;
};

TEST_P(DvdCopyRuleTest, ADvdTakesOneSessionOfModeOneAndNothingElse) {
    const RuleCase& c = GetParam();
    MakeSource(c.source);
    ASSERT_FALSE(HasFatalFailure());
    PlugDrives(c.source);
    if (c.window == Window::kSeveral)
        NewMultipleWindow();
    else
        NewWindow();
    ChooseRowSource(c);
    ASSERT_FALSE(HasFatalFailure());
    for (const Destinations& to : kDestinations) {
        // One recorder is all the single window copies to.
        if (c.window == Window::kSingle && to.cd && to.dvd)
            continue;
        SCOPED_TRACE(to.name);
        std::vector<deviceRef> recorders;
        if (to.cd)
            recorders.push_back(cd_);
        if (to.dvd)
            recorders.push_back(dvd_);
        const std::string refusal = Refusal(c, to);
        const std::string refused = Copy(c, to).toStdString();
        EXPECT_EQ(refused, refusal);
        if (refused == "DVDRW Copy Restriction Title")
            EXPECT_EQ(alerts.shown().back().message, "DVDRW Copy Only 1 Session Mode 1");
        if (!refusal.empty()) {
            for (deviceRef r : recorders)
                ExpectUntouched(r);
            continue;
        }
        ExpectCopiesOfSource(recorders);
        NewBlanks(recorders);
    }
}

std::vector<RuleCase> Cases() {
    std::vector<RuleCase> cases;
    for (const Window w : {Window::kSingle, Window::kSeveral})
        for (const SourceCase& s : kSources)
            cases.push_back({w, s});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sources, DvdCopyRuleTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             return std::string(info.param.window == Window::kSingle ? "Single"
                                                                                     : "Several") +
                                    info.param.source.name;
                         });

}  // namespace
}  // namespace multiplecopytest
