#include "Engine/MPEG/StartCodes.h"

#include <algorithm>
#include <cstring>

namespace mpeg {
namespace {

constexpr uint32_t kCodeBytes = 4;

// A match has its 01 byte at i with two zeros before it and the code byte after it.
bool MatchesAt(const uint8_t* b, size_t i, uint8_t code) {
    return b[i - 1] == 0 && b[i - 2] == 0 && (code == kAnyCode || b[i + 1] == code);
}

// Index of the first start code wholly inside b[0, n); memchr keeps the walk vectorised.
std::optional<size_t> FirstIn(const uint8_t* b, size_t n, uint8_t code) {
    for (size_t i = 2; i + 1 < n;) {
        const void* hit = std::memchr(b + i, 0x01, n - 1 - i);
        if (hit == nullptr)
            return std::nullopt;
        i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - b);
        if (MatchesAt(b, i, code))
            return i - 2;
        ++i;
    }
    return std::nullopt;
}

std::optional<size_t> LastIn(const uint8_t* b, size_t n, uint8_t code) {
    for (size_t end = n - 1; end > 2;) {  // the 01 byte lies in [2, end)
        const void* hit = memrchr(b + 2, 0x01, end - 2);
        if (hit == nullptr)
            return std::nullopt;
        const size_t i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - b);
        if (MatchesAt(b, i, code))
            return i - 2;
        end = i;
    }
    return std::nullopt;
}

}  // namespace

std::optional<StartCode> FindForward(ScanWindow& window, uint64_t from, uint8_t code,
                                     uint64_t last) {
    if (window.Size() < kCodeBytes)
        return std::nullopt;
    last = std::min(last, window.Size() - kCodeBytes);
    for (uint64_t pos = from; pos <= last;) {
        const uint32_t held = window.HeldFrom(pos, kCodeBytes);
        if (held == 0)
            return std::nullopt;  // the file could not be read
        const size_t n = static_cast<size_t>(std::min<uint64_t>(held, last + kCodeBytes - pos));
        const uint8_t* bytes = window.At(pos);
        if (auto hit = FirstIn(bytes, n, code))
            return StartCode{pos + *hit, bytes[*hit + 3]};
        pos += n - (kCodeBytes - 1);  // the last three positions straddle the span's end
    }
    return std::nullopt;
}

std::optional<StartCode> FindBackward(ScanWindow& window, uint64_t from, uint8_t code) {
    if (window.Size() < kCodeBytes)
        return std::nullopt;
    uint64_t pos = std::min(from, window.Size() - kCodeBytes);  // highest candidate
    for (;;) {
        const uint64_t end = pos + kCodeBytes;
        const uint32_t held = window.HeldBefore(end, kCodeBytes);
        if (held == 0)
            return std::nullopt;
        const uint64_t first = end - held;
        const uint8_t* bytes = window.At(first);
        if (auto hit = LastIn(bytes, held, code))
            return StartCode{first + *hit, bytes[*hit + 3]};
        if (first == 0)
            return std::nullopt;
        pos = first - 1;
    }
}

}  // namespace mpeg
