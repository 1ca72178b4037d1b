// The popover, every tool window and Settings on a 1920 x 1080 screen at
// 200 % (960 x 540 logical pixels: the offscreen platform and
// QT_SCALE_FACTOR so). Each window opens at its top with its first control
// focused, scrolls in one level only, and the keys alone (Tab, the arrows,
// Page Down, Home, End) bring every control into view; every Tab stop has
// a name and shows the focus ring. Writes the 200 % PNGs.
#include "app/ToolWindow.h"
#include "export/window/DiagnosticsExportWindowView.h"
#include "qt/FocusRing.h"
#include "qt/KeyboardFocus.h"
#include "tests/app/AppTestFixture.h"
#include "tests/app/WindowChecks.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <set>

namespace lumra::test {
namespace {

class DoubleScaleTest : public AppTest {
protected:
    DoubleScaleTest() {
        delegate->startUp();
        loop.runUntilIdle();
    }

    // Opens row's window and makes it the active one, as a click does; the
    // export's report is collected.
    ScreenFittedWindow* open(const WindowCase& row) {
        QWidget* window = row.open(*delegate, menuBar());
        QApplication::setActiveWindow(window);
        processQueuedEvents();
        auto* host = dynamic_cast<ScreenFittedWindow*>(window);
        if (auto* exportView = dynamic_cast<DiagnosticsExportWindowView*>(
                host != nullptr ? host->view() : nullptr)) {
            for (int second = 0; second < 300 && !exportView->model()->isReportReady(); ++second) {
                loop.advanceBy(std::chrono::seconds(1));
                processQueuedEvents();
            }
            EXPECT_TRUE(exportView->model()->isReportReady());
        }
        return host;
    }
};

// The name a screen reader says for widget.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// Where the keys go: the focused control, else the window.
QWidget* keyTarget(QWidget* window) {
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr && focused->window() == window ? focused : window;
}

void press(QWidget* window, Qt::Key key) {
    QTest::keyClick(keyTarget(window), key);
    processQueuedEvents();
}

// The controls, and the figures drawn by widgets of their own (the
// radar's canvas and cards) that say what they show in their names.
std::vector<QWidget*> controlsAndFigures(QWidget* window) {
    std::vector<QWidget*> found = controls(window);
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(window) && !widget->size().isEmpty() &&
            !widget->accessibleName().isEmpty() &&
            std::find(found.begin(), found.end(), widget) == found.end())
            found.push_back(widget);
    }
    return found;
}

// Tab, then End, Home, Page Down and the arrows (from a control that does
// not take them itself, as a text area does) sweep the window: every
// control and figure has to come into view at some point.
void expectKeysBringEveryControlIntoView(ScreenFittedWindow* window) {
    std::set<QWidget*> shown;
    const auto look = [&] {
        for (QWidget* control : controlsAndFigures(window)) {
            if (inView(control))
                shown.insert(control);
        }
    };
    look();
    const std::size_t stops = tabStops(window).size();
    for (std::size_t step = 0; step < stops + 1; ++step) {
        press(window, Qt::Key_Tab);
        look();
        if (qobject_cast<QPlainTextEdit*>(keyTarget(window)) == nullptr && step >= stops)
            break;
    }
    QScrollBar* across = window->scrollArea()->horizontalScrollBar();
    QScrollBar* down = window->scrollArea()->verticalScrollBar();
    // End, Home and Page Down go where they say.
    press(window, Qt::Key_End);
    EXPECT_EQ(down->value(), down->maximum()) << "End";
    look();
    press(window, Qt::Key_Home);
    EXPECT_EQ(down->value(), down->minimum()) << "Home";
    press(window, Qt::Key_PageDown);
    EXPECT_EQ(down->value(), std::min(down->pageStep(), down->maximum())) << "Page Down";
    look();
    // Down and Right step through every position.
    for (int column = 0; column < 100; ++column) {
        press(window, Qt::Key_Home);
        look();
        for (int row = 0; row < 100 && down->value() < down->maximum(); ++row) {
            press(window, Qt::Key_Down);
            look();
        }
        const int before = across->value();
        press(window, Qt::Key_Right);
        if (across->value() == before)
            break;
    }
    for (QWidget* control : controlsAndFigures(window))
        EXPECT_TRUE(shown.count(control)) << nameOf(control) << " never in view by keys";
}

// The pixels of the focus ring's colour in image within rect (logical
// pixels; the image has the window's device pixel ratio).
int ringPixels(const QImage& image, const QRect& rect) {
    const qreal ratio = image.devicePixelRatio();
    const QRect device(
        QPoint(qRound(rect.left() * ratio), qRound(rect.top() * ratio)),
        QPoint(qRound((rect.right() + 1) * ratio) - 1, qRound((rect.bottom() + 1) * ratio) - 1));
    const QColor ring = focusRingColor();
    int count = 0;
    for (int y = std::max(device.top(), 0); y <= std::min(device.bottom(), image.height() - 1); ++y)
        for (int x = std::max(device.left(), 0); x <= std::min(device.right(), image.width() - 1);
             ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - ring.red()) + std::abs(pixel.green() - ring.green()) +
                    std::abs(pixel.blue() - ring.blue()) <
                24)
                ++count;
        }
    return count;
}

// Each Tab stop of window is named and, focused, draws the ring's colour
// around itself (within 16 pixels) along at least its own width.
void expectEveryTabStopNamedAndRinged(QWidget* window) {
    std::set<QWidget*> seen;
    for (std::size_t step = 0; step < tabStops(window).size() + 1; ++step) {
        press(window, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr || focused->window() != window || !seen.insert(focused).second)
            continue;
        EXPECT_FALSE(accessibleName(focused).isEmpty()) << nameOf(focused) << " has no name";
        const QRect around =
            QRect(focused->mapTo(window, QPoint(0, 0)), focused->size()).adjusted(-16, -16, 16, 16);
        const int withFocus = ringPixels(window->grab().toImage(), around);
        focused->clearFocus();
        processQueuedEvents();
        const int without = ringPixels(window->grab().toImage(), around);
        focused->setFocus(Qt::TabFocusReason);
        processQueuedEvents();
        EXPECT_GE(withFocus - without, std::min(focused->width(), 40))
            << nameOf(focused) << " shows no focus ring";
    }
}

TEST_F(DoubleScaleTest, TheScreenIsHalfItsPixels) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->geometry(), QRect(0, 0, 960, 540))
        << "run with tests/app/offscreen/large.json and QT_SCALE_FACTOR=2";
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);
}

TEST_F(DoubleScaleTest, ThePopover) {
    // trayer's icon on a top panel, in logical pixels.
    statusItem().itemGeometry = QRect(930, 0, 14, 14);
    menuBar().showPopover();
    processQueuedEvents();
    saveScreen(&menuBar().popover(), QStringLiteral("scale-200-popover"));
}

TEST_F(DoubleScaleTest, EveryWindowOpensAtItsTopWithItsFirstControlFocused) {
    for (const WindowCase& row : windowCases()) {
        SCOPED_TRACE(row.title);
        ScreenFittedWindow* window = open(row);
        ASSERT_NE(window, nullptr);
        saveScreen(window, QStringLiteral("scale-200-") + QString::fromLatin1(row.screenName));
        // Left at its end with its last control focused, it opens again as new.
        for (int round = 0; round < 2; ++round) {
            auto* scroll = window->scrollArea();
            EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
            EXPECT_EQ(scroll->horizontalScrollBar()->value(), 0);
            const std::vector<QWidget*> stops = tabStops(window);
            QWidget* focused = QApplication::focusWidget();
            if (stops.empty()) {
                EXPECT_EQ(focused, nullptr);
            } else {
                ASSERT_NE(focused, nullptr) << "nothing focused";
                EXPECT_EQ(focused, firstTabStop(window)) << nameOf(focused);
                EXPECT_FALSE(accessibleName(focused).isEmpty()) << nameOf(focused);
                stops.back()->setFocus(Qt::TabFocusReason);
            }
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            window->close();
            window = open(row);
        }
        window->close();
    }
}

TEST_F(DoubleScaleTest, EveryWindowScrollsInOneLevel) {
    for (const WindowCase& row : windowCases()) {
        SCOPED_TRACE(row.title);
        ScreenFittedWindow* window = open(row);
        ASSERT_NE(window, nullptr);
        for (QWidget* control : controls(window)) {
            QWidget* nearest = control->parentWidget();
            while (nearest != nullptr && qobject_cast<QAbstractScrollArea*>(nearest) == nullptr)
                nearest = nearest->parentWidget();
            EXPECT_EQ(nearest, static_cast<QWidget*>(window->scrollArea()))
                << nameOf(control) << " scrolls inside";
        }
        window->close();
    }
}

TEST_F(DoubleScaleTest, TheKeysAloneBringEveryControlOfEveryWindowIntoView) {
    for (const WindowCase& row : windowCases()) {
        SCOPED_TRACE(row.title);
        ScreenFittedWindow* window = open(row);
        ASSERT_NE(window, nullptr);
        expectKeysBringEveryControlIntoView(window);
        window->close();
    }
}

TEST_F(DoubleScaleTest, EveryTabStopHasANameAndShowsTheFocusRing) {
    for (const WindowCase& row : windowCases()) {
        SCOPED_TRACE(row.title);
        ScreenFittedWindow* window = open(row);
        ASSERT_NE(window, nullptr);
        expectEveryTabStopNamedAndRinged(window);
        window->close();
    }
}

} // namespace
} // namespace lumra::test
