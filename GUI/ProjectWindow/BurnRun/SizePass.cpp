// The size pass before a burn and the space checks that follow it. The passes run on workers;
// everything they show goes through the main thread.

#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <future>
#include <optional>
#include <string_view>
#include <utility>

#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/MPEG/MU_MPEG.h"
#include "Engine/MPEG/VideoTrackInfo.h"
#include "Engine/Planning/PrepareBurn.h"
#include "Engine/Planning/ProducerFactory.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Errors/ErrorManager.h"
#include "GUI/ProjectWindow/BurnRun/BurnHandleFreeing.h"
#include "GUI/ProjectWindow/BurnRun/SizeJob.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace gui {

using platform::kit::performOnMainThread;
using platform::kit::Sheet;
using platform::kit::UserDefaults;

namespace {

constexpr uint64_t kVideoBlockMarginBytes = 10'485'760;
constexpr uint64_t kQuietVideoParseBytes = 500'000;

struct BiggestFork {
    const std::atomic<bool>& stop;
    uint64_t bytes = 0;
};

void BiggestForkCB(FS_Node* node, int32_t* stop, void* context, uint16_t /*depth*/,
                   int32_t* /*skip*/) {
    auto& biggest = *static_cast<BiggestFork*>(context);
    if (biggest.stop.load()) {
        *stop = 1;
        return;
    }
    if (IsFolderNode(node) != 0)
        return;
    biggest.bytes = std::max({biggest.bytes, dataActualSizeNode(node), rsrcActualSizeNode(node)});
}

// The largest data or resource fork of the tree, in bytes; the walk ends early once `stop`
// is set (a layout of millions of items takes a while).
uint64_t BiggestForkBytes(FS_Tree* tree, const std::atomic<bool>& stop) {
    BiggestFork biggest{stop};
    uint16_t depth = 0;
    if (tree != nullptr)
        WalkWholeTree(tree, BiggestForkCB, &biggest, &depth);
    return biggest.bytes;
}

// The refusal of a file the format cannot record, naming it: an ISO 9660 or Joliet limit
// with that format's own alert, any other with the engine's title for it.
std::pair<QString, QString> FileTooLargeTexts(const OversizedFile& file) {
    const QString detail = QString::fromStdString(OversizedFileText(file));
    if (std::string_view(file.limit.fileSystem) == "ISO 9660")
        return {GuiString(GuiKey("ISO9660 Size Limitation")),
                detail + u' ' + GuiString(GuiKey("ISO9660 file size is limited"))};
    QString title;
    ErrorManager::returnErrorStringsSenseTitleStringMessageString(engine_error::kFileTooLarge,
                                                                  nullptr, &title, nullptr);
    return {title, detail};
}

// The tracks whose file holds nothing to burn, each as "Track N, path: reason"; a file that
// is gone was named by the link check. Opens the files: a worker's work.
QStringList UnusableTrackLines(FS_List* tracks) {
    QStringList lines;
    const uint32_t count = tracks != nullptr ? SizeOfList(tracks) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const QString path =
            QString::fromUtf8(GetFullPathNameNode(NodeAtIndex(tracks, static_cast<uint32_t>(i))));
        const std::optional<LeftOutReason> problem = trackFileProblem(path);
        if (problem && problem != LeftOutReason::kMissing)
            lines << platform::kit::format(GuiString(GuiKey("Unusable Track Line")), i + 1, path,
                                           leftOutReasonText(*problem));
    }
    return lines;
}

int ClampToInt(uint64_t value) {
    return static_cast<int>(std::min<uint64_t>(value, INT_MAX));
}

}  // namespace

// ---- what the passes read of the window ----

BaseLayoutWinCtlr::SizeJob BaseLayoutWinCtlr::SnapshotSizeJob() {
    const UserDefaults& defaults = UserDefaults::standard();
    SizeJob job;
    job.layoutType = currentLayoutType;
    job.formatType = formatType;
    job.destination = dstDriveRef;
    if (dstDriveRef == kImageFileDeviceRef)
        job.imagePath = cdImageWriterPath.toStdString();
    else if (dstDriveRef == kIsoWriterDeviceRef)
        job.imagePath = ISOImageWriterPath.toStdString();
    job.tree = dataModel() != nullptr ? dataModel()->treeData() : nullptr;
    job.audio = audioModel() != nullptr ? audioModel()->listData() : nullptr;
    job.video = videoModel() != nullptr ? videoModel()->listData() : nullptr;
    job.useCDXA = useCDXAFormat;
    job.useAppleExt = useAppleExt;
    job.isoNames = {ISO9660_volumeSetNameStr.toStdString(), ISO9660_systemNameStr.toStdString(),
                    ISO9660_publisherNameStr.toStdString(), ISO9660_preparerNameStr.toStdString()};
    job.useSAO = useSAO;
    job.simulate = simulateWrite;
    job.volumeBalance = volumeBalance;
    job.showProgress = needShowDataProcessProgBar;
    job.verifyType = defaults.integerForKey(PYQVerifyDataTypeKey) != 0 ? 2 : 1;
    job.speed = burningSpeed;
    job.closeDisc = closeDiscMethod != 2;
    job.cacheKB = cacheMultiplier * burningSpeed;

    SpaceFigures& figures = job.figures;
    figures.formatType = formatType;
    figures.onlyACd = currentLayoutType != kLayoutData && currentLayoutType != kLayoutMP3;
    figures.imageDestination = job.imageDestination();
    figures.hasDisc = discInfo != nullptr;
    if (discInfo != nullptr) {
        figures.freeBlocks = discInfo->freeBlocks;
        figures.discIsDvd = discInfo->mediaType == 1;
    }
    job.keepHandle = keepsSizedHandle;
    // Every handle made from the job, the size pass's and the base start's, writes such a
    // disc behind what it holds.
    job.setsUsedBlocks = !job.imageDestination() && GDT_OverwritesInPlace(discInfo.get());
    job.usedBlocks = job.setsUsedBlocks ? discInfo->usedBlocks : 0;
    figures.overburnSwitch = defaults.boolForKey(PYQOverburnKey);
    if (DeviceListManager* list = updatedDeviceList(); list != nullptr && !job.imageDestination())
        figures.driveOverburns =
            list->driveSupportOverburn(list->getIndexOfDeviceByRef(dstDriveRef));
    figures.overburnBlocks = overburnAllowanceBlocks(defaults.integerForKey(PYQOverburnMinKey),
                                                     defaults.integerForKey(PYQOverburnSecKey),
                                                     defaults.integerForKey(PYQOverburnFrameKey));
    return job;
}

::BPRef BaseLayoutWinCtlr::CreateJobHandle(const SizeJob& job, bool audioPass,
                                           BP_RuntimeSharedData** shared) {
    const bool image = audioPass ? job.destination == kImageFileDeviceRef : job.imageDestination();
    const BurnType type = (image ? 0x100u : 0x200u) | static_cast<uint32_t>(job.layoutType);
    const ::BPRef ref = BP_Create(type, shared, 1);
    if (ref == 0)
        return 0;
    if (!audioPass)
        BP_SetVerifyType(ref, job.verifyType);
    BP_SetDstDevice(ref, image ? kImageFileDeviceRef : job.destination);
    if (!audioPass)
        BP_SetDataTree(ref, job.tree);
    if (job.audio != nullptr)
        BP_SetAudioList(ref, job.audio);
    BP_SetThreadCreatorCallback(ref, TC_ThreadCreateCB);
    if (image) {
        BP_SetDstImageFilePath(ref, job.imagePath.c_str(), job.imageKind());
        BP_SetSimulate(ref, false);
    }
    if (!audioPass) {
        BP_SetDataDiscFormat(ref, static_cast<DataDiscFormat>(job.formatType & 0xFFFF));
        BP_SetISO9660_XA(ref, job.useCDXA);
        BP_SetISO9660_AppendAppleExt(ref, job.useAppleExt);
        const iso9660::VolumeNames& names = job.isoNames;
        BP_SetISO9660_VolumeNames(ref, names.volumeSet.c_str(), names.system.c_str(),
                                  names.publisher.c_str(), names.preparer.c_str());
        BP_SetSAO(ref, job.useSAO);
        if (job.setsUsedBlocks)
            BP_SetDVDPlusRWUsedBlocks(ref, job.usedBlocks);
    }
    return ref;
}

// ---- the passes (workers) ----

void BaseLayoutWinCtlr::dataProcessThreadFunction() {
    SizeJob job;
    if (!performOnMainThread([&] { job = SnapshotSizeJob(); }, true))
        return;
    if (job.tree != nullptr && (job.tree = sizePassTree(job.tree)) == nullptr)
        return;
    RunSizePass(std::move(job), false);
}

FS_Tree* BaseLayoutWinCtlr::sizePassTree(FS_Tree* tree) {
    return tree;
}

void BaseLayoutWinCtlr::audioProcessFunction() {
    SizeJob job;
    if (performOnMainThread([&] { job = SnapshotSizeJob(); }, true))
        RunSizePass(std::move(job), true);
}

void BaseLayoutWinCtlr::RunSizePass(SizeJob job, bool audioPass) {
    SpaceFigures& figures = job.figures;
    figures.pass = audioPass ? SizePassKind::Audio : SizePassKind::Data;
    if (!audioPass) {
        // The generator refuses a fork its records cannot hold: name the file before the
        // engine's own error.
        figures.biggestForkBytes = BiggestForkBytes(job.tree, cancelConvert);
        const auto format = static_cast<DataDiscFormat>(job.formatType & 0xFFFF);
        if (const auto file = OversizedFileOfFormat(job.tree, format, &cancelConvert)) {
            performOnMainThread(
                [this, texts = FileTooLargeTexts(*file)] {
                    abandonBurn();
                    ShowAlert(texts.first, texts.second);
                },
                false);
            return;
        }
    }
    // Every layout with tracks, also the data pass of a disc with a data part: the engine
    // would refuse such a track with a bare error code. Name it instead.
    if (job.audio != nullptr) {
        if (const QStringList lines = UnusableTrackLines(job.audio); !lines.isEmpty()) {
            performOnMainThread(
                [this,
                 message = GuiString(GuiKey("Unusable Tracks")) + u'\n' + firstLinesNamed(lines)] {
                    abandonBurn();
                    ShowAlert(GuiString(GuiKey("Invalid Audio Track(s)")), message);
                },
                false);
            return;
        }
    }
    if (MeasureCancelled(0))
        return;
    BP_RuntimeSharedData* shared = nullptr;
    const ::BPRef ref = CreateJobHandle(job, audioPass, &shared);
    if (ref == 0) {
        std::fputs(audioPass ? "BP_Create error.....\n" : "BP_Create error....\n", stderr);
        RefuseBurn(nullptr, nullptr);
        return;
    }
    // Sizing only: the checks below judge the disc's room, with the user's own messages.
    BP_SetOverburnBlocks(ref, UINT32_MAX);
    uint32_t bytes[2] = {0, 0};
    const int16_t code = prepareMeasuredBurn(ref, &figures.blocksNeeded, bytes);
    if (MeasureCancelled(ref))
        return;
    const PlanRefusal refusal = PlanRefusal::Of(shared);
    const BP_SpaceShortfall& shortfall = refusal.spaceShortfall;
    const BP_NameChanges names = std::move(shared->nameChanges);
    const bool keep = job.keepHandle && !audioPass;
    if (!keep)
        BP_Delete(ref);
    figures.imageBytes = (uint64_t{bytes[0]} << 32) | bytes[1];
    if (!audioPass && job.showProgress)
        performOnMainThread([this] { EndProcessSheet(); }, false);
    // A layout past the last address of a CD is judged against the disc in the recorder,
    // as any other that does not fit.
    const bool pastTheDisc = code == engine_error::kLayoutDoesNotFit && !figures.imageDestination &&
                             figures.hasDisc && shortfall.neededBlocks > figures.freeBlocks;
    if (pastTheDisc) {
        figures.blocksNeeded =
            static_cast<uint32_t>(std::min<uint64_t>(shortfall.neededBlocks, UINT32_MAX));
        figures.onlyACd = figures.onlyACd || shortfall.onlyACd;
    } else if (code != 0) {
        performOnMainThread(
            [this, code, keep, ref, shared, refusal] {
                if (keep)
                    KeepSizedHandle(ref, shared);
                resultCode = code;
                abandonBurn();
                ErrorManager::displayRefusal(code, window(), &sense, &refusal);
            },
            false);
        return;
    }
    if (figures.imageDestination) {
        if (ImageFolderRefused(job.imagePath)) {
            if (keep)
                BP_Delete(ref);
            return;
        }
        figures.freeBytes = VYRUtils::freeBytesAtPath(QString::fromStdString(job.imagePath));
    }
    if (CheckedSpaceRefused(figures, job.imagePath)) {
        if (keep)
            BP_Delete(ref);
        return;
    }
    if (MeasureCancelled(keep ? ref : 0))
        return;
    // Balancing applies to the audio of audio CDs, mixed-mode and CD Extra discs.
    const bool balances = job.layoutType == kLayoutAudio || job.layoutType == kLayoutMixedMode ||
                          job.layoutType == kLayoutCDExtra;
    if (balances && job.volumeBalance && job.audio != nullptr && SizeOfList(job.audio) > 1)
        BalanceVolume();
    else if (!job.volumeBalance && job.audio != nullptr)
        ResetTrackGains(job.audio);  // no gain of an earlier balancing stays
    // Told now, before the options sheet or an image's start: every name the disc changes.
    performOnMainThread(
        [this, bytes = figures.imageBytes, blocks = figures.blocksNeeded, keep, ref, shared,
         renamed = renamedOnDiscText(names.named, names.total)] {
            if (keep)
                KeepSizedHandle(ref, shared);
            if (renamed.empty())
                FinishSizePass(bytes, blocks);
            else
                TellNamesChanged(renamed, bytes, blocks);
        },
        false);
}

void BaseLayoutWinCtlr::TellNamesChanged(const RenamedOnDiscText& renamed, uint64_t imageBytes,
                                         uint32_t blocks) {
    namesAlertUp_ = true;
    platform::kit::beep();
    const bool shown = platform::kit::Alert::beginSheet(
        window(), platform::kit::AlertStyle::Warning, GuiString(GuiKey("Names Changed Title")),
        renamed.message, {GuiString(GuiKey("Continue")), GuiString(GuiKey("Cancel"))},
        [this, alive = alive_.flag, imageBytes, blocks](int answer) {
            // A quit gave the burn up while it was up.
            if (!*alive || !std::exchange(namesAlertUp_, false))
                return;
            if (answer == platform::kit::kAlertFirstButtonReturn)
                FinishSizePass(imageBytes, blocks);
            else
                abandonBurn();
        },
        renamed.details);
    if (!shown && std::exchange(namesAlertUp_, false))
        abandonBurn();
}

// On the pass's worker: a Cancel of the measure (or a quit) drops what was measured here and
// leaves the burn; true when it did.
bool BaseLayoutWinCtlr::MeasureCancelled(::BPRef ref) {
    if (!cancelConvert.load())
        return false;
    if (ref != 0)
        BP_Delete(ref);
    performOnMainThread([this] { abandonBurn(); }, false);
    return true;
}

int16_t BaseLayoutWinCtlr::prepareMeasuredBurn(::BPRef ref, uint32_t* blocks, uint32_t* bytes) {
    measuredRef = ref;
    // A cancel that came before the handle was known is passed on here (both sides store
    // first, then look at the other's).
    if (cancelConvert.load())
        BP_Abort(ref);
    const int16_t code = BP_PrepareBurn(ref, blocks, bytes);
    measuredRef = 0;
    return code;
}

// On the main thread. A stale handle is refused by the engine, not freed twice.
void BaseLayoutWinCtlr::StopMeasure() {
    cancelConvert = true;
    if (const ::BPRef ref = measuredRef.load(); ref != 0)
        BP_Abort(ref);
}

void BaseLayoutWinCtlr::KeepSizedHandle(::BPRef ref, BP_RuntimeSharedData* shared) {
    if (BPRef != 0 && BPRef != ref)
        freeBurnHandleOffMainThread(BPRef);
    BPRef = ref;
    runTimeSharedData = shared;
}

// On a worker. A project keeps the image path of its last run, whose folder may be gone
// since: that is said, rather than the no space a missing folder has.
bool BaseLayoutWinCtlr::ImageFolderRefused(const std::string& imagePath) {
    if (ImageFolderExists(QString::fromStdString(imagePath)))
        return false;
    performOnMainThread(
        [this, imagePath] {
            abandonBurn();
            ShowImageFolderMissing(QString::fromStdString(imagePath));
        },
        false);
    return true;
}

bool BaseLayoutWinCtlr::ImageFolderExists(const QString& imagePath) {
    return QFileInfo(QFileInfo(imagePath).absolutePath()).isDir();
}

void BaseLayoutWinCtlr::ShowImageFolderMissing(const QString& imagePath) {
    ShowAlert(GuiString(GuiKey("Image Folder Missing Title")),
              platform::kit::format(GuiString(GuiKey("Image Folder Missing")),
                                    QFileInfo(imagePath).absolutePath()));
}

// On a worker: the verdict of the checks; true when the burn was refused.
bool BaseLayoutWinCtlr::CheckedSpaceRefused(const SpaceFigures& figures,
                                            const std::string& imagePath) {
    continueOverburn = false;
    switch (checkSpace(figures)) {
        case SpaceVerdict::Fits:
            return false;
        case SpaceVerdict::FitsByOverburning:
            if (AskOverburnQuestion())
                return false;
            RefuseBurn(nullptr, nullptr);
            return true;
        case SpaceVerdict::HfsLimit:
            RefuseBurn(GuiKey("HFS Limitation"), GuiKey("HFS size is limited"));
            return true;
        case SpaceVerdict::Iso9660Limit:
            RefuseBurn(GuiKey("ISO9660 Size Limitation"), GuiKey("ISO9660 file size is limited"));
            return true;
        case SpaceVerdict::ImageTooBig:
            RefuseBurn(GuiKey("Image Too Big"), GuiKey("Image Will Not Fit on Disc"));
            return true;
        case SpaceVerdict::NotEnoughSpace:
            break;
    }
    if (figures.imageDestination) {
        // The folder and both figures: the user frees room there or picks another folder.
        performOnMainThread(
            [this, folder = QFileInfo(QString::fromStdString(imagePath)).absolutePath(),
             needed = imageRoomNeeded(figures), free = figures.freeBytes] {
                abandonBurn();
                ShowAlert(GuiString(GuiKey("Not Enough Space")),
                          platform::kit::format(GuiString(GuiKey("Image Does Not Fit")), folder,
                                                VYRUtils::bytesToString(needed),
                                                VYRUtils::bytesToString(free)));
            },
            false);
        return true;
    }
    // The disc's own figures: what the layout needs, what the disc takes, and the blank that
    // would hold it.
    QString title, message;
    const uint64_t room =
        figures.hasDisc ? uint64_t{figures.freeBlocks} + overburnAllowance(figures) : 0;
    ErrorManager::spaceShortfallTitleMessage({figures.blocksNeeded, room, figures.onlyACd}, &title,
                                             &message);
    performOnMainThread(
        [this, title, message] {
            abandonBurn();
            ShowAlert(title, message);
        },
        false);
    return true;
}

void BaseLayoutWinCtlr::BalanceVolume() {
    cancelConvert = false;
    performOnMainThread([this] { BeginProcessSheet(GuiKey("Volume Balancing"), 100, true); }, true);
    balanceAudioVolume();
    performOnMainThread(
        [this] {
            if (!cancelConvert.load())
                EndProcessSheet();
        },
        false);
}

// ---- the video pass ----

namespace {

struct VideoTrack {
    FS_Node* node = nullptr;
    std::string path;
    QString title;
    uint64_t bytes = 0;
    bool parsed = false;
    bool bad = false;
};

struct ParseContext {
    BaseLayoutWinCtlr* window;
    bool show;
    uint64_t before;  // bytes of the tracks parsed before this one
};

void MUProgressCB(MURef /*ref*/, uint32_t /*size*/, uint32_t position, void* userData,
                  int* cancel) {
    auto& context = *static_cast<ParseContext*>(userData);
    if (!context.show)
        return;
    if (context.window->cancelConvert.load()) {
        *cancel = 1;
        return;
    }
    const int value = ClampToInt(context.before + position);
    BaseLayoutWinCtlr* window = context.window;
    performOnMainThread(
        [window, value] {
            if (auto* bar = window->outlet<QProgressBar>(QStringLiteral("PSprogressBar")))
                bar->setValue(value);
        },
        false);
}

}  // namespace

void BaseLayoutWinCtlr::videoProcessThreadFunction() {
    SizeJob job;
    std::vector<VideoTrack> tracks;
    const bool ok = performOnMainThread(
        [&] {
            job = SnapshotSizeJob();
            cancelConvert = false;
            const uint32_t count = job.video != nullptr ? SizeOfList(job.video) : 0;
            for (uint32_t i = 0; i < count; ++i) {
                FS_Node* node = NodeAtIndex(job.video, static_cast<uint32_t>(i));
                const auto* record = static_cast<const VideoTrackInfo*>(UsrData(node));
                if (record == nullptr)
                    continue;
                const MU_MPEG_Info& info = record->mpegInfo;
                const char* path = GetFullPathNameNode(node);
                tracks.push_back(
                    {node, path != nullptr ? path : "", QString::fromUtf8(GetTitleNode(node)),
                     info.fileSize,
                     info.audioPacks != 0 || info.videoPacks != 0 || info.unknownPacks != 0,
                     info.badPacks != 0});
            }
        },
        true);
    if (!ok)
        return;
    uint64_t total = 0;
    uint64_t unparsed = 0;
    for (const VideoTrack& track : tracks) {
        total += track.bytes;
        if (!track.parsed)
            unparsed += track.bytes;
    }
    const bool show = unparsed > kQuietVideoParseBytes;
    if (show)
        performOnMainThread(
            [this, unparsed] {
                BeginProcessSheet(GuiKey("Verifying Video Files"), ClampToInt(unparsed), true);
            },
            true);
    // The movies no disc can take as they stand, named in the refusal.
    LeftOutFiles invalid;
    const QString tooLong = GuiString(GuiKey("Movie Pack Too Long"));
    const auto noteInvalid = [&invalid, &tooLong](const std::string& path) {
        invalid.push_back({platform::kit::pathText(path.c_str()), LeftOutReason::kOther, tooLong});
    };
    ParseContext context{this, show, 0};
    for (VideoTrack& track : tracks) {
        if (cancelConvert.load())
            break;
        if (track.parsed || track.bad) {
            if (track.bad)
                noteInvalid(track.path);
            continue;
        }
        if (show)
            performOnMainThread(
                [this, title = track.title] {
                    if (auto* text = outlet<QLabel>(QStringLiteral("PStextField")))
                        text->setText(title);
                },
                false);
        MURef scan = MU_Init(track.path.c_str());
        if (scan == nullptr) {
            context.before += track.bytes;
            continue;
        }
        MU_MPEG_Info parsed{};
        const bool usable = MU_FullParse(scan, &parsed, MUProgressCB, &context) == 1;
        MU_Term(scan);
        context.before += track.bytes;
        // A stream that is not one keeps its record, to be parsed again next time.
        if (cancelConvert.load() || !usable) {
            std::free(parsed.iFrameIndex);
            if (cancelConvert.load())
                break;
            continue;
        }
        if (parsed.badPacks != 0)
            noteInvalid(track.path);
        // The record is the table's too: it takes the result on the main thread.
        performOnMainThread(
            [node = track.node, parsed]() mutable {
                if (auto* record = static_cast<VideoTrackInfo*>(UsrData(node))) {
                    std::free(record->mpegInfo.iFrameIndex);
                    record->mpegInfo = parsed;
                    parsed.iFrameIndex = nullptr;
                }
                std::free(parsed.iFrameIndex);
            },
            true);
    }
    if (show)
        performOnMainThread(
            [this] {
                if (auto* bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar")))
                    bar->setValue(bar->maximum());
                if (!cancelConvert.load())
                    EndProcessSheet();
            },
            false);
    if (cancelConvert.load()) {
        RefuseBurn(nullptr, nullptr);
        return;
    }
    if (!invalid.empty()) {
        performOnMainThread(
            [this, message = withLeftOutLines(
                       GuiString(GuiKey("Please Remove Invalid Video Track(s)")), invalid)] {
                abandonBurn();
                ShowAlert(GuiString(GuiKey("Invalid Video Track(s)")), message);
            },
            false);
        return;
    }
    SpaceFigures& figures = job.figures;
    figures.pass = SizePassKind::Video;
    figures.imageDestination = job.destination == kImageFileDeviceRef;
    figures.imageBytes = total;
    figures.blocksNeeded = static_cast<uint32_t>((total + kVideoBlockMarginBytes) / 2048);
    if (figures.imageDestination) {
        if (ImageFolderRefused(job.imagePath))
            return;
        figures.freeBytes = VYRUtils::freeBytesAtPath(QString::fromStdString(job.imagePath));
    }
    if (CheckedSpaceRefused(figures, job.imagePath))
        return;
    performOnMainThread(
        [this, total, blocks = figures.blocksNeeded] { FinishSizePass(total, blocks); }, false);
}

// ---- the overburn question ----

bool BaseLayoutWinCtlr::AskOverburnQuestion() {
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> future = answer->get_future();
    const bool queued = performOnMainThread(
        [this, answer] {
            auto* sheet = outlet<QDialog>(QStringLiteral("overburnWindow"));
            auto* ok = outlet<QPushButton>(QStringLiteral("overburnOKButton"));
            auto* cancel = outlet<QPushButton>(QStringLiteral("overburnCancelButton"));
            for (QPushButton* button : {ok, cancel})
                button->setEnabled(false);
            continueOverburn = false;
            const bool shown = Sheet::begin(sheet, window(), [this, answer](int) {
                answer->set_value(continueOverburn.load());
            });
            for (QPushButton* button : {ok, cancel})
                button->setEnabled(true);
            if (!shown)
                answer->set_value(false);
        },
        false);
    if (!queued)
        return false;
    // Released when quitting begins: the sheet then never answers.
    while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (platform::kit::terminationBegan())
            return false;
    return future.get();
}

uint32_t BaseLayoutWinCtlr::agreedOverburnBlocks() {
    if (!continueOverburn.load() || !isRecorderDestination(dstDriveRef))
        return 0;
    return overburnAllowance(SnapshotSizeJob().figures);
}

void BaseLayoutWinCtlr::overburnOK(QObject* /*sender*/) {
    continueOverburn = true;
    Sheet::end(outlet<QDialog>(QStringLiteral("overburnWindow")), 1);
}

void BaseLayoutWinCtlr::overburnCancel(QObject* /*sender*/) {
    continueOverburn = false;
    Sheet::end(outlet<QDialog>(QStringLiteral("overburnWindow")), 0);
}

// ---- the end of a pass (main thread) ----

void BaseLayoutWinCtlr::RefuseBurn(const char* titleKey, const char* messageKey) {
    performOnMainThread(
        [this, titleKey, messageKey] {
            abandonBurn();
            if (titleKey != nullptr)
                ShowAlert(titleKey, messageKey);
        },
        false);
}

void BaseLayoutWinCtlr::FinishSizePass(uint64_t imageBytes, uint32_t blocks) {
    if (quitWaits()) {
        abandonBurn();
        return;
    }
    sizedImageBytes = imageBytes;
    sizedBlocks = blocks;
    setWorking(Work::SizePass, false);
    // The layouts stay locked until the progress sheet is up or the burn is abandoned.
    setWorking(Work::Burn, true);
    if (dstDriveRef == kImageFileDeviceRef || dstDriveRef == kIsoWriterDeviceRef)
        threadsFinished = true;
    else
        presentBurnOptionSheet();
}

}  // namespace gui
