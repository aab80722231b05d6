// The label export: the layout's titles as TAB fields and CR records, byte for byte, and the
// label program started after it.

#include <gtest/gtest.h>

#include <QProcess>

#include <fstream>
#include <iterator>

#include "Engine/Burn/AudioTrackInfo.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Tasks/Task.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"

namespace projectwindowtest {
namespace labelexporttest {

// Opens project windows, exports their layout through outputLayoutToFile and compares the bytes
// with text built from the headers below. Window() gives the data tree, if there is one, a fixed
// title and date, Track() adds audio titles, and Export() writes the file and reads it back. The
// headers here have seven fields and so six tabs, and an expected record keeps that count: its
// empty fields still have their tabs before the closing CR. The last test goes through the label
// button, with the file panel and the program start answered by the test.
const std::string kDataHeader = "Title\tDate\tSize\tKind\tTime\tComments\tLocation\r";
const std::string kAudioHeader =
    "Track Title\tTrack Duration\tComposer\tKind\tTime\tComments\tLocation\r";
const std::string kCDExtraHeader =
    "Track Title\tTrack Duration\tTrack Date\tKind\tTime\tComments\tLocation\r";
// The date comes before the duration here, the reverse of CD Extra, so it is the track that skips
// field two: `One`, two tabs, `1:01`.
const std::string kMixedHeader =
    "Title\tDate\tTrack Duration\tKind\tTime\tComments\tLocation\r";
// The data tree's creation date as the tests set it, in asctime's form.
const std::string kDate = "Thu Dec 10 19:40:53 2026\n";

class LabelExportTest : public ProjectWindowFixture {
  protected:
    template <class T>
    std::unique_ptr<T> Window() {
        auto window = OpenWindow<T>(false);
        gui::DataTreeModel* data = window->dataTree();
        if (data == nullptr)
            data = window->mp3Tree();
        if (data != nullptr) {
            FS_Tree* tree = data->treeData();
            SetTreetitle(tree, "DATA");
            // creationDate points into the node, so the writes below change the tree itself.
            // Zeroing comes first and leaves no old value in a field not set here.
            struct tm* date = creationDate(GetRootTreeNode(tree));
            *date = {};
            // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
            // asctime prints tm_wday as it stands without working it out, so 4, Thursday, has to
            // agree with kDate.
            date->tm_year = 126;
            date->tm_mon = 11;
            date->tm_mday = 10;
            date->tm_wday = 4;
            date->tm_hour = 19;
            date->tm_min = 40;
            date->tm_sec = 53;
        }
        return window;
    }
    // A track titled `title` lasting `seconds`.
    void Track(ReferenceWinCtlr& window, const QString& title, uint32_t seconds) {
        const auto path = dir.WriteFile(("track" + std::to_string(++tracks_) + ".wav"), "RIFF");
        FS_Node* node = window.audioList()->appendTrack(QString::fromStdString(path.string()), title);
        // The file holds four bytes and no sound, so the length is written straight into the
        // track's info.
        static_cast<AudioTrackInfo*>(UsrData(node))->seconds = seconds;
    }
    std::string Export(ReferenceWinCtlr& window) {
        const std::string path = (dir.Path() / "label.export").string();
        window.outputLayoutToFile(QString::fromStdString(path));
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // `od -c` of the bytes, to read a difference.
    static std::string Od(const std::string& bytes) {
        QProcess od;
        od.start(QStringLiteral("od"), {QStringLiteral("-c")});
        od.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // od reads its input to the end, so it would not finish while the channel stays open.
        od.closeWriteChannel();
        od.waitForFinished();
        return od.readAllStandardOutput().toStdString();
    }
    void ExpectBytes(const std::string& actual, const std::string& expected) {
        EXPECT_EQ(actual, expected) << "actual:\n" << Od(actual) << "expected:\n" << Od(expected);
    }

  private:
    int tracks_ = 0;
};

TEST_F(LabelExportTest, AnAudioCdGivesTheHeaderAndOneRecordPerTrack) {
    auto window = Window<ReferenceAudioWinCtlr>();
    EXPECT_EQ(Export(*window), kAudioHeader) << "without tracks, the header alone";
    Track(*window, QStringLiteral("Intro"), 65);
    Track(*window, QStringLiteral("Song"), 210);
    // 65 seconds give 1:05 and 210 give 3:30; fields three to seven stay empty.
    ExpectBytes(Export(*window), kAudioHeader + "Intro\t1:05\t\t\t\t\t\r" + "Song\t3:30\t\t\t\t\t\r");
}

TEST_F(LabelExportTest, ADataDiscGivesItsVolumeAndDate) {
    auto window = Window<ReferenceDataWinCtlr>();
    ExpectBytes(Export(*window), kDataHeader + "DATA\t" + kDate + "\t\t\t\t\t\r");
    auto mp3 = Window<ReferenceMp3WinCtlr>();
    ExpectBytes(Export(*mp3), kDataHeader + "DATA\t" + kDate + "\t\t\t\t\t\r");
}

TEST_F(LabelExportTest, CdExtraAndMixedModeWriteTheirRecordOrders) {
    auto extra = Window<ReferenceCDExtraWinCtlr>();
    Track(*extra, QStringLiteral("One"), 61);
    Track(*extra, QStringLiteral("Two"), 5);
    // Tracks come first and the data volume last; mixed mode below has them the other way round.
    // Seconds take two digits, so 5 gives 0:05.
    ExpectBytes(Export(*extra), kCDExtraHeader + "One\t1:01\t\t\t\t\t\r" + "Two\t0:05\t\t\t\t\t\r" +
                                    "DATA\t\t" + kDate + "\t\t\t\t\r");
    auto mixed = Window<ReferenceMixedModeWinCtlr>();
    Track(*mixed, QStringLiteral("One"), 61);
    ExpectBytes(Export(*mixed), kMixedHeader + "DATA\t" + kDate + "\t\t\t\t\t\r" +
                                    "One\t\t1:01\t\t\t\t\r");
}

TEST_F(LabelExportTest, ACopyGivesTheNewLabelAndOtherKindsAnEmptyFile) {
    auto copy = Window<ReferenceCDCopyWinCtlr>();
    ExpectBytes(Export(*copy), kDataHeader + "New CD Label\t\t\t\t\t\t\r");
    // The unary plus turns each lambda into a plain function pointer; the lambdas' own types
    // differ and could not share one list.
    for (auto make : {+[] { return std::unique_ptr<ReferenceWinCtlr>(new ReferenceVCDWinCtlr); },
                      +[] { return std::unique_ptr<ReferenceWinCtlr>(new ReferenceSVCDWinCtlr); },
                      +[] {
                          return std::unique_ptr<ReferenceWinCtlr>(new ReferenceLiveAudioWinCtlr);
                      }}) {
        std::unique_ptr<ReferenceWinCtlr> window = make();
        window->window();
        // Export() returns an empty string for a missing file too. With old contents in place, an
        // export that left the file alone would show them.
        dir.WriteFile("label.export", "old contents");
        EXPECT_EQ(Export(*window), "");
    }
}

TEST_F(LabelExportTest, TitlesKeepTheirBytesButNotTheirSeparators) {
    auto window = Window<ReferenceAudioWinCtlr>();
    // A tab or CR inside a title would start a new field or record, so each is expected as a
    // space.
    Track(*window, QStringLiteral("A\tB\rC"), 1);
    Track(*window, QString::fromUtf8("Caf\xc3\xa9 \xe2\x99\xab"), 2);
    dir.WriteFile("label.export", std::string(5000, 'z'));  // replaced, not overwritten
    ExpectBytes(Export(*window), kAudioHeader + "A B C\t0:01\t\t\t\t\t\r" +
                                     "Caf\xc3\xa9 \xe2\x99\xab\t0:02\t\t\t\t\t\r");
}

TEST_F(LabelExportTest, TheLabelButtonWritesTheChosenFileAndStartsTheLabelProgram) {
    platform::kit::UserDefaults::standard().setObjectForKey(QStringLiteral("/opt/label/bin/label"),
                                                            gui::PYQLabelProgramKey);
    std::vector<QStringList> started;
    // The hook notes the argument list and reports a started program without running one.
    platform::kit::Task::ScopedHook hook(
        [&started](const QStringList& argv, const platform::kit::Task::Options&) {
            started.push_back(argv);
            platform::kit::Task::Result result;
            result.started = true;
            return result;
        });
    auto video = Window<ReferenceVCDWinCtlr>();
    const QString chosen = QString::fromStdString((dir.Path() / "movie.export").string());
    {
        // This responder answers one save panel with OK and the chosen path; after the block the
        // fixture's own responder is in charge again.
        platform::kit::PanelResponder answers(
            {platform::kit::PanelAnswer{platform::kit::kOKButton, {chosen}}});
        video->ASStartLabel(nullptr);
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_TRUE(answers.shown()[0].save);
        EXPECT_TRUE(answers.shown()[0].defaultName.endsWith(QStringLiteral(".export")));
    }
    ASSERT_EQ(started.size(), 1u);
    // The program is started without arguments, so the exported file's path is not passed to it.
    EXPECT_EQ(started[0], QStringList{QStringLiteral("/opt/label/bin/label")});
    std::ifstream in(chosen.toStdString(), std::ios::binary);
    ASSERT_TRUE(in.good()) << "the empty file was made";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");

    video->ASStartLabel(nullptr);  // the fixture's responder cancels
    EXPECT_EQ(started.size(), 1u) << "Cancel starts nothing";
}

}  // namespace labelexporttest
}  // namespace projectwindowtest
