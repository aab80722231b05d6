#include "tests/GUI/CopyWindow/CopyWindowFixture.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QProcess>

#include <fstream>
#include <sstream>

#include "Engine/DiscImage/QRZFormat.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/Documents/DocumentTypes.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace copywindowtest {

namespace fs = std::filesystem;
using namespace platform::emulator;

namespace {

void PutLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Five seconds (above a CD track's least length) of 16-bit stereo PCM at 44.1 kHz whose
// samples follow `seed`.
std::string PatternWav(int seed) {
    const uint32_t pcm = 5 * 176400;
    std::string wav = "RIFF";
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
    for (uint32_t i = 0; i < pcm; ++i)
        wav.push_back(
            static_cast<char>((i * 13 + static_cast<uint32_t>(seed) * 7 + i / 512) & 0xFF));
    return wav;
}

}  // namespace

CopyWindowFixture::CopyWindowFixture() {
    gui::registerProjectDocumentTypes();
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
}

CopyWindowFixture::~CopyWindowFixture() {
    if (window != nullptr)
        Until([&] { return !window->isBusy() && platform::kit::liveWorkers() == 0; },
              "window idle");
    ownedWindow.reset();
    window = nullptr;
    gui::tmpFolderMgr.reset();
}

gui::CDCopyWinCtlr& CopyWindowFixture::NewWindow() {
    ownedWindow = OpenWindow<gui::CDCopyWinCtlr>();
    window = ownedWindow.get();
    return *window;
}

CopyWindowFixture::Drives CopyWindowFixture::NewWindowOverTwoDrives(std::shared_ptr<Medium> source,
                                                                    std::shared_ptr<Medium> target,
                                                                    RecorderModel targetModel) {
    const Drives drives{Plug(CdRecorderModel(), std::move(source)),
                        Plug(std::move(targetModel), std::move(target))};
    Launch();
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
    ChooseDestination(drive);
    return drive;
}

void CopyWindowFixture::SaveAndClose(gui::ProjectDocument* document, const fs::path& project) {
    const platform::kit::PanelResponder saveAs({{platform::kit::kOKButton, {QPath(project)}}});
    bool saved = false;
    document->saveDocumentAs([&](bool ok) { saved = ok; });
    Until([&] { return saved; }, "saved");
    document->close();
    Settle();
}

gui::CDCopyWinCtlr& CopyWindowFixture::UseWindowOf(gui::ProjectDocument* document) {
    window = dynamic_cast<gui::CDCopyWinCtlr*>(document->projectWindow());
    EXPECT_NE(window, nullptr);
    return *window;
}

void CopyWindowFixture::ChooseSource(deviceRef drive) {
    auto* popUp = window->outlet<platform::kit::PopUpButton>(QStringLiteral("sourceDriveButton"));
    const gui::DeviceListManager& drives = *gui::updatedDeviceList();
    popUp->selectItemAtIndex(drive == kImageFileDeviceRef ? drives.indexOfCDImageReader()
                                                          : drives.getIndexOfDeviceByRef(drive));
    window->toggleSource(popUp);
}

void CopyWindowFixture::ChooseDestination(deviceRef writer) {
    auto* popUp =
        window->outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    const gui::DeviceListManager& drives = *gui::updatedDeviceList();
    const int index = writer == kImageFileDeviceRef ? drives.indexOfCDImageWriter()
                                                    : drives.getIndexOfDeviceByRef(writer);
    popUp->selectItemAtIndex(gui::popUpItemOfDrive(drives, index));
    window->LayoutUpdateDrive(popUp);
}

bool CopyWindowFixture::Attached(const char* sheet) {
    return platform::kit::Sheet::isAttached(window->outlet<QDialog>(QString::fromLatin1(sheet)));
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

void CopyWindowFixture::BurnFromOptions() {
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    TakeUnderrunProtection(*window);
    Button("BSburnDiscButton")->click();
}

void CopyWindowFixture::FinishBurn() {
    Until([&] { return Attached("alertSheet"); }, "result sheet");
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

std::shared_ptr<Medium> CopyWindowFixture::DataCd(const fs::path& iso) {
    std::string error;
    auto medium = MakePressedMedium(iso.string(), PressedKind::CdRom, &error);
    EXPECT_TRUE(medium) << error;
    return medium;
}

fs::path CopyWindowFixture::MixedModeCue(const fs::path& iso) {
    dir.WriteFile("mixed/one.wav", PatternWav(1));
    dir.WriteFile("mixed/two.wav", PatternWav(2));
    fs::copy_file(iso, dir.Path() / "mixed" / "data.iso", fs::copy_options::overwrite_existing);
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

fs::path CopyWindowFixture::Export(deviceRef drive, const std::string& folder) {
    std::shared_ptr<Medium> written = registry->Recorder(IdOf(drive))->CurrentMedium();
    const fs::path out = dir.Path() / folder;
    fs::create_directories(out);
    std::string error;
    EXPECT_NE(written, nullptr);
    if (written != nullptr)
        EXPECT_TRUE(ExportMedium(*written, out.string(), &error)) << error;
    return out;
}

std::vector<fs::path> CopyWindowFixture::TemporaryImages() const {
    std::vector<fs::path> found;
    for (const int16_t vid : gui::tmpFolderMgr->availableVolumes()) {
        const QString folder = gui::tmpFolderMgr->generateTempFolderPath(vid);
        if (folder.isEmpty() || !fs::exists(folder.toStdString()))
            continue;
        // Workers may remove their own temporary files meanwhile: those that go are skipped.
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder.toStdString(), error), end;
             !error && it != end; it.increment(error)) {
            std::error_code gone;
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
    header.trackCount = sessions > 0 ? 1 : 0;
    header.tracks[0].trackNumber = 1;
    header.tracks[0].modeCode = 1;
    header.tracks[0].blockSize = blockSize;
    header.tracks[0].dataSize = 10 * 2048;
    header.tracks[0].dataOffset = kQRZHeaderBytes;
    std::string bytes(kQRZHeaderBytes, '\0');
    EncodeQRZHeader(header, reinterpret_cast<uint8_t*>(bytes.data()));
    const fs::path image = folder / name;
    std::ofstream(image, std::ios::binary) << bytes << std::string(10 * 2048, 'd');
    return image;
}

QString QPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

std::string Bytes(const fs::path& path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    std::string data = all.str();
    if (bytes != std::string::npos && data.size() > bytes)
        data.resize(bytes);
    return data;
}

QString Tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace copywindowtest
