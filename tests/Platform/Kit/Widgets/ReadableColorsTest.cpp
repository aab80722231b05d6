// Colours with a meaning in text keep their hue and read on light and dark lists alike.

#include <gtest/gtest.h>

#include "Platform/Kit/Widgets/Drawing/ReadableColors.h"

namespace {

using namespace platform::kit;

TEST(ReadableColors, ContrastAsTheAccessibilityGuidelinesMeasureIt) {
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    // Swapping the arguments must not change the ratio: the lighter luminance goes on top either
    // way, so black and white give 1.05 / 0.05 = 21.
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::gray, Qt::gray), 1.0, 1e-9);
    // Pure red has relative luminance 0.2126, so 1.05 / 0.2626 is just under 4.0, hence the wider
    // tolerance.
    EXPECT_NEAR(contrastRatio(Qt::red, Qt::white), 4.0, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::blue, Qt::white), 8.59, 0.01);
}

TEST(ReadableColors, AColourThatReadsStaysOthersChangeOnlyTheirLightness) {
    struct Case {
        const char* name;
        QColor wanted;
        QColor background;
        bool kept;
    };
    // The rows pin the threshold from both sides: red on the dark list, at about 4.17, must
    // change, while red on black, at 0.2626 / 0.05 = 5.25, must stay.
    const Case cases[] = {
        {"blue on white", Qt::blue, Qt::white, true},
        {"blue on a dark list", Qt::blue, QColor(0x1e, 0x1e, 0x1e), false},
        {"red on white", Qt::red, Qt::white, false},
        {"red on a dark list", Qt::red, QColor(0x1e, 0x1e, 0x1e), false},
        {"red on black", Qt::red, Qt::black, true},
        {"blue on a mid grey", Qt::blue, QColor(0x80, 0x80, 0x80), false},
        {"red on a light grey", Qt::red, QColor(0xe0, 0xe0, 0xe0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor shown = readableOn(c.wanted, c.background);
        // QColor equality compares the colour model too, so a kept colour handed back in HSL form
        // would fail here.
        EXPECT_EQ(shown == c.wanted, c.kept) << shown.name().toStdString();
        EXPECT_EQ(shown.hue(), c.wanted.hue());
        EXPECT_EQ(shown.alpha(), c.wanted.alpha());
        if (contrastRatio(shown, c.background) < kReadableContrast) {
            // Only a background that nothing of that hue reads on: the extreme is taken.
            EXPECT_TRUE(shown.lightnessF() == 0 || shown.lightnessF() == 1)
                << shown.name().toStdString();
        }
    }
    // The loop accepts an extreme lightness that misses the threshold; this pair must actually
    // reach it.
    EXPECT_GE(
        contrastRatio(readableOn(Qt::blue, QColor(0x1e, 0x1e, 0x1e)), QColor(0x1e, 0x1e, 0x1e)),
        kReadableContrast);
}

}  // namespace
