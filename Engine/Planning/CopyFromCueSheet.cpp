// A bin/cue pair as a copy source: each track where the sheet puts it, with its gaps and index
// points, read from the data file the sheet names.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Base/OutsideFile.h"
#include "Engine/CueSheet/BinCue_Parser.h"
#include "Engine/DPMs/Tracks/DPM_RawDataFile.h"
#include "Engine/Planning/CopyPlanParts.h"
#include "Engine/Planning/CopyPoints.h"
#include "Engine/Planning/PlanLog.h"
#include "Engine/Planning/Planner.h"
#include "Engine/Planning/SpaceRefusal.h"

using namespace engine_error;
using namespace copyplan;
using engine::cuesheet::CueLayout;
using engine::cuesheet::CueTrackPlace;
using engine::cuesheet::QuoteCueLine;

namespace {

// The data file's blocks as the planning looks into them: silence or sound.
class DataFile {
  public:
    static constexpr uint32_t kBlocksAtOnce = 75;

    explicit DataFile(const std::string& path) : file_(platform::OpenOutsideFile(path)) {}

    // `count` blocks of `blockBytes` from byte `offset`; what the file lacks is silence. Read a
    // second at a time, up to the first sound.
    SourceBlocks Blocks(uint64_t offset, uint32_t count, uint32_t blockBytes) const {
        if (!file_.IsOpen())
            return SourceBlocks::Unreadable;
        std::vector<uint8_t> bytes(size_t{kBlocksAtOnce} * blockBytes);
        for (uint64_t left = uint64_t{count} * blockBytes; left != 0;) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(left, bytes.size()));
            const ssize_t got =
                ::pread(file_.fd.Get(), bytes.data(), want, static_cast<off_t>(offset));
            if (got < 0)
                return SourceBlocks::Unreadable;
            if (std::any_of(bytes.begin(), bytes.begin() + got, [](uint8_t b) { return b != 0; }))
                return SourceBlocks::Sound;
            if (static_cast<size_t>(got) < want)
                break;
            offset += want;
            left -= want;
        }
        return SourceBlocks::Silent;
    }

  private:
    platform::OutsideFile file_;
};

// One sheet track as the plan takes it, with the blocks of it the data file holds.
struct SheetTrack {
    const BinQ_Track* entry;
    const CueTrackPlace* place;
    uint32_t fileBlocks;  // from its start; the rest of its length is silence
};

// Where track `k`'s pre-gap begins in the data file.
uint64_t PreGapOffset(const BinQ_Session& sheet, const CueLayout& layout, size_t k) {
    return sheet.tracks[k].byteOffset -
           uint64_t{layout.places[k].filePreGap} * sheet.tracks[k - 1].blockSize;
}

// A track's pre-gap from the data file that follows a track of its own mode with no silence
// between (sound, or a Video CD's Form 2 blocks with their sub-headers): the track before runs
// on through it, and the pre-gap is written from the file's blocks.
bool PreGapInStream(const BinQ_Session& sheet, const CueLayout& layout, size_t k) {
    const CueTrackPlace& place = layout.places[k];
    const BinQ_Track& before = sheet.tracks[k - 1];
    return before.mode == sheet.tracks[k].mode && before.blockSize == sheet.tracks[k].blockSize &&
           place.filePreGap != 0 && place.silentPreGap == 0 && layout.places[k - 1].postGap == 0;
}

// A sheet whose tracks, pre-gaps and post-gaps pass the last address of a CD (the first track's
// PREGAP beyond the two seconds every disc has before it included).
int16_t PastTheDisc(myBP_Pack& pack, const BinQ_Session& sheet) {
    const uint64_t needed = sheet.totalBlocks;
    if (needed <= kCdRoomBlocks)
        return kNone;
    engine::DiagLine("cue sheet: its tracks and gaps need %llu blocks",
                     static_cast<unsigned long long>(needed));
    return refuseLayoutPastDisc(pack, needed, kCdRoomBlocks);
}

// A refusal of the sheet at its line `number`, named as the parser names its own.
void TellLine(const CueLayout& layout, unsigned number, const char* why) {
    engine::DiagLine("cue sheet: %s: %s", QuoteCueLine(layout, number).c_str(), why);
}

// The line that gives a track its pre-gap: its INDEX 00, else its PREGAP, else its TRACK line.
unsigned PreGapLine(const CueTrackPlace& place) {
    return place.preGapLine != 0         ? place.preGapLine
           : place.silentPreGapLine != 0 ? place.silentPreGapLine
                                         : place.line;
}

// Whether the data file's pre-gap of audio track `k` after an audio track holds sound.
bool PreGapSounds(const BinQ_Session& sheet, const CueLayout& layout, const DataFile& data,
                  size_t k) {
    const CueTrackPlace& place = layout.places[k];
    if (place.filePreGap == 0 || sheet.tracks[k - 1].mode != 0 || sheet.tracks[k].mode != 0)
        return false;
    return data.Blocks(PreGapOffset(sheet, layout, k), place.filePreGap,
                       sheet.tracks[k].blockSize) != SourceBlocks::Silent;
}

// The number of the sheet's track `k`: a sheet's tracks run from 1 in order.
uint16_t SheetTrackNumber(size_t k) {
    return static_cast<uint16_t>(k + 1);
}

// Each pre-gap of sound from track `k` on, which track at once would write as silence.
void NoteSilencedPreGaps(myBP_Pack& pack, const BinQ_Session& sheet, const CueLayout& layout,
                         const DataFile& data, size_t k) {
    for (size_t j = k; j < sheet.trackCount; ++j) {
        if (j != k && !PreGapSounds(sheet, layout, data, j))
            continue;
        const uint32_t start = sheet.tracks[j].startBlock;
        NoteTrackAtOncePoint(
            pack, {SheetTrackNumber(j), 0, start - std::min(start, layout.places[j].filePreGap), 0,
                   BP_TrackAtOncePoint::Fate::kSilenced});
    }
}

// Every index point after a track's first, none of which track at once writes.
void NoteLaterIndexes(myBP_Pack& pack, const BinQ_Session& sheet, const CueLayout& layout) {
    for (size_t k = 0; k < sheet.trackCount; ++k) {
        const std::vector<uint32_t>& later = layout.places[k].laterIndexes;
        for (size_t j = 0; j < later.size(); ++j)
            NoteTrackAtOncePoint(pack,
                                 {SheetTrackNumber(k), static_cast<uint8_t>(j + 2),
                                  static_cast<uint32_t>(std::min<uint64_t>(
                                      uint64_t{sheet.tracks[k].startBlock} + later[j], UINT32_MAX)),
                                  0, BP_TrackAtOncePoint::Fate::kLeftOut});
    }
}

// A track's own sound, or its place, that no plan of this destination could write: refused
// before anything is written, naming the sheet's line; what track at once would not keep is
// noted point by point.
int16_t Unwritable(myBP_Pack& pack, const BinQ_Session& sheet, const CueLayout& layout,
                   const DataFile& data) {
    const bool trackAtOnce = TrackAtOnceToCd(pack);
    // A recorder writes the first track at once right after the disc's own two seconds.
    if (trackAtOnce && sheet.tracks[0].startBlock != 0) {
        TellLine(layout, layout.places[0].silentPreGapLine,
                 "a first track's PREGAP longer than the two seconds before every disc's first "
                 "track cannot be written track at once: copy it session at once");
        NoteTrackAtOncePoint(pack, {SheetTrackNumber(0), 1, sheet.tracks[0].startBlock, 0,
                                    BP_TrackAtOncePoint::Fate::kMoved});
        return kCopyNeedsSessionAtOnce;
    }
    for (size_t k = 1; k < sheet.trackCount; ++k) {
        const CueTrackPlace& place = layout.places[k];
        const uint64_t preGap = uint64_t{place.silentPreGap} + place.filePreGap;
        if (preGap > kCopyMostPreGapBlocks) {
            const std::string why = "a pre-gap of " + std::to_string(preGap) +
                                    " blocks is longer than a disc's table of contents can place";
            TellLine(layout, PreGapLine(place), why.c_str());
            return kCopyPreGapCannotFit;
        }
        if (sheet.tracks[k - 1].mode != 0 && preGap < kCopyDataGap - kRunOutBlocks) {
            TellLine(layout, PreGapLine(place),
                     "the track after a data track needs two seconds of pre-gap, which the data "
                     "track would lose");
            return kNothingToBurn;
        }
        if (!PreGapSounds(sheet, layout, data, k))
            continue;
        if (!PreGapInStream(sheet, layout, k)) {
            TellLine(layout, place.preGapLine,
                     "the pre-gap holds sound beside a PREGAP or POSTGAP of silence, which "
                     "cannot be written in its place");
            return kNothingToBurn;
        }
        if (trackAtOnce) {
            TellLine(layout, place.preGapLine,
                     "the pre-gap holds sound, which a recorder writes track at once as "
                     "silence: copy it session at once");
            NoteSilencedPreGaps(pack, sheet, layout, data, k);
            return kCopyNeedsSessionAtOnce;
        }
    }
    for (size_t k = 0; trackAtOnce && k < sheet.trackCount; ++k) {
        if (!layout.places[k].laterIndexes.empty()) {
            TellLine(layout, layout.places[k].laterIndexLine,
                     "index points after INDEX 01 cannot be written track at once: copy it "
                     "session at once");
            NoteLaterIndexes(pack, sheet, layout);
            return kCopyNeedsSessionAtOnce;
        }
    }
    return kNone;
}

// A sheet track as the plan takes it; false for a Mode 2 track whose file holds no
// sub-headers (2048-byte sectors), which no Mode 2 block size can be read from.
bool TrackMode(const myBP_Pack& pack, const BinQ_Track& sheet, myTrack* track) {
    switch (sheet.mode) {
        case 0:
            track->mode = kTrackAudio;
            track->blockSize = 2352;
            return true;
        case 1:
            track->mode = kTrackMode1;
            track->blockSize = 2048;
            track->isData = 1;
            return true;
        case 2:
            track->mode = pack.bSAO ? kTrackMode2 : kTrackMode2Form2SubHeader;
            track->blockSize = pack.bSAO ? 2336 : 2332;
            track->isData = 1;
            return sheet.blockSize == 2352;
        default:
            return false;
    }
}

// The tracks as the sheet lays them out: each from its INDEX 01 on, its own blocks of the data
// file (with the next one's pre-gap when that is written from the file), then the silence of
// its POSTGAP; its pre-gap and index points where the sheet puts them. The data file holds
// every block, so no run-out is taken off.
int16_t CueTracks(myBP_Pack& pack, const BinQ_Session& sheet, const CueLayout& layout,
                  const std::string& bin) {
    mySession& session = pack.sessions.back();
    for (uint16_t i = 0; i < sheet.trackCount; ++i) {
        const BinQ_Track& entry = sheet.tracks[i];
        const CueTrackPlace& place = layout.places[i];
        myTrack track;
        if (!TrackMode(pack, entry, &track)) {
            TellLine(layout, place.line, "a Mode 2 track of 2048-byte sectors cannot be copied");
            return kNoMemory;
        }
        track.number = static_cast<uint16_t>(i + 1);
        track.startLBA = entry.startBlock;
        track.preGap = static_cast<uint16_t>(i == 0 ? 0 : place.silentPreGap + place.filePreGap);
        track.laterIndexes = place.laterIndexes;
        track.isrc = place.isrc;
        track.runOut = 0;
        uint32_t held = entry.length;
        track.length = entry.length + place.postGap;
        if (i + 1 < sheet.trackCount && PreGapInStream(sheet, layout, i + 1)) {
            held += layout.places[i + 1].filePreGap;
            track.length = sheet.tracks[i + 1].startBlock - entry.startBlock;
        }
        auto producer = std::make_unique<DPM_RawDataFile>(
            bin.c_str(), track.blockSize, track.length, entry.byteOffset, entry.blockSize);
        producer->LimitSourceBlocks(held);
        uint16_t blockSize = track.blockSize;
        if (producer->PrepareAll(&blockSize, nullptr, nullptr) == 0) {
            engine::DiagLine("copy planning: %s cannot be read", bin.c_str());
            return kNoMemory;
        }
        track.producer = std::move(producer);
        if (i == 0) {
            session.startLBA = track.startLBA;
            session.endLBA = sheet.totalBlocks;
            session.mcn = layout.catalogue;
            LogSession(pack, 1, session);
            if (!session.mcn.empty())
                PlanLog(pack, "\n  Catalogue number : %s", session.mcn.c_str());
        }
        LogTrack(pack, track.number, track);
        if (!track.isrc.empty())
            PlanLog(pack, "\n  Track %2d ISRC : %s", track.number, track.isrc.c_str());
        AddTrack(session, std::move(track));
    }
    return kNone;
}

// What the copy read track at once finds in the data file around a track's blocks.
SourceProbe ProbeOf(const BinQ_Session& sheet, const DataFile& data) {
    return [&sheet, &data](const mySession& session, size_t i, uint32_t lba, uint32_t count) {
        const BinQ_Track& entry = sheet.tracks[i];
        const myTrack& track = session.tracks[i];
        if (lba < entry.startBlock || count == 0)
            return SourceBlocks::Silent;
        const uint64_t from = lba - entry.startBlock;
        const uint64_t held = std::min<uint64_t>(entry.length, track.length);
        if (from >= held)
            return SourceBlocks::Silent;
        const auto blocks = static_cast<uint32_t>(std::min<uint64_t>(count, held - from));
        return data.Blocks(entry.byteOffset + from * entry.blockSize, blocks, entry.blockSize);
    };
}

}  // namespace

int16_t prepareSessionTAODequeByBinCue(myBP_Pack* pack) {
    if (pack == nullptr || pack->srcImagePath.size() < 3)
        return kBadArgument;
    BinCue_Parser parser;
    BinQ_Session* parsed = nullptr;
    if (parser.init(pack->srcImagePath.c_str()) != 0 || parser.getSessionInfo(&parsed) != 0 ||
        parsed == nullptr) {
        // The parser's own line says why: it stays the last one.
        return kNoMemory;
    }
    const std::unique_ptr<BinQ_Session, MallocFree> sheet(parsed);
    const CueLayout& layout = parser.layout();
    if (sheet->trackCount == 0 || layout.places.size() != sheet->trackCount)
        return kNoMemory;
    if (sheet->totalBlocks > UINT32_MAX - kRunOutBlocks)
        return kNoMemory;
    if (int16_t rc = PastTheDisc(*pack, *sheet))
        return rc;
    const DataFile data(parser.dataPath());
    if (int16_t rc = Unwritable(*pack, *sheet, layout, data)) {
        PlanLog(*pack, "\n Copy refused: the cue sheet holds what this copy cannot write");
        return rc;
    }
    const uint16_t format = sheet->mode2Tracks != 0 ? kSessionCdRomXA : kSessionCdRom;
    if (int16_t rc = NewSession(*pack, format))
        return rc;
    if (int16_t rc = CueTracks(*pack, *sheet, layout, parser.dataPath()))
        return rc;
    pack->sessions.back().blocks = sheet->totalBlocks - sheet->tracks[0].startBlock;
    if (pack->bSAO)
        return adjustToSAOCDCopy(pack);
    return TrackAtOnceToCd(*pack) ? adjustToTAOCDCopyOfSource(pack, ProbeOf(*sheet, data))
                                  : kNone;
}
