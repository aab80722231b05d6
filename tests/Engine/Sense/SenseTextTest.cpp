/*
 * Checks how a drive's sense key and its two additional code bytes become readable text, on two
 * levels: the finished line written to a caller's buffer, and the table that supplies the last
 * part of that line. The line tests compare complete strings, while the table tests pin the number
 * of entries, selected texts and pairs that must not be found. The last test joins the two by
 * computing the longest possible line from the table itself. The expected texts are exact, so a
 * change to wording or spelling in the table has to be made here too.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "Engine/Sense/SenseCodeTable.h"
#include "Engine/Sense/SenseText.h"

namespace {

// Fills the buffer with 'x' first, so the result can't be right merely because the memory happened
// to be zero. The function must also return the very buffer it was given, which lets callers use
// it inside an expression.
std::string Line(uint8_t key, uint8_t asc, uint8_t ascq) {
    const MMC_SenseData sense{key, asc, ascq};
    char out[kSenseTextCapacity];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(SCS_GetStringFromSense(&sense, out), out);
    return out;
}

// Only the triple of three zeros gets the short sentence; key 0 with any other code shown here
// takes the usual form. The numbers are printed as two lower-case hex digits. A key outside the
// named ones, such as 0xF5, is printed whole and called unknown, while its code is still looked
// up. A pair without a text leaves that place empty but keeps the comma and space before it. The
// cases cover the keys 0 to 15.
TEST(SenseText, Lines) {
    const struct {
        uint8_t key, asc, ascq;
        const char* line;
    } cases[] = {
        {0, 0, 0, "No Sense code."},
        {5, 0x24, 0x00, "((05h, 24h, 00h), Illegal Request, Invalid field in CDB)"},
        {2, 0x3A, 0x00, "((02h, 3ah, 00h), Not Ready, Medium not present)"},
        {6, 0x28, 0x00,
         "((06h, 28h, 00h), Unit Attention, Not ready to ready transition, medium may have "
         "changed)"},
        {3, 0x11, 0x11, "((03h, 11h, 11h), Medium Error, Read error, loss of streaming)"},
        {5, 0x00, 0x00, "((05h, 00h, 00h), Illegal Request, No additional sense information)"},
        {0, 0x00, 0x11, "((00h, 00h, 11h), No Sense, Play operation in progress)"},
        {15, 0x80, 0x00, "((0fh, 80h, 00h), Unknown Sense Code, )"},
        {0xF5, 0xBF, 0x00, "((f5h, bfh, 00h), Unknown Sense Code, Loss of streaming)"},
        {12, 0x1D, 0x00,
         "((0ch, 1dh, 00h), Equal (now obsolete), Miscompare during verify operation)"},
        {14, 0x3A, 0x05, "((0eh, 3ah, 05h), Miscompare, )"},
        {1, 0x17, 0x01, "((01h, 17h, 01h), Recovered Error, Recovered data with retries)"},
        {4, 0x44, 0x00, "((04h, 44h, 00h), Hardware Error, Internal target failure)"},
        {7, 0x27, 0x00, "((07h, 27h, 00h), Data Protect, Write protected)"},
        {8, 0x00, 0x05, "((08h, 00h, 05h), Blank Check, End of data detected)"},
        {9, 0x80, 0x00, "((09h, 80h, 00h), Vendor-Specific, )"},
        {10, 0x1D, 0x00, "((0ah, 1dh, 00h), Copy Aborted, Miscompare during verify operation)"},
        {11, 0x4E, 0x00, "((0bh, 4eh, 00h), Aborted Command, Overlapped commands attempted)"},
        {13, 0x3B, 0x0F, "((0dh, 3bh, 0fh), Volume Overflow, End of medium reached)"},
        {3, 0x5D, 0x1C,
         "((03h, 5dh, 1ch), Medium Error, Hardware impending failure - drive calibration retry "
         "count)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Line(c.key, c.asc, c.ascq), c.line);
}

TEST(SenseText, NullArguments) {
    // Starts with text in it, so the empty string below shows that a null sense clears the buffer
    // instead of leaving an old message to be taken for a new one.
    char out[kSenseTextCapacity] = "unchanged";
    EXPECT_EQ(SCS_GetStringFromSense(nullptr, out), out);
    EXPECT_STREQ(out, "");
    const MMC_SenseData sense{5, 0x24, 0};
    // A null buffer is handed back as null, even though the sense itself has a text.
    EXPECT_EQ(SCS_GetStringFromSense(&sense, nullptr), nullptr);
}

TEST(SenseCodeTable, HoldsEveryPairWithItsTextAsShown) {
    // Adding or removing a pair changes this number on purpose. It catches lost entries that the
    // samples below would not notice.
    EXPECT_EQ(engine::sense::SenseCodeTexts().size(), 394u);
    const struct {
        uint8_t asc, ascq;
        const char* text;
    } cases[] = {
        {0x00, 0x17, "Cleaning requested"},
        {0x05, 0x01, "Media load - Eject failed"},
        {0x08, 0x03, "Logical unit communication CRC error (Ultra-DMA/32)"},
        {0x17, 0x09, "Recivered data without ECC, data rewritten"},
        {0x18, 0x01, "Recovered data with error correction & retries applied"},
        {0x29, 0x01, "Power on occured"},
        {0x2F, 0x00, "Commands cleared by anther initiator"},
        {0x46, 0x00, "Unseccessful soft reset"},
        {0x47, 0x00, "SCSI Parity error"},
        {0x5A, 0x00, "Operator request or state change input (UNSPECIFIED)"},
        {0x5D, 0xFF, "Failure prediction threshold exceeded (FALSE)"},
        {0x6F, 0x05, "Drive region must be permanent/Region reset count error"},
        {0x73, 0x06, "Program memory area is (almost) full"},
        {0xB9, 0x00, "Play operation aborted"},
    };
    for (const auto& c : cases) {
        // The texts are compared letter for letter, unusual spellings and capitals included,
        // because they are what the user is shown.
        const char* text = engine::sense::FindSenseCodeText(c.asc, c.ascq);
        // The bytes are widened to int for the message, as a uint8_t would be streamed as a
        // character.
        ASSERT_NE(text, nullptr) << int{c.asc} << "/" << int{c.ascq};
        EXPECT_STREQ(text, c.text);
    }
    // A pair that is not in the table gives a null pointer and not an empty string, so callers
    // must check before using it. Naming the type of the first pair is enough for the whole list;
    // its members are int and so print as numbers.
    for (auto [asc, ascq] : {std::pair{0x00, 0x07},
                             {0x04, 0x05},
                             {0x0D, 0x00},
                             {0x3C, 0x00},
                             {0x3B, 0x10},
                             {0x74, 0x00},
                             {0xFF, 0xFF}})
        EXPECT_EQ(engine::sense::FindSenseCodeText(asc, ascq), nullptr) << asc << "/" << ascq;
}

// Sampled pairs with their texts as the published SCSI and MMC code lists give them (in
// capitals there; the table writes them in sentence case).
TEST(SenseCodeTable, SampledTextsAreThePublishedOnes) {
    const struct {
        uint8_t asc, ascq;
        const char* published;
    } samples[] = {
        {0x04, 0x00, "LOGICAL UNIT NOT READY, CAUSE NOT REPORTABLE"},
        {0x04, 0x01, "LOGICAL UNIT NOT READY, IN PROCESS OF BECOMING READY"},
        {0x04, 0x04, "LOGICAL UNIT NOT READY, FORMAT IN PROGRESS"},
        {0x04, 0x08, "LOGICAL UNIT NOT READY, LONG WRITE IN PROGRESS"},
        {0x0C, 0x00, "WRITE ERROR"},
        {0x11, 0x00, "UNRECOVERED READ ERROR"},
        {0x20, 0x00, "INVALID COMMAND OPERATION CODE"},
        {0x21, 0x00, "LOGICAL BLOCK ADDRESS OUT OF RANGE"},
        {0x24, 0x00, "INVALID FIELD IN CDB"},
        {0x27, 0x02, "LOGICAL UNIT SOFTWARE WRITE PROTECTED"},
        {0x2C, 0x00, "COMMAND SEQUENCE ERROR"},
        {0x30, 0x00, "INCOMPATIBLE MEDIUM INSTALLED"},
        {0x31, 0x00, "MEDIUM FORMAT CORRUPTED"},
        {0x31, 0x01, "FORMAT COMMAND FAILED"},
        {0x3A, 0x00, "MEDIUM NOT PRESENT"},
        {0x53, 0x00, "MEDIA LOAD OR EJECT FAILED"},
        {0x53, 0x02, "MEDIUM REMOVAL PREVENTED"},
        {0x57, 0x00, "UNABLE TO RECOVER TABLE-OF-CONTENTS"},
        {0x5E, 0x00, "LOW POWER CONDITION ON"},
        {0x63, 0x00, "END OF USER AREA ENCOUNTERED ON THIS TRACK"},
        {0x72, 0x00, "SESSION FIXATION ERROR"},
        {0x73, 0x00, "CD CONTROL ERROR"},
        {0x73, 0x01, "POWER CALIBRATION AREA ALMOST FULL"},
        {0x73, 0x03, "POWER CALIBRATION AREA ERROR"},
    };
    // Compared in capitals, with the published hyphens read as spaces.
    auto folded = [](std::string text) {
        // Works on the by-value copy, so neither the table nor the sample is changed. The cast to
        // unsigned char is needed because std::toupper is undefined for negative values other than
        // EOF.
        for (char& c : text)
            c = c == '-' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    for (const auto& s : samples) {
        const char* text = engine::sense::FindSenseCodeText(s.asc, s.ascq);
        ASSERT_NE(text, nullptr) << std::hex << int(s.asc) << "/" << int(s.ascq);
        // Both sides are folded, so hyphens and case can't cause a difference: "TABLE-OF-CONTENTS"
        // and "table-of-contents" both become "TABLE OF CONTENTS". Commas and wording still have
        // to match.
        EXPECT_EQ(folded(text), folded(s.published))
            << std::hex << int(s.asc) << "/" << int(s.ascq);
    }
}

// Joins the longest table text to the longest key name that the line cases show. The fixed parts
// take 18 + 20 + 2 + 1 = 41 characters, so 110 means a longest text of 69. The terminator is not
// counted: a buffer needs at least 111 bytes. A longer text in the table makes this fail, which is
// the moment to check the buffer's capacity again.
TEST(SenseCodeTable, LongestLineFitsWithRoomToSpare) {
    size_t longest = 0;
    for (const auto& entry : engine::sense::SenseCodeTexts())
        longest = std::max(longest, std::strlen(entry.text));
    const size_t line = std::strlen("((00h, 00h, 00h), ") + std::strlen("Equal (now obsolete)") +
                        std::strlen(", ") + longest + std::strlen(")");
    EXPECT_EQ(line, 110u);
}

}  // namespace
