/*
 * Measures how readable one colour is against others and finds a nearby colour that is readable
 * enough. Channels are linearised, weighted into a luminance, and two luminances give a ratio from
 * 1 to 21. colorHoldingContrast mixes the preferred colour step by step towards black and white
 * with compositeOver, testing each mix against every background.
 */
#include "viewkit/Contrast.h"

#include <algorithm>
#include <cmath>

namespace lumra {

namespace {

double linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    // Undoes the sRGB curve: 0 maps to 0, 255 to 1, and values up to 0.04045 lie on the straight
    // part.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t blend(std::uint8_t top, std::uint8_t bottom, double alpha) {
    return static_cast<std::uint8_t>(std::lround(top * alpha + bottom * (1.0 - alpha)));
}

} // namespace

double relativeLuminance(StatusRgba color) {
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double contrastRatio(StatusRgba a, StatusRgba b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // White against black gives (1 + 0.05) / (0 + 0.05) = 21; a colour against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

StatusRgba compositeOver(StatusRgba top, StatusRgba bottom) {
    const double alpha = top.alpha / 255.0;
    return {blend(top.red, bottom.red, alpha), blend(top.green, bottom.green, alpha),
            blend(top.blue, bottom.blue, alpha), 255};
}

StatusRgba colorHoldingContrast(StatusRgba preferred, std::span<const StatusRgba> against,
                                double ratio) {
    constexpr int steps = 64;
    const auto holds = [&](StatusRgba color) {
        return std::all_of(against.begin(), against.end(),
                           [&](StatusRgba other) { return contrastRatio(color, other) >= ratio; });
    };
    for (int step = 0; step <= steps; ++step) {
        // Step 0 has alpha 0 and tests preferred itself; step 32 gives lround(127.5) = 128; black
        // is tried before white at each step.
        const auto alpha = static_cast<std::uint8_t>(std::lround(255.0 * step / steps));
        for (const StatusRgba end :
             {StatusRgba{0, 0, 0, alpha}, StatusRgba{255, 255, 255, alpha}}) {
            const StatusRgba mixed = compositeOver(end, preferred);
            if (holds(mixed))
                return mixed;
        }
    }
    return preferred;
}

} // namespace lumra
