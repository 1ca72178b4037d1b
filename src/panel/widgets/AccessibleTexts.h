// Accessible names and descriptions set only when they differ: with an
// assistive tool listening, each set sends it an event, and every poll
// applies mostly the same texts. Main thread.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace lumra {

inline void setAccessibleNameIfChanged(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

inline void setAccessibleDescriptionIfChanged(QWidget* widget, const QString& description) {
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

// A row's value label is named by its figure ("4.3 ms") and labelled by its
// title through the label relation: a reader walking the row hears "Router
// Ping", then the figure, never the title twice.
inline void labelValueByTitle(QLabel* title, QLabel* value) {
    title->setBuddy(value);
}

} // namespace lumra
