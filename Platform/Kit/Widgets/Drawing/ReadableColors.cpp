#include "Platform/Kit/Widgets/Drawing/ReadableColors.h"

#include <algorithm>
#include <cmath>

namespace platform::kit {
namespace {

double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) +
           0.0722 * Linear(rgb.blueF());
}

// Steps of lightness: fine enough that the colour found is close to the least change.
constexpr double kLightnessStep = 0.01;

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& wanted, const QColor& background) {
    if (contrastRatio(wanted, background) >= kReadableContrast)
        return wanted;
    const QColor hsl = wanted.toHsl();
    const double direction = Luminance(background) > 0.18 ? -kLightnessStep : kLightnessStep;
    QColor candidate = hsl;
    for (double lightness = hsl.lightnessF(); lightness >= 0 && lightness <= 1;
         lightness += direction) {
        candidate = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness, hsl.alphaF());
        if (contrastRatio(candidate, background) >= kReadableContrast)
            break;
    }
    return candidate.toRgb();
}

QColor readableOnRows(const QColor& wanted, const QPalette& palette) {
    // Both stripes are light or both dark: moving away from one moves away from the other.
    const QColor onBase = readableOn(wanted, palette.color(QPalette::Base));
    return readableOn(onBase, palette.color(QPalette::AlternateBase));
}

}  // namespace platform::kit
