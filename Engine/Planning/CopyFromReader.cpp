#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/DPM_DeviceFileTrack.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/Planning/CopyPlanParts.h"
#include "Engine/Planning/PlanLog.h"
#include "Engine/Planning/Planner.h"

using namespace engine_error;
using namespace copyplan;

namespace {

constexpr uint8_t kLastTrackPoint = 99;
constexpr size_t kPathBytes = 1024;

int16_t PlanDvd(myBP_Pack& pack, const char* path, uint32_t blocks) {
    PlanLog(pack, "\n prepareSessionTAODequeByBSD()...");
    if (blocks > UINT32_MAX - kRunOutBlocks)
        return kNothingToBurn;
    if (int16_t rc = NewSession(pack, kSessionCdRom))
        return rc;
    mySession& session = pack.sessions.back();
    session.endLBA = blocks + kRunOutBlocks;
    myTrack track;
    auto producer = std::make_unique<DPM_DeviceFileTrack>(path, 0, blocks, true);
    track.blockSize = 2048;
    track.length = producer->PrepareAll(&track.blockSize, nullptr, nullptr);
    if (track.length == 0) {
        engine::DiagLine("copy planning: %s cannot be read", path);
        return kNothingToBurn;
    }
    track.number = 1;
    track.mode = kTrackMode1;
    track.isData = 1;
    track.producer = std::move(producer);
    LogSession(pack, 0, session);
    LogTrack(pack, 1, track);
    AddTrack(session, std::move(track));
    return pack.bSAO ? kNone : adjustToTAOCDCopy(&pack);
}

// The sessions and tracks of a CD's full TOC, read from the node as raw sectors.
class TocPlanner {
  public:
    TocPlanner(myBP_Pack& pack, const uint8_t* toc, uint32_t length, const char* path)
        : pack_(pack), toc_(toc), path_(path) {
        const size_t within = std::min<uint32_t>(length, kFullTocBytes);
        const size_t fit =
            within > kTocHeaderBytes ? (within - kTocHeaderBytes) / kDescriptorBytes : 0;
        count_ =
            within >= 2 ? std::min<size_t>(byteorder::LoadBE16(toc) / kDescriptorBytes, fit) : 0;
    }

    int16_t Plan() {
        PlanLog(pack_, "\n prepareSessionTAODequeByBSD()...");
        const uint16_t sessions =
            count_ == 0 ? 0
                        : std::min<uint16_t>(Descriptor(count_ - 1)[0], kCopyMostReaderSessions);
        if (sessions == 0) {
            engine::DiagLine("copy planning: the reader's TOC names no session");
            return kNothingToBurn;
        }
        lastTrack_.assign(sessions, 0);
        for (uint16_t s = 0; s < sessions; ++s) {
            if (int16_t rc = NewSession(pack_, kSessionCdRom))
                return rc;
        }
        for (size_t k = 0; k < count_; ++k) {
            if (!Walk(k))
                return kNothingToBurn;
        }
        if (int16_t rc = RefuseEmptySessions(pack_.sessions))
            return rc;
        return pack_.bSAO ? kNone : adjustToTAOCDCopy(&pack_);
    }

  private:
    const uint8_t* Descriptor(size_t k) const {
        return toc_ + kTocHeaderBytes + k * kDescriptorBytes;
    }

    // False when a track cannot be copied whole: a copy never leaves a track out silently.
    bool Walk(size_t k) {
        const uint8_t* d = Descriptor(k);
        if (d[0] == 0 || d[0] > pack_.sessions.size())
            return true;
        mySession& session = pack_.sessions[d[0] - 1];
        if (d[3] == 0xA1)
            lastTrack_[d[0] - 1] = d[8];
        else if (d[3] == 0xA0)
            session.format = d[9];
        else if (d[3] == 0xA2)
            session.endLBA = MsfAddress(d + 8);
        else if (d[3] >= 1 && d[3] <= kLastTrackPoint)
            return AddTrack(k, session);
        return true;
    }

    // The blocks up to the session's lead-out less the run-out, or up to the next entry less
    // the run-out and its pre-gap. The next entry counts from its MSF frames, which lie 150
    // above its block address, hence 302 = 150 + 150 + 2.
    bool Length(size_t k, const mySession& session, uint32_t start, uint32_t* length) const {
        const uint8_t* d = Descriptor(k);
        const uint8_t* next = k + 1 < count_ ? Descriptor(k + 1) : nullptr;
        const bool last = d[3] == lastTrack_[d[0] - 1] || next == nullptr || next[0] != d[0] ||
                          next[3] == 0 || next[3] > kLastTrackPoint;
        const uint64_t end = last ? uint64_t{session.endLBA} : MsfBlocks(next + 8);
        const uint64_t gap = last ? kRunOutBlocks : kCopyReaderTrackGap;
        if ((last && session.endLBA == kSessionEndUnknown) || end <= uint64_t{start} + gap)
            return false;
        *length = static_cast<uint32_t>(end - start - gap);
        return true;
    }

    bool AddTrack(size_t k, mySession& session) {
        const uint8_t point = Descriptor(k)[3];
        const uint32_t start = MsfAddress(Descriptor(k) + 8);
        uint32_t length = 0;
        if (!Length(k, session, start, &length)) {
            engine::DiagLine(
                "copy planning: reader track %u is shorter than the gap before the "
                "next one; the disc cannot be copied whole",
                point);
            return false;
        }
        auto producer = std::make_unique<DPM_DeviceFileTrack>(path_, start, length, false);
        myTrack track;
        track.length = producer->PrepareAll(&track.blockSize, nullptr, nullptr);
        if (track.length == 0) {
            engine::DiagLine("copy planning: reader track %u cannot be read", point);
            return false;
        }
        bool audio = false;
        uint8_t mode = 0, sectorMode = 0;
        producer->GetTrackParams(&audio, &mode, &sectorMode, nullptr);
        if (TakesSubHeaderBlocks(pack_, mode)) {
            producer->SetDataBlockType(kTrackMode2Form2SubHeader);
            mode = kTrackMode2Form2SubHeader;
        }
        if (!audio && sectorMode == 2 && session.format == kSessionCdRom)
            session.format = kSessionCdRomXA;
        track.number = point;
        track.mode = mode;
        track.blockSize = static_cast<uint16_t>(producer->BlockSize());
        track.isData = audio ? 0 : 1;
        track.preGap = audio ? kFirstAudioPreGap : 0;
        track.startLBA = start;
        track.producer = std::move(producer);
        if (session.tracks.empty()) {
            session.startLBA = start;
            LogSession(pack_, session.number, session);
        }
        LogTrack(pack_, point, track);
        copyplan::AddTrack(session, std::move(track));
        return true;
    }

    myBP_Pack& pack_;
    const uint8_t* toc_;
    const char* path_;
    size_t count_ = 0;
    std::vector<uint8_t> lastTrack_;
};

}  // namespace

int16_t prepareSessionTAODequeByTOC(myBP_Pack* pack, const uint8_t* toc, uint32_t tocLength,
                                    const char* path, uint32_t dvdBlocks) {
    if (pack == nullptr || path == nullptr)
        return kBadArgument;
    if (dvdBlocks != 0)
        return PlanDvd(*pack, path, dvdBlocks);
    if (toc == nullptr)
        return kNothingToBurn;
    return TocPlanner(*pack, toc, tocLength, path).Plan();
}

int16_t prepareSessionTAODequeByBSD(deviceRef source, myBP_Pack* pack) {
    if (pack == nullptr)
        return kBadArgument;
    uint8_t* toc = nullptr;
    int tocLength = 0;
    char path[kPathBytes] = {};
    uint32_t dvdBlocks = 0;
    const int16_t rc =
        DC_MacX_GetTOCnBSDPath(source, &toc, &tocLength, path, sizeof path, true, &dvdBlocks);
    const std::unique_ptr<uint8_t, MallocFree> owned(toc);
    if (rc != kNone || path[0] == '\0' || (toc == nullptr && dvdBlocks == 0)) {
        engine::DiagLine(
            "copy planning: the reader tells neither the TOC nor the size of its disc");
        return kNothingToBurn;
    }
    return prepareSessionTAODequeByTOC(pack, toc, static_cast<uint32_t>(std::max(tocLength, 0)),
                                       path, dvdBlocks);
}
