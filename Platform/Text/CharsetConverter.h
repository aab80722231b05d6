#pragma once
// One direction of character-set conversion on iconv. Output is cut at the capacity on a
// character boundary; bytes that are not valid in the source encoding, and characters the
// target cannot hold, become a replacement character (U+FFFD, or '?' where that is missing).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::text {

enum class ConvertStatus : int {
    kOk = 0,
    kOutputFull = 1,  // the output was cut at its capacity
    kReplaced = 2,    // some input could not be converted and was replaced
    kFailed = -1,     // the converter failed
};

class CharsetConverter {
  public:
    // Null when iconv knows neither encoding pair.
    static std::unique_ptr<CharsetConverter> Open(uint32_t fromEncoding, uint32_t toEncoding);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    // Converts `inBytes` bytes into at most `outCapacity` bytes; `outBytes` receives the count.
    ConvertStatus Convert(const void* in, size_t inBytes, void* out, size_t outCapacity,
                          size_t* outBytes);

  private:
    CharsetConverter(void* handle, size_t inputUnit, std::string replacement);
    void Reset();

    void* handle_;             // iconv_t
    size_t inputUnit_;         // bytes skipped past an invalid input unit
    std::string replacement_;  // in the target encoding
};

}  // namespace platform::text
