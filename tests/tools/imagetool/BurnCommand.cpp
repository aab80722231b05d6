/*
 * Parses a burn's arguments into BurnOptions, sets up a burn handle from them, starts it and polls
 * to the end. RunBurnCommand drives the sequence: Recorders plugs emulated drives, SetDestinations
 * starts them and hands them to the handle, and Poll prints progress from the BP_RuntimeSharedData
 * block that BP_Create gave out. That block is shared with the burn's threads, so its results are
 * read before the handle is deleted. Order matters: a source drive is plugged before the
 * destinations, listeners are installed before BP_Burn, and media are saved only after the threads
 * have gone.
 */
#include "tests/tools/imagetool/BurnCommand.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Base/DateSource.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/BurnThreads/BurnLog.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Planning/PrepareBurn.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/State/MediumState.h"
#include "tests/tools/imagetool/AudioTracks.h"
#include "tests/tools/imagetool/CopySource.h"
#include "tests/tools/imagetool/DescribedDrives.h"
#include "tests/tools/imagetool/EmulatedDevices.h"
#include "tests/tools/imagetool/ImageCommand.h"
#include "tests/tools/imagetool/PlanPrinter.h"
#include "tests/tools/imagetool/RewritableDestination.h"
#include "tests/tools/imagetool/SessionImport.h"
#include "tests/tools/imagetool/SourceChanges.h"
#include "tests/tools/imagetool/VideoCdBurn.h"

namespace {

namespace emu = platform::emulator;

// Returns 2, so a caller can write "return Usage()" and keep bad arguments apart from the 1 of a
// burn that failed.
int Usage() {
    std::fprintf(
        stderr,
        "usage: imagetool burn --format N SOURCE_DIR [--title T] [--xa] [--apple] [--sao]\n"
        "       | --copy qrz:FILE | iso:FILE | cue:FILE | drive:STATE | reader:STATE | emulated:N\n"
        "       [--simulate] [--close-disc] [--speed X]\n"
        "       [--to image:FILE.qrz | iso:FILE.iso | drive:KIND | state:FILE | emulated:N ...]\n"
        "       [--export DIR] [--plan] [--names] [--import N] [--date SECONDS]\n"
        "       imagetool burn --audio FILE... [--pause S] [--format N SOURCE_DIR [--cd-extra]]\n"
        "       [--sao] ... --to ...: one audio track per FILE (pause S seconds before the\n"
        "       files after it); with a data folder mixed mode or CD-Extra\n"
        "   or: imagetool burn --vcd|--svcd [--menus] MOVIE... [--title T] [--sao] ... (as above)\n"
        "KIND: cd-r cd-rw dvd-r dvd-rw dvd+r dvd+rw dvd+r-dl dvd-ram (any case)\n"
        "drive:STATE copies from a recorder, reader:STATE from a reader that takes no commands,\n"
        "emulated:N from drive N of the description file (its medium is not saved back)\n"
        "emulated:N: drive N (from 0) of the description file that scripts/with-emulated-drives\n"
        "names, with its faults and state file\n"
        "--import N: session N of the first destination's disc merged into the new one\n"
        "--names: each name the plan gives an item other than its title, before the burn\n"
        "--date SECONDS: the dates the burn writes (seconds since 1970), so that two burns of one\n"
        "project compare block for block\n"
        "--change-at BLOCK --shrink FILE --grow FILE --delete FILE: a test fixture that changes\n"
        "source files while the first recorder's WRITE waits at BLOCK\n"
        "--cancel-in preparing|lead-in|writing|closing: Cancel, as a window's button does, at\n"
        "the first recorder's first command of that stage (writing: once half the blocks are\n"
        "written)\n");
    return 2;
}

// The parsed command line. Empty strings and zeros stand for options not given, which is why
// --import 0 is refused and a format of 0 does not count as a data burn.
struct BurnOptions {
    ImageSettings image;
    std::optional<std::string> title;
    std::string source;
    bool sao = false, simulate = false, closeDisc = false;
    uint32_t speed = 0;
    std::vector<std::string> to;
    std::string exportDir;
    bool plan = false;
    bool names = false;
    AudioBurnOptions audio;
    VideoCdLayout video;
    // Kept as the raw KIND:PATH text; ParseCopySource splits it later, in RunBurnCommand.
    std::string copy;
    uint32_t importSession = 0;
    // Optional rather than zero for absent, because 0 is a usable date: the first second of 1970.
    std::optional<uint32_t> date;
    SourceChanges changes;
    std::string cancelIn;
};

// Works in two passes: the loop collects options in any order, then the checks after it decide
// whether the combination describes exactly one sort of burn. A value that is missing or does not
// parse matches none of the branches and ends in the last else, which refuses it.
bool ParseOptions(std::span<char*> args, BurnOptions* o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string a = args[i];
        const bool hasValue = i + 1 < args.size();
        // The body is empty because these parsers get &i and step over their own values; the
        // branches below advance i themselves.
        if (ParseAudioOption(args, &i, &o->audio) || o->video.ParseOption(args, &i) ||
            o->changes.ParseOption(args, &i)) {
        } else if (a == "--format" && hasValue && ParseNumber(args[i + 1], &o->image.format)) {
            ++i;
        } else if (a == "--speed" && hasValue && ParseNumber(args[i + 1], &o->speed)) {
            ++i;
        } else if (a == "--import" && hasValue && ParseNumber(args[i + 1], &o->importSession) &&
                   o->importSession != 0) {
            // emplace() engages the optional before the number is parsed. A bad number leaves it
            // engaged, but the arguments are then refused, so that value is not used.
            ++i;
        } else if (a == "--date" && hasValue && ParseNumber(args[i + 1], &o->date.emplace())) {
            ++i;
        } else if (a == "--title" && hasValue) {
            o->title = args[++i];
        } else if (a == "--to" && hasValue) {
            o->to.push_back(args[++i]);
        } else if (a == "--cancel-in" && hasValue) {
            o->cancelIn = args[++i];
        } else if (a == "--copy" && hasValue) {
            o->copy = args[++i];
        } else if (a == "--export" && hasValue) {
            o->exportDir = args[++i];
        } else if (a == "--xa") {
            o->image.xa = true;
        } else if (a == "--apple") {
            o->image.apple = true;
        } else if (a == "--sao") {
            o->sao = true;
        } else if (a == "--simulate") {
            o->simulate = true;
        } else if (a == "--plan") {
            o->plan = true;
        } else if (a == "--names") {
            o->names = true;
        } else if (a == "--close-disc") {
            // Only one bare word is taken as the source folder. A second one fails the empty()
            // test and falls through to the refusal.
            o->closeDisc = true;
        } else if (!a.starts_with("--") && o->source.empty()) {
            o->source = a;
        } else {
            return false;
        }
    }
    if (!o->cancelIn.empty() && o->cancelIn != "preparing" && o->cancelIn != "lead-in" &&
        o->cancelIn != "writing" && o->cancelIn != "closing")
        return false;
    // A copy takes its content from the source disc, so it excludes a folder, audio files and a
    // movie layout. From here on, each path also demands at least one --to, which lets
    // RunBurnCommand read o.to[0] unchecked.
    if (!o->copy.empty())
        return o->source.empty() && o->audio.files.empty() && !o->video.Wanted() && !o->to.empty();
    if (o->video.Wanted())
        return o->video.Complete() && o->source.empty() && o->audio.files.empty() && !o->to.empty();
    // A folder counts as data only together with --format. A folder without it makes data false
    // while source is not empty, so the burn is refused even when audio files are given; audio
    // alone passes with no format.
    const bool data = !o->source.empty() && o->image.format != 0;
    return (data || (o->source.empty() && !o->audio.files.empty())) && !o->to.empty() &&
           AudioBurnLayout(o->audio, data, kLayoutData) != 0;
}

// One emulated recorder per drive destination, with the device layer over them.
class Recorders {
  public:
    // `spec` is KIND, state:FILE or emulated:N.
    bool Add(const std::string& spec) {
        // 9 is the length of "emulated:", so "emulated:2" passes on "2".
        if (spec.starts_with("emulated:"))
            return AddDescribed(spec.substr(9));
        std::shared_ptr<emu::Medium> medium;
        // Stays empty for a blank disc, which tells Finish that there is no file to save the
        // medium to.
        std::string state;
        if (spec.starts_with("state:")) {
            state = spec.substr(6);
            std::string error;
            medium = emu::LoadMediumState(state, &error);
            if (!medium) {
                std::fprintf(stderr, "imagetool burn: %s\n", error.c_str());
                return false;
            }
        } else {
            std::string name = spec;
            // The lambda takes unsigned char because tolower is undefined for negative values,
            // which a plain char may hold. "DVD+R" and "dvd+r" thus name the same kind.
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            const auto kind = emu::BlankKindFromName(name);
            if (!kind)
                return false;
            medium = emu::MakeBlankMedium(*kind);
        }
        // The model is chosen before Plug, since the medium is moved away there and can no longer
        // be asked whether it is a DVD.
        emu::RecorderModel model =
            medium->IsDvd() ? emu::DvdRecorderModel() : emu::CdRecorderModel();
        ids_.push_back(devices_.Plug(std::move(model), std::move(medium)));
        states_.push_back(state);
        return true;
    }
    // Drive N (from 0) of the description file scripts/with-emulated-drives names, with its
    // faults; its medium goes back to its state file.
    bool AddDescribed(const std::string& number) {
        emu::DescribedDrive d;
        if (!DescribedDriveFromEnvironment(number, &d))
            return false;
        // Plugging comes first because the faults are set on the recorder that the registry finds
        // under the new id.
        ids_.push_back(devices_.Plug(d.model, d.medium));
        emu::ApplyDescribedFaults(*devices_.Registry().Recorder(ids_.back()), d.faults);
        states_.push_back(d.statePath);
        return true;
    }
    // The copy source's drive, plugged before the destinations and never saved back; a plain
    // reader opens no command channel, so only its block driver tells of the medium.
    bool AddSource(const CopySource& source) {
        if (source.kind == "emulated") {
            emu::DescribedDrive d;
            if (!DescribedDriveFromEnvironment(source.path, &d))
                return false;
            // Its faults hold as the description file says: a read error fails its reads.
            const std::string id = devices_.Plug(d.model, d.medium);
            emu::ApplyDescribedFaults(*devices_.Registry().Recorder(id), d.faults);
            hasSource_ = true;
            return true;
        }
        return AddStateSource(source.path, source.kind == "reader");
    }
    bool AddStateSource(const std::string& state, bool plainReader) {
        std::string error;
        std::shared_ptr<emu::Medium> medium = emu::LoadMediumState(state, &error);
        if (!medium) {
            std::fprintf(stderr, "imagetool burn: %s\n", error.c_str());
            return false;
        }
        // A plain reader is chosen whatever the medium is; otherwise the medium decides between
        // the DVD and CD recorder.
        emu::RecorderModel model = plainReader       ? emu::PlainReaderModel()
                                   : medium->IsDvd() ? emu::DvdRecorderModel()
                                                     : emu::CdRecorderModel();
        devices_.Plug(std::move(model), std::move(medium));
        hasSource_ = true;
        return true;
    }
    // Needs at least one destination drive: ids_[0] is not checked here, so callers test that
    // their drive list is not empty first.
    platform::emulator::EmulatedRecorder& First() { return *devices_.Registry().Recorder(ids_[0]); }
    bool HasSource() const { return hasSource_; }
    deviceRef Source() const { return source_; }
    // Returns the destinations alone. The source was plugged first, so its reference is taken from
    // the front: with a source and two destinations, three references come back from the devices
    // and two are returned. Source() is kNoDeviceRef until this has run.
    std::vector<deviceRef> Start() {
        std::vector<deviceRef> refs = devices_.Start();
        if (hasSource_ && !refs.empty()) {
            source_ = refs.front();
            refs.erase(refs.begin());
        }
        return refs;
    }
    void RunLoop() { devices_.RunLoop(); }
    // Saves state-file media back and exports every medium into dir/dN.
    bool Finish(const std::string& exportDir) {
        bool ok = true;
        for (size_t i = 0; i < ids_.size(); ++i) {
            // Asked from the recorder at the end, because Plug was given the medium and this class
            // keeps no pointer to it.
            std::shared_ptr<emu::Medium> m = devices_.Registry().Recorder(ids_[i])->CurrentMedium();
            std::string error;
            if (!states_[i].empty() && !emu::SaveMediumState(*m, states_[i], &error))
                ok = false, std::fprintf(stderr, "imagetool burn: %s\n", error.c_str());
            if (exportDir.empty())
                continue;
            // Directories count from 1, like the writer numbers that Poll prints: the first
            // recorder's medium goes to d1.
            const auto dir = std::filesystem::path(exportDir) / ("d" + std::to_string(i + 1));
            std::filesystem::create_directories(dir);
            if (!emu::ExportMedium(*m, dir.string(), &error))
                ok = false, std::fprintf(stderr, "imagetool burn: %s\n", error.c_str());
        }
        return ok;
    }

  private:
    EmulatedDevices devices_;
    // Parallel vectors: entry i of both belongs to destination i, in the order of the --to
    // options. Code that adds to one must add to the other, as Finish indexes both with one
    // counter.
    std::vector<std::string> ids_, states_;
    bool hasSource_ = false;
    deviceRef source_ = kNoDeviceRef;
};

// The handle is a plain value, boxed on the heap so that unique_ptr can own it. The box is freed
// after BP_Delete has read the handle from it.
struct BurnDeleter {
    void operator()(BPRef* ref) const {
        BP_Delete(*ref);
        delete ref;
    }
};

// The destinations: one image file, or recorders.
bool SetDestinations(BPRef ref, const BurnOptions& o, Recorders& recorders,
                     std::vector<deviceRef>* drives) {
    for (const std::string& to : o.to) {
        const bool image = to.starts_with("image:"), iso = to.starts_with("iso:");
        if (image || iso) {
            // An image file must be the sole destination. With two --to options the burn is
            // refused, whichever of them names the image.
            if (o.to.size() != 1)
                return false;
            BP_SetDstImageFilePath(ref, to.substr(image ? 6 : 4).c_str(), image ? 1 : 2);
            // An image destination plugs no drives, but a copy's source drive must still be
            // started here, or SetCopySource would get no reference for it. The drives list stays
            // empty, and later code takes that as the sign that there is no recorder.
            if (recorders.HasSource())
                recorders.Start();
            return BP_SetDstDevice(ref, kImageFileDeviceRef) == 0;
        }
        const bool drive = to.starts_with("drive:");
        if (!drive && !to.starts_with("state:") && !to.starts_with("emulated:"))
            return false;
        // "drive:" is stripped because Add expects a bare kind; the other two prefixes are left
        // on, since Add tells them apart by them.
        if (!recorders.Add(drive ? to.substr(6) : to))
            return false;
    }
    *drives = recorders.Start();
    // Each destination must have produced one reference; fewer would shift the writers against the
    // --to options.
    if (drives->size() != o.to.size())
        return false;
    auto* list = static_cast<deviceRef*>(std::malloc(drives->size() * sizeof(deviceRef)));
    std::copy(drives->begin(), drives->end(), list);
    if (BP_SetDstDriveList(ref, list, static_cast<uint16_t>(drives->size())) != 0)
        return false;
    for (deviceRef d : *drives) {
        // Without --speed the call is left out, so the handle keeps its own setting.
        if (o.speed != 0)
            BP_SetWriteSpeed(ref, d, static_cast<uint16_t>(o.speed));
    }
    return true;
}

// Polls as a window does, printing each phase change; true when every writer completed.
// The points of a copy that track at once would not keep, as the windows' alert names them.
void PrintTrackAtOncePoints(const BP_TrackAtOncePoints& points) {
    using Fate = BP_TrackAtOncePoint::Fate;
    // The else branch takes the remaining fate, a point that is left out.
    for (const BP_TrackAtOncePoint& p : points.named) {
        const unsigned index = p.index, track = p.track;
        if (p.fate == Fate::kMoved)
            std::fprintf(stderr, "imagetool: track at once moves index %u track %u from %u to %u\n",
                         index, track, p.sourceBlock, p.trackAtOnceBlock);
        else if (p.fate == Fate::kSilenced)
            std::fprintf(stderr,
                         "imagetool: track at once silences the pre-gap of track %u at %u\n", track,
                         p.sourceBlock);
        else if (p.fate == Fate::kZeroed)
            std::fprintf(stderr,
                         "imagetool: track at once zeroes the pre-gap of track %u at %u\n", track,
                         p.sourceBlock);
        else
            std::fprintf(stderr, "imagetool: track at once leaves out index %u track %u at %u\n",
                         index, track, p.sourceBlock);
    }
    // The named list can be shorter than the total. With 40 points of which 32 are named, the last
    // line reports 8 more.
    if (points.total > points.named.size())
        std::fprintf(stderr, "imagetool: and %llu more points\n",
                     static_cast<unsigned long long>(points.total - points.named.size()));
}

// A refused plan; one that does not fit its disc also names what it needs and what the disc
// holds, in blocks, and a copy that track at once would not keep each point it would not.
int FailPlan(int16_t code, const char* what, const BP_RuntimeSharedData& shared) {
    // Zero needed blocks means that no shortfall was recorded, so refusals for other reasons skip
    // this line.
    if (const BP_SpaceShortfall& s = shared.spaceShortfall; s.neededBlocks != 0)
        std::fprintf(stderr, "imagetool: space needed %llu blocks, the disc holds %llu\n",
                     static_cast<unsigned long long>(s.neededBlocks),
                     static_cast<unsigned long long>(s.roomBlocks));
    if (code == engine_error::kCopyNeedsSessionAtOnce)
        PrintTrackAtOncePoints(shared.trackAtOncePoints);
    return Fail(code, what);
}

// Runs the device loop between looks at the shared block, then prints a summary per reader, writer
// and source file. The answer needs more than finished writers: a read error or a changed source
// file also makes it false.
bool Poll(BP_RuntimeSharedData* shared, Recorders& recorders) {
    std::vector<int16_t> shown(shared->numWriters, -1);
    for (;;) {
        // Read before the phases, not after. If the burn ends during the scan, ended is still
        // false and one more round runs, so the last phase change is still printed.
        const bool ended = BP_HasBurnEnded(shared);
        for (uint16_t i = 0; i < shared->numWriters; ++i) {
            const int16_t phase = shared->writers[i].phase.load();
            if (phase != shown[i])
                std::printf("writer %u phase %d\n", i + 1, phase), shown[i] = phase;
        }
        if (ended)
            break;
        recorders.RunLoop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bool ok = shared->readErrorCode == 0;
    std::printf("read error %d blocks %u of %u\n", shared->readErrorCode, shared->blocksRead.load(),
                shared->totalBlocks.load());
    if (shared->readErrorBlock != kNoErrorBlock)
        std::printf("unreadable block %u track %u\n", shared->readErrorBlock,
                    shared->readErrorTrack);
    // Unreadable audio blocks, run-outs and indexes are reported but leave ok alone: a burn can
    // complete with them.
    if (const BP_UnreadableBlocks& silent = shared->unreadable; silent.count != 0)
        std::printf("unreadable audio blocks %u first %u track %u\n", silent.count, silent.first,
                    silent.firstTrack);
    for (const BP_RunOutTaken& runOut : shared->unreadable.runOuts) {
        std::printf("unreadable run-out track %u blocks %u\n", runOut.track, runOut.blocks);
        if (runOut.block != kNoErrorBlock)
            std::printf("unreadable run-out block %u track %u\n", runOut.block, runOut.track);
    }
    for (const BP_IndexUnsure& index : shared->unreadable.indexes)
        std::printf(index.lost ? "lost index %u track %u\n" : "unsure index %u track %u\n",
                    unsigned{index.index}, unsigned{index.track});
    for (uint16_t i = 0; i < shared->numWriters; ++i) {
        const BP_WriterRTInfo& w = shared->writers[i];
        std::printf("writer %u error %d sense %02X/%02X/%02X written %u\n", i + 1,
                    w.errorCode.load(), w.curSense.key, w.curSense.code, w.curSense.qualifier,
                    w.sectorsWritten.load());
        if (const std::string disc = BP_DiscEndSentence(w.discEnd); !disc.empty())
            std::printf("disc %u: %s\n", i + 1, disc.c_str());
        if (w.imageFailure.error != 0)
            std::printf("writer %u image %s\n", i + 1, imageFailureText(w.imageFailure).c_str());
        // Both parts are needed: a writer can be free of errors and still not have reached the
        // ended phase.
        ok = ok && w.errorCode.load() == 0 && w.phase.load() == kPhaseEnded;
    }
    for (const FS_SourceProblem& problem : shared->sourceProblems)
        std::printf("source file %s: %s%s\n", FS_SourceProblemText(problem.kind),
                    problem.path.c_str(), problem.resourceFork ? " (resource fork)" : "");
    return ok && shared->sourceProblems.empty();
}

// Whether the first writer has reached `stage` of --cancel-in.
bool AtStage(const std::string& stage, const BP_RuntimeSharedData& shared) {
    const BP_WriterRTInfo& w = shared.writers[0];
    const int16_t phase = w.phase.load();
    if (stage == "preparing")
        return phase == kPhasePreparing || phase == kPhaseFillingCache;
    if (stage == "lead-in")
        return phase == kPhaseWriting && w.sectorsWritten.load() == 0;
    // Doubles the written count instead of halving the total, so an odd total is not rounded down:
    // of 1001 blocks, 500 give 1000 and are too few, 501 give 1002 and pass. The 64-bit product
    // keeps a large count from wrapping.
    if (stage == "writing")
        return phase == kPhaseWriting &&
               uint64_t{w.sectorsWritten.load()} * 2 >= shared.totalBlocks.load();
    // Reached for "closing" alone, because ParseOptions has refused other stage names.
    return phase == kPhaseClosingSession;
}

// Cancel as the windows' button does, before the first recorder's first command of the stage.
// True in the answer once the cancel has been asked for.
std::shared_ptr<std::atomic<bool>> CancelIn(const std::string& stage, BP_RuntimeSharedData* shared,
                                            platform::emulator::EmulatedRecorder& recorder) {
    // Shared between the listener, which the recorder keeps, and the caller, who looks at it after
    // the burn. It is atomic because the two may run on different threads.
    auto armed = std::make_shared<std::atomic<bool>>(true);
    recorder.SetCommandListener([stage, shared, armed] {
        // The armed flag makes the cancel fire once, however many commands follow in the same
        // stage.
        if (!armed->load() || shared->writers == nullptr || !AtStage(stage, *shared))
            return;
        armed->store(false);
        std::printf("cancelled %s\n", stage.c_str());
        // bAbort is for the whole burn, while bForceQuit is raised for the first writer only.
        shared->bAbort = true;
        shared->writers[0].bForceQuit = true;
    });
    return armed;
}

// ": " and the first writer's failed recorder command or image write; empty for none.
std::string FirstRecorderFailure(const BP_RuntimeSharedData& shared) {
    // Writers are searched in order, and within one writer a recorder failure goes before an image
    // failure. If writer 1 is clean and writer 2 failed, writer 2's text is returned.
    for (uint16_t i = 0; i < shared.numWriters; ++i) {
        if (const RecorderFailure& f = shared.writers[i].recorderFailure; f.command != nullptr)
            return ": " + recorderFailureText(f);
        if (const ImageFailure& f = shared.writers[i].imageFailure; f.error != 0)
            return ": " + imageFailureText(f);
    }
    return {};
}

}  // namespace

// Returns 2 for unusable arguments, 1 for a burn or preparation that failed and 0 when everything
// succeeded. The result line and the exit code can differ: a completed burn still returns 1 if a
// medium could not be saved or items of the folder were left out.
int RunBurnCommand(std::span<char*> args) {
    BurnOptions o;
    if (!ParseOptions(args, &o))
        return Usage();
    // Declared before the scope object that refers to it, so it is destroyed after it. Without
    // --date it is built with 0 but not put in force.
    engine::SetDateSource dates(o.date.value_or(0));
    std::optional<engine::ScopedDateSource> datesInForce;
    if (o.date)
        datesInForce.emplace(dates);
    CopySource copy;
    if (!o.copy.empty() && !ParseCopySource(o.copy, &copy))
        return Usage();
    FolderReadResult read;
    FS_TreePtr tree = o.source.empty() || o.video.Wanted() || !o.copy.empty()
                          ? nullptr
                          : LayoutFromFolder(o.source, o.title, {}, &read);
    // A null tree is normal for audio, movies and copies, whose source is empty; with a source
    // given it means that the folder could not be read.
    if (!tree && !o.source.empty())
        return 1;
    o.video.Make(o.title);
    // Looking at the first destination is enough, as SetDestinations refuses an image mixed with
    // others.
    const bool toImage = o.to[0].starts_with("image:") || o.to[0].starts_with("iso:");
    BP_RuntimeSharedData* shared = nullptr;
    // The route sits above the low eight bits and the layout within them: a route of 2 with a
    // layout of 5 would give 0x205.
    const BurnType type =
        !o.copy.empty()
            ? CopyBurnType(copy, toImage)
            : (toImage ? kRouteToImageFile : kRouteToRecorders) << 8 |
                  (o.video.Wanted() ? o.video.Layout()
                                    : AudioBurnLayout(o.audio, tree != nullptr, kLayoutData));
    std::unique_ptr<BPRef, BurnDeleter> burn(
        new BPRef(BP_Create(type, &shared, static_cast<uint16_t>(o.to.size()))));
    const BPRef ref = *burn;
    Recorders recorders;
    std::vector<deviceRef> drives;
    // Must come before SetDestinations, which starts the devices; Start takes the first plugged
    // drive for the source.
    if (CopiesFromDrive(copy) && !recorders.AddSource(copy))
        return 1;
    if (ref == 0 || !SetDestinations(ref, o, recorders, &drives))
        return Usage();
    if (!SetAudioTracks(ref, &o.audio))
        return Usage();
    // Merging needs both a data tree to merge into and a recorder whose disc holds the old
    // session, so audio-only burns and image destinations end here.
    if (o.importSession != 0 &&
        (!tree || drives.empty() || !ImportPreviousSession(drives[0], o.importSession, tree.get())))
        return 1;
    if (!o.copy.empty() && !SetCopySource(ref, copy, recorders.Source()))
        return 1;
    // The handle gets a bare pointer and the tree stays owned here. It is declared before the
    // handle's owner, so it outlives the handle on early returns too.
    BP_SetDataTree(ref, tree.get());
    o.video.Apply(ref);
    BP_SetDataDiscFormat(ref, o.image.format);
    BP_SetISO9660_XA(ref, o.image.xa);
    BP_SetISO9660_AppendAppleExt(ref, o.image.apple);
    BP_SetSAO(ref, o.sao);
    BP_SetSimulate(ref, o.simulate);
    BP_SetCloseDisc(ref, o.closeDisc);
    BP_SetThreadCreatorCallback(ref, TC_ThreadCreateCB);
    if (!drives.empty())
        AppendBehindUsedBlocks(ref, drives[0]);
    // A copy's plan is always shown: its tracks come from the source.
    const bool printsPlan = o.plan || !o.copy.empty();
    // PrintPlan wins when both --plan and --names are given. With neither, and no copy, rc is 0
    // and a refusal shows up at BP_Burn below, reported in the same way.
    if (int16_t rc = printsPlan ? PrintPlan(ref)
                     : o.names  ? BP_PrepareBurn(ref, nullptr, nullptr)
                                : 0)
        return FailPlan(rc, "the burn could not be planned", *shared);
    if (o.names)
        PrintNameChanges(*shared);
    if (o.changes.Wanted() && drives.empty())
        return Usage();
    // Started before BP_Burn, so that the fixture is in place when the first recorder gets its
    // first WRITE.
    if (o.changes.Wanted())
        o.changes.Start(recorders.First());
    if (!o.cancelIn.empty() && drives.empty())
        return Usage();
    std::shared_ptr<std::atomic<bool>> cancelArmed;
    if (!o.cancelIn.empty())
        cancelArmed = CancelIn(o.cancelIn, shared, recorders.First());
    if (int16_t rc = BP_Burn(ref))
        return FailPlan(rc, "the burn could not start", *shared);
    bool ok = Poll(shared, recorders);
    // The flag is cleared by the listener, so a false value means that the stage was reached. With
    // no --cancel-in the pointer is null and nothing was asked.
    const bool cancelAsked = cancelArmed && !cancelArmed->load();
    const BP_WriterRTInfo& first = shared->writers[0];
    const bool cancelled = BP_BurnOutcomeOf(first.errorCode.load(), cancelAsked, first.discEnd) ==
                           BP_BurnOutcome::kCancelled;
    // A cancelled burn is not a success, even if Poll found no error.
    ok = ok && !cancelled;
    // Copied to a string now, because the shared block it is read from must not be used once the
    // handle is deleted.
    const std::string failure = FirstRecorderFailure(*shared);
    o.changes.Finish();
    for (deviceRef d : drives)
        DC_LockDevice(d, 0);  // the writer leaves its hold to the windows
    burn.reset();
    // Waits until no burn thread is left, so that none can still touch a medium while Finish saves
    // and exports it.
    while (TC_RunningThreadCount() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool saved = recorders.Finish(o.exportDir);
    // A failed recorder command ends the last line with what the recorder reported.
    std::printf("result %s%s\n",
                ok          ? "completed"
                : cancelled ? "cancelled"
                            : "failed",
                failure.c_str());
    if (read.problems != 0)
        std::fprintf(stderr, "imagetool burn: %zu item(s) of the folder are not on the disc\n",
                     read.problems);
    return ok && saved && read.problems == 0 ? 0 : 1;
}
