// GET CONFIGURATION: the profile list and the features the drive has, each marked current
// when the medium in the drive makes use of it.

#include <initializer_list>

#include "Platform/Emulator/Commands/Command.h"

namespace platform::emulator {

namespace {

// A feature before it is turned into bytes by AppendFeature. `data` holds only what follows the
// 4-byte descriptor header.
struct Feature {
    uint16_t code = 0;
    uint8_t version = 0;
    bool persistent = false;
    bool current = false;
    std::vector<uint8_t> data;
};

// SCSI and USB match by prefix, so "USB 2.0" gives 8, while FireWire must match exactly. A name
// that matches none of them is reported as ATAPI.
uint32_t InterfaceStandard(const std::string& interconnect) {
    if (interconnect.rfind("SCSI", 0) == 0)
        return 1;
    if (interconnect.rfind("USB", 0) == 0)
        return 8;
    if (interconnect == "FireWire")
        return 4;
    return 2;  // ATAPI
}

bool AnyOf(uint16_t p, std::initializer_list<uint16_t> set) {
    for (uint16_t x : set)
        if (x == p)
            return true;
    return false;
}

// Four bytes per profile, in the order the model lists them. The third byte is 1 for the profile
// of the medium in the drive; if that profile is not in the list, no entry is marked.
std::vector<uint8_t> ProfileList(const RecorderModel& m, uint16_t current) {
    std::vector<uint8_t> d;
    for (uint16_t p : m.profiles) {
        AppendBE16(d, p);
        d.push_back(p == current ? 0x01 : 0x00);
        d.push_back(0);
    }
    return d;
}

// Good for one Build, which moves the collected features out. The current profile is read once at
// construction, so all the features agree on it. State and model are held by reference and must
// outlive the object.
class FeatureList {
  public:
    explicit FeatureList(const RecorderState& st)
        : st_(st), m_(st.model), cp_(st.CurrentProfile()) {}

    // Features are added in ascending code order, and GetConfiguration sends them in that order,
    // so a new one belongs at the place its code gives it. AddWriteFeatures fills the range
    // between 001Fh and 0100h.
    std::vector<Feature> Build() {
        using namespace profile;
        Add(0x0000, 0, true, true, ProfileList(m_, cp_));
        std::vector<uint8_t> core(8, 0);
        PutBE32(core, 0, InterfaceStandard(m_.interconnect));
        core[4] = 0x01;  // DBE
        Add(0x0001, 1, true, true, core);
        // Polled events, media class only (no OCEvent: GET EVENT STATUS NOTIFICATION offers
        // no operational change class).
        Add(0x0002, 1, true, true, {0x00, 0, 0, 0});
        Add(0x0003, 0, true, true, {0x29, 0, 0, 0});  // tray, eject, lock
        const bool dvd = IsDvd(cp_);
        std::vector<uint8_t> readable(8, 0);
        PutBE32(readable, 0, 2048);
        // Blocks per readable unit: 16 on a DVD, 1 otherwise.
        PutBE16(readable, 4, dvd ? 16 : 1);
        readable[6] = 0x01;
        const Medium* medium = st_.ReadyMedium();
        // A ready medium with nothing readable on it, such as a blank disc, leaves this feature
        // listed but not current.
        Add(0x0010, 0, false, medium && medium->ReadableEnd() > 0, readable);
        if (m_.Supports(kCdR) || m_.Supports(kCdRw))
            Add(0x001D, 0, false, IsCd(cp_), {});
        // The lowest bit follows `cdTextRead`, so the byte is 03h with CD-Text and 02h without.
        if (m_.Supports(kCdRom))
            Add(0x001E, 2, false, IsCd(cp_), {static_cast<uint8_t>(0x02 | m_.cdTextRead), 0, 0, 0});
        if (m_.Supports(kDvdRom))
            Add(0x001F, 0, false, dvd, {});
        AddWriteFeatures();
        Add(0x0100, 0, true, true, {});
        if (m_.Supports(kDvdRom))
            Add(0x0107, 0, false, cp_ != kNone, {0x03, 0, 0, 0});
        return std::move(features_);
    }

  private:
    void Add(uint16_t code, uint8_t version, bool persistent, bool current,
             std::vector<uint8_t> data) {
        features_.push_back(Feature{code, version, persistent, current, std::move(data)});
    }

    // Buf and Test return the bit already in the position that features 002Dh, 002Eh and 002Fh
    // share, so it can be OR-ed in directly.
    uint8_t Buf() const { return m_.bufferUnderrunFree ? 0x40 : 0; }
    uint8_t Test() const { return m_.testWrite ? 0x04 : 0; }

    void AddWriteFeatures() {
        using namespace profile;
        const bool cdWriter = m_.Writes(kCdR) || m_.Writes(kCdRw);
        const bool minusWriter = m_.Writes(kDvdMinusR) || m_.Writes(kDvdMinusRwSequential);
        if (m_.Writes(kDvdRam)) {
            std::vector<uint8_t> d(12, 0);
            const Medium* md = st_.ReadyMedium();
            // The last block address, not the count: a capacity of 1000 gives 999. Without a ready
            // DVD-RAM the field is 0, and the test on `md` guards the dereference.
            PutBE32(d, 0, cp_ == kDvdRam && md ? md->capacity - 1 : 0);
            PutBE32(d, 4, 2048);
            PutBE16(d, 8, 16);
            d[10] = 0x01;
            Add(0x0020, 0, false, cp_ == kDvdRam, d);
        }
        if (cdWriter || minusWriter) {
            // The underrun flag sits in bit 0 of the third byte here, so the 40h from Buf is
            // reduced to 1.
            Add(0x0021, 1, false, AnyOf(cp_, {kCdR, kCdRw, kDvdMinusR, kDvdMinusRwSequential}),
                {0x25, 0x01, static_cast<uint8_t>(Buf() ? 1 : 0), 1, 7, 0, 0, 0});
        }
        if (m_.Writes(kDvdPlusRw) || m_.Writes(kDvdMinusRwOverwrite) || m_.Writes(kDvdRam) ||
            m_.Writes(kCdRw)) {
            Add(0x0023, 0, false,
                AnyOf(cp_,
                      {kDvdPlusRw, kDvdMinusRwOverwrite, kDvdMinusRwSequential, kDvdRam, kCdRw}),
                {});
        }
        if (m_.Writes(kDvdRam))
            Add(0x0024, 0, false, cp_ == kDvdRam, {0x80, 0, 0, 0});
        if (m_.Writes(kDvdMinusRwOverwrite))
            Add(0x0026, 0, false, cp_ == kDvdMinusRwOverwrite, {});
        if (m_.Writes(kDvdPlusRw))
            Add(0x002A, 1, false, cp_ == kDvdPlusRw, {0x01, 0x01, 0, 0});
        if (m_.Writes(kDvdPlusR))
            Add(0x002B, 0, false, cp_ == kDvdPlusR, {0x01, 0, 0, 0});
        if (cdWriter) {
            const bool cd = AnyOf(cp_, {kCdR, kCdRw});
            const uint8_t rw = m_.Writes(kCdRw) ? 0x02 : 0;
            // R-W raw, packed and as sub-code (CD-Text and graphics with the blocks).
            const uint8_t rwSubchannel = 0x10 | 0x08 | 0x01;
            // With underrun protection, test writing and CD-RW the first byte is 40h | 04h | 02h |
            // 19h = 5Fh.
            std::vector<uint8_t> tao{static_cast<uint8_t>(Buf() | Test() | rw | rwSubchannel), 0, 0,
                                     0};
            PutBE16(tao, 2, 0x370F);  // data block types 0 to 3, 8, 9, 10, 12 and 13
            Add(0x002D, 2, false, cd, tao);
            std::vector<uint8_t> sao{static_cast<uint8_t>(Buf() | 0x20 | Test() | rw | 0x01), 0, 0,
                                     0};  // R-W in the lead-in and with the blocks
            sao[1] = 0x00;
            // The cue sheet size takes bytes 1 to 3, high byte first: 001000h is 4096.
            sao[2] = 0x10;  // cue sheets up to 4 KiB
            Add(0x002E, 1, false, cd, sao);
        }
        if (minusWriter) {
            const uint8_t rw = m_.Writes(kDvdMinusRwSequential) ? 0x02 : 0;
            Add(0x002F, 1, false,
                AnyOf(cp_, {kDvdMinusR, kDvdMinusRwSequential, kDvdMinusRwOverwrite}),
                {static_cast<uint8_t>(Buf() | Test() | rw), 0, 0, 0});
        }
        if (m_.Writes(kDvdPlusRDl))
            Add(0x003B, 0, false, cp_ == kDvdPlusRDl, {0x01, 0, 0, 0});
    }

    const RecorderState& st_;
    const RecorderModel& m_;
    uint16_t cp_;
    std::vector<Feature> features_;
};

// The descriptor is the code, a byte of flags, the data length and the data. Version 2, current
// but not persistent, gives 2 << 2 | 1 = 09h. The length is a single byte, so `data` must stay
// within 255 bytes.
void AppendFeature(std::vector<uint8_t>& v, const Feature& f) {
    AppendBE16(v, f.code);
    v.push_back(
        static_cast<uint8_t>(f.version << 2 | (f.persistent ? 0x02 : 0) | (f.current ? 0x01 : 0)));
    v.push_back(static_cast<uint8_t>(f.data.size()));
    v.insert(v.end(), f.data.begin(), f.data.end());
}

}  // namespace

// Request type 0 returns the features from the starting code on, type 1 only the current ones
// among them, and type 2 just the one with that code. Type 3 is refused.
Reply GetConfiguration(CommandContext& ctx) {
    const uint8_t requestType = ctx.cdb.At(1) & 0x03;
    const uint16_t starting = ctx.cdb.Be16(2);
    if (requestType == 3)
        return Reply::Check(sense::kInvalidFieldInCdb);
    std::vector<uint8_t> v(8, 0);
    PutBE16(v, 6, ctx.state.CurrentProfile());
    // Build returns the list by value, so the loop keeps it alive after the temporary FeatureList
    // is gone.
    for (const Feature& f : FeatureList(ctx.state).Build()) {
        // If type 2 names a feature the drive lacks, nothing matches and the answer is the 8-byte
        // header alone, not an error.
        const bool wanted = requestType == 2
                                ? f.code == starting
                                : f.code >= starting && (requestType == 0 || f.current);
        if (wanted)
            AppendFeature(v, f);
    }
    // Filled in last because it depends on the features appended. It counts the bytes after the
    // length field, so a bare header gives 8 - 4 = 4.
    PutBE32(v, 0, static_cast<uint32_t>(v.size() - 4));
    return Reply::Answer(std::move(v), ctx.cdb.Be16(7));
}

}  // namespace platform::emulator
