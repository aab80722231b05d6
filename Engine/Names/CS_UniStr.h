#pragma once
// A counted UTF-16 name: the form in which names pass between the name conversions and the
// ISO 9660, Joliet and UDF writers and readers. Units are in host order.

#include <cstdint>

inline constexpr uint16_t kCS_UniStrMaxUnits = 255;
inline constexpr uint16_t kCS_UDFMaxUnits = 127;

struct CS_UniStr {
    uint16_t length;
    uint16_t unicode[kCS_UniStrMaxUnits];
};
