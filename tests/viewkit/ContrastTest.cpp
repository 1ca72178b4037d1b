#include "viewkit/Contrast.h"

#include <gtest/gtest.h>
#include <vector>

namespace lumra {
namespace {

TEST(Contrast, RatiosOfKnownPairs) {
    const StatusRgba white{255, 255, 255}, black{0, 0, 0};
    EXPECT_DOUBLE_EQ(contrastRatio(white, black), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(black, white), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(white, white), 1.0);
    // The two panels the tray icon is checked on, and the old near-white
    // badge on a light panel (1.18:1, illegible).
    const StatusRgba light{0xF0, 0xF0, 0xF0}, dark{0x20, 0x20, 0x20};
    EXPECT_NEAR(contrastRatio(light, dark), 14.30, 0.01);
    EXPECT_NEAR(contrastRatio({235, 235, 240}, {220, 218, 213}), 1.18, 0.01);
    EXPECT_NEAR(relativeLuminance({128, 128, 128}), 0.2159, 0.0001);
}

TEST(Contrast, CompositingOverAPanel) {
    const StatusRgba panel{0x20, 0x20, 0x20};
    EXPECT_EQ(compositeOver({255, 0, 0, 255}, panel), (StatusRgba{255, 0, 0, 255}));
    EXPECT_EQ(compositeOver({255, 0, 0, 0}, panel), panel);
    EXPECT_EQ(compositeOver({255, 255, 255, 128}, panel), (StatusRgba{144, 144, 144, 255}));
}

// A switch's track under a white knob: kept where it reads, else moved the
// least towards black or white that reads against every colour.
TEST(Contrast, AColourHoldingContrastMovesNoFurtherThanItMust) {
    const StatusRgba white{255, 255, 255}, lightCard{0xE3, 0xE3, 0xE3}, darkCard{0x35, 0x35, 0x35};
    const StatusRgba grey{0x70, 0x70, 0x70}, paleMid{0xE1, 0xE1, 0xE1}, darkMid{0x2A, 0x2A, 0x2A};
    struct Row {
        StatusRgba preferred;
        std::vector<StatusRgba> against;
        bool unchanged;
    };
    const std::vector<Row> rows{{grey, {lightCard, white}, true},
                                {paleMid, {lightCard, white}, false},
                                {darkMid, {darkCard, white}, false}};
    for (const Row& row : rows) {
        const StatusRgba color = colorHoldingContrast(row.preferred, row.against, 3.0);
        EXPECT_EQ(color == row.preferred, row.unchanged);
        for (const StatusRgba other : row.against)
            EXPECT_GE(contrastRatio(color, other), 3.0);
    }
    // Nothing reads against both black and white at 12:1: left as it is.
    const std::vector<StatusRgba> both{{0, 0, 0}, white};
    EXPECT_EQ(colorHoldingContrast(grey, both, 12.0), grey);
}

} // namespace
} // namespace lumra
