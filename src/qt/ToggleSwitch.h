// A switch-style toggle: a capsule track with a round knob, checkable, with
// no label of its own (the row beside it names it). Its track is the accent
// when on and the palette's mid colour when off, each moved towards black
// or white as far as it takes to read on what it sits on. Main thread.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <optional>

namespace lumra {

class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // What it is drawn on (by default its palette's window colour, the
    // desktop's scheme): its track holds 3:1 against that, and its knob
    // against the track, on and off.
    void setSurface(const QColor& surface);
    // Draws the switch into rect (a test can aim it at an image).
    void draw(QPainter& painter, const QRectF& rect) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_surface;
};

} // namespace lumra
