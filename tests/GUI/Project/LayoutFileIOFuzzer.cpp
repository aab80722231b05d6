// Project files come from elsewhere: every getter must answer, and what reads must write.

#include <cstddef>
#include <cstdint>

#include "GUI/Project/LayoutFileIO.h"

// Runs three steps on whatever the bytes gave: read the values, list the unread keys, then change
// the record and write it. Only the last has a result to compare; the others must simply return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const LayoutFileIO record(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // Volatile, so that the compiler has to keep the getter calls whose results nobody uses.
    volatile size_t sink = 0;
    sink = sink + record.DstVendor().value_or(QString()).size() +
           record.DstCDImagePath().value_or(QString()).size() +
           record.SrcCDImagePath().value_or(QString()).size() +
           record.Title().value_or(QString()).size() +
           record.SystemName().value_or(QString()).size() +
           record.FSTreeMap().value_or(QByteArray()).size() +
           record.FSListMap().value_or(QByteArray()).size() +
           record.CdTextEntries().value_or(QVariantMap()).size() +
           record.DstRecorders().value_or(std::vector<StoredDrive>()).size();
    sink = sink + static_cast<size_t>(record.dataFilterIndex() + record.FileFormat()) +
           record.discSpan() + record.writeXA() + record.appendAppleExtension();
    // Runs the listing with no keys kept, with the source keys kept and with every bit set.
    for (const LayoutFileIO::ProjectKeys kept : {0u, LayoutFileIO::kSourceKeys, ~0u}) {
        const LayoutFileIO::UnreadKeys unread = record.unreadKeys(kept);
        sink = sink + static_cast<size_t>(unread.ofWrongKind.size() + unread.ofOtherKinds.size() +
                                          unread.unknown.size() + unread.unknownCount);
    }
    LayoutFileIO changed = record;
    changed.SetTitle(QStringLiteral("t"));
    changed.SetFileFormat(514);
    const std::optional<QByteArray> xml = changed.XMLData();
    // Giving no XML is allowed, as for data that did not parse. XML that is given must read back
    // with the new title; a missing title differs from it too and traps.
    if (xml && LayoutFileIO(*xml).Title() != QStringLiteral("t"))
        __builtin_trap();
    return 0;
}
