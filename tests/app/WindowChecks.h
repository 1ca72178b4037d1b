// What the screen tests ask of the popover and every window wherever their
// screen cuts them: which controls show, Tab reaching each in view, the
// scroll bars or the keys bringing each into view. Main thread.
#pragma once

#include "app/AppDelegate.h"
#include "app/MenuBarController.h"

#include <QRect>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

class QScrollArea;
class QWidget;

namespace lumra::test {

// The part of widget that its ancestors up to the window leave in view, in
// the window's coordinates.
QRect visiblePart(const QWidget* widget);
// Whether widget shows as much of itself as the scroll views it lies in
// can show at once: all of it, unless it is wider or taller than they are.
bool inView(const QWidget* widget);
// Its class and the name a screen reader says.
std::string nameOf(const QWidget* widget);
// What Tab stops at: shown, enabled controls that take the keyboard focus.
std::vector<QWidget*> tabStops(QWidget* window);
// The controls a person reads or presses: buttons and labels with text.
std::vector<QWidget*> controls(QWidget* window);

// Tabs through window: every stop is reached, and in view once it has the
// focus.
void expectTabReachesEveryControlInView(QWidget* window);
// Every control is in view at some position of scroll's bars.
void expectScrollingShowsEveryControl(QScrollArea* scroll);

// Settings and each tool window: its title, the name of its PNGs, how it
// opens and its designed minimum.
struct WindowCase {
    const char* title;
    const char* screenName;
    std::function<QWidget*(AppDelegate&, MenuBarController&)> open;
    QSize minimum;
};
const std::vector<WindowCase>& windowCases();

} // namespace lumra::test
