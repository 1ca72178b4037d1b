/*
 * Keeps a tool window's frame in the defaults store as the text "x y width height". On
 * construction the stored frame is parsed and fitted to the screen that holds most of it, or the
 * window is centred when nothing usable is stored. Afterwards each move or resize restarts a
 * single-shot delay, so the frame is written 400 ms after the last change, and hiding the window
 * writes it at once.
 */
#include "app/ToolWindow.h"

#include "qt/Palette.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTimerEvent>
#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <utility>
#include <vector>

namespace lumra {

namespace {

// A pause after the last move or resize before the frame is written: a
// drag makes one write, not one per step.
constexpr int saveDelayMilliseconds = 400;

// Accepts only text that is one whole decimal integer. An empty piece, or trailing characters as
// in "12a", gives nothing.
std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Past any screen: a stored number beyond it is no frame, and QRect's
// x + width - 1 stays far from overflowing.
constexpr int frameCoordinateLimit = 1 << 20;

} // namespace

// The text is split on single spaces, so "10 20 300 200" gives four numbers. An empty string, a
// doubled space or a trailing space produces an empty piece, and that rejects the whole frame.
std::optional<QRect> parseWindowFrame(const std::string& text) {
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const auto number = parseInt(std::string_view(text).substr(start, end - start));
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
        start = end + 1;
    }
    // Width and height must be positive, but x and y may be negative, as on screens to the left of
    // or above the origin.
    if (numbers.size() != 4 || numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    for (const int number : numbers) {
        if (number < -frameCoordinateLimit || number > frameCoordinateLimit)
            return std::nullopt;
    }
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

std::string windowFrameText(const QRect& frame) {
    return fmt::format("{} {} {} {}", frame.x(), frame.y(), frame.width(), frame.height());
}

WindowDesign windowDesign(const ToolWindowSpec& spec) {
    WindowDesign design{toScreenSize(spec.contentSize), toScreenSize(spec.minimumSize),
                        std::nullopt};
    if (spec.maximumSize)
        design.maximum = toScreenSize(*spec.maximumSize);
    return design;
}

QRect restoredWindowFrame(const std::optional<QRect>& stored, const ToolWindowSpec& spec,
                          const QList<QRect>& screens, const QRect& centreScreen) {
    const WindowDesign design = windowDesign(spec);
    if (stored) {
        // The screen holding most of it.
        const QRect* best = nullptr;
        // The area starts at zero, so a frame that overlaps no screen picks none and falls through
        // to centring. On a tie, the first screen wins. The qint64 product keeps width times
        // height from overflowing.
        qint64 bestArea = 0;
        for (const QRect& screen : screens) {
            const QRect overlap = screen.intersected(*stored);
            const qint64 area = qint64(overlap.width()) * qint64(overlap.height());
            if (area > bestArea) {
                best = &screen;
                bestArea = area;
            }
        }
        if (best != nullptr)
            return toQRect(fittedWindowFrame(toScreenRect(*stored), design, toScreenRect(*best)));
    }
    return toQRect(centredWindowFrame(design, toScreenRect(centreScreen)));
}

void addCloseShortcut(QWidget* window) {
    // The shortcut is parented to the window, so it is deleted along with it.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window);
    // The shortcut fires only while this window is the active one, not from the application's
    // other windows.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
}

namespace {

QRect areaOrPrimary(const QRect& area) {
    if (!area.isEmpty())
        return area;
    QScreen* primary = QGuiApplication::primaryScreen();
    // With no primary screen, a fixed 1280 x 800 area at the origin is used instead.
    return primary != nullptr ? availableArea(*primary) : QRect(0, 0, 1280, 800);
}

} // namespace

// An empty area means the primary screen's available area.
QRect centredWindowFrame(const WindowDesign& design, const QRect& area) {
    return toQRect(centredWindowFrame(design, toScreenRect(areaOrPrimary(area))));
}

ToolWindow::ToolWindow(const ToolWindowSpec& spec, QWidget* view,
                       std::shared_ptr<DefaultsStore> defaults, const QRect& centreArea)
    : ScreenFittedWindow(view, windowDesign(spec),
                         ScrollBarColors{paletteWhite(0.25), WindowPalette::backgroundEnd()}),
      m_spec(spec), m_defaults(std::move(defaults)) {
    setWindowTitle(m_spec.title);
    addCloseShortcut(this);

    std::optional<QRect> stored;
    if (auto text = m_defaults->stringForKey(m_spec.frameName))
        stored = parseWindowFrame(*text);
    // m_restoring is cleared only after the frame is set, so the move and resize events raised by
    // this setFrame do not schedule a save.
    setFrame(
        restoredWindowFrame(stored, m_spec, availableScreenAreas(), areaOrPrimary(centreArea)));
    m_restoring = false;
}

void ToolWindow::saveFrame() {
    // The timer is stopped so that a pending delayed write does not repeat the one made here.
    m_saveTimer.stop();
    m_defaults->setString(m_spec.frameName, windowFrameText(geometry()));
}

void ToolWindow::frameChanged() {
    // Starting a running QBasicTimer restarts it, so a drag of many steps writes once, after the
    // last one. A hidden window schedules nothing.
    if (!m_restoring && isVisible())
        m_saveTimer.start(saveDelayMilliseconds, this);
}

void ToolWindow::moveEvent(QMoveEvent* event) {
    ScreenFittedWindow::moveEvent(event);
    frameChanged();
}

void ToolWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    frameChanged();
}

void ToolWindow::hideEvent(QHideEvent* event) {
    // The frame is written before the window hides. saveFrame stops the timer, so no delayed write
    // follows.
    saveFrame();
    QWidget::hideEvent(event);
}

void ToolWindow::timerEvent(QTimerEvent* event) {
    // Only the save timer is handled here. Any other timer goes to the base class.
    if (event->timerId() != m_saveTimer.timerId())
        return QWidget::timerEvent(event);
    saveFrame();
}

} // namespace lumra
