#include <gtest/gtest.h>

#include "Engine/Utilities/GeneralUtilities.h"

TEST(GeneralUtilitiesSwap, ReversesBytes) {
    EXPECT_EQ(GU_Swap2Bytes(0xABCD), 0xCDAB);
    EXPECT_EQ(GU_Swap4Bytes(0x11223344u), 0x44332211u);
    EXPECT_EQ(GU_Swap8Bytes(0x0102030405060708ull), 0x0807060504030201ull);
    EXPECT_EQ(GU_Swap4Bytes(GU_Swap4Bytes(0xDEADBEEFu)), 0xDEADBEEFu);
}
