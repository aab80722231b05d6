// Drive databases are downloaded: the whole-file check, the header and every record must be
// read within the bytes given, whatever they hold.

#include <QBuffer>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "GUI/DriveDatabase/DriveDatabaseFile.h"
#include "GUI/DriveList/DriveDatabaseRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool whole = gui::isWholeBDBDatabase(bytes);
    // The size is compared with 140 first, because the unsigned subtraction would wrap for shorter
    // input.
    if (whole && (size < 140 || (size - 140) % 129 != 0))
        __builtin_trap();
    volatile uint32_t version = gui::bdbVersionOfHeader(bytes);
    (void)version;

    gui::DeviceItem drives[2];
    drives[0].ref = 1;
    std::strcpy(drives[0].vendor, " ");
    std::strcpy(drives[0].model, "RECORDER");
    drives[1].ref = 2;
    std::strcpy(drives[1].vendor, "QUILLMAR");
    std::strcpy(drives[1].model, "RECORDER");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Input shorter than a header leaves the buffer at its end, so the reader starts with nothing
    // to read.
    buffer.seek(std::min<qint64>(140, bytes.size()));
    size_t records = 0;
    gui::readBDBRecords(buffer, [&](const gui::BDBRecord& record) {
        ++records;
        // Text fields of 9 and 17 bytes leave room for 8 and 16 characters before the closing
        // zero.
        if (std::strlen(record.vendor) > 8 || std::strlen(record.model) > 16)
            __builtin_trap();
        for (gui::DeviceItem& drive : drives) {
            if (gui::bdbRecordMatches(record, drive))
                gui::applyBDBRecord(record, drive);
        }
    });
    // A cut record at the end must not be reported: 300 bytes allow (300 - 140) / 129 = 1.
    if (size >= 140 && records > (size - 140) / 129)
        __builtin_trap();
    return 0;
}
