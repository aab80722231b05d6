#pragma once
// Canonical composition or decomposition of UTF-16 text, on ICU.

#include <cstddef>
#include <memory>

namespace platform::text {

enum class NormalForm { kComposed, kDecomposed };

class Normalizer {
  public:
    // Null when ICU cannot give the form.
    static std::unique_ptr<Normalizer> Create(NormalForm form);

    // Normalises `count` units into at most `capacity` units, never splitting a surrogate
    // pair at the cut; `outCount` receives the units written. False when ICU fails (nothing
    // written).
    bool Normalize(const char16_t* in, size_t count, char16_t* out, size_t capacity,
                   size_t* outCount) const;

    NormalForm Form() const { return form_; }

  private:
    Normalizer(const void* icu, NormalForm form) : icu_(icu), form_(form) {}
    const void* icu_;  // UNormalizer2*, owned by ICU
    NormalForm form_;
};

// The largest count <= `limit` that does not end between the halves of a surrogate pair.
size_t CutOnCharacter(const char16_t* units, size_t count, size_t limit);

}  // namespace platform::text
