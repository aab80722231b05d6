#include "Engine/BurnThreads/WriteThread.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Clock.h"
#include "Base/EngineErrors.h"
#include "Engine/BurnThreads/BurnLog.h"
#include "Engine/BurnThreads/IdleWait.h"
#include "Engine/BurnThreads/WriteStream.h"
#include "Engine/CDText/CDTextDrive.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/DriveDigests/DriveDigests.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/Planning/Destinations.h"
#include "Engine/Rewritable/DVDRewritable.h"
#include "Engine/Writers/CDWriterEx.h"

using namespace engine_error;
namespace mp = media_profile;

namespace {

constexpr int kReadyTries = 10;
constexpr uint32_t kReadySeconds = 240;
constexpr uint32_t kLayerBreakSettleMs = 10'000;
constexpr uint32_t kLeadInBufferBytes = 65'536;

bool IsRecorder(deviceRef dev) {
    return dev != kImageFileDeviceRef && dev != kIsoWriterDeviceRef;
}

uint32_t RoundUp(uint32_t value, uint32_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

void WaitReady(deviceRef dev) {
    for (int i = 0; i < kReadyTries; ++i) {
        if (MMC_TestUnitReady(dev, nullptr) == 0)
            return;
    }
}

// READ DISC INFORMATION's first bytes: status, first track, sessions, the last session's first
// and last track, and the high bytes of those counts.
using DiscInfoHead = std::array<uint8_t, 12>;

bool SameSessionsAndTracks(const DiscInfoHead& a, const DiscInfoHead& b) {
    const auto counts = [](const DiscInfoHead& h) {
        return std::array<uint8_t, 8>{h[2], h[3], h[4], h[5], h[6], h[9], h[10], h[11]};
    };
    return counts(a) == counts(b);
}

// How a session's run ended, for what the thread does next.
enum class SessionEnd { kWritten, kClose, kSkipClose };

class WriteThread {
  public:
    WriteThread(myBP_Pack& pack, BPRef ref, deviceRef dev, BP_WriterRTInfo& writer)
        : pack_(pack), ref_(ref), dev_(dev), w_(writer) {}

    int Run() {
        logWriteThreadStart(pack_, dev_, w_);
        w_.bWriteThreadDone.store(false);
        if (!w_.bForceQuit.load(std::memory_order_acquire) && Open())
            WriteSessions();
        return Close();
    }

  private:
    uint16_t Profile() const { return w_.mediaProfile; }
    bool Quit() const { return w_.bForceQuit.load(std::memory_order_acquire); }
    bool ReadDoneOrQuit() const {
        return pack_.shared.bReadDone.load(std::memory_order_acquire) || Quit();
    }

    bool BySession() const {
        if (pack_.bWriteImageByTrack)
            return false;
        return Profile() == mp::kDvdMinusRwSequential || Profile() == mp::kDvdPlusRDl ||
               (Profile() <= mp::kDvdRom && pack_.bSAO);
    }

    void Fail(int32_t code, const char* call, bool stop = false) {
        if (!writerFailed_) {  // before a close can replace them
            CDWriterEx_GetCurrentSense(h_, &w_.curSense);
            CDWriterEx_GetFailure(h_, &w_.recorderFailure);
        }
        LogRecorderFailures();
        error_ = code;
        writerFailed_ = true;
        if (call != nullptr)
            errorText_ = writeThreadErrorText(call);
        if (stop)
            w_.bForceQuit.store(true, std::memory_order_seq_cst);
    }

    // READ DISC INFORMATION up to the counts of sessions and tracks; none when the recorder
    // does not tell.
    std::optional<DiscInfoHead> DiscHead() const {
        DiscInfoHead head{};
        if (getSimpleDiscInfo(dev_, nullptr, nullptr, nullptr, nullptr, nullptr, head.data(),
                              head.size()) != 0)
            return std::nullopt;
        return head;
    }

    bool Open() {
        bySession_ = BySession();
        // Formatting a blank DVD+RW or reserving a track changes the disc before any block.
        if (IsRecorder(dev_))
            headBefore_ = DiscHead();
        uint16_t speed = w_.actualBurnSpeed.load();
        // An image is written by track whatever its plan; its header tells which disc it is.
        const bool trackAtOnce =
            pack_.bWriteImageByTrack ? ImageOfTrackAtOnceDisc(pack_) : !bySession_;
        h_ = CDWriterEx_CreateCD(
            dev_, pack_.dstImagePath.empty() ? nullptr : pack_.dstImagePath.c_str(),
            static_cast<uint16_t>(pack_.dstImageKind), pack_.bSimulate, speed, trackAtOnce,
            static_cast<uint8_t>(pack_.sessions.size()), 0, pack_.bCloseDisc, pack_.bBurnProof,
            nullptr, nullptr, &speed, 0, pack_.burnProofType);
        if (h_ == nullptr) {
            w_.imageFailure = CDWriterEx_GetImageFailure(nullptr);
            logImageFailure(pack_.shared.logFile, w_.imageFailure);
            error_ = kWriteThreadCannotStart;
            errorText_ = writeThreadErrorText("CDWriterEx_CreateCD()");
            w_.bForceQuit.store(true, std::memory_order_seq_cst);
            return false;
        }
        w_.actualBurnSpeed.store(speed);
        stream_ = std::make_unique<WriteStream>(pack_, dev_, w_, h_);
        return true;
    }

    void WriteSessions() {
        uint32_t sessionsWritten = 0;
        for (size_t i = 0; i < pack_.sessions.size(); ++i) {
            if (error_ != 0)
                return;
            if (pack_.shared.bAbort.load(std::memory_order_acquire)) {
                NoteStop(pack_.sessions[i], 0, false);
                ReadingStopped();
                return;
            }
            w_.phase.store(kPhaseFillingCache);
            if (Quit()) {
                NoteStop(pack_.sessions[i], 0, false);
                return;
            }
            const uint32_t before = w_.sectorsWritten.load();
            leadInWritten_ = false;
            const SessionEnd end = WriteSession(pack_.sessions[i], i + 1 == pack_.sessions.size());
            if (end != SessionEnd::kWritten)  // where no step named its own place
                NoteStop(pack_.sessions[i], pack_.sessions[i].tracks.size(), true);
            if (end == SessionEnd::kSkipClose)
                return;
            // A cancel before the session's first block leaves the disc as it was: a recorder
            // refuses to close a session that holds nothing.
            if (Quit() && error_ == 0 && w_.sectorsWritten.load() == before && !leadInWritten_)
                return;
            CloseSession();
            // A stop asked for while the session closed leaves a disc that is whole.
            if (end == SessionEnd::kWritten && !stop_.cut && error_ == 0)
                ++sessionsWritten;
            if (Quit())
                break;
        }
        whole_ = sessionsWritten == pack_.sessions.size();
    }

    // The writer stopped in track `track` (an index of the session's tracks; past the last for
    // a session written at once: the track that holds the block), `started` when some of the
    // track was written.
    void NoteStop(const mySession& session, size_t track, bool started) {
        if (stop_.cut)
            return;
        stop_.cut = true;
        // The recorder's own block where it named the one it failed at, else the writer's
        // next address.
        int32_t block = h_ != nullptr ? h_->nextWriteAddr : static_cast<int32_t>(session.startLBA);
        if (w_.recorderFailure.command != nullptr && w_.recorderFailure.where == FailedBlock::kAt)
            block = w_.recorderFailure.block;
        stop_.block = block;
        // A failed first write may still have put blocks of the track on the disc.
        stop_.started = started || (track < session.tracks.size() && block > trackStart_);
        size_t at = track;
        if (at >= session.tracks.size()) {
            at = 0;
            for (size_t i = 0; i < session.tracks.size(); ++i)
                if (static_cast<int64_t>(session.tracks[i].startLBA) <= block)
                    at = i;
        }
        stop_.track = at < session.tracks.size() ? session.tracks[at].number : 0;
        stop_.laterTracks = at + 1 < session.tracks.size() || &session != &pack_.sessions.back();
    }

    // What the recorder's disc holds now, asked once the writer has let it go.
    BP_DiscEndState DiscNow() const {
        if (!IsRecorder(dev_))
            return {};
        if (whole_ && error_ == 0) {
            BP_DiscEndState complete;
            complete.kind = DiscEnd::kComplete;
            return complete;
        }
        const std::optional<DiscInfoHead> head = DiscHead();
        if (!head) {
            BP_DiscEndState unknown;
            unknown.kind = DiscEnd::kUnknown;
            return unknown;
        }
        // An overwritable disc has no session a format could close: until a block of the burn
        // reaches it, it holds what it held, a blank one formatted as the burn began included.
        if (h_ != nullptr && headBefore_ && NothingReachedOverwritable())
            return BP_DiscEndFromDiscInfo((*headBefore_)[2], stop_, true);
        // Whatever the writer sent, the recorder tells whether the disc took it: a failed
        // first write and a close of what holds nothing leave its sessions and tracks as
        // they were, a reserved track or a format does not.
        const bool untouched =
            h_ == nullptr || (w_.sectorsWritten.load() == 0 && !leadInEver_ && headBefore_ &&
                              SameSessionsAndTracks(*head, *headBefore_));
        return BP_DiscEndFromDiscInfo((*head)[2], stop_, untouched, mp::IsOverwritable(Profile()));
    }

    // A drive's buffer must not run dry once a session's stream has begun, and a CD-Text
    // lead-in begins it: the cache is filled first, as far as the reading gets, as the data's
    // stream waits for it.
    void WaitCacheFilled() {
        const auto filled = [&] {
            return CacheReadyToBegin(pack_) || ReadDoneOrQuit() ||
                   pack_.shared.bAbort.load(std::memory_order_acquire);
        };
        while (!filled())
            IdleUntil(filled);
    }

    bool UsesCDText(const mySession& session) const {
        const bool wanted = pack_.bEncodeCDText || pack_.shared.numWriters >= 2 ||
                            (session.number == 1 && pack_.bWriteImageByTrack);
        return wanted && !pack_.cdTextRaw.empty();
    }

    SessionEnd WriteSession(const mySession& session, bool last) {
        const uint8_t* cdText = nullptr;
        uint32_t cdTextBytes = 0;
        leadIn_.reset();
        if (UsesCDText(session)) {
            cdText = pack_.cdTextRaw.data();
            cdTextBytes = static_cast<uint32_t>(pack_.cdTextRaw.size());
            if (IsRecorder(dev_)) {
                leadIn_ = generateCDTextDPM(dev_, cdText, cdTextBytes);
                if (!leadIn_)
                    cdText = nullptr, cdTextBytes = 0;
                else if (leadIn_->TotalBlocks() == 0)
                    leadIn_.reset();
            }
        }
        const uint32_t start = leadIn_ ? 0u - leadIn_->TotalBlocks() : session.startLBA;
        const uint8_t firstMode = session.tracks.empty() ? 0 : session.tracks[0].mode;
        const char* mcn = session.mcn.empty() ? nullptr : session.mcn.c_str();
        if (CDWriterEx_CreateSession(
                h_, static_cast<uint8_t>(session.format), firstMode, 0, 1, 0, 0, 0, 0, mcn, nullptr,
                nullptr, start, 0, session.cueSheet.empty() ? nullptr : session.cueSheet.data(),
                session.cueSheetBytes, cdText, cdTextBytes, last && pack_.bCloseDisc) != 0) {
            Fail(kSessionCannotOpen, "CDWriterEx_CreateSession()", true);
            return SessionEnd::kSkipClose;
        }
        w_.phase.store(kPhaseWriting);
        if (IsRecorder(dev_))
            WaitReady(dev_);
        return bySession_ ? WriteWholeSession(session, last) : WriteTracks(session);
    }

    // The end of a stream that did not complete; kWritten when it did.
    SessionEnd Ended(const StreamOutcome& outcome) {
        switch (outcome.end) {
            case StreamEnd::kComplete:
                return SessionEnd::kWritten;
            case StreamEnd::kQuit:
                return SessionEnd::kClose;
            case StreamEnd::kWriteFailed:
                Fail(outcome.code, "CDWriterEx_WriteCD()");
                result_ = kDestinationWriteFailed;
                return SessionEnd::kClose;
            case StreamEnd::kShort:
                break;
        }
        return ReadingStopped();
    }

    // Reading stopped before this destination had all its data. A failed or short source
    // never gets its session closed, so nothing is finalised and no one can take it for
    // done; a cancel is no error.
    SessionEnd ReadingStopped() {
        while (!pack_.shared.bReadDone.load(std::memory_order_acquire)) {
            if (Quit())
                return SessionEnd::kClose;
            IdleUntil([&] { return ReadDoneOrQuit(); });
        }
        if (pack_.shared.readErrorCode != 0) {
            error_ = kSourceReadFailed;
            // The writer fails for the reader: its sense and block tell why.
            if (!writerFailed_) {
                w_.curSense = pack_.shared.readSense;
                w_.errorBlock = pack_.shared.readErrorBlock;
                w_.errorTrack = pack_.shared.readErrorTrack;
            }
        } else if (pack_.shared.bAbort.load(std::memory_order_acquire))
            return SessionEnd::kClose;
        else
            error_ = kDestinationWriteFailed;
        return SessionEnd::kSkipClose;
    }

    bool NothingReachedOverwritable() const {
        return mp::IsOverwritable(Profile()) && w_.sectorsWritten.load() == 0 &&
               !(stop_.cut && stop_.started);
    }

    // A DVD+R DL closing reservation: the layer break first, half the reserved size.
    bool SendLayerBreak(uint32_t blocks, uint32_t* reserved) {
        const uint32_t layerBreak = RoundUp(blocks, 32) / 2;
        uint8_t data[12] = {};
        byteorder::StoreBE16(data, 10);
        byteorder::StoreBE32(data + 8, layerBreak);
        if (int16_t rc = MMC_SendDVDStructure(dev_, data, sizeof data, 0x20, 0, nullptr)) {
            error_ = rc;
            return false;
        }
        engine::CurrentClock().SleepMs(kLayerBreakSettleMs);
        *reserved = 2 * layerBreak;
        return true;
    }

    bool Reserve(uint32_t blocks) {
        if (MMC_ReserveTrack(dev_, blocks, nullptr) == 0)
            return true;
        Fail(kTrackCannotReserve, "MMC_ReserveTrack()", true);
        return false;
    }

    int16_t WriteLeadIn() {
        const uint32_t size = leadIn_->BlockSize();
        std::vector<uint8_t> buffer(kLeadInBufferBytes);
        for (;;) {
            uint32_t got = 0;
            if (leadIn_->NextBlocks(buffer.data(), kLeadInBufferBytes, kLeadInBufferBytes / size,
                                    &got) != 0 ||
                got == 0)
                break;
            if (int16_t rc = CDWriterEx_WriteCD(h_, buffer.data(), static_cast<uint16_t>(got),
                                                static_cast<uint16_t>(size), &w_.bForceQuit))
                return rc;
            leadInWritten_ = leadInEver_ = true;
        }
        leadIn_.reset();
        return 0;
    }

    SessionEnd WriteWholeSession(const mySession& session, bool last) {
        StreamPlan plan;
        plan.blocks = session.blocks;
        // The layer break can only be set before the disc's first write: a later session on
        // a DVD+R DL is written like one that does not close.
        const bool reserves =
            Profile() == mp::kDvdMinusRwSequential ||
            (Profile() == mp::kDvdPlusRDl && pack_.bCloseDisc && session.startLBA == 0);
        if (reserves) {
            uint32_t reserved = RoundUp(session.blocks, 16);
            if (Profile() == mp::kDvdPlusRDl && !SendLayerBreak(session.blocks, &reserved))
                return SessionEnd::kSkipClose;
            plan.padBlocks = reserved - session.blocks;
            if (!Reserve(reserved))
                return SessionEnd::kClose;
        }
        if (leadIn_) {
            WaitCacheFilled();
            // A reading stopped while the cache filled leaves the disc as it was.
            if (!pack_.shared.bAbort.load(std::memory_order_acquire))
                if (int16_t rc = WriteLeadIn())
                    return Ended({StreamEnd::kWriteFailed, rc, 0});
        }
        const StreamOutcome outcome = stream_->Run(plan);
        const SessionEnd end = Ended(outcome);
        if (outcome.end != StreamEnd::kComplete)
            NoteStop(session, session.tracks.size(), true);
        if (end == SessionEnd::kWritten && !Quit() && Profile() <= mp::kCdLast && !last &&
            IsRecorder(dev_))
            waitDriveCacheDrain(dev_, &w_.bForceQuit);
        return end;
    }

    SessionEnd WriteTracks(const mySession& session) {
        for (size_t index = 0; index < session.tracks.size(); ++index) {
            const myTrack& track = session.tracks[index];
            trackStart_ = INT32_MAX;
            if (Quit()) {
                NoteStop(session, index, false);
                break;
            }
            // The writers take an ISRC as 14 bytes, NUL-padded.
            char isrc[14] = {};
            track.isrc.copy(isrc, sizeof isrc - 1);
            if (int16_t rc = CDWriterEx_CreateTrack(
                    h_, static_cast<uint8_t>(track.number), static_cast<uint8_t>(track.mode),
                    track.blockSize, 1, 0, 0, 0, track.preGap, nullptr,
                    track.isrc.empty() ? nullptr : isrc, nullptr,
                    pack_.bWriteImageByTrack ? track.startLBA : 0)) {
                Fail(rc, "CDWriterEx_CreateTrack()");
                NoteStop(session, index, false);
                return SessionEnd::kSkipClose;
            }
            trackStart_ = h_->nextWriteAddr;
            if (int16_t rc = CDWriterEx_SetTrackIndexes(h_, track.laterIndexes)) {
                Fail(rc, "CDWriterEx_SetTrackIndexes()");
                NoteStop(session, index, false);
                return SessionEnd::kSkipClose;
            }
            const uint16_t p = Profile();
            // The code does not stop the track: a disc left unformatted fails the writes. An
            // overwritable disc has no track to reserve, nor to close, whatever the settings.
            if (p == mp::kDvdMinusRwOverwrite)
                quickFormatDVDMinusRW(dev_, false, track.length);
            if ((p == mp::kDvdMinusR || p == mp::kDvdMinusRDl || p == mp::kDvdPlusR) &&
                !Reserve(RoundUp(track.length, 16))) {
                NoteStop(session, index, false);
                return SessionEnd::kClose;
            }
            StreamPlan plan;
            plan.blocks = track.length;
            plan.usageBonus = 100;
            plan.countPadding = true;
            if (p == mp::kDvdMinusR || p == mp::kDvdMinusRwOverwrite || p == mp::kDvdMinusRDl)
                plan.roundTo = 16;
            const StreamOutcome outcome = stream_->Run(plan);
            if (outcome.end != StreamEnd::kComplete && outcome.end != StreamEnd::kQuit) {
                const SessionEnd end = Ended(outcome);
                NoteStop(session, index, outcome.blocksLeft < track.length);
                return end;
            }
            if (outcome.end != StreamEnd::kComplete)
                NoteStop(session, index, outcome.blocksLeft < track.length);
            if (!pack_.shared.bReadDone.load(std::memory_order_acquire))
                pack_.bCacheFull.store(false);
            if (outcome.blocksLeft == track.length) {
                if (Quit())
                    return SessionEnd::kSkipClose;
                continue;  // nothing of it was written
            }
            if (int16_t rc = CDWriterEx_CloseTrack(h_)) {
                Fail(rc, "CDWriterEx_WriteCD()");
                return SessionEnd::kClose;
            }
            if (outcome.end == StreamEnd::kComplete && !Quit() && AppendsTo(track) &&
                !RewriteDiscStart())
                return SessionEnd::kClose;
        }
        return SessionEnd::kWritten;
    }

    // A session behind data already on an overwritable disc.
    bool AppendsTo(const myTrack& track) const {
        return mp::IsOverwritable(Profile()) && track.startLBA != 0;
    }

    // Only once the new data are written and synchronised: until then the old start of the
    // disc keeps the old session readable.
    bool RewriteDiscStart() {
        MMC_SenseData sense{};
        if (updateDVDRWHeader(ref_, dev_, &sense) == 0)
            return true;
        error_ = kRecorderWriteFailed;
        writerFailed_ = true;
        w_.curSense = sense;
        errorText_ = writeThreadErrorText("CDWriterEx_WriteCD()");
        result_ = kDestinationWriteFailed;
        return false;
    }

    void CloseSession() {
        w_.phase.store(kPhaseClosingSession);
        w_.driveCacheUsage.store(0);
        const int16_t rc = CDWriterEx_CloseSession(h_);
        if (rc != 0 && error_ == 0)
            Fail(rc, "CDWriterEx_WriteCD()");
    }

    // Whether the generators streamed some source file other than laid out; known once the
    // read thread has ended.
    bool SourceFilesChanged() const {
        while (!pack_.shared.bReadDone.load(std::memory_order_acquire)) {
            if (Quit())
                return false;
            IdleUntil([&] { return ReadDoneOrQuit(); });
        }
        return !pack_.shared.sourceProblems.empty();
    }

    void LogRecorderFailures() {
        logRecorderFailures(pack_.shared.logFile, CDWriterEx_TakeFailures(h_));
    }

    // Only an image of a run that finished takes its name; the system's reason for a failed
    // write of it goes to the record and the log.
    void FinishImage() {
        const bool finished = error_ == 0 && result_ == 0 && !Quit() &&
                              !pack_.shared.bAbort.load(std::memory_order_acquire);
        const int16_t rc = CDWriterEx_FinishImage(h_, finished);
        w_.imageFailure = CDWriterEx_GetImageFailure(h_);
        logImageFailure(pack_.shared.logFile, w_.imageFailure);
        if (rc != 0 && error_ == 0) {
            error_ = rc;
            errorText_ = writeThreadErrorText("CDWriterEx_CloseCD()");
        }
    }

    int Close() {
        pack_.cache->DeleteDrive(dev_);
        LogRecorderFailures();
        if (h_ != nullptr) {
            if (IsRecorder(dev_))
                MMC_WaitTestUnitReady(dev_, kReadySeconds);
            FinishImage();
            const int16_t rc = CDWriterEx_CloseCD(h_, 0);
            if (rc != 0 && error_ == 0)
                error_ = rc;  // the image could not be completed
        }
        w_.discEnd = DiscNow();
        // The disc is finished as planned, but it does not hold the files as they were chosen.
        if (error_ == 0 && result_ == 0 && SourceFilesChanged())
            error_ = result_ = kSourceFileNotFound;
        logWriteThreadEnd(pack_.shared.logFile, dev_, errorText_);
        const int result = result_ != 0 ? result_ : (error_ != 0 ? kDestinationWriteFailed : 0);
        endWriteThread(ref_, w_, error_);
        return result;
    }

    myBP_Pack& pack_;
    BPRef ref_;
    deviceRef dev_;
    BP_WriterRTInfo& w_;
    myBurnEng_Pack* h_ = nullptr;
    std::unique_ptr<WriteStream> stream_;
    std::unique_ptr<DPM_CDText> leadIn_;
    bool bySession_ = false;
    bool writerFailed_ = false;
    bool whole_ = false;          // every session of the plan written and closed
    bool leadInWritten_ = false;  // of the session under way
    bool leadInEver_ = false;
    std::optional<DiscInfoHead> headBefore_;  // the disc as the writer found it
    BP_WriterStop stop_;
    int32_t trackStart_ = INT32_MAX;  // where the track under way began on the disc
    int32_t error_ = 0;
    int result_ = 0;
    std::string errorText_;
};

}  // namespace

void endWriteThread(BPRef ref, BP_WriterRTInfo& writer, int32_t error) {
    writer.errorCode.store(error);
    writer.phase.store(error != 0 ? kPhaseEndedWithError : kPhaseEnded);
    writer.bForceQuit.store(true, std::memory_order_seq_cst);
    if (isAllWriteThreadsCanceled(ref))
        getValidBP_Pack(ref)->shared.bAbort.store(true, std::memory_order_seq_cst);
    writer.bWriteThreadDone.store(true, std::memory_order_release);  // last access
}

int runWriteInThread(uint64_t argument) {
    const BPRef ref = WriteThreadBurnRef(argument);
    const deviceRef dev = WriteThreadDestination(argument);
    myBP_Pack* pack = getValidBP_Pack(ref);
    BP_WriterRTInfo* writer =
        pack != nullptr && dev != kNoDeviceRef ? getWriterSharedData(&pack->shared, dev) : nullptr;
    if (writer == nullptr || !pack->cache) {
        if (pack != nullptr && pack->cache)
            pack->cache->DeleteDrive(dev);
        if (writer != nullptr)
            endWriteThread(ref, *writer, kWriteThreadCannotStart);
        return kBadBurnHandle;
    }
    return WriteThread(*pack, ref, dev, *writer).Run();
}
