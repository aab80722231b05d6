#include "Engine/SessionAtOnce/CueSheetBuilders.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "Engine/DPMs/Tracks/DPM_Blank.h"

namespace {

constexpr uint8_t kAudio = 0x01;  // control 0, ADR 1
constexpr uint8_t kData = 0x41;   // control 4, ADR 1
constexpr uint8_t kLeadOutTrack = 0xAA;
constexpr uint8_t kAdrCatalogue = 0x02;
constexpr uint8_t kAdrIsrc = 0x03;
constexpr size_t kCatalogueDigits = 13;
constexpr size_t kIsrcCharacters = 12;
constexpr uint8_t kFormAudio = 0x00;
constexpr uint8_t kFormAudioByDrive = 0x01;
constexpr uint8_t kFormMode1 = 0x10;
constexpr uint8_t kFormMode1ByDrive = 0x14;
constexpr uint8_t kFormXA = 0x20;
constexpr uint8_t kFormXAByDrive = 0x24;
constexpr uint8_t kFormCdTextLeadIn = 0x41;
constexpr uint32_t kFirstPreGap = 150;
constexpr uint32_t kRunOut = 2;
constexpr uint32_t kMode1BlockBytes = 2048;
constexpr uint8_t kLastIndex = 99;

// The session being rebuilt: its cue sheet, producers and position.
class SheetWriter {
  public:
    SheetWriter(mySession& session, uint32_t start) : session_(session), p_(start) {
        session_.cueSheet.clear();
        session_.cueSheetBytes = 0;
        session_.blocks = 0;
        session_.producers.emplace();
    }

    void Entry(uint8_t ctl, uint16_t track, uint8_t index, uint8_t form) {
        EntryAt(p_, ctl, track, index, form);
    }
    // An entry at a position already written: an index inside a producer's blocks.
    void EntryAt(uint32_t at, uint8_t ctl, uint16_t track, uint8_t index, uint8_t form) {
        const uint8_t entry[8] = {ctl,
                                  static_cast<uint8_t>(track),
                                  index,
                                  form,
                                  0,
                                  static_cast<uint8_t>(at / 4500),
                                  static_cast<uint8_t>(at % 4500 / 75),
                                  static_cast<uint8_t>(at % 75)};
        session_.cueSheet.insert(session_.cueSheet.end(), entry, entry + 8);
        session_.cueSheetBytes += 8;
    }
    // The media catalogue number: two entries of ADR 2 holding N1-N7 and N8-N13.
    void Catalogue(const std::string& mcn) {
        if (mcn.size() != kCatalogueDigits)
            return;
        uint8_t entries[16] = {kAdrCatalogue};
        entries[8] = kAdrCatalogue;
        std::memcpy(entries + 1, mcn.data(), 7);
        std::memcpy(entries + 9, mcn.data() + 7, 6);
        Raw(entries);
    }
    // A track's ISRC: two entries of ADR 3 with the track's control and number, I1-I6 and
    // I7-I12, before the track's first position entry.
    void Isrc(uint8_t ctl, const myTrack& t) {
        if (t.isrc.size() != kIsrcCharacters)
            return;
        const auto adr = static_cast<uint8_t>((ctl & 0xF0) | kAdrIsrc);
        const auto number = static_cast<uint8_t>(t.number);
        uint8_t entries[16] = {adr, number};
        entries[8] = adr;
        entries[9] = number;
        std::memcpy(entries + 2, t.isrc.data(), 6);
        std::memcpy(entries + 10, t.isrc.data() + 6, 6);
        Raw(entries);
    }
    void Blank(uint32_t blockSize, uint32_t blocks) {
        if (blocks == 0)
            return;
        auto blank = std::make_unique<DPM_Blank>(blockSize, blocks);
        blank->PrepareAll(nullptr, nullptr, nullptr);
        session_.producers->inOrder.push_back(blank.get());
        session_.producers->gaps.push_back(std::move(blank));
        Advance(blocks);
    }
    // Index 1 of `track` at the current position, then its later index points inside its
    // blocks: ascending, each within the track (a point out of order or beyond it is left out).
    void IndexEntries(uint8_t ctl, const myTrack& track, uint16_t number, uint8_t form) {
        Entry(ctl, number, 1, form);
        uint32_t after = 0;
        uint8_t index = 2;
        for (const uint32_t offset : track.laterIndexes) {
            if (offset <= after || offset >= track.length || index > kLastIndex)
                continue;
            EntryAt(p_ + offset, ctl, number, index++, form);
            after = offset;
        }
    }
    void Track(const myTrack& track) {
        session_.producers->inOrder.push_back(track.producer.get());
        if (track.padding)
            session_.producers->inOrder.push_back(track.padding.get());
        Advance(track.length);
    }
    void Advance(uint32_t blocks) {
        p_ += blocks;
        session_.blocks += blocks;
    }
    uint32_t Position() const { return p_; }

  private:
    void Raw(const uint8_t (&entries)[16]) {
        session_.cueSheet.insert(session_.cueSheet.end(), entries, entries + 16);
        session_.cueSheetBytes += 16;
    }

    mySession& session_;
    uint32_t p_;
};

// A track after the first one, written as audio with its own pre-gap.
void AudioTrackEntries(SheetWriter& w, const myTrack& t, uint16_t number) {
    if (t.preGap != 0) {
        w.Entry(kAudio, number, 0, kFormAudio);
        w.Blank(t.blockSize, t.preGap);
    }
    w.IndexEntries(kAudio, t, number, kFormAudio);
    w.Track(t);
}

uint8_t LeadInDataForm(const mySession& s, bool cdText) {
    if (cdText && s.number == 1)
        return kFormCdTextLeadIn;
    return kFormAudioByDrive;
}

uint8_t DataByDrive(uint16_t format) {
    return format != kSessionCdRom ? kFormXAByDrive : kFormMode1ByDrive;
}

int Guarded(mySession* session, void (*build)(mySession&, bool), bool cdText) {
    if (session == nullptr)
        return 1;
    if (session->tracks.empty())
        return 0;
    try {
        build(*session, cdText);
        return 0;
    } catch (const std::bad_alloc&) {
        session->producers.emplace();
        session->cueSheet.clear();
        session->cueSheetBytes = 0;
        session->blocks = 0;
        return 1;
    }
}

void BuildAudio(mySession& s, bool cdText) {
    SheetWriter w(s, s.startLBA);
    w.Entry(kAudio, 0, 0, LeadInDataForm(s, cdText));
    uint16_t number = s.tracks.front().number;
    for (const myTrack& t : s.tracks)
        AudioTrackEntries(w, t, number++);
    w.Entry(kAudio, kLeadOutTrack, 1, kFormAudioByDrive);
}

void BuildData(mySession& s, bool cdText) {
    const myTrack& first = s.tracks.front();
    const uint32_t pad = first.length < kShortestCdTrack ? kShortestCdTrack - first.length : 0;
    const bool more = s.tracks.size() > 1;
    const uint32_t gap = more ? kFirstPreGap : 0;
    const uint8_t byDrive = first.isData ? DataByDrive(s.format) : kFormAudioByDrive;
    // A Mode 1 track (XA turned off) in an XA session still comes as 2048-byte blocks.
    const bool xaBlocks = s.format == kSessionCdRomXA && first.blockSize != kMode1BlockBytes;
    const uint8_t form = xaBlocks ? kFormXA : kFormMode1;
    SheetWriter w(s, s.startLBA);
    w.Entry(kData, 0, 0, cdText && more && s.number == 1 ? kFormCdTextLeadIn : byDrive);
    w.Entry(kData, first.number, 0, form);
    w.Blank(first.blockSize, kFirstPreGap);
    w.IndexEntries(kData, first, first.number, form);
    w.Track(first);
    w.Blank(first.blockSize, pad + gap + kRunOut);
    for (size_t i = 1; i < s.tracks.size(); ++i) {
        AudioTrackEntries(w, s.tracks[i], s.tracks[i].number);
        w.Blank(s.tracks[i].blockSize, kRunOut);
    }
    if (more)
        w.Entry(kAudio, kLeadOutTrack, 1, kFormAudioByDrive);
    else
        w.Entry(kData, kLeadOutTrack, 1, byDrive);
}

// Blocks of the previous track between `p` and a copied track's start `indexOne`: up to the
// track's own pre-gap where the source told it, else its 2 run-out blocks; the rest is the
// track's index 0, so the start stays where the source has it.
uint32_t RunOutBefore(const myTrack& t, uint64_t indexOne, uint64_t p) {
    const uint64_t room = indexOne - p;
    if (t.preGap == 0)
        return static_cast<uint32_t>(std::min<uint64_t>(room, kRunOut));
    return static_cast<uint32_t>(room - std::min<uint64_t>(room, t.preGap));
}

// A copied track whose pre-gap the track before it holds (read from the source up to this
// track's start: sound, or a data track's blocks with their sub-headers and EDC): its index 0
// lies inside those blocks.
bool PreGapInStream(const myTrack& before, const myTrack& t, uint64_t indexOne, uint64_t p) {
    return CarriesPreGapOf(before, t) && t.preGap != 0 && p == indexOne &&
           t.startLBA >= uint64_t{before.startLBA} + t.preGap + 1;
}

void BuildCopy(mySession& s, bool cdText) {
    const bool first = s.number == 1;
    const auto ctlOf = [](const myTrack& t) { return t.isData ? kData : kAudio; };
    // A Mode 1 track (2048-byte blocks) stays Mode 1 in a session the disc calls XA.
    const auto formOf = [&](const myTrack& t) {
        if (!t.isData)
            return kFormAudio;
        return s.format != kSessionCdRom && t.blockSize != kMode1BlockBytes ? kFormXA : kFormMode1;
    };
    const myTrack& head = s.tracks.front();
    SheetWriter w(s, first ? 0 : s.startLBA);
    uint8_t leadIn = head.isData ? DataByDrive(s.format) : kFormAudioByDrive;
    if (cdText && first)
        leadIn = kFormCdTextLeadIn;
    w.Catalogue(s.mcn);
    w.Entry(ctlOf(head), 0, 0, leadIn);
    w.Isrc(ctlOf(head), head);
    w.Entry(ctlOf(head), head.number, 0, formOf(head));
    w.Blank(head.blockSize, kFirstPreGap + (first ? head.startLBA : 0));
    uint8_t lastForm = formOf(head);
    for (size_t i = 0; i < s.tracks.size(); ++i) {
        const myTrack& t = s.tracks[i];
        const uint64_t indexOne = uint64_t{t.startLBA} + kFirstPreGap;
        bool opened = i == 0;  // the head's codes and index 0 came before its pre-gap
        if (i > 0 && PreGapInStream(s.tracks[i - 1], t, indexOne, w.Position())) {
            w.Isrc(ctlOf(t), t);
            opened = true;
            w.EntryAt(static_cast<uint32_t>(indexOne - t.preGap), ctlOf(t), t.number, 0, formOf(t));
        } else if (i > 0 && indexOne > w.Position()) {
            w.Blank(s.tracks[i - 1].blockSize, RunOutBefore(t, indexOne, w.Position()));
            if (indexOne > w.Position()) {
                const auto r = static_cast<uint32_t>(indexOne - w.Position());
                w.Isrc(ctlOf(t), t);
                opened = true;
                w.Entry(ctlOf(t), t.number, 0, formOf(t));
                w.Blank(t.blockSize, r);
            }
        }
        if (!opened)
            w.Isrc(ctlOf(t), t);
        w.IndexEntries(ctlOf(t), t, t.number, formOf(t));
        w.Track(t);
        lastForm = formOf(t);
    }
    if (s.endLBA != kSessionEndUnknown && uint64_t{s.endLBA} + kFirstPreGap > w.Position())
        w.Blank(s.tracks.back().blockSize,
                static_cast<uint32_t>(uint64_t{s.endLBA} + kFirstPreGap - w.Position()));
    if (lastForm == kFormAudio)
        w.Entry(kAudio, kLeadOutTrack, 1, kFormAudioByDrive);
    else
        w.Entry(kData, kLeadOutTrack, 1, DataByDrive(s.format));
}

}  // namespace

int PrepareAudioCDCueSheet(mySession* session, bool cdText) {
    return Guarded(session, BuildAudio, cdText);
}

int PrepareDataCDCueSheet(mySession* session, bool cdText) {
    return Guarded(session, BuildData, cdText);
}

int PrepareCDCopyCueSheet(mySession* session, bool cdText) {
    return Guarded(session, BuildCopy, cdText);
}
