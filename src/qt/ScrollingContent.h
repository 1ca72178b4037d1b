// Content that scrolls where its window is smaller than it: the kit's one
// scroll area, with thin scroll bars that show only while there is
// something to scroll, the focused control kept in view and the keys no
// control takes scrolling it. Main thread.
#pragma once

#include <QColor>
#include <QScrollArea>
#include <QString>

class QKeyEvent;

namespace lumra {

// Thin rounded handles of colour, no arrow buttons, no track.
QString thinScrollBarStyle(const QColor& handle);

// Frameless, over whatever lies behind it, no Tab stop itself unless made
// one: Tab goes to the controls inside, and a control that gets the focus
// (Tab, a click, an assistive tool) comes wholly into view, as it stays
// when the area shrinks. Bars show along orientations while the content is
// larger than the area (never along the others), drawn thin with handle.
// The arrows, Page Up and Down, Home and End that no control inside takes
// scroll it; at its end they go on to what holds it.
class KitScrollArea final : public QScrollArea {
public:
    KitScrollArea(Qt::Orientations orientations, const QColor& handle, QWidget* parent = nullptr);

    // Sets content, which keeps its own background fill (setWidget turns
    // it on).
    void setContent(QWidget* content);
    // Scrolls as key asks: false when it is no scrolling key or the area
    // is already at that end.
    bool scrollByKey(const QKeyEvent& key);
    // Back to the top and the leading edge.
    void scrollToStart();
    // For content without controls of its own (a list of texts): while
    // there is something to scroll, the area is a Tab stop named name, so
    // its keys reach it; focused, it shows the kit's focus ring along its
    // edges (corners of radius). Content that fits leaves it no Tab stop.
    void makeTabStop(const QString& name, double radius);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace lumra
