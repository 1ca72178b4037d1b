// How the kit's controls answer the keyboard, in one place for all of them:
// Return and keypad Enter do what Space does (the control goes down on the
// key's press and clicks on its release); a click is known to come from a
// key (or from assistive technology) while it runs, so what it shows next
// can take the focus with its ring; and a control given focus after a
// pointer's click holds it without the ring. Main thread.
#pragma once

#include <Qt>
#include <functional>
#include <initializer_list>
#include <vector>

class QAbstractButton;
class QWidget;

namespace lumra {

// A control of the kit calls it in its constructor.
void installKitKeyboard(QAbstractButton* control);

// Whether the click being handled now came from the keyboard or from
// assistive technology rather than a pointer.
bool isKeyboardActivation();
// Runs click as such a click (assistive technology's press).
void runAsKeyboardActivation(const std::function<void()>& click);
// The reason to give focus with after the click being handled: Tab's (the
// ring shows) after a key, the mouse's (no ring) after a pointer.
Qt::FocusReason activationFocusReason();

// Whether widget's focus last came with a pointer's click, so its ring
// stays hidden until focus comes to it another way.
bool focusCameFromPointer(const QWidget* widget);

// The first control Tab reaches inside within (in its window's focus
// chain) that shows and is enabled, or null.
QWidget* firstTabStop(QWidget* within);
// Gives focus to the first control Tab reaches inside page (in its window's
// focus chain), if any; returns it.
QWidget* focusFirstControl(QWidget* page, Qt::FocusReason reason);

// Notes which of controls has its window's focus; when that one has gone
// from sight or been disabled by the time this ends, the first of the
// others that shows and is enabled takes the focus, with the ring as the
// first one had it.
class FocusHandOver {
public:
    explicit FocusHandOver(std::initializer_list<QWidget*> controls);
    ~FocusHandOver();
    FocusHandOver(const FocusHandOver&) = delete;
    FocusHandOver& operator=(const FocusHandOver&) = delete;

private:
    std::vector<QWidget*> m_controls;
    QWidget* m_focused = nullptr;
    bool m_showedRing = false;
};

} // namespace lumra
