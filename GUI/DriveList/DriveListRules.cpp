/*
 * Answers questions about discs, speeds and drive names from the values passed in, without asking
 * a drive or keeping state between calls. classifyDisc tests medium and blankness first and looks
 * at the track modes only for two CD disc types. settleCommonSpeed is the one function that writes
 * into its argument: it stores a start value per recorder, lets SearchCommonSpeed lower it, then
 * fills in the recorders of unknown speed.
 */
#include "GUI/DriveList/DriveListRules.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "Platform/Kit/Core/Resources/Format.h"

namespace gui {
namespace {

constexpr uint8_t kMediaDVD = 1;

// The table is indexed by the spec number, whose order differs from that of the enum: 5 gives
// kDVDPlusRW, 8 gives kDVDMinusRDL, and 9 or more gives kOtherDVD.
DiscTypeEnum ClassifyDVD(uint8_t dvdSpec) {
    constexpr std::array<DiscTypeEnum, 9> kBySpec{kOtherDVD,   kDVDROM,   kDVDMinusR,
                                                  kDVDMinusRW, kDVDPlusR, kDVDPlusRW,
                                                  kDVDPlusRDL, kDVDRAM,   kDVDMinusRDL};
    return dvdSpec < kBySpec.size() ? kBySpec[dvdSpec] : kOtherDVD;
}

// The first track decides between the two mixed kinds: modes {1, 0} give kMixedModeCD, {0, 1} give
// kCDExtra and {0, 0} give kAudioCD. Without audio only the first mode is compared with 9. An
// empty list ends as kDataCD.
DiscTypeEnum ClassifyTracks(std::span<const uint16_t> modes) {
    const auto isAudio = [](uint16_t mode) { return mode == 0; };
    const bool anyAudio = std::any_of(modes.begin(), modes.end(), isAudio);
    const bool firstAudio = !modes.empty() && isAudio(modes.front());
    if (anyAudio) {
        if (!firstAudio)
            return kMixedModeCD;
        const bool anyData =
            std::any_of(modes.begin(), modes.end(), [&](uint16_t mode) { return !isAudio(mode); });
        return anyData ? kCDExtra : kAudioCD;
    }
    constexpr uint16_t kMode2 = 9;
    return !modes.empty() && modes.front() == kMode2 ? kCDROMXA : kDataCD;
}

// The passes from `maximum` down in steps of 2: every recorder gets each speed its range holds;
// answers the speed all of them held, 0 when none did.
int32_t SearchCommonSpeed(const std::vector<SpeedRange*>& recorders, int32_t maximum,
                          int32_t highestLow) {
    // With ranges 4 to 16 and 8 to 12 the passes try 16, 14 and 12, and both hold 12. With 16 to
    // 24 and 4 to 8 the loop ends after 16 without a match: the first is left at 16, the second at
    // its start value 8.
    for (int32_t speed = maximum; speed >= highestLow; speed -= 2) {
        bool everyoneHolds = true;
        for (SpeedRange* r : recorders) {
            if (r->lowest > speed)
                return 0;
            // A recorder that is too slow for this pass keeps its earlier value, while the others
            // still take the speed.
            if (r->highest < speed) {
                everyoneHolds = false;
                continue;
            }
            r->settled = static_cast<uint32_t>(speed);
        }
        if (everyoneHolds)
            return speed;
    }
    return 0;
}

}  // namespace

DiscTypeEnum classifyDisc(const DiscFacts& disc, bool oneDrive) {
    // The two low bits hold the disc's state, 0 for an empty disc. This is tested before the type,
    // since an empty disc has no tracks to classify.
    const bool blank = (disc.discStatus & 3) == 0;
    if (disc.mediaType == kMediaDVD)
        return blank ? kBlankDVD : ClassifyDVD(disc.dvdSpec);
    if (blank)
        return kBlankCD;
    switch (disc.discType) {
        case 0x10:
            return kCDI;
        case 0xFF:
            return kOtherCD;
        case 0x00:
        // Both type bytes are settled by the track modes, so 0x20 alone does not make a disc
        // kCDROMXA.
        case 0x20:
            return ClassifyTracks(disc.trackModes);
        default:
            return oneDrive ? kOtherCD : kNoDisc;
    }
}

QString speedListText(uint32_t mask, int bits) {
    if (mask == 0)
        return QStringLiteral("N/A");
    QStringList speeds;
    for (int bit = 0; bit < bits; ++bit) {
        // Bit 0 stands for 1 and bit k for 2k, so mask 0x13 gives "1, 2, 8". The shift needs
        // `bits` to be at most 32.
        if ((mask >> bit) & 1u)
            speeds << QString::number(bit == 0 ? 1 : 2 * bit);
    }
    return speeds.join(QStringLiteral(", "));
}

uint32_t settleCommonSpeed(std::vector<SpeedRange>& recorders) {
    int32_t maximum = 1;
    int32_t highestLow = 1;
    std::vector<SpeedRange*> known;
    for (SpeedRange& r : recorders) {
        // Each recorder starts from its own top speed, which stands if the search never reaches
        // its range. A negative top becomes 0.
        r.settled = static_cast<uint32_t>(std::max(r.highest, 0));
        // A disc that told no speed yet has no say: it would pull every other one down.
        if (r.highest <= 0)
            continue;
        // These pointers lead into `recorders`, which must not grow or shrink while they are in
        // use.
        known.push_back(&r);
        maximum = std::max(maximum, r.highest);
        highestLow = std::max(highestLow, r.lowest);
    }
    const int32_t common = SearchCommonSpeed(known, maximum, highestLow);
    // With ranges 4 to 16, 8 to 12 and one unknown, all three settle at 12 while the answer is 16.
    // When no speed is known all stay at 0 and the answer is 1.
    if (!known.empty()) {
        for (SpeedRange& r : recorders)
            if (r.highest <= 0)
                r.settled = static_cast<uint32_t>(common != 0 ? common : maximum);
    }
    return static_cast<uint32_t>(maximum);
}

QString driveTitle(int number, const char* vendor, const char* model, const char* interconnect,
                   bool withInterface) {
    using platform::kit::format;
    return withInterface
               ? format(QStringLiteral("%d. %s %s @ %s"), number, vendor, model, interconnect)
               : format(QStringLiteral("%d. %s %s"), number, vendor, model);
}

QString interfaceText(const char* interconnect) {
    const QString text = QString::fromUtf8(interconnect).toLower();
    // Only the whole text "usb2" is replaced; other names pass through in lower case.
    return text == QStringLiteral("usb2") ? QStringLiteral("usb") : text;
}

bool isWriteContinueModel(const char* vendor, const char* model) {
    static constexpr std::array<std::string_view, 16> kModels{
        "CD-RW  CRX110E", "CD-RW  CRX120E", "CD-RW  CRX510E", "CD-RW  CRX140E",
        "CD-RW  CRX140S", "CD-RW  CRX500E", "CD-RW  CRX145S", "CD-RW  CRX145E",
        "CD-RW  CRX160S", "CD-RW  CRX160E", "CD-RW  CRX700E", "CD-RW  CRX10U",
        "CD-RW  CRX75L",  "CD-RW  CRX200E", "CD-RW  CRX168E", "CD-RW  CRX175A"};
    // The null tests must come first, because a string_view cannot be built from a null pointer.
    // Vendor and model are compared whole, so the two blanks inside each model name count.
    if (vendor == nullptr || model == nullptr || std::string_view(vendor) != "SONY")
        return false;
    return std::find(kModels.begin(), kModels.end(), std::string_view(model)) != kModels.end();
}

}  // namespace gui
