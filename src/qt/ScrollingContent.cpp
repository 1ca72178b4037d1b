#include "qt/ScrollingContent.h"

#include "qt/FocusRing.h"
#include "qt/PaintGuard.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace lumra {

namespace {

// Room kept around a control scrolled into view: its focus ring shows too.
constexpr int focusMargin = 8;

void showIfInside(QScrollArea* scroll, QWidget* focused) {
    QWidget* content = scroll->widget();
    if (focused != nullptr && content != nullptr && content->isAncestorOf(focused))
        scroll->ensureWidgetVisible(focused, focusMargin, focusMargin);
}

// A smaller view (the window cut to a smaller screen) keeps the focused
// control in it.
class FocusKeeper final : public QObject {
public:
    explicit FocusKeeper(QScrollArea* scroll)
        : QObject(scroll), m_scroll(scroll), m_viewport(scroll->viewport()) {
        m_viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Compared with the viewport kept at the start, never asked of the
        // scroll area: its children's last events come while it is being
        // destroyed, when it is no scroll area any more. Queued: the bars
        // take their new ranges after the viewport's resize.
        if (event->type() == QEvent::Resize && watched == m_viewport) {
            QMetaObject::invokeMethod(
                this, [this] { showIfInside(m_scroll, m_scroll->window()->focusWidget()); },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QScrollArea* m_scroll;
    QWidget* m_viewport;
};

// The ring of an area that is a Tab stop, over its content (which paints
// over whatever the area draws itself); shown only while the ring is.
class AreaFocusRing final : public QWidget {
public:
    AreaFocusRing(QScrollArea* area, double radius)
        : QWidget(area), m_area(area), m_radius(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(area->rect());
        hide();
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_area)
            return false;
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(m_area->rect());
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            setVisible(showsFocusRing(m_area));
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override try {
        QPainter painter(this);
        paintFocusRing(painter, QRectF(rect()), m_radius);
    } catch (...) {
        LUMRA_LOG_FAILED_PAINT();
    }

private:
    QScrollArea* m_area;
    double m_radius;
};

// Moves bar to value; whether it moved.
bool moveTo(QScrollBar* bar, int value) {
    const int before = bar->value();
    bar->setValue(value);
    return bar->value() != before;
}

} // namespace

QString thinScrollBarStyle(const QColor& handle) {
    return QStringLiteral(
               "QScrollBar { background: transparent; border: none; }"
               "QScrollBar:vertical { width: 8px; } QScrollBar:horizontal { height: 8px; }"
               "QScrollBar::handle { background: rgba(%1, %2, %3, %4); border-radius: 4px; }"
               "QScrollBar::handle:vertical { min-height: 24px; }"
               "QScrollBar::handle:horizontal { min-width: 24px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(handle.red())
        .arg(handle.green())
        .arg(handle.blue())
        .arg(handle.alpha());
}

KitScrollArea::KitScrollArea(Qt::Orientations orientations, const QColor& handle, QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    const auto policy = [orientations](Qt::Orientation orientation) {
        return orientations.testFlag(orientation) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    };
    setHorizontalScrollBarPolicy(policy(Qt::Horizontal));
    setVerticalScrollBarPolicy(policy(Qt::Vertical));
    const QString style = thinScrollBarStyle(handle);
    horizontalScrollBar()->setStyleSheet(style);
    verticalScrollBar()->setStyleSheet(style);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { showIfInside(this, now); });
    new FocusKeeper(this);
}

void KitScrollArea::setContent(QWidget* content) {
    const bool fills = content->autoFillBackground();
    setWidget(content);
    content->setAutoFillBackground(fills);
}

bool KitScrollArea::scrollByKey(const QKeyEvent& key) {
    QScrollBar* down = verticalScrollBar();
    QScrollBar* across = horizontalScrollBar();
    // Right to left, the leading edge is on the right.
    const int forward = isRightToLeft() ? -1 : 1;
    if (key.matches(QKeySequence::MoveToPreviousPage))
        return moveTo(down, down->value() - down->pageStep());
    if (key.matches(QKeySequence::MoveToNextPage))
        return moveTo(down, down->value() + down->pageStep());
    if (key.modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Up:
        return moveTo(down, down->value() - down->singleStep());
    case Qt::Key_Down:
        return moveTo(down, down->value() + down->singleStep());
    case Qt::Key_Left:
        return moveTo(across, across->value() - forward * across->singleStep());
    case Qt::Key_Right:
        return moveTo(across, across->value() + forward * across->singleStep());
    case Qt::Key_Home:
        return moveTo(down, down->minimum());
    case Qt::Key_End:
        return moveTo(down, down->maximum());
    default:
        return false;
    }
}

void KitScrollArea::scrollToStart() {
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void KitScrollArea::makeTabStop(const QString& name, double radius) {
    setAccessibleName(name);
    new AreaFocusRing(this, radius);
    // A focused area keeps the focus when its content comes to fit: Tab
    // moves on from it and does not come back.
    const auto follow = [this] {
        const bool scrolls =
            verticalScrollBar()->maximum() > 0 || horizontalScrollBar()->maximum() > 0;
        setFocusPolicy(scrolls ? Qt::TabFocus : Qt::NoFocus);
    };
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, follow);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, follow);
    follow();
}

void KitScrollArea::keyPressEvent(QKeyEvent* event) {
    if (scrollByKey(*event))
        event->accept();
    else
        event->ignore();
}

} // namespace lumra
