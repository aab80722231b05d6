#pragma once
// The disc copy window offscreen over emulated drives: the project window fixture with the
// program's "CD Copy" document, fixture discs (a data CD from a genisoimage ISO, a mixed-mode
// CD from a cue sheet) and helpers to choose the source and the destination as a person does.

#include <QPushButton>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"

namespace copywindowtest {

class CopyWindowFixture : public projectwindowtest::ProjectWindowFixture {
  protected:
    CopyWindowFixture();
    ~CopyWindowFixture() override;

    gui::CDCopyWinCtlr& NewWindow();
    struct Drives {
        uint32_t source;
        uint32_t target;
    };
    // Two recorders holding `source` and `target`, launched and read, and a new window copying
    // from the first to the second.
    Drives NewWindowOverTwoDrives(
        std::shared_ptr<platform::emulator::Medium> source,
        std::shared_ptr<platform::emulator::Medium> target,
        platform::emulator::RecorderModel targetModel = platform::emulator::CdRecorderModel());
    // One recorder holding `medium`, launched and read, and a new window copying from it to
    // itself (a single-drive copy); the recorder's ref.
    uint32_t NewSingleDriveWindow(std::shared_ptr<platform::emulator::Medium> medium);
    // Saves `document` as `project` through the save panel, then closes it.
    void SaveAndClose(gui::ProjectDocument* document, const std::filesystem::path& project);
    // Works on the window of `document` (owned by the document) from now on.
    gui::CDCopyWinCtlr& UseWindowOf(gui::ProjectDocument* document);
    // Selects `drive` (or the image reader for kImageFileDeviceRef) in the source pop-up.
    void ChooseSource(deviceRef drive);
    void ChooseDestination(deviceRef writer);
    bool Attached(const char* sheet);
    QPushButton* Button(const char* name);
    QString Text(const char* field);
    uint16_t DriveStatus(deviceRef drive);
    // The last alert shown: "title: message".
    std::string LastAlertTold();
    // Waits for the result sheet, expects no error and presses OK.
    void FinishBurn();
    // Presses Burn Disc in the options sheet, underrun protection on.
    void BurnFromOptions();

    // A data CD in a recorder and, plugged after the launch, a blank CD-R 100 blocks too
    // small for it: the blocks the source holds and the blank's free blocks.
    struct TightCopy {
        uint32_t source = 0;
        uint32_t target = 0;
        uint32_t used = 0;
        uint32_t free = 0;
    };
    TightCopy PlugTightCopy(const std::string& name);
    // The space refusal's words for `needed` and `room` blocks in the test strings of
    // UseShortfallTestStrings: "needs N (bytes) room R (bytes) over O (bytes) a CD".
    void UseShortfallTestStrings();
    static QString ShortfallTestText(uint32_t needed, uint32_t room);
    // Test strings of the points a copy refused track at once names, a line each: "index I
    // track T moved from S to B", "index I track T left out at S", "pre-gap of track T
    // silenced at S", "pre-gap of track T zeroed at S", "and N more"; with kUnreadSentences.
    void UseTrackAtOncePointStrings();

    // An ISO of a few files made by genisoimage.
    std::filesystem::path MakeIso(const std::string& name);
    // The ISO wrapped as a compressed UDIF disk image `name`, checksummed.
    std::filesystem::path MakeUdif(const std::filesystem::path& iso, const std::string& name);
    std::shared_ptr<platform::emulator::Medium> DataCd(const std::filesystem::path& iso);
    // A cue sheet of one data track (the ISO) and two audio tracks, beside its files.
    std::filesystem::path MixedModeCue(const std::filesystem::path& iso);
    // An audio CD of two tracks whose second has an index point 160 blocks (cdrdao's INDEX
    // 00:02:10) after its start.
    std::shared_ptr<platform::emulator::Medium> AudioCdWithIndexPoint();
    // A CD Extra: two audio tracks in session 1 and, in session 2, a CD-ROM XA track (Mode 2
    // Form 1 blocks) holding an ISO of one file made for where that session starts, as `iso`.
    std::shared_ptr<platform::emulator::Medium> CdExtraXa(std::filesystem::path* iso);
    // A cue sheet in a new `folder` of three 5-second tracks back to back in one data file
    // `binName`; with `soundInPreGaps` tracks 2 and 3 begin with an INDEX 00 pre-gap of sound;
    // `coded`, the sheet gives the disc's catalogue number kSheetCatalogue, tracks 1 and 3 the
    // ISRCs kSheetIsrcs and track 1 a PREGAP of three seconds.
    std::filesystem::path ToneSheet(const std::string& folder, const std::string& binName,
                                    bool soundInPreGaps, bool coded = false);
    static constexpr const char* kSheetCatalogue = "0123456789012";
    static constexpr const char* kSheetIsrcs[] = {"DEABC2600001", "DEABC2600003"};
    // imagetool burn's options for an audio project of three 5-second tracks, written into a new
    // `folder`, with a pause of `pauseSeconds` before the second and the third.
    std::vector<std::string> AudioProject(const std::string& folder, int pauseSeconds);
    // `project` burnt by the program at once (or, without `sao`, track at once) into its own
    // image file `name`; its path.
    std::filesystem::path OwnImageOf(const std::vector<std::string>& project,
                                     const std::string& name, bool sao = true);
    // The same image, its track 2 then saying its pre-gap is 65,535 blocks long: more than lie
    // before it, so no copy can place it.
    std::filesystem::path OwnImageWithUnfitPreGap(const std::vector<std::string>& project,
                                                  const std::string& name);
    // `project` burnt by the program directly to a blank CD-R, at once or track at once, and
    // exported into a new `folder`; the export's path.
    std::filesystem::path BurntDirectly(const std::vector<std::string>& project, bool sao,
                                        const std::string& folder);
    // A CD Extra the program burnt track at once (an audio session of two tracks, each with
    // its run-out, then a data session holding kCdExtraFile) into a recorder's state file;
    // the medium read back from it.
    std::shared_ptr<platform::emulator::Medium> CdExtraTrackAtOnce();
    // imagetool burn's `project` written track at once onto a blank CD-R in the state file
    // `name`.state; the medium read back from it.
    std::shared_ptr<platform::emulator::Medium> WrittenTrackAtOnce(
        const std::vector<std::string>& project, const std::string& name);
    // An audio CD of 1650 blocks of sound laid out at once from a cue sheet, with a catalogue
    // number and an ISRC on each of its four tracks: INDEX 02 at block 225 in track 1; INDEX
    // 00, 01, 02 and 03 at 450, 525, 750 and 825 in track 2; track 3 at 975 with no pre-gap;
    // INDEX 00 and 01 of track 4 at 1275 and 1350.
    std::shared_ptr<platform::emulator::Medium> IndexedAudioCd();
    // A recorder model the engine writes with WRITE CONTINUE, so only track at once, told apart
    // by `digit` after its name.
    static platform::emulator::RecorderModel WriteContinueModel(int digit);
    // The written medium of `drive` exported into a new folder; its path.
    std::filesystem::path Export(deviceRef drive, const std::string& folder);
    // `medium` exported into a new folder; its path.
    std::filesystem::path ExportOf(const platform::emulator::Medium& medium,
                                   const std::string& folder);
    // The writing mode ("TAO" or "SAO/DAO") the burn log names for `recorder`'s one write,
    // once the log holds it.
    QString LoggedBurnType(deviceRef recorder);
    // The temporary images the window left behind.
    std::vector<std::filesystem::path> TemporaryImages() const;

    gui::CDCopyWinCtlr* window = nullptr;
    std::unique_ptr<gui::CDCopyWinCtlr> ownedWindow;
};

// An own image `name` in `folder` of one Mode 1 track of 10 blocks, whose header gives the
// block size `blockSize` (2048 for a sound image) or, with `sessions` 0, no session at all.
std::filesystem::path OwnImage(const std::filesystem::path& folder, const std::string& name,
                               uint32_t blockSize = 2048, uint16_t sessions = 1);
QString QPath(const std::filesystem::path& path);
// The sentences a result sheet tells unread source blocks and index points beside them in,
// with their arguments (the fixtures show keys alone).
extern const char* const kUnreadSentences;
// The sentences of UseTrackAtOncePointStrings.
extern const char* const kTrackAtOncePointSentences;
// The bytes of `path` (all of them, or its first `bytes`).
std::string Bytes(const std::filesystem::path& path, size_t bytes = std::string::npos);
// The one file of a CdExtraTrackAtOnce disc's data session, and its bytes.
inline constexpr const char* kCdExtraFile = "NUMBERS.TXT";
inline const std::string kCdExtraFileBytes(300000, '7');
// The data session's file of a CdExtraTrackAtOnce disc, read by isoinfo from an export of it
// where that session starts at `start`.
std::string CdExtraFileOf(const std::filesystem::path& exported, uint32_t start);
// cd-info's track list of a cue sheet: number, start and kind of each track.
QStringList TrackLines(const std::filesystem::path& cue);
// The exported disc in `copied` lists the tracks, modes, starts and lead-out of the one in
// `original`, a disc of three tracks.
void ExpectSameTracks(const std::filesystem::path& copied, const std::filesystem::path& original);
// Two exported discs hold the same blocks (disc.bin, disc.iso).
void ExpectSameBlocks(const std::filesystem::path& copied, const std::filesystem::path& original);
// Two exported discs hold the same blocks (disc.bin, disc.iso) and the same tracks, pre-gaps
// and index points (disc.toc).
void ExpectSameDisc(const std::filesystem::path& copied, const std::filesystem::path& original);
// The blocks of an exported disc.bin that are not silence, in order: the sound a copy keeps
// whatever gaps it adds.
std::string SoundBlocks(const std::filesystem::path& exported);
// Runs a tool and answers its standard output.
QString Tool(const QString& program, const QStringList& arguments);

}  // namespace copywindowtest
