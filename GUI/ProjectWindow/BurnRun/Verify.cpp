// Reading a burnt data track back: every block (quick) or every file compared with its
// source (detailed), on a worker that reports through the run-time record and the log.

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "Engine/Burn/RuntimeSharedData.h"
#include "Engine/DPMs/FileSystem/FS_FileLoc.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/Queries/DiscActions.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Files/FS_FileWrapper.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"

namespace gui {

struct BaseLayoutWinCtlr::VerifyJob {
    std::atomic<bool> stop{false};
    // The first block or file that did not read or differs; the worker's until it has ended.
    QString failure;
};

namespace {

constexpr uint32_t kBlockBytes = 2048;
constexpr uint32_t kQuickPiece = 64;     // blocks a quick verify reads at once
constexpr uint32_t kDetailedPiece = 32;  // blocks a detailed verify compares at once
constexpr size_t kBufferBytes = 131072;
constexpr int kReadyTries = 600;
constexpr double kReadyPause = 0.3;
constexpr uint16_t kFirstDvdProfile = 0x10;

enum class Outcome { Passed, Failed, Cancelled };

QString Unread(uint32_t block) {
    return QStringLiteral("Block %1 of the disc did not read.").arg(block);
}

QString Title(FS_Node* node) {
    return QString::fromUtf8(GetTitleNode(node));
}

// What the worker reads and writes: the record of the finished burn (alive until the
// result sheet's OK, which comes only after the worker ended) and the per-burn log it owns.
struct VerifyRun {
    BP_RuntimeSharedData* shared = nullptr;
    std::FILE* log = nullptr;
    QString burnTime;
    std::shared_ptr<BaseLayoutWinCtlr::VerifyJob> job;
    uint8_t* buffer = nullptr;

    BP_WriterRTInfo& writer() const { return shared->writers[0]; }
    bool stopped() const { return job->stop.load(); }
    // Fails the verify with the sentence that names where.
    Outcome Fail(const QString& failure) const {
        job->failure = failure;
        return Outcome::Failed;
    }
    // The first block of `count` from `lba` that does not read (each read alone); `lba` when
    // all of them read on their own.
    uint32_t FirstUnread(uint32_t lba, uint32_t count) const {
        for (uint32_t i = 0; i < count; ++i)
            if (!Read(buffer, lba + i, 1))
                return lba + i;
        return lba;
    }
    bool dvd() const { return writer().mediaProfile > kFirstDvdProfile; }
    bool Read(uint8_t* into, uint32_t lba, uint32_t count) const {
        return GDT_Get2048DataBlocks(writer().deviceRef, into, lba, count, dvd()) == 0;
    }
};

// The drive may still be finishing the session: wait until it reads the track's start.
void WaitUntilReadable(const VerifyRun& run) {
    for (int tries = 0; tries < kReadyTries && !run.stopped(); ++tries) {
        if (run.Read(run.buffer, run.writer().startVerifyLBA, kDetailedPiece))
            return;
        platform::kit::sleepFor(kReadyPause);
    }
}

Outcome QuickVerify(const VerifyRun& run) {
    const uint32_t total = run.writer().totalVerifyBlks;
    const uint32_t start = run.writer().startVerifyLBA;
    run.shared->totalBlocks = total;
    for (uint32_t done = 0; done < total;) {
        if (run.stopped())
            return Outcome::Cancelled;
        // The last piece is read as long as it is.
        const uint32_t count = std::min(kQuickPiece, total - done);
        if (!run.Read(run.buffer, start + done, count))
            return run.Fail(Unread(run.FirstUnread(start + done, count)));
        done += count;
        run.shared->blocksRead += count;
    }
    return Outcome::Passed;
}

// The fork's bytes as the burn saw them; a fork that grew since was not burnt whole.
uint64_t WrittenBytes(FS_Node* node, bool dataFork) {
    return dataFork ? dataActualSizeNode(node) : rsrcActualSizeNode(node);
}

// Compares one fork with its `blocks` disc blocks from `start`.
Outcome CompareFork(const VerifyRun& run, FS_Node* node, bool dataFork, uint32_t start,
                    uint32_t blocks) {
    FS_FileWrapper file(GetNodeFSRef(node), nullptr);
    if (!file.IsValid() || file.Open(0, dataFork) != 0)
        return run.Fail(QStringLiteral("%1: its source file could not be read.").arg(Title(node)));
    const int64_t length = file.Seek(0, 2);
    file.Seek(0, 0);
    const uint64_t bytes = length > 0 ? static_cast<uint64_t>(length) : 0;
    if ((bytes + kBlockBytes - 1) / kBlockBytes > blocks || bytes > WrittenBytes(node, dataFork))
        return run.Fail(
            QStringLiteral("%1: its source file grew after the burn.").arg(Title(node)));
    uint8_t* disc = run.buffer;
    uint8_t* source = run.buffer + kBufferBytes / 2;
    uint32_t done = 0;
    while (done < blocks) {
        if (run.stopped())
            return Outcome::Cancelled;
        const uint32_t count = std::min(kDetailedPiece, blocks - done);
        if (!run.Read(disc, start + done, count))
            return run.Fail(QStringLiteral("%1: block %2 of the disc did not read.")
                                .arg(Title(node))
                                .arg(run.FirstUnread(start + done, count)));
        const uint32_t wanted = count * kBlockBytes;
        const uint32_t got = file.Read(source, wanted);
        if (got > 0 && std::memcmp(disc, source, got) != 0) {
            const auto at =
                static_cast<uint32_t>(std::mismatch(disc, disc + got, source).first - disc);
            return run.Fail(QStringLiteral("%1 differs from its source at block %2 of the disc.")
                                .arg(Title(node))
                                .arg(start + done + at / kBlockBytes));
        }
        done += count;
        run.shared->blocksRead += count;
        if (got < wanted)
            break;  // a shorter source: what is left of its blocks counts as verified
    }
    run.shared->blocksRead += blocks - done;
    return Outcome::Passed;
}

Outcome DetailedVerify(const VerifyRun& run) {
    const FS_FileLocList* list = run.shared->fileLocList.get();
    if (list == nullptr || list->blockSize < kBlockBytes)
        return run.Fail(QStringLiteral("The burn left no list of its files to compare."));
    const uint32_t units = list->blockSize / kBlockBytes;
    run.shared->totalBlocks = list->totalBlocks * units;
    const FS_FileLocListEntry* entries = list->Entries();
    for (uint32_t i = 0; i < list->count; ++i) {
        if (run.stopped())
            return Outcome::Cancelled;
        const FS_FileLocListEntry& entry = entries[i];
        run.writer().currentProcessNodeRef = entry.node;
        Outcome outcome = Outcome::Passed;
        if (entry.dataBlocks > 0)
            outcome = CompareFork(run, entry.node, true, entry.dataLBA, entry.dataBlocks * units);
        if (outcome == Outcome::Passed && entry.rsrcBlocks > 0)
            outcome = CompareFork(run, entry.node, false, entry.rsrcLBA, entry.rsrcBlocks * units);
        if (outcome != Outcome::Passed)
            return outcome;
    }
    // Blocks after the last file's data hold no file: they count as verified unread.
    return Outcome::Passed;
}

QString ResultLine(Outcome outcome, bool quick) {
    const char* line = "Verification Cancelled!";
    if (outcome == Outcome::Passed)
        line = quick ? "Quick Verification Successful!" : "Detailed Verification Successful!";
    else if (outcome == Outcome::Failed)
        line = quick ? "Quick Verification Failed!" : "Detailed Verification Failed!";
    return QString::fromLatin1(line) + QStringLiteral("\n\n");
}

Outcome RunVerify(VerifyRun& run) {
    if (run.shared == nullptr || run.shared->writers == nullptr || run.writer().deviceRef == 0)
        return run.Fail(QStringLiteral("The recorder was gone."));
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kBufferBytes]);
    if (buffer == nullptr)
        return run.Fail(QStringLiteral("There was no memory to read the disc with."));
    run.buffer = buffer.get();
    WaitUntilReadable(run);
    if (run.stopped())
        return Outcome::Cancelled;
    return run.shared->verifyType == 1 ? QuickVerify(run) : DetailedVerify(run);
}

// The worker: the result into the record, its line and the end block into the log, which
// it closes; the window learns of the end on the main thread.
void VerifyWorker(VerifyRun run, std::function<void()> ended) {
    const Outcome outcome = RunVerify(run);
    const bool quick = run.shared != nullptr && run.shared->verifyType == 1;
    if (run.shared != nullptr && run.shared->writers != nullptr) {
        run.writer().verifyResult = outcome == Outcome::Passed ? 0 : 1;
        if (outcome == Outcome::Passed)
            run.shared->blocksRead = run.shared->totalBlocks.load();
    }
    VYRUtils::writeToLogFileMessage(run.log, ResultLine(outcome, quick));
    // A verify that fails is the burn's result.
    const bool failed = outcome == Outcome::Failed;
    VYRUtils::writeLogFileEndResultTimeErrorTitleErrorMsg(
        run.log, failed ? kBurnFailed : kBurnCompleted, run.burnTime,
        failed ? QStringLiteral("The disc did not read back as burnt") : QString(),
        failed ? run.job->failure : QString());
    if (run.log != nullptr)
        std::fclose(run.log);
    // Only the window keeps the job from here, so its end tells whether the window is gone.
    std::weak_ptr<BaseLayoutWinCtlr::VerifyJob> alive = run.job;
    run.job.reset();
    platform::kit::performOnMainThread(
        [alive, ended = std::move(ended)] {
            if (!alive.expired())
                ended();
        },
        false);
}

bool QuickKindChosen() {
    return platform::kit::UserDefaults::standard().integerForKey(PYQVerifyDataTypeKey) == 0;
}

}  // namespace

bool BaseLayoutWinCtlr::verifyWanted(int result) {
    auto* verifySwitch = outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"));
    // The layouts with a data track; audio, video and copies are not read back.
    const bool dataLayout = currentLayoutType == kLayoutData || currentLayoutType == kLayoutMP3 ||
                            currentLayoutType == kLayoutMixedMode ||
                            currentLayoutType == kLayoutCDExtra;
    const bool recorder = dstDriveRef != 0 && dstDriveRef != kImageFileDeviceRef &&
                          dstDriveRef != kIsoWriterDeviceRef;
    return verifySwitch != nullptr && verifySwitch->isChecked() && result == 0 && recorder &&
           !simulateWrite && dataLayout && runTimeSharedData != nullptr;
}

bool BaseLayoutWinCtlr::beginVerifyPass() {
    if (!verifyWanted(0))
        return false;
    if (auto* title = outlet<QLabel>(QStringLiteral("ASErrorTitleField")))
        title->setText(
            GuiString(QuickKindChosen() ? GuiKey("Quick Verify") : GuiKey("Detailed Verify")));
    auto* bar = outlet<QProgressBar>(QStringLiteral("verifyProgress"));
    if (bar != nullptr) {
        bar->show();
        bar->setRange(
            0, static_cast<int>(std::min<uint32_t>(runTimeSharedData->totalBlocks, INT32_MAX)));
        bar->setValue(0);
    }
    verifyHidden = false;
    if (auto* cancel = outlet<QPushButton>(QStringLiteral("verifyCancelButton"))) {
        cancel->show();
        cancel->setEnabled(true);
    }
    if (auto* ok = outlet<QPushButton>(QStringLiteral("ASOkButton")))
        ok->setEnabled(false);
    startVerifyTimer();
    verifyFileData();
    return true;
}

void BaseLayoutWinCtlr::verifyFileData() {
    if (verifyJob != nullptr)
        return;
    verifyJob = std::make_shared<VerifyJob>();
    setWorking(Work::Verify, true);
    VerifyRun run;
    run.shared = runTimeSharedData;
    run.log = logRef;
    run.burnTime = burnTime;
    run.job = verifyJob;
    // The log is the worker's until it closes it.
    logRef = nullptr;
    // The result shows once the worker has ended and its log is complete.
    auto ended = [this] {
        verifyFailure = verifyJob->failure;
        verifyJob.reset();
        setWorking(Work::Verify, false);
        if (currentLayoutType == kLayoutMP3)
            RestoreMp3Layout();
        if (verifyTimer != nullptr)
            ShowVerifyResult();
        else if (auto* ok = outlet<QPushButton>(QStringLiteral("ASOkButton")))
            ok->setEnabled(true);  // cancelled: the display has ended already
    };
    platform::kit::detachThread([run = std::move(run), ended = std::move(ended)]() mutable {
        VerifyWorker(std::move(run), std::move(ended));
    });
}

void BaseLayoutWinCtlr::startVerifyTimer() {
    if (verifyTimer != nullptr)
        return;
    if (runTimeSharedData != nullptr)
        runTimeSharedData->blocksRead = 0;
    verifyTimer = platform::kit::Timer::scheduled(
        0.2, true, [this](platform::kit::Timer& timer) { verifyProgressFunction(timer); },
        window());
}

void BaseLayoutWinCtlr::stopVerifyTimer() {
    if (verifyTimer != nullptr)
        verifyTimer->invalidate();
    verifyTimer = nullptr;
}

void BaseLayoutWinCtlr::verifyProgressFunction(platform::kit::Timer& /*timer*/) {
    if (runTimeSharedData == nullptr)
        return;
    const uint32_t read = runTimeSharedData->blocksRead;
    const uint32_t total = runTimeSharedData->totalBlocks;
    if (auto* bar = outlet<QProgressBar>(QStringLiteral("verifyProgress")))
        bar->setValue(static_cast<int>(std::min<uint32_t>(read, bar->maximum())));
    auto* message = outlet<QLabel>(QStringLiteral("ASErrorMsgField"));
    if (message != nullptr) {
        if (QuickKindChosen()) {
            message->setText(platform::kit::formatArgs(
                QStringLiteral("%@ - %d/%d"), {GuiString(GuiKey("Current Sector")),
                                               static_cast<int>(read), static_cast<int>(total)}));
        } else if (const FS_Node* node = runTimeSharedData->writers[0].currentProcessNodeRef) {
            message->setText(platform::kit::formatArgs(
                QStringLiteral("%@ - %@"),
                {GuiString(GuiKey("Current File")),
                 QString::fromUtf8(GetTitleNode(const_cast<FS_Node*>(node)))}));
        }
    }
}

void BaseLayoutWinCtlr::ShowVerifyResult() {
    if (auto* bar = outlet<QProgressBar>(QStringLiteral("verifyProgress")))
        bar->setValue(bar->maximum());
    stopVerifyTimer();
    const bool passed =
        runTimeSharedData != nullptr && runTimeSharedData->writers[0].verifyResult == 0;
    if (auto* message = outlet<QLabel>(QStringLiteral("ASErrorMsgField")))
        message->setText(passed ? GuiString(GuiKey("Verify Passed"))
                                : GuiString(GuiKey("Verify Failed")) + QLatin1Char('\n') +
                                      verifyFailure);
    // A failed verify is the burn's result: the headline says so, not "Burn complete."
    if (!passed)
        if (auto* headline = outlet<QLabel>(QStringLiteral("ASMsgField")))
            headline->setText(GuiString(GuiKey("Verify Failed Headline")));
    if (auto* cancel = outlet<QPushButton>(QStringLiteral("verifyCancelButton")))
        cancel->setEnabled(false);
    if (auto* ok = outlet<QPushButton>(QStringLiteral("ASOkButton")))
        ok->setEnabled(true);
}

void BaseLayoutWinCtlr::verifyCancel(QObject* /*sender*/) {
    stopVerifyTimer();
    if (verifyJob != nullptr)
        verifyJob->stop = true;
    if (auto* message = outlet<QLabel>(QStringLiteral("ASErrorMsgField")))
        message->setText(GuiString(GuiKey("Verify Cancelled")));
    if (auto* cancel = outlet<QPushButton>(QStringLiteral("verifyCancelButton")))
        cancel->setEnabled(false);
    // OK waits for the worker: the handle and the log are its until it has ended.
    if (auto* ok = outlet<QPushButton>(QStringLiteral("ASOkButton")))
        ok->setEnabled(verifyJob == nullptr);
}

}  // namespace gui
