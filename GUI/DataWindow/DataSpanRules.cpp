/*
 * Decides what a disc inserted mid-set gets and builds the spanning texts from the arguments
 * alone; the window keeps the state and does the ejecting and writing.
 */
#include "GUI/DataWindow/DataSpanRules.h"

#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Format.h"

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
    // Equal sizes do not pass: for a largest item of 1000 blocks, 1000 free is TooSmall and 1001
    // is Burn. After Burn the window still plans the disc's tree and can fall back to TooSmall.
    return freeBlocks > largestItemLeft ? NextDiscVerdict::Burn : NextDiscVerdict::TooSmall;
}

QByteArray spanLogLine(const QString& path, const QString& volume, uint32_t disc) {
    const QString line = QStringLiteral("%1 (%2-%3)\r").arg(path, volume).arg(disc);
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar unit : line) {
        // High byte first, to match the FE FF mark: U+20AC becomes 20 AC.
        bytes.append(static_cast<char>(unit.unicode() >> 8));
        bytes.append(static_cast<char>(unit.unicode() & 0xFF));
    }
    return bytes;
}

QString unwrittenItemsText(const QStringList& paths) {
    // Enough to know what is missing; the spanning log names every one.
    constexpr qsizetype kNamed = 10;
    QStringList lines{GuiString(GuiKey("Items On No Disc"))};
    lines += paths.mid(0, kNamed);
    // Twelve paths give ten path lines and a count of 2; exactly ten give no closing line.
    if (paths.size() > kNamed)
        lines << platform::kit::format(GuiString(GuiKey("More Items On No Disc")),
                                       static_cast<int>(paths.size() - kNamed));
    return lines.join(u'\n');
}

}  // namespace gui
