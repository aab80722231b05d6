/*
 * Counts the bytes the target accepts and refuses every further write once one would pass the
 * limit.
 */
#include "Platform/Kit/Core/Files/LimitedWrite.h"

namespace platform::kit {

LimitedWrite::LimitedWrite(QIODevice& target, qint64 limit) : target_(target), limit_(limit) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 LimitedWrite::readData(char* /*data*/, qint64 /*size*/) {
    return -1;
}

qint64 LimitedWrite::writeData(const char* data, qint64 size) {
    // Subtracting keeps a huge size from overflowing a sum; with limit 10 and 8 written, 2 bytes
    // pass and 3 are refused.
    if (exceeded_ || size > limit_ - written_) {
        exceeded_ = true;
        return -1;
    }
    const qint64 written = target_.write(data, size);
    if (written > 0)
        written_ += written;
    return written;
}

}  // namespace platform::kit
