/*
 * Turns the raw numbers and byte fields of a disc record into what the window shows. Kind and
 * status come back as text keys that the caller still has to look up, while sizes and table cells
 * come back as finished values. Both cell functions choose by column identifier and give an empty
 * value for one they do not know. The functions keep no state, so a cell can be asked for in any
 * order.
 */
#include "GUI/DiscInfo/DiscInfoTexts.h"

#include <QStringDecoder>

#include <cstring>

#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"

namespace gui {
namespace {

constexpr uint16_t kAudioMode = 0;
constexpr uint16_t kMode1 = 8;
// Modes 9 to 13, both included, are treated as one group and shown as Mode 2 or plain data.
constexpr uint16_t kXaModeFirst = 9;
constexpr uint16_t kXaModeLast = 13;
constexpr uint16_t kUnknownMode = 255;
// Two seconds at 75 frames a second, the distance between block address 0 and the disc time
// 00:00:00.
constexpr uint32_t kLeadInFrames = 150;

// Two digits are a minimum, not a limit: 450,000 frames give "100:00:00".
QString Msf(uint32_t frames) {
    uint32_t m = 0, s = 0, f = 0;
    AppendMinutesSecondsFrames(&m, &s, &f, frames);
    return QString::asprintf("%02u:%02u:%02u", m, s, f);
}

const char* DvdKindKey(uint8_t dvdSpec) {
    switch (dvdSpec) {
        case 1:
            return GuiKey("DVD-ROM Disc");
        case 2:
            return GuiKey("DVD-R Disc");
        case 3:
            return GuiKey("DVD-RW Disc");
        case 4:
            return GuiKey("DVD+R Disc");
        case 5:
            return GuiKey("DVD+RW Disc");
        case 6:
            return GuiKey("DVD+R DL Disc");
        case 7:
            return GuiKey("DVD-RAM Disc");
        case 8:
            return GuiKey("DVD-R DL Disc");
        default:
            return GuiKey("Unknown DVD Disc");
    }
}

// Sets *cdText to true where CD-Text may be shown and otherwise leaves it alone, so the caller
// must clear it first, as discKindKey does.
const char* CdKindKey(const GDT_DiscInfo& info, bool* cdText) {
    bool hasAudio = false;
    bool hasData = false;
    // The conditional picks which of the two flags is set, so after the loop both can be true on a
    // mixed disc.
    for (uint16_t i = 0; i < info.trackCount; ++i)
        (info.tracks[i].mode == kAudioMode ? hasAudio : hasData) = true;
    const bool firstIsAudio = info.trackCount > 0 && info.tracks[0].mode == kAudioMode;
    switch (info.discType) {
        case 0x10:
            *cdText = true;
            return GuiKey("CDI Disc");
        case 0x00:
        case 0x20:
            // Also taken by a disc without tracks, which then counts as a data disc; the count is
            // tested before tracks[0] is read.
            if (!hasAudio)
                return info.trackCount > 0 && info.tracks[0].mode == kXaModeFirst
                           ? GuiKey("CDXA Disc")
                           : GuiKey("Data Disc");
            *cdText = true;
            // With audio present, the first track decides: data then audio is mixed mode, audio
            // then data is CD Extra, and audio alone is an audio disc.
            if (!firstIsAudio)
                return GuiKey("Mixed Mode Disc");
            return hasData ? GuiKey("CD Extra Disc") : GuiKey("Audio Disc");
        case 0xFF:
            // Only the low two bits of the status count here, so 0x10 is treated like 0.
            return (info.discStatus & 3) == 0 ? GuiKey("Not Available") : GuiKey("Unknown Disc");
        default:
            return nullptr;
    }
}

QString ModeText(uint16_t mode, bool detailed) {
    if (mode == kAudioMode)
        return GuiString(GuiKey("Track Mode CDDA"));
    if (mode == kMode1)
        return GuiString(detailed ? GuiKey("Track Mode 1") : GuiKey("Track Data"));
    if (mode >= kXaModeFirst && mode <= kXaModeLast)
        return GuiString(detailed ? GuiKey("Track Mode 2") : GuiKey("Track Data"));
    if (mode == kUnknownMode)
        return GuiString(GuiKey("Track Unknown"));
    return {};
}

// A field of up to 160 bytes, zero-terminated; empty when it is not valid UTF-8.
QString CdTextField(const char (&field)[160]) {
    const size_t length = strnlen(field, sizeof field);
    // Stateless makes a character cut off at the end of the field an error; otherwise the decoder
    // would keep the partial bytes and report nothing.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(field, static_cast<qsizetype>(length)));
    return decoder.hasError() ? QString() : text;
}

}  // namespace

// 10,000 frames give 2 minutes (9,000), 13 seconds (975) and 25 frames. The frames can be taken
// from the full count because 4,500 is a multiple of 75.
void AppendMinutesSecondsFrames(uint32_t* minutes, uint32_t* seconds, uint32_t* frames,
                                uint32_t count) {
    *minutes = count / 4500;
    *seconds = (count % 4500) / 75;
    *frames = count % 75;
}

// DVDs return before CdKindKey, so their *cdText stays false.
const char* discKindKey(const GDT_DiscInfo& info, bool* cdText) {
    *cdText = false;
    if (info.mediaType == kGdtMediaDvd)
        return DvdKindKey(info.dvdSpec);
    return CdKindKey(info, cdText);
}

const char* blankCdKindKey(const GDT_DiscInfo& info) {
    return info.bRewritable != 0 ? GuiKey("CD-RW Disc") : GuiKey("CD-R Disc");
}

const char* discStatusKey(uint8_t status) {
    switch (status) {
        case 0:
            return GuiKey("Blank Disc");
        case 1:
            return GuiKey("Closed Disc");
        case 2:
            return GuiKey("Appendable Disc");
        default:
            return nullptr;
    }
}

// The product is widened to 64 bits first: 2,300,000 blocks of 2,048 bytes are 4,710,400,000, more
// than 32 bits hold. As a disc time, 333,000 blocks read 74:00:00.
QString discSizeText(uint32_t blocks, uint32_t blockSize, bool dvd) {
    const QString bytes = VYRUtils::bytesToString(uint64_t{blocks} * blockSize);
    return dvd ? bytes : QStringLiteral("%1 (%2)").arg(Msf(blocks), bytes);
}

QVariant trackCellValue(const GDT_DiscInfo& info, int row, const QString& column, bool detailed) {
    if (row < 0 || row >= info.trackCount)
        return {};
    const GDT_OneTrack& track = info.tracks[row];
    // Audio rows show times; data rows, and audio rows in detailed mode, show block numbers.
    const bool audioTime = track.mode == kAudioMode && !detailed;
    if (column == QLatin1String("Session")) {
        // The session number appears just on the first row of its session. Row 0 is tested first,
        // so row - 1 cannot go below the array.
        if (row == 0 || info.tracks[row - 1].sessionIdx != track.sessionIdx)
            return track.sessionIdx;
        return QString();
    }
    if (column == QLatin1String("Track"))
        return track.trackIdx;
    if (column == QLatin1String("Mode"))
        return ModeText(track.mode, detailed);
    // Address 0 reads 00:02:00 as a time. As a number it is shown signed, so 0xFFFFFF6A reads
    // -150; as a time, the unsigned sum wraps that same value to 00:00:00.
    if (column == QLatin1String("StartAdd"))
        return audioTime ? Msf(track.startLBA + kLeadInFrames)
                         : QString::number(static_cast<int32_t>(track.startLBA));
    // A length is a duration, so the lead-in is not added.
    if (column == QLatin1String("Length"))
        return audioTime ? QVariant(Msf(track.length)) : QVariant(track.length);
    return QString();
}

QVariant cdTextCellValue(const AudioCDText& record, int row, const QString& column) {
    if (column == QLatin1String("CDTextTrack"))
        return row == 0 ? GuiString(GuiKey("Disc")) : QString::number(row);
    if (column == QLatin1String("CDTextTitle"))
        return CdTextField(record.title);
    if (column == QLatin1String("CDTextPerformer"))
        return CdTextField(record.performer);
    if (column == QLatin1String("CDTextSongWriter"))
        return CdTextField(record.songwriter);
    if (column == QLatin1String("CDTextComposer"))
        return CdTextField(record.composer);
    if (column == QLatin1String("CDTextArranger"))
        return CdTextField(record.arranger);
    return QString();
}

}  // namespace gui
