/*
 * Builds emulated recorders and test discs, works a disc copy window through its own pop-ups and
 * sheets, and compares what was written with what was expected. The path runs from files made
 * under `dir` to a Medium, which is plugged into a recorder, launched, read and chosen in the
 * window; after the burn the target's medium is exported and compared as files. The helpers for
 * pop-ups, sheets, buttons and texts go through `window`, so NewWindow or UseWindowOf has to come
 * before them. The fixture also sets the global gui::tmpFolderMgr and clears it when it is
 * destroyed. Sound and data come from seeded patterns, so a wrong or shifted block shows up in a
 * comparison.
 */
#include "tests/GUI/CopyWindow/CopyWindowFixture.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "Engine/DiscImage/QRZFormat.h"
#include "GUI/BurnLog/BurnLogPath.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/Documents/DocumentTypes.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/CdSector.h"
#include "Platform/Emulator/State/MediumState.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"

namespace copywindowtest {

namespace fs = std::filesystem;
using namespace platform::emulator;

namespace {

// Appends the low `bytes` bytes of `value`, least significant first, as RIFF fields need: 44100
// (0xAC44) in 4 bytes becomes 44 AC 00 00. At most 4 bytes may be asked for, since a shift by 32
// or more is undefined for uint32_t.
void PutLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// `bytes` of 16-bit stereo PCM whose samples follow `seed`: no block of it is silence.
std::string PatternPcm(uint32_t bytes, int seed) {
    std::string pcm;
    pcm.reserve(bytes);
    // The i * 13 part repeats every 256 bytes; i / 512 adds one more for each 512 bytes, so
    // neighbouring blocks differ. The seed shifts the whole run by 7 a step: seed 1 starts at 7,
    // seed 2 at 14.
    for (uint32_t i = 0; i < bytes; ++i)
        pcm.push_back(
            static_cast<char>((i * 13 + static_cast<uint32_t>(seed) * 7 + i / 512) & 0xFF));
    return pcm;
}

// Five seconds (above a CD track's least length) of 16-bit stereo PCM at 44.1 kHz whose
// samples follow `seed`.
std::string PatternWav(int seed) {
    // 176400 is 44100 samples times 4 bytes, one second of sound. Five seconds are 882000 bytes,
    // or 375 CD blocks of 2352, with no block left part full.
    const uint32_t pcm = 5 * 176400;
    std::string wav = "RIFF";
    // The RIFF size counts everything after its own field: 36 bytes of header still to come plus
    // the samples. With the 8 bytes before, the header is 44 bytes long, which ToneSheet relies on
    // when it cuts it off.
    PutLE(wav, 36 + pcm, 4);
    wav += "WAVEfmt ";
    PutLE(wav, 16, 4);
    PutLE(wav, 1, 2);
    PutLE(wav, 2, 2);
    PutLE(wav, 44100, 4);
    PutLE(wav, 176400, 4);
    PutLE(wav, 4, 2);
    PutLE(wav, 16, 2);
    wav += "data";
    PutLE(wav, pcm, 4);
    return wav + PatternPcm(pcm, seed);
}

// An ISO's 2048-byte blocks as raw Mode 2 Form 1 sectors from `start` on, as a CD-ROM XA
// track holds them.
std::string Mode2Form1(const std::string& iso, uint32_t start) {
    std::string raw;
    for (size_t at = 0; at < iso.size(); at += 2048) {
        // Zeroed for each block, so an ISO whose last block is short is padded with zeros instead
        // of carrying bytes over from the sector before.
        uint8_t sector[cd::kSectorBytes] = {};
        cd::WriteSyncAndHeader(sector, start + static_cast<uint32_t>(at / 2048), 2);
        // A Mode 2 sub-header is four bytes stored twice, at 16 and again at 20, so its submode
        // byte is set at both 18 and 22. The user data then starts at 24.
        sector[18] = sector[22] = 0x08;  // sub-header: data, Form 1
        std::memcpy(sector + 24, iso.data() + at, std::min<size_t>(2048, iso.size() - at));
        // Comes last because the error codes of a Form 1 sector are worked out over the sub-header
        // and the data, which must be in place by then.
        cd::CompleteMode2Xa(sector);
        raw.append(reinterpret_cast<const char*>(sector), sizeof sector);
    }
    return raw;
}

// The dates every burn of a project writes, so that two burns of it compare block for block.
constexpr const char* kProjectDate = "1700000000";

// imagetool burn with `options` and the project's dates; expects it to succeed.
void ImagetoolBurn(std::vector<std::string> options) {
    options.insert(options.begin(), {isotest::ImagetoolPath().string(), "burn"});
    options.insert(options.end(), {"--date", kProjectDate});
    const isotest::ToolResult run = isotest::RunTool(options);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
}

}  // namespace

CopyWindowFixture::CopyWindowFixture() {
    // Both globals are set here, before a test can open a window or a document.
    gui::registerProjectDocumentTypes();
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
}

CopyWindowFixture::~CopyWindowFixture() {
    // Waits for the window and for every live worker before tearing down, so that none of them
    // outlives the window or the temporary folder manager. This holds as well for a window that
    // belongs to a document, since `window` is tested and not `ownedWindow`.
    if (window != nullptr)
        Until([&] { return !window->isBusy() && platform::kit::liveWorkers() == 0; },
              "window idle");
    // The window goes first, while gui::tmpFolderMgr still exists for its destructor to use.
    ownedWindow.reset();
    window = nullptr;
    gui::tmpFolderMgr.reset();
}

// Opens a window that the fixture owns and makes it the one the other helpers act on. A second
// call replaces the first window and destroys it, so references to the earlier one must not be
// kept.
gui::CDCopyWinCtlr& CopyWindowFixture::NewWindow() {
    ownedWindow = OpenWindow<gui::CDCopyWinCtlr>();
    window = ownedWindow.get();
    return *window;
}

CopyWindowFixture::Drives CopyWindowFixture::NewWindowOverTwoDrives(std::shared_ptr<Medium> source,
                                                                    std::shared_ptr<Medium> target,
                                                                    RecorderModel targetModel) {
    // Braced initialisers run from left to right, so the source recorder is plugged in before the
    // target.
    const Drives drives{Plug(CdRecorderModel(), std::move(source)),
                        Plug(std::move(targetModel), std::move(target))};
    Launch();
    // The discs must have been read before the window opens and the drives are chosen, as the
    // choices are made from the device list.
    WaitForDiscs();
    NewWindow();
    ChooseSource(drives.source);
    ChooseDestination(drives.target);
    return drives;
}

uint32_t CopyWindowFixture::NewSingleDriveWindow(std::shared_ptr<Medium> medium) {
    const uint32_t drive = Plug(CdRecorderModel(), std::move(medium));
    Launch();
    WaitForDiscs();
    NewWindow();
    ChooseSource(drive);
    // The same ref goes in both pop-ups, which is what makes this a single-drive copy.
    ChooseDestination(drive);
    return drive;
}

void CopyWindowFixture::SaveAndClose(gui::ProjectDocument* document, const fs::path& project) {
    // Answers the save panel with OK and the project's path. It has to be in scope until the save
    // has finished, so it stands before saveDocumentAs and lives to the end of the method.
    const platform::kit::PanelResponder saveAs({{platform::kit::kOKButton, {QPath(project)}}});
    bool saved = false;
    document->saveDocumentAs([&](bool ok) { saved = ok; });
    // The callback may come later, so the document is closed after a save that told success. A
    // save that fails leaves `saved` false and this wait unfulfilled.
    Until([&] { return saved; }, "saved");
    document->close();
    Settle();
}

// Points `window` at the document's window without touching `ownedWindow`, so the fixture will not
// delete it. Call it while the document is open.
gui::CDCopyWinCtlr& CopyWindowFixture::UseWindowOf(gui::ProjectDocument* document) {
    window = dynamic_cast<gui::CDCopyWinCtlr*>(document->projectWindow());
    EXPECT_NE(window, nullptr);
    return *window;
}

void CopyWindowFixture::ChooseSource(deviceRef drive) {
    auto* popUp = window->outlet<platform::kit::PopUpButton>(QStringLiteral("sourceDriveButton"));
    const gui::DeviceListManager& drives = *gui::updatedDeviceList();
    // The source pop-up is selected by the drive's index in the device list. The image reader has
    // an index of its own there, since kImageFileDeviceRef stands for no recorder.
    popUp->selectItemAtIndex(drive == kImageFileDeviceRef ? drives.indexOfCDImageReader()
                                                          : drives.getIndexOfDeviceByRef(drive));
    // The pop-up's action is called by hand with the pop-up as its sender, so the window takes up
    // the new selection.
    window->toggleSource(popUp);
}

void CopyWindowFixture::ChooseDestination(deviceRef writer) {
    auto* popUp =
        window->outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    const gui::DeviceListManager& drives = *gui::updatedDeviceList();
    const int index = writer == kImageFileDeviceRef ? drives.indexOfCDImageWriter()
                                                    : drives.getIndexOfDeviceByRef(writer);
    // Unlike in the source pop-up, a device's index is not used as the item's position here:
    // popUpItemOfDrive turns one into the other.
    popUp->selectItemAtIndex(gui::popUpItemOfDrive(drives, index));
    window->LayoutUpdateDrive(popUp);
}

bool CopyWindowFixture::Attached(const char* sheet) {
    return platform::kit::Sheet::isAttached(window->outlet<QDialog>(QString::fromLatin1(sheet)));
}

// Needs at least one alert to have been shown, because it reads the last element of the list.
std::string CopyWindowFixture::LastAlertTold() {
    return alerts.shown().back().title.toStdString() + ": " +
           alerts.shown().back().message.toStdString();
}

QPushButton* CopyWindowFixture::Button(const char* name) {
    return window->outlet<QPushButton>(QString::fromLatin1(name));
}

QString CopyWindowFixture::Text(const char* field) {
    return window->outlet<QLabel>(QString::fromLatin1(field))->text();
}

uint16_t CopyWindowFixture::DriveStatus(deviceRef drive) {
    return gui::updatedDeviceList()->statusOfDevice(drive);
}

// First half of a burn: waits for the options sheet, settles underrun protection while the sheet
// is up, then clicks. Whatever a test wants to change in the options must be done before this
// call; FinishBurn follows it.
void CopyWindowFixture::BurnFromOptions() {
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    TakeUnderrunProtection(*window);
    Button("BSburnDiscButton")->click();
}

void CopyWindowFixture::FinishBurn() {
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    // The title is read before OK closes the sheet. The check does not stop the test, so after a
    // failed burn the sheet is still dismissed and the window can become idle.
    EXPECT_EQ(Text("ASErrorTitleField"), "No Errors") << Text("ASErrorMsgField").toStdString();
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "window idle");
}

fs::path CopyWindowFixture::MakeIso(const std::string& name) {
    dir.WriteFile(name + "-files/readme.txt", "a data disc to copy\n");
    // More than the least length of a CD track (300 blocks).
    std::string big(700000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 31 + i / 2048) & 0xFF);
    dir.WriteFile(name + "-files/folder/data.bin", big);
    const fs::path iso = dir.Path() / (name + ".iso");
    Tool("genisoimage",
         {"-quiet", "-R", "-J", "-V", "COPYTEST", "-o", QString::fromStdString(iso.string()),
          QString::fromStdString((dir.Path() / (name + "-files")).string())});
    return iso;
}

fs::path CopyWindowFixture::MakeUdif(const fs::path& iso, const std::string& name) {
    const fs::path dmg = dir.Path() / name;
    Tool("/usr/bin/python3", {QPath(testsupport::SourceDir() / "tests/tools/udif-writer.py"),
                              QPath(iso), QPath(dmg), "--chunks", "zlib", "--crc32"});
    return dmg;
}

// Presses the ISO as a CD-ROM. When that fails the error text is reported and a null medium is
// returned.
std::shared_ptr<Medium> CopyWindowFixture::DataCd(const fs::path& iso) {
    std::string error;
    auto medium = MakePressedMedium(iso.string(), PressedKind::CdRom, &error);
    EXPECT_TRUE(medium) << error;
    return medium;
}

fs::path CopyWindowFixture::MixedModeCue(const fs::path& iso) {
    dir.WriteFile("mixed/one.wav", PatternWav(1));
    dir.WriteFile("mixed/two.wav", PatternWav(2));
    // The sheet names its files without a folder, so the ISO is copied beside it. Overwriting lets
    // the sheet be made more than once in one test.
    fs::copy_file(iso, dir.Path() / "mixed" / "data.iso", fs::copy_options::overwrite_existing);
    // Track 2's PREGAP of two seconds, 150 blocks, is in none of the files: the layout adds it
    // between the data and the first sound.
    return dir.WriteFile("mixed/mixed.cue",
                         "FILE \"data.iso\" BINARY\n"
                         "  TRACK 01 MODE1/2048\n"
                         "    INDEX 01 00:00:00\n"
                         "FILE \"one.wav\" WAVE\n"
                         "  TRACK 02 AUDIO\n"
                         "    PREGAP 00:02:00\n"
                         "    INDEX 01 00:00:00\n"
                         "FILE \"two.wav\" WAVE\n"
                         "  TRACK 03 AUDIO\n"
                         "    INDEX 01 00:00:00\n");
}

std::shared_ptr<Medium> CopyWindowFixture::AudioCdWithIndexPoint() {
    // Called for the two WAV files it leaves in "mixed"; the sheet it returns is not used.
    MixedModeCue(MakeIso("indexes"));
    std::string error;
    std::shared_ptr<Medium> audio = MakeAudioMedium(
        {(dir.Path() / "mixed" / "one.wav").string(), (dir.Path() / "mixed" / "two.wav").string()},
        &error);
    EXPECT_TRUE(audio) << error;
    if (audio)
        audio->tracks[1].indexes = {audio->tracks[1].start + 160};
    return audio;
}

// Lays the disc out twice from the same sheet, because the ISO and the sector headers must both
// carry the block where session 2 starts, and that is known only once a disc has been laid out.
std::shared_ptr<Medium> CopyWindowFixture::CdExtraXa(fs::path* iso) {
    dir.WriteFile("extra/one.wav", PatternWav(3));
    dir.WriteFile("extra/two.wav", PatternWav(4));
    dir.WriteFile("extra-files/numbers.txt", std::string(300000, '7'));
    const fs::path cue = dir.WriteFile("extra/extra.cue",
                                       "REM SESSION 01\n"
                                       "FILE \"one.wav\" WAVE\n"
                                       "  TRACK 01 AUDIO\n"
                                       "    INDEX 01 00:00:00\n"
                                       "FILE \"two.wav\" WAVE\n"
                                       "  TRACK 02 AUDIO\n"
                                       "    PREGAP 00:02:00\n"
                                       "    INDEX 01 00:00:00\n"
                                       "REM SESSION 02\n"
                                       "FILE \"xa.bin\" BINARY\n"
                                       "  TRACK 03 MODE2/2352\n"
                                       "    INDEX 01 00:00:00\n");
    // Where the emulator lays the data session does not hang on its length: a placeholder
    // finds it, then the ISO is made for it.
    dir.WriteFile("extra/xa.bin", Mode2Form1(std::string(300 * 2048, '\0'), 0));
    std::string error;
    std::shared_ptr<Medium> laid = MakeCueSheetMedium(cue.string(), &error);
    EXPECT_TRUE(laid && laid->tracks.size() == 3) << error;
    // Without a third track there is no start to build for. The caller gets null and `*iso` is
    // left as it was.
    if (!laid || laid->tracks.size() != 3)
        return nullptr;
    const uint32_t start = laid->tracks[2].start;
    *iso = dir.Path() / "extra.iso";
    // -C tells genisoimage where the new session starts, so the addresses inside the ISO count
    // from the start of the disc and not from the start of the file.
    Tool("genisoimage", {"-quiet", "-R", "-J", "-V", "EXTRA", "-C", QString("0,%1").arg(start),
                         "-o", QPath(*iso), QPath(dir.Path() / "extra-files")});
    // Replaces the placeholder under the same name, so the unchanged sheet now yields the real
    // disc. The sector headers count from `start` too, as the ISO does.
    dir.WriteFile("extra/xa.bin", Mode2Form1(Bytes(*iso), start));
    std::shared_ptr<Medium> extra = MakeCueSheetMedium(cue.string(), &error);
    EXPECT_TRUE(extra) << error;
    return extra;
}

fs::path CopyWindowFixture::ToneSheet(const std::string& folder, const std::string& binName,
                                      bool soundInPreGaps, bool coded) {
    constexpr size_t kWavHeaderBytes = 44;
    std::string samples;
    // Three runs of 375 blocks are joined without their WAV headers, since the sheet declares the
    // file BINARY. Track 2 then starts at exactly 00:05:00 and track 3 at 00:10:00.
    for (int seed = 5; seed < 8; ++seed)
        samples += PatternWav(seed).substr(kWavHeaderBytes);
    dir.WriteFile(folder + "/" + binName, samples);
    // The pre-gaps are cut from sound already in the file, so its length does not change. Track
    // 2's runs from 00:04:00 to 00:05:00, 75 blocks; track 3's from 00:09:30 to 00:10:00, 45
    // blocks at 75 frames a second.
    const std::string second = soundInPreGaps ? "    INDEX 00 00:04:00\n" : "";
    const std::string third = soundInPreGaps ? "    INDEX 00 00:09:30\n" : "";
    const std::string disc = coded ? std::string("CATALOG ") + kSheetCatalogue + "\n" : "";
    const std::string first =
        coded ? std::string("    ISRC ") + kSheetIsrcs[0] + "\n    PREGAP 00:03:00\n" : "";
    const std::string last = coded ? std::string("    ISRC ") + kSheetIsrcs[1] + "\n" : "";
    return dir.WriteFile(folder + "/tones.cue",
                         disc + "FILE \"" + binName + "\" BINARY\n  TRACK 01 AUDIO\n" + first +
                             "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n" + second +
                             "    INDEX 01 00:05:00\n  TRACK 03 AUDIO\n" + third + last +
                             "    INDEX 01 00:10:00\n");
}

// Writes the WAV files at once but names no writing mode or destination. OwnImageOf, BurntDirectly
// and WrittenTrackAtOnce append theirs, so one project can be burnt in several ways and the
// results compared.
std::vector<std::string> CopyWindowFixture::AudioProject(const std::string& folder,
                                                         int pauseSeconds) {
    std::vector<std::string> options = {"--pause", std::to_string(pauseSeconds), "--audio"};
    for (const int seed : {8, 9, 10})
        options.push_back(
            dir.WriteFile(folder + "/" + std::to_string(seed) + ".wav", PatternWav(seed)).string());
    return options;
}

fs::path CopyWindowFixture::OwnImageOf(const std::vector<std::string>& project,
                                       const std::string& name, bool sao) {
    const fs::path image = dir.Path() / name;
    std::vector<std::string> options = project;
    if (sao)
        options.push_back("--sao");
    // Appended to a copy, so the caller's project can be used again for another burn.
    options.insert(options.end(), {"--to", "image:" + image.string()});
    ImagetoolBurn(options);
    return image;
}

fs::path CopyWindowFixture::OwnImageWithUnfitPreGap(const std::vector<std::string>& project,
                                                    const std::string& name) {
    const fs::path image = OwnImageOf(project, name);
    // Opened for reading and writing together, which keeps the existing contents; opening for
    // output alone would empty the image.
    std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
    std::vector<uint8_t> bytes(kQRZHeaderBytes);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto header = std::make_unique<QRZHeader>();
    EXPECT_EQ(DecodeQRZHeader(bytes.data(), header.get()), 0) << image;
    EXPECT_GE(header->trackCount, 2) << image;
    // tracks[1] is track 2, which is why at least two tracks are expected above.
    header->tracks[1].preGap = 0xFFFF;
    EncodeQRZHeader(*header, bytes.data());
    // Back to the start so that the header is written over itself. The seek is also what a file
    // stream needs between a read and a write. The track data behind the header stays untouched.
    file.seekp(0);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(file.good()) << image;
    return image;
}

fs::path CopyWindowFixture::BurntDirectly(const std::vector<std::string>& project, bool sao,
                                          const std::string& folder) {
    const fs::path out = dir.Path() / folder;
    std::vector<std::string> options = project;
    if (sao)
        options.push_back("--sao");
    options.insert(options.end(), {"--to", "drive:cd-r", "--export", out.string()});
    ImagetoolBurn(options);
    // The export puts the disc in a folder "d1" below the one asked for, and that is where
    // disc.bin, disc.toc and the others are found.
    return out / "d1";
}

std::shared_ptr<Medium> CopyWindowFixture::CdExtraTrackAtOnce() {
    dir.WriteFile("tao-extra-files/numbers.txt", kCdExtraFileBytes);
    std::shared_ptr<Medium> extra = WrittenTrackAtOnce(
        {"--pause", "2", "--audio", dir.WriteFile("tao-extra/one.wav", PatternWav(11)).string(),
         dir.WriteFile("tao-extra/two.wav", PatternWav(12)).string(), "--format", "256",
         (dir.Path() / "tao-extra-files").string(), "--cd-extra"},
        "tao-extra");
    EXPECT_TRUE(extra && extra->tracks.size() == 3);
    // Callers may index three tracks without checking when the result is not null; a disc with
    // another count is reported and given up.
    return extra && extra->tracks.size() == 3 ? extra : nullptr;
}

// Goes through a state file in three steps: make a blank, burn onto it, load it. `project` must
// not bring "--sao" or a "--to" of its own, as the mode is left to the tool and the destination is
// added here.
std::shared_ptr<Medium> CopyWindowFixture::WrittenTrackAtOnce(
    const std::vector<std::string>& project, const std::string& name) {
    const std::string state = (dir.Path() / (name + ".state")).string();
    const isotest::ToolResult blank =
        isotest::RunTool({isotest::ImagetoolPath().string(), "medium", "new", "cd-r", state});
    EXPECT_EQ(blank.exitCode, 0) << blank.errors;
    std::vector<std::string> options = project;
    options.insert(options.end(), {"--to", "state:" + state});
    ImagetoolBurn(options);
    std::string error;
    std::shared_ptr<Medium> written = LoadMediumState(state, &error);
    EXPECT_TRUE(written) << error;
    return written;
}

std::shared_ptr<Medium> CopyWindowFixture::IndexedAudioCd() {
    // At 75 blocks a second, 1650 blocks are 22 seconds. Track 4 starts at 00:18:00, block 1350,
    // which leaves it 300 blocks, the least length of a track; track 3 from 975 to 1275 has the
    // same.
    constexpr uint32_t kBlocks = 1650;  // 22 seconds
    dir.WriteFile("indexed/indexed.bin", PatternPcm(kBlocks * cd::kSectorBytes, 13));
    const fs::path cue = dir.WriteFile("indexed/indexed.cue",
                                       "FILE \"indexed.bin\" BINARY\n"
                                       "  TRACK 01 AUDIO\n"
                                       "    INDEX 01 00:00:00\n"
                                       "    INDEX 02 00:03:00\n"
                                       "  TRACK 02 AUDIO\n"
                                       "    INDEX 00 00:06:00\n"
                                       "    INDEX 01 00:07:00\n"
                                       "    INDEX 02 00:10:00\n"
                                       "    INDEX 03 00:11:00\n"
                                       "  TRACK 03 AUDIO\n"
                                       "    INDEX 01 00:13:00\n"
                                       "  TRACK 04 AUDIO\n"
                                       "    INDEX 00 00:17:00\n"
                                       "    INDEX 01 00:18:00\n");
    std::string error;
    std::shared_ptr<Medium> indexed = MakeCueSheetMedium(cue.string(), &error);
    EXPECT_TRUE(indexed && indexed->tracks.size() == 4) << error;
    if (!indexed || indexed->tracks.size() != 4)
        return nullptr;
    // The emulator reads no codes from a cue sheet: the disc gets those a recorder writes.
    indexed->mcn = "0123456789012";
    for (TrackInfo& track : indexed->tracks)
        track.isrc = "DEABC260000" + std::to_string(track.number);
    return indexed;
}

// Changes a copy of the standard recorder: the name tells it apart in the device list, and
// `writeContinue` switches the emulated behaviour.
RecorderModel CopyWindowFixture::WriteContinueModel(int digit) {
    RecorderModel continuing = CdRecorderModel();
    continuing.vendor = "SONY";
    continuing.product = "CD-RW  CRX140E" + std::to_string(digit);
    continuing.writeContinue = true;
    return continuing;
}

fs::path CopyWindowFixture::ExportOf(const Medium& medium, const std::string& folder) {
    const fs::path out = dir.Path() / folder;
    fs::create_directories(out);
    std::string error;
    EXPECT_TRUE(ExportMedium(medium, out.string(), &error)) << error;
    return out;
}

fs::path CopyWindowFixture::Export(deviceRef drive, const std::string& folder) {
    std::shared_ptr<Medium> written = registry->Recorder(IdOf(drive))->CurrentMedium();
    EXPECT_NE(written, nullptr);
    // A recorder without a medium has already failed the check. An empty folder is returned so
    // that the caller's comparisons can still run: Bytes reads the absent files as empty.
    if (written == nullptr) {
        fs::create_directories(dir.Path() / folder);
        return dir.Path() / folder;
    }
    return ExportOf(*written, folder);
}

QString CopyWindowFixture::LoggedBurnType(deviceRef recorder) {
    // The line break right after the ref keeps drive 1 from matching drive 12. captured(1) holds
    // the rest of the "Burn Type" line from the first match, so a recorder that wrote twice would
    // tell its first burn.
    const QRegularExpression line(
        QStringLiteral("Drive Ref : %1\\n\\s*Burn Type : ([^\\n]+)").arg(recorder));
    QString type;
    // The window appends a burn's log to the burn log after its result.
    Until(
        [&] {
            // Opened anew on each try, because the entry may not be there yet. No file and no
            // match both give an empty type, which keeps the wait going.
            QFile log(gui::burnLogPath());
            type = log.open(QIODevice::ReadOnly)
                       ? line.match(QString::fromUtf8(log.readAll())).captured(1)
                       : QString();
            return !type.isEmpty();
        },
        "the burn logged");
    return type;
}

std::vector<fs::path> CopyWindowFixture::TemporaryImages() const {
    std::vector<fs::path> found;
    for (const int16_t vid : gui::tmpFolderMgr->availableVolumes()) {
        const QString folder = gui::tmpFolderMgr->generateTempFolderPath(vid);
        // A volume without a temporary folder has left nothing behind and is passed over.
        if (folder.isEmpty() || !fs::exists(folder.toStdString()))
            continue;
        // Workers may remove their own temporary files meanwhile: those that go are skipped.
        std::error_code error;
        // The error code is this volume's own: a failure ends the walk here but not the search of
        // the other volumes.
        for (fs::recursive_directory_iterator it(folder.toStdString(), error), end;
             !error && it != end; it.increment(error)) {
            std::error_code gone;
            // file_size answers the greatest possible number when it fails, which would pass the
            // size test, so `gone` is checked after it. Files of 4096 bytes or less are not
            // counted as images.
            if (it->is_regular_file(gone) && it->file_size(gone) > 4096 && !gone)
                found.push_back(it->path());
        }
    }
    return found;
}

fs::path OwnImage(const fs::path& folder, const std::string& name, uint32_t blockSize,
                  uint16_t sessions) {
    QRZHeader header;
    header.magic = kQRZMagic;
    header.sessionCount = sessions;
    header.sessions[0].firstTrack = 1;
    header.sessions[0].trackCount = 1;
    header.sessions[0].discAtOnce = 1;
    // With `sessions` 0 the counts say there is nothing, although the first session and track
    // entries are filled in and the data is written all the same.
    header.trackCount = sessions > 0 ? 1 : 0;
    header.tracks[0].trackNumber = 1;
    header.tracks[0].modeCode = 1;
    header.tracks[0].blockSize = blockSize;
    // The size stays 20480 bytes whatever `blockSize` says, so a block size other than 2048
    // disagrees with the data on purpose of the caller's choice alone.
    header.tracks[0].dataSize = 10 * 2048;
    header.tracks[0].dataOffset = kQRZHeaderBytes;
    std::string bytes(kQRZHeaderBytes, '\0');
    EncodeQRZHeader(header, reinterpret_cast<uint8_t*>(bytes.data()));
    const fs::path image = folder / name;
    // The data follows the header directly, as dataOffset says. The stream is a temporary, so the
    // file is flushed and closed before its path is returned.
    std::ofstream(image, std::ios::binary) << bytes << std::string(10 * 2048, 'd');
    return image;
}

// -T gives isoinfo the block where the session's descriptors are to be looked for. The name needs
// its ISO 9660 version, ";1", to be found by -x.
std::string CdExtraFileOf(const fs::path& exported, uint32_t start) {
    return Tool("isoinfo", {"-T", QString::number(start), "-i", QPath(exported / "disc.iso"), "-x",
                            QString("/%1;1").arg(kCdExtraFile)})
        .toStdString();
}

// Picks the rows between the "CD-ROM Track List" heading and the next blank line. The column
// titles do not start with a number and are dropped, and runs of spaces are reduced to one so that
// padding cannot make two lists differ.
QStringList TrackLines(const fs::path& cue) {
    const QString out = Tool("cd-info", {"--no-header", "--no-device-info", "--no-cddb",
                                         "--no-analyze", "--cue-file", QPath(cue)});
    QStringList lines;
    bool inList = false;
    for (const QString& line : out.split('\n')) {
        if (line.startsWith("CD-ROM Track List"))
            inList = true;
        else if (inList && line.trimmed().isEmpty())
            break;
        else if (inList && line.contains(QRegularExpression("^\\s*[0-9]+:")))
            lines << line.simplified();
    }
    return lines;
}

void ExpectSameTracks(const fs::path& copied, const fs::path& original) {
    const QStringList want = TrackLines(original / "disc.cue");
    const QStringList got = TrackLines(copied / "disc.cue");
    // Three tracks and the lead-out make four rows. The check on the original comes first, because
    // two lists that both failed to parse would be empty and equal.
    ASSERT_EQ(want.size(), 4) << want.join('\n').toStdString();
    EXPECT_TRUE(got == want) << got.join('\n').toStdString() << "\nwanted\n"
                             << want.join('\n').toStdString();
}

void ExpectSameBlocks(const fs::path& copied, const fs::path& original) {
    for (const char* file : {"disc.bin", "disc.iso"}) {
        // Existence is compared apart from the contents, as Bytes gives an empty string for a
        // missing file. A file that neither export has passes both checks.
        EXPECT_EQ(fs::exists(copied / file), fs::exists(original / file)) << file;
        EXPECT_TRUE(Bytes(copied / file) == Bytes(original / file)) << file << " differs";
    }
}

void ExpectSameDisc(const fs::path& copied, const fs::path& original) {
    ExpectSameBlocks(copied, original);
    // Track 1's pre-gap is the lead-in's: a disc laid out from a sheet tells it, a written one
    // does not; every later track's lines must agree.
    const auto afterFirstTrack = [](const fs::path& exported) {
        const std::string toc = Bytes(exported / "disc.toc");
        // Finds the second "TRACK " by searching from just past the first. If there is none at
        // all, npos + 1 wraps to 0 and the search again finds nothing. A disc with one track gives
        // an empty string, so the blocks alone decide.
        const size_t second = toc.find("TRACK ", toc.find("TRACK ") + 1);
        return second == std::string::npos ? std::string() : toc.substr(second);
    };
    EXPECT_EQ(afterFirstTrack(copied), afterFirstTrack(original));
}

std::string SoundBlocks(const fs::path& exported) {
    const std::string bin = Bytes(exported / "disc.bin");
    std::string sound;
    for (size_t at = 0; at + cd::kSectorBytes <= bin.size(); at += cd::kSectorBytes)
        if (bin.find_first_not_of('\0', at) < at + cd::kSectorBytes)
            sound.append(bin, at, cd::kSectorBytes);
    return sound;
}

// A strings table that stands in for the real sentences: each %@ takes the next argument, so a
// test can look for "unread 500 (track 2)" without depending on the program's wording.
const char* const kUnreadSentences = R"strings(
"Source Block Unreadable Once" = "unread %@ (track %@)";
"Source Blocks Unreadable" = "unread %@ from %@ (track %@)";
"Source Run-Out Unreadable" = "run-out %@ (track %@)";
"Source Run-Out Block Unreadable" = "run-out block %@ (track %@)";
"Source Index Unsure" = "unsure index %@ of track %@";
"Source Index Lost" = "lost index %@ of track %@";
"Source Block Of Track Unreadable" = "failed at %@ (track %@)";
)strings";

QString QPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// A file that cannot be opened gives an empty string and no failure. The whole file is read first
// and then cut to `bytes`.
std::string Bytes(const fs::path& path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    std::string data = all.str();
    if (bytes != std::string::npos && data.size() > bytes)
        data.resize(bytes);
    return data;
}

// Blocks for up to 30 seconds. A tool that does not start, runs too long or exits with a code
// other than 0 fails the test, but its standard output is still returned, so callers may get an
// empty or partial text.
QString Tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

CopyWindowFixture::TightCopy CopyWindowFixture::PlugTightCopy(const std::string& name) {
    TightCopy copy;
    copy.source = Plug(CdRecorderModel(), DataCd(MakeIso(name)));
    Launch();
    WaitForDiscs();
    // Read once the discs are in, as the blank's size is derived from it. MakeIso's large file
    // alone takes 342 blocks, so taking 100 away cannot go below zero.
    copy.used = gui::updatedDeviceList()->DDI_getDiscInfo(copy.source)->usedBlocks;
    std::shared_ptr<Medium> tight = MakeBlankMedium(BlankKind::CdR);
    EXPECT_TRUE(LimitBlankCapacity(*tight, copy.used - 100));
    // The blank can be plugged in only now that the source has been measured, so its own disc
    // information has to be waited for before it is read.
    copy.target = Plug(CdRecorderModel(), tight);
    Until([&] { return gui::updatedDeviceList()->DDI_getDiscInfo(copy.target) != nullptr; },
          "the tight disc read");
    // Taken from the device list and not computed, so tests compare with the room the program
    // itself sees.
    copy.free = gui::updatedDeviceList()->DDI_getDiscInfo(copy.target)->freeBlocks;
    return copy;
}

// ShortfallTestText builds the same sentence by hand, with "a CD" behind it; a change to the
// wording here has to be made there too.
void CopyWindowFixture::UseShortfallTestStrings() {
    texts.set(QStringLiteral("GUIMsgs"), R"strings(
"Layout Does Not Fit" = "needs %@ (%@) room %@ (%@) over %@ (%@)";
"Blank Holds CD" = "a CD";
"Blank Holds None" = "none";
)strings");
}

const char* const kTrackAtOncePointSentences = R"strings(
"Point Moved Track At Once" = "index %@ track %@ moved from %@ to %@";
"Point Left Out Track At Once" = "index %@ track %@ left out at %@";
"Pre-Gap Silenced Track At Once" = "pre-gap of track %@ silenced at %@";
"Pre-Gap Zeroed Track At Once" = "pre-gap of track %@ zeroed at %@";
"More Points Track At Once" = "and %@ more";
)strings";

void CopyWindowFixture::UseTrackAtOncePointStrings() {
    // The unread blocks' sentences stay: a table's rows tell both.
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray(kUnreadSentences) + QByteArray(kTrackAtOncePointSentences));
}

// `needed` must be greater than `room`, as the difference is unsigned. For 400 and 300 blocks the
// text gives 400, 300 and 100, each followed by its size in bytes in brackets.
QString CopyWindowFixture::ShortfallTestText(uint32_t needed, uint32_t room) {
    // Takes 64 bits because 2097152 blocks of 2048 bytes already reach 4 GiB, more than a uint32_t
    // holds.
    const auto bytes = [](uint64_t blocks) { return VYRUtils::bytesToString(blocks * 2048); };
    return QStringLiteral("needs %1 (%2) room %3 (%4) over %5 (%6) a CD")
        .arg(needed)
        .arg(bytes(needed))
        .arg(room)
        .arg(bytes(room))
        .arg(needed - room)
        .arg(bytes(needed - room));
}

}  // namespace copywindowtest
