#include "qt/KeyboardFocus.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QVariant>
#include <algorithm>

namespace lumra {

namespace {

constexpr const char* pointerFocusProperty = "lumraFocusFromPointer";

bool keyboardActivation = false;

// Whether a key event is being handed on as Space: its copy passes untouched.
bool resending = false;

// Focus restored with its window keeps what it had.
void noteFocusReason(QObject* control, Qt::FocusReason reason) {
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    control->setProperty(pointerFocusProperty, reason == Qt::MouseFocusReason);
}

// Also where the control has the focus already and hears of no new one.
void giveFocus(QWidget* control, Qt::FocusReason reason) {
    noteFocusReason(control, reason);
    control->setFocus(reason);
    control->update();
}

bool activatesLikeSpace(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Space || key.key() == Qt::Key_Select)
        return true;
    // Ctrl+Return and the like stay shortcuts.
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// One for every control of the application; owned by it.
class KitKeyboard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return handleKey(watched, *static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            noteFocusReason(watched, static_cast<QFocusEvent*>(event)->reason());
            return false;
        default:
            return false;
        }
    }

private:
    // Space, Return and Enter reach the control as Space, marked as a key's.
    // An ignored copy leaves the original ignored, so it goes on to the
    // control's parents as before.
    static bool handleKey(QObject* control, QKeyEvent& key) {
        if (resending || !activatesLikeSpace(key))
            return false;
        QKeyEvent space(key.type(), Qt::Key_Space, key.modifiers() & ~Qt::KeypadModifier,
                        QStringLiteral(" "), key.isAutoRepeat(), key.count());
        const bool wasKeyboard = keyboardActivation;
        keyboardActivation = true;
        resending = true;
        QCoreApplication::sendEvent(control, &space);
        resending = false;
        keyboardActivation = wasKeyboard;
        key.setAccepted(space.isAccepted());
        return true;
    }
};

KitKeyboard* sharedKeyboard() {
    static QPointer<KitKeyboard> keyboard;
    // Made again after a new application object.
    if (keyboard.isNull())
        keyboard = new KitKeyboard(QCoreApplication::instance());
    return keyboard;
}

bool takesTabFocus(const QWidget* widget, const QWidget* page) {
    return (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled() &&
           widget->isVisibleTo(page);
}

} // namespace

void installKitKeyboard(QAbstractButton* control) {
    control->installEventFilter(sharedKeyboard());
}

bool isKeyboardActivation() {
    return keyboardActivation;
}

void runAsKeyboardActivation(const std::function<void()>& click) {
    const bool wasKeyboard = keyboardActivation;
    keyboardActivation = true;
    click();
    keyboardActivation = wasKeyboard;
}

Qt::FocusReason activationFocusReason() {
    return keyboardActivation ? Qt::TabFocusReason : Qt::MouseFocusReason;
}

bool focusCameFromPointer(const QWidget* widget) {
    return widget->property(pointerFocusProperty).toBool();
}

QWidget* firstTabStop(QWidget* within) {
    for (QWidget* widget = within->nextInFocusChain(); widget != within;
         widget = widget->nextInFocusChain()) {
        if (within->isAncestorOf(widget) && takesTabFocus(widget, within))
            return widget;
    }
    return nullptr;
}

QWidget* focusFirstControl(QWidget* page, Qt::FocusReason reason) {
    QWidget* first = firstTabStop(page);
    if (first != nullptr)
        giveFocus(first, reason);
    return first;
}

FocusHandOver::FocusHandOver(std::initializer_list<QWidget*> controls) : m_controls(controls) {
    for (QWidget* control : m_controls) {
        if (control->window()->focusWidget() == control) {
            m_focused = control;
            m_showedRing = !focusCameFromPointer(control);
        }
    }
}

FocusHandOver::~FocusHandOver() {
    if (m_focused == nullptr)
        return;
    QWidget* window = m_focused->window();
    if (takesTabFocus(m_focused, window))
        return;
    const auto next = std::find_if(m_controls.begin(), m_controls.end(), [&](QWidget* control) {
        return control != m_focused && takesTabFocus(control, window);
    });
    if (next != m_controls.end())
        giveFocus(*next, m_showedRing ? Qt::TabFocusReason : Qt::MouseFocusReason);
}

} // namespace lumra
