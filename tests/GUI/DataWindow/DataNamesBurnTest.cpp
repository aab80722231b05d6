// Names a file system allows and a disc must map: bytes that are not UTF-8, a newline, 255
// bytes, one name composed and decomposed, one name in UTF-8 and in Latin-1. A folder holding them is added through the Add panel's answer, the project saved
// and reopened, and each format burnt to the ISO writer and read back by independent
// readers: every file is on the disc, under the name the format holds, with its content.

#include <gtest/gtest.h>

#include <QLabel>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/LeftOut/RenamedOnDisc.h"
#include "GUI/Project/LayoutFileIO.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "tests/Engine/DPMs/AppleVolume/RoundTripFixture.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/DataWindow/DataWindowFixture.h"
#include "tests/GUI/support/LayoutFills.h"
#include "tests/support/TempDir.h"

namespace datawindowtest {
namespace datanamesburn {

using namespace platform::emulator;
namespace fs = std::filesystem;
using isotest::RunTool;
using testsupport::ReadFile;

// One source file: its path below the added folder, and the name a reader gives it on each
// kind of disc.
struct NamedFile {
    std::string source;
    std::string content;
    std::string joliet;
    std::string udf;
    std::string hfs;  // MacRoman, ':' between folders; empty: not looked for
};

const std::string kLong = std::string(251, 'n') + ".txt";  // 255 bytes

const std::vector<NamedFile>& Files() {
    static const std::vector<NamedFile> files{
        {"caf\xE9 \x80.txt", "Latin-1 and Windows bytes\n", "caf\xC3\xA9 \xE2\x82\xAC.txt",
         "caf\xC3\xA9 \xE2\x82\xAC.txt", "caf\x8E \xDB.txt"},
        {"d\xE9j\xE0/na\xEFve.txt", "inside a folder so named\n",
         "d\xC3\xA9j\xC3\xA0/na\xC3\xAFve.txt", "d\xC3\xA9j\xC3\xA0/na\xC3\xAFve.txt",
         "d\x8Ej\x88:na\x95ve.txt"},
        // Joliet takes no control character; UDF and HFS take any but NUL (and HFS ':').
        {"two\nlines.txt", "a newline\n", "two_lines.txt", "two\nlines.txt", "two\nlines.txt"},
        // Joliet keeps the extension in its 64 units, HFS in its 31 bytes; UDF cuts at 127.
        {kLong, "the longest name\n", std::string(60, 'n') + ".txt", std::string(127, 'n'),
         std::string(27, 'n') + ".txt"},
        // Composed and decomposed: one name on a disc, where the second is numbered.
        {"caf\xC3\xA9.txt", "composed\n", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt", ""},
        {"cafe\xCC\x81.txt", "decomposed\n", "caf\xC3\xA9" "1.txt", "caf\xC3\xA9" "1.txt", ""},
        // UTF-8 and Latin-1 bytes of one name, which read the same: numbered as that pair is.
        {"cr\xC3\xA8me.txt", "UTF-8\n", "cr\xC3\xA8me.txt", "cr\xC3\xA8me.txt", "cr\x8Fme.txt"},
        {"cr\xE8me.txt", "Latin-1\n", "cr\xC3\xA8me1.txt", "cr\xC3\xA8me1.txt",
         "cr\x8Fme1.txt"},
    };
    return files;
}

class DataNamesBurnTest : public DataWindowFixture {
  protected:
    // The folder of the files, added as the Add panel answers it.
    void AddNames() {
        for (const NamedFile& file : Files())
            dir.WriteFile("names/" + file.source, file.content);
        // hfsutils read no HFS volume under 800 KB.
        dir.WriteFile("names/padding.bin", std::string(900 * 1024, '\0'));
        window->DLopenDataPanelDidEnd({platform::kit::pathText((dir.Path() / "names").string())},
                                      platform::kit::kOKButton);
        testsupport::WaitForLayoutFills();
    }
    LayoutFileIO Saved() {
        LayoutFileIO file;
        window->saveLayout(file);
        return LayoutFileIO(file.XMLData().value_or(QByteArray()));
    }
    // The project reopened in a new window, which becomes the test's.
    void Reopen(const LayoutFileIO& file) {
        window = std::make_unique<gui::DataWinCtlr>();
        window->setLayoutFile(std::make_shared<LayoutFileIO>(file));
        window->showWindow();
    }
    fs::path Burn(int format) {
        told_.clear();
        const size_t alertsBefore = alerts.shown().size();
        ChooseFormat(format);
        ChooseDestination(kIsoWriterDeviceRef);
        const fs::path iso = dir.Path() / ("names-" + std::to_string(format) + ".iso");
        window->ISOImageWriterPath = QString::fromStdString(iso.string());
        window->BSburnDisc(nullptr);
        Until([&] { return Attached("alertSheet"); }, "result sheet");
        EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(),
                  "No Errors");
        Button("ASOkButton")->click();
        Until([&] { return !window->isBusy(); }, "idle");
        // The one alert of the burn named what the disc changes, before it started.
        EXPECT_EQ(alerts.shown().size(), alertsBefore + 1);
        if (alerts.shown().size() > alertsBefore) {
            const platform::kit::ShownAlert& names = alerts.shown()[alertsBefore];
            told_ = names.details.isEmpty() ? names.message : names.details;
        }
        return iso;
    }
    // Each file listed before the last burn with the name `fileSystem` gives it.
    void ExpectTold(const char* fileSystem,
                    const std::vector<std::pair<std::string, std::string>>& sourceAndDiscNames) {
        for (const auto& [source, onDisc] : sourceAndDiscNames) {
            const gui::LeftOutFile file =
                gui::renamedOnDisc({(dir.Path() / "names" / source).string(), fileSystem, onDisc});
            const QString line = gui::leftOutLines({file});
            EXPECT_TRUE(told_.contains(line)) << line.toStdString() << "\n" << told_.toStdString();
        }
    }
    // Each file extracted by `extract` into a fresh folder is found under its disc name.
    void ExpectExtracted(const char* reader, const std::vector<std::string>& extract,
                         const fs::path& out, bool udf) {
        const auto r = RunTool(extract);
        ASSERT_EQ(r.exitCode, 0) << reader << ": " << r.errors;
        for (const NamedFile& file : Files()) {
            const std::string& name = udf ? file.udf : file.joliet;
            EXPECT_EQ(ReadFile(out / "names" / name), file.content) << reader << ": " << name;
        }
    }

    QString told_;  // the lines of the last burn's names alert
};

TEST_F(DataNamesBurnTest, NamesADiscMustMapAreSavedByTheirBytesAndBurntInEveryFormat) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    AddNames();
    EXPECT_TRUE(alerts.shown().empty()) << alerts.shown().front().message.toStdString();

    // The project keeps each source path as the file system gave it.
    const LayoutFileIO file = Saved();
    const QByteArray records = file.FSTreeMap().value_or(QByteArray());
    for (const NamedFile& named : Files())
        EXPECT_TRUE(records.contains(QByteArray::fromStdString(named.source)))
            << named.joliet;

    const struct {
        int format;
        const char* what;
    } formats[] = {{514, "ISO 9660, Joliet and HFS+"}, {513, "ISO 9660, Joliet and HFS"},
                   {32, "UDF 1.50"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.what);
        Reopen(file);
        const fs::path iso = Burn(f.format);
        ASSERT_TRUE(fs::exists(iso));
        const fs::path by7z = dir.Path() / ("7z-" + std::to_string(f.format));
        ExpectExtracted("7z", {"7z", "x", "-y", "-o" + by7z.string(), iso.string()}, by7z,
                        f.format == 32);
        // Joliet (or UDF) takes no control character, cuts long names and numbers the second
        // of two names that read the same; a Latin-1 name is read as the lists show it, and one
        // the layout numbered already keeps its title.
        const char* tree = f.format == 32 ? "UDF" : "Joliet";
        ExpectTold(tree, {{"cafe\xCC\x81.txt", "caf\u00E91.txt"},
                          {kLong, f.format == 32 ? std::string(127, 'n') : Files()[3].joliet}});
        if (f.format != 32)
            ExpectTold(tree, {{"two\nlines.txt", "two_lines.txt"}});
        for (const char* kept : {"caf\u00E9 \u20AC", "cr\u00E8me"})
            EXPECT_FALSE(told_.contains(QString::fromUtf8(kept)))
                << "a name read as the lists show it is not changed";
        const std::vector<std::string> env = {"HOME=" + dir.Path().string()};
        if (f.format == 513) {
            ASSERT_EQ(RunTool({"hmount", iso.string(), "1"}, env).exitCode, 0);
            for (const NamedFile& file : Files()) {
                if (file.hfs.empty())
                    continue;
                const fs::path copied = dir.Path() / "hfs.copy";
                fs::remove(copied);
                EXPECT_EQ(RunTool({"hcopy", "-r", ":names:" + file.hfs, copied.string()}, env)
                              .exitCode,
                          0)
                    << file.joliet;
                EXPECT_EQ(ReadFile(copied), file.content) << file.joliet;
            }
            RunTool({"humount"}, env);
        }
        if (f.format != 514)
            continue;
        const fs::path byXorriso = dir.Path() / "xorriso";
        ExpectExtracted("xorriso",
                        {"xorriso", "-osirrox", "on", "-indev", "stdio:" + iso.string(),
                         "-extract", "/", byXorriso.string()},
                        byXorriso, false);
        // isoinfo shows Joliet names in Latin-1.
        const auto joliet = RunTool({"isoinfo", "-J", "-l", "-i", iso.string()});
        EXPECT_NE(joliet.output.find("caf\xE9 "), std::string::npos) << joliet.output;
        EXPECT_NE(joliet.output.find("na\xEFve.txt"), std::string::npos) << joliet.output;

        // The HFS+ volume, as the hfsplus tools read one without its partition map.
        const fs::path volume = dir.Path() / "hfsplus.img";
        std::ofstream(volume, std::ios::binary) << macvolumetest::VolumeForHfsplus(ReadFile(iso));
        ASSERT_EQ(RunTool({"hpmount", "-r", volume.string()}, env).exitCode, 0);
        // hpls prints the decomposed names in ASCII, their marks left out.
        const auto listed = RunTool({"hpls", "-R"}, env);
        EXPECT_EQ(listed.exitCode, 0) << listed.errors;
        for (const char* name : {"cafe .txt", "./names/deja:", "naive.txt", "two\nlines.txt"})
            EXPECT_NE(listed.output.find(name), std::string::npos) << name << "\n"
                                                                  << listed.output;
        const fs::path copied = dir.Path() / "hfsplus.copy";
        EXPECT_EQ(RunTool({"hpcd", "names"}, env).exitCode, 0);
        EXPECT_EQ(RunTool({"hpcopy", "-r", kLong, copied.string()}, env).exitCode, 0)
            << listed.output;
        RunTool({"hpumount"}, env);
        EXPECT_EQ(ReadFile(copied), "the longest name\n");
    }
}

}  // namespace datanamesburn
}  // namespace datawindowtest
