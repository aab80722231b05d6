#pragma once
// The record behind a CS_UC_Handle: a converter each way between the source encoding and
// UTF-16, and the normaliser of disc names. Any of them may be missing.

#include <cstdint>
#include <memory>

#include "Platform/Text/CharsetConverter.h"
#include "Platform/Text/Normalizer.h"

struct CS_UC_Handle {
    std::unique_ptr<platform::text::CharsetConverter> toUnicode;
    std::unique_ptr<platform::text::CharsetConverter> fromUnicode;
    std::unique_ptr<platform::text::Normalizer> discForm;
};

struct CS_UniStr;
// `in` normalised into the handle's disc form (at most 255 units); false, with `out` empty,
// when the handle has no normaliser.
bool CS_NormalizeForDisc(CS_UC_Handle* handle, const CS_UniStr& in, CS_UniStr* out);
