#include "Engine/MPEG/StartCodes.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mpeg {
namespace {

constexpr uint32_t kCodeBytes = 4;

// A match has its 01 byte at i with two zeros before it and the code byte after it.
bool MatchesAt(const uint8_t* b, size_t i, uint8_t code) {
    return b[i - 1] == 0 && b[i - 2] == 0 && (code == kAnyCode || b[i + 1] == code);
}

// A code byte other than 00 and 01 is rarer in coded data than the 01 of the prefix, so
// such searches look for the code byte and check the three bytes before it.
bool SearchByCodeByte(uint8_t code) {
    return code != kAnyCode && code > 0x01;
}

bool PrefixBefore(const uint8_t* b, size_t codeIndex) {
    return b[codeIndex - 3] == 0 && b[codeIndex - 2] == 0 && b[codeIndex - 1] == 1;
}

// Start codes at positions [from, n - 4] of b, tested one by one.
std::optional<size_t> FirstFromByByte(const uint8_t* b, size_t n, size_t from, uint8_t code) {
    for (size_t p = from; p + 3 < n; ++p)
        if (b[p + 2] == 1 && MatchesAt(b, p + 2, code))
            return p;
    return std::nullopt;
}

#if defined(__SSE2__)
// Bit k set when b[k] is 0, for 64 bytes.
uint64_t ZeroMask64(const uint8_t* b) {
    const __m128i zero = _mm_setzero_si128();
    uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const auto bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * part));
        const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
        mask |= uint64_t{bits} << (16 * part);
    }
    return mask;
}

// Two zero bytes in a row are rare in coded data outside start codes: find those 64
// positions at a time and test only them.
std::optional<size_t> FirstByPrefix(const uint8_t* b, size_t n, uint8_t code) {
    size_t i = 0;
    for (; i + 65 <= n; i += 64) {
        const uint64_t zeros = ZeroMask64(b + i);
        uint64_t pairs = zeros & (zeros >> 1);
        if (b[i + 64] == 0)
            pairs |= zeros & (uint64_t{1} << 63);
        for (; pairs != 0; pairs &= pairs - 1) {
            const size_t p = i + static_cast<size_t>(__builtin_ctzll(pairs));
            if (p + 3 < n && b[p + 2] == 1 && MatchesAt(b, p + 2, code))
                return p;
        }
    }
    return FirstFromByByte(b, n, i, code);
}
#else
std::optional<size_t> FirstByPrefix(const uint8_t* b, size_t n, uint8_t code) {
    return FirstFromByByte(b, n, 0, code);
}
#endif

// Index of the first start code wholly inside b[0, n).
std::optional<size_t> FirstIn(const uint8_t* b, size_t n, uint8_t code) {
    if (SearchByCodeByte(code)) {
        for (size_t i = 3; i < n;) {
            const void* hit = std::memchr(b + i, code, n - i);
            if (hit == nullptr)
                return std::nullopt;
            i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - b);
            if (PrefixBefore(b, i))
                return i - 3;
            ++i;
        }
        return std::nullopt;
    }
    return FirstByPrefix(b, n, code);
}

std::optional<size_t> LastIn(const uint8_t* b, size_t n, uint8_t code) {
    if (SearchByCodeByte(code)) {
        for (size_t end = n; end > 3;) {  // the code byte lies in [3, end)
            const void* hit = memrchr(b + 3, code, end - 3);
            if (hit == nullptr)
                return std::nullopt;
            const size_t i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - b);
            if (PrefixBefore(b, i))
                return i - 3;
            end = i;
        }
        return std::nullopt;
    }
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
