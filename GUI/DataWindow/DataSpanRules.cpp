#include "GUI/DataWindow/DataSpanRules.h"

namespace gui {

bool formatRefusesSpanning(uint32_t formatType) {
    return formatType == 64 || formatType == 513 || formatType == 257 || formatType == 1;
}

NextDiscVerdict nextDiscVerdict(bool hasDisc, uint8_t discStatus, uint32_t freeBlocks,
                                uint32_t largestItemLeft) {
    if (!hasDisc)
        return NextDiscVerdict::Wait;
    if (discStatus != 0)
        return NextDiscVerdict::NotBlank;
    return freeBlocks > largestItemLeft ? NextDiscVerdict::Burn : NextDiscVerdict::TooSmall;
}

QByteArray spanLogLine(const QString& path, const QString& volume, uint32_t disc) {
    const QString line = QStringLiteral("%1 (%2-%3)\r").arg(path, volume).arg(disc);
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar unit : line) {
        bytes.append(static_cast<char>(unit.unicode() >> 8));
        bytes.append(static_cast<char>(unit.unicode() & 0xFF));
    }
    return bytes;
}

}  // namespace gui
