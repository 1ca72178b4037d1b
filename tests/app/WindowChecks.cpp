/*
 * Gives the screen tests geometric checks on a window's widgets. visiblePart clips a widget by
 * each of its ancestors, and inView compares that against the most its scroll viewports and window
 * can show. The two expect functions press Tab or move the scroll bars, gather every widget seen
 * in view, and then assert over tabStops or controls. windowCases lists the windows to check, each
 * opened through the controller or the delegate.
 */
#include "tests/app/WindowChecks.h"

#include "app/ToolWindow.h"
#include "tests/support/WidgetTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace lumra::test {

// Intersects the widget's rectangle with each ancestor's, all mapped to window coordinates: a
// button spanning x 300 to 400 inside a viewport spanning 0 to 350 keeps 300 to 350.
QRect visiblePart(const QWidget* widget) {
    const QWidget* window = widget->window();
    QRect visible(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* ancestor = widget->parentWidget();
         ancestor != nullptr && ancestor != window; ancestor = ancestor->parentWidget())
        visible &= QRect(ancestor->mapTo(window, QPoint(0, 0)), ancestor->size());
    // The loop stops before the window, so the window's own rectangle clips last.
    return visible & window->rect();
}

bool inView(const QWidget* widget) {
    QSize most = widget->size();
    for (const QWidget* ancestor = widget->parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        // Only an ancestor whose parent is a scroll area (its viewport) or the window itself
        // bounds the size. A 200×600 widget in a 400×300 viewport therefore needs a visible part
        // of 200×300.
        if (qobject_cast<const QAbstractScrollArea*>(ancestor->parentWidget()) != nullptr ||
            ancestor->isWindow())
            most = most.boundedTo(ancestor->size());
    }
    return visiblePart(widget).size() == most;
}

std::string nameOf(const QWidget* widget) {
    QString name = widget->accessibleName();
    // Falls back to a button's text, then a label's, when no accessible name is set; an empty name
    // still prints as ''.
    if (auto* button = qobject_cast<const QAbstractButton*>(widget); name.isEmpty() && button)
        name = button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget); name.isEmpty() && label)
        name = label->text();
    return (QString::fromLatin1(widget->metaObject()->className()) + " '" + name + "'")
        .toStdString();
}

std::vector<QWidget*> tabStops(QWidget* window) {
    std::vector<QWidget*> stops;
    // findChildren returns all descendants, and isVisibleTo also counts widgets hidden only
    // because the window itself is not shown.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(window) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) != 0)
            stops.push_back(widget);
    }
    return stops;
}

void expectTabReachesEveryControlInView(QWidget* window) {
    QApplication::setActiveWindow(window);
    const std::vector<QWidget*> stops = tabStops(window);
    std::set<QWidget*> reached;
    // Two presses per stop plus two lets Tab cycle the chain twice, so a focus that starts outside
    // the chain still reaches every stop; 5 stops give 12 presses.
    for (std::size_t press = 0; press < stops.size() * 2 + 2; ++press) {
        QWidget* target =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
        QTest::keyClick(target, Qt::Key_Tab);
        processQueuedEvents();
        QWidget* focused = QApplication::focusWidget();
        // A focus that is gone or has left the window is skipped rather than failed; the check
        // below reports the stops this leaves unreached.
        if (focused == nullptr || focused->window() != window)
            continue;
        reached.insert(focused);
        EXPECT_TRUE(inView(focused)) << nameOf(focused) << " focused out of view";
    }
    for (QWidget* stop : stops)
        EXPECT_TRUE(reached.count(stop)) << "Tab never reached " << nameOf(stop);
}

std::vector<QWidget*> controls(QWidget* window) {
    std::vector<QWidget*> found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Hidden and zero-size widgets are left out, so they never have to come into view.
        if (!widget->isVisibleTo(window) || widget->size().isEmpty())
            continue;
        auto* button = qobject_cast<QAbstractButton*>(widget);
        auto* label = qobject_cast<QLabel*>(widget);
        // Every button counts, but a label counts only when it has text.
        if (button != nullptr || (label != nullptr && !label->text().isEmpty()))
            found.push_back(widget);
    }
    return found;
}

void expectScrollingShowsEveryControl(QScrollArea* scroll) {
    QWidget* window = scroll->window();
    std::set<QWidget*> shown;
    QScrollBar* across = scroll->horizontalScrollBar();
    QScrollBar* down = scroll->verticalScrollBar();
    const auto positions = [](const QScrollBar* bar) {
        std::vector<int> values;
        // Steps half a page, at most 16 and at least 1: a page of 100 steps by 16, a page of 2 by
        // 1.
        const int step = std::max(1, std::min(bar->pageStep() / 2, 16));
        for (int value = bar->minimum(); value < bar->maximum(); value += step)
            values.push_back(value);
        // Adding the maximum last checks the far end even when the steps skip past it, or when the
        // bar has no range and the loop adds nothing.
        values.push_back(bar->maximum());
        return values;
    };
    for (const int x : positions(across)) {
        // Every x is tried with every y, so a control reachable only in a corner is still seen.
        for (const int y : positions(down)) {
            across->setValue(x);
            down->setValue(y);
            for (QWidget* control : controls(window)) {
                if (inView(control))
                    shown.insert(control);
            }
        }
    }
    // The bars return to the start, and the final list of controls taken there must all have been
    // seen at some position.
    across->setValue(0);
    down->setValue(0);
    for (QWidget* control : controls(window))
        EXPECT_TRUE(shown.count(control)) << nameOf(control) << " never in view";
}

const std::vector<WindowCase>& windowCases() {
    // Builds an opener from a member that opens a tool window and a member that returns it.
    const auto tool = [](void (MenuBarController::*open)(),
                         ToolWindow* (MenuBarController::*window)() const) {
        return [open, window](AppDelegate&, MenuBarController& controller) -> QWidget* {
            (controller.*open)();
            return (controller.*window)();
        };
    };
    // Built once on the first call and kept; the four tool windows open through the controller,
    // Settings through the delegate.
    static const std::vector<WindowCase> cases{
        {"Wi-Fi Radar",
         "wifi-radar",
         tool(&MenuBarController::openWiFiRadarWindow, &MenuBarController::wiFiRadarWindow),
         {1080, 680}},
        {"Speed Test",
         "speed-test",
         tool(&MenuBarController::openSpeedTestWindow, &MenuBarController::speedTestWindow),
         {860, 580}},
        {"Channel Scan",
         "channel-scan",
         tool(&MenuBarController::openChannelScanWindow, &MenuBarController::channelScanWindow),
         {860, 580}},
        {"Diagnostics Export",
         "diagnostics-export",
         tool(&MenuBarController::openDiagnosticsExportWindow,
              &MenuBarController::diagnosticsExportWindow),
         {860, 580}},
        {"Settings",
         "settings",
         [](AppDelegate& delegate, MenuBarController&) {
             delegate.openSettings();
             return delegate.settingsWindow();
         },
         {720, 440}},
    };
    return cases;
}

} // namespace lumra::test
