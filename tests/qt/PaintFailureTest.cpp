// Memory pressure in a paint: the symbol path of a warm paint allocates
// nothing, and a paint whose allocation fails is logged and leaves the
// application painting.
#include "base/DiagnosticLog.h"
#include "qt/KitButton.h"
#include "qt/SymbolRegistry.h"

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Counts the allocations this thread makes while counting is on, Qt's own
// included: the executable's malloc stands in front of the C library's for
// every library it loads. Not under AddressSanitizer, which owns malloc.
#if !defined(__SANITIZE_ADDRESS__)
#define LUMRA_COUNTS_ALLOCATIONS 1
namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
} // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);

void* malloc(std::size_t size) {
    if (counting)
        ++allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    if (counting)
        ++allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    if (counting)
        ++allocations;
    return __libc_realloc(pointer, size);
}
}
#endif

namespace lumra {
namespace {

#ifdef LUMRA_COUNTS_ALLOCATIONS
template <class Body> long allocationsOf(Body body) {
    allocations = 0;
    counting = true;
    body();
    counting = false;
    return allocations;
}
#endif

QImage opaque(QImage image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(PaintFailureTest, ASymbolDrawnBeforeIsSharedAndAllocatesNothing) {
#ifndef LUMRA_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
#else
    const QString name = QStringLiteral("wifi");
    const QColor tint(48, 209, 88);
    const QImage first = symbolImage(name, QSizeF(17, 13), tint, 2.0);
    ASSERT_FALSE(first.isNull());
    QImage again;
    const long count = allocationsOf([&] { again = symbolImage(name, QSizeF(17, 13), tint, 2.0); });
    std::printf("figure: %ld allocations for a symbol drawn before\n", count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(again.cacheKey(), first.cacheKey()) << "the same image, not a copy";
    // An unknown name is kept as no image.
    const QString unknown = QStringLiteral("no.such.symbol");
    ASSERT_TRUE(symbolImage(unknown, QSizeF(17, 13), tint).isNull());
    EXPECT_EQ(allocationsOf([&] { again = symbolImage(unknown, QSizeF(17, 13), tint); }), 0);
#endif
}

// Each of name, size, colour and scale decides the pixels: none may be
// answered with another's image.
TEST(PaintFailureTest, EveryDifferenceGivesItsOwnImage) {
    const QString name = QStringLiteral("checkmark.circle.fill");
    const QImage base = symbolImage(name, QSizeF(20, 20), Qt::red, 1.0);
    const std::vector<QImage> others{
        symbolImage(QStringLiteral("xmark.circle.fill"), QSizeF(20, 20), Qt::red, 1.0),
        symbolImage(name, QSizeF(20, 21), Qt::red, 1.0),
        symbolImage(name, QSizeF(20, 20), Qt::green, 1.0),
        symbolImage(name, QSizeF(20, 20), QColor(255, 0, 0, 128), 1.0),
        symbolImage(name, QSizeF(20, 20), Qt::red, 2.0),
        assetImage(QStringLiteral("MenuBarBrandIcon"), QSizeF(20, 20), 1.0),
    };
    for (std::size_t i = 0; i < others.size(); ++i) {
        ASSERT_FALSE(others[i].isNull()) << i;
        EXPECT_NE(opaque(others[i]), opaque(base)) << i;
    }
    EXPECT_EQ(opaque(symbolImage(name, QSizeF(20, 20), Qt::red, 1.0)), opaque(base));
}

TEST(PaintFailureTest, APaintWhoseAllocationFailsIsLoggedAndTheNextOnePaints) {
    // A size no other test draws, so the paint has to render it.
    const KitButtonStyle style{.textColor = QColor(10, 132, 255),
                               .symbolName = QStringLiteral("info.circle"),
                               .symbolSize = QSizeF(23, 23)};
    KitButton button(style);
    button.resize(button.sizeHint());

    std::vector<std::string> lines;
    QImage failed;
    {
        const DiagnosticLog::Capture capture([&](std::string line) { lines.push_back(line); });
        failSymbolRendersForTesting(true);
        failed = button.grab().toImage();
        failSymbolRendersForTesting(false);
    }
    EXPECT_EQ(lines, std::vector<std::string>{"lumra: paint: virtual void "
                                              "lumra::KitButton::paintEvent(QPaintEvent*): "
                                              "std::bad_alloc"});

    // The failure was not kept: the next paint draws the symbol.
    const QImage painted = opaque(button.grab().toImage());
    const QImage symbol = opaque(symbolImage(style.symbolName, style.symbolSize, style.textColor,
                                             button.devicePixelRatioF()));
    int symbolPixels = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x)
            symbolPixels += painted.pixelColor(x, y) == style.textColor ? 1 : 0;
    }
    std::printf("figure: %d symbol pixels after a failed paint\n", symbolPixels);
    EXPECT_GT(symbolPixels, 20);
    EXPECT_NE(opaque(failed), painted);
}

} // namespace
} // namespace lumra
