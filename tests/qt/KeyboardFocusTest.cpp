// The kit's controls answer Return and keypad Enter as they answer Space,
// know a key's click from a pointer's, show the ring only for focus that did
// not come with a pointer's click, and hand focus on when a control hides.
#include "qt/KeyboardFocus.h"

#include "qt/FocusRing.h"
#include "qt/KitButton.h"
#include "qt/KitFonts.h"
#include "qt/LinkButton.h"
#include "qt/PlainTextLabel.h"
#include "qt/ToggleSwitch.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace lumra {
namespace {

// One of each kit control in an active window, each counting its clicks and
// whether each came from a key.
class KitControls : public ::testing::Test {
protected:
    // Builds one control of each kind and lays them out in an active window, because setFocus and
    // key events only reach a widget whose window is shown and active. Each click pushes what
    // isKeyboardActivation() answers while the clicked signal runs, so keyClicks holds one entry
    // per click: true for a key's click, false for a pointer's.
    KitControls() {
        auto* layout = new QHBoxLayout(&window);
        auto* row = new KitButton(KitButtonStyle{.shape = KitButtonStyle::Shape::rounded});
        row->contentLayout()->addWidget(
            makeTextLabel(QStringLiteral("Speed Test"), kitFont(13), Qt::white, row));
        auto* tab =
            new KitButton(KitButtonStyle{.underlinesWhenChecked = true}, QStringLiteral("About"));
        tab->setCheckable(true);
        auto* other =
            new KitButton(KitButtonStyle{.underlinesWhenChecked = true}, QStringLiteral("General"));
        other->setCheckable(true);
        other->setChecked(true);
        // A QButtonGroup is exclusive by default, so checking one tab unchecks the other. General
        // starts checked, so About starts unchecked.
        auto* tabs = new QButtonGroup(&window);
        tabs->addButton(other);
        tabs->addButton(tab);
        // The tests index this order: 0 is Retest, 1 is the row, 2 is the About tab, 3 is the
        // switch and 4 is the link.
        controls = {new KitButton(KitButtonStyle{}, QStringLiteral("Retest")), row, tab,
                    new ToggleSwitch, new LinkButton(QStringLiteral("Open Settings"))};
        for (QAbstractButton* control : controls) {
            layout->addWidget(control);
            // The control is the connection's context, so the counting lambda goes away with its
            // control. Reading the flag inside the slot is what tells a key's click from a
            // pointer's.
            QObject::connect(control, &QAbstractButton::clicked, control,
                             [this] { keyClicks.push_back(isKeyboardActivation()); });
        }
        // General is laid out but gets no counting connection. It is added last, so it is the
        // window's last button child, which the page test uses to disable it.
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    QWidget window;
    std::vector<QAbstractButton*> controls;
    std::vector<bool> keyClicks;
};

// Each of the three keys is tried on every control. Keypad Enter has to carry KeypadModifier,
// because that is how it reaches a widget.
TEST_F(KitControls, ReturnAndKeypadEnterDoWhatSpaceDoes) {
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Key key : {Key{"Space", Qt::Key_Space, Qt::NoModifier},
                          Key{"Return", Qt::Key_Return, Qt::NoModifier},
                          Key{"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}}) {
        for (QAbstractButton* control : controls) {
            const std::string what = std::string(key.name) + " on " +
                                     control->metaObject()->className() + " " +
                                     control->text().toStdString();
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasFocus()) << what;
            keyClicks.clear();
            // Checkable controls are expected to flip, and plain ones to stay unchecked. The
            // switch flips on each key in turn (on, off, on), so the expectation is taken from the
            // state just before the key.
            const bool wasChecked = control->isChecked();
            // Down while the key is, as under a pointer, and a click on release.
            QTest::keyPress(control, key.key, key.modifiers);
            EXPECT_TRUE(control->isDown()) << what;
            EXPECT_TRUE(keyClicks.empty()) << what;
            QTest::keyRelease(control, key.key, key.modifiers);
            EXPECT_FALSE(control->isDown()) << what;
            EXPECT_EQ(keyClicks, std::vector<bool>{true}) << what;
            EXPECT_EQ(control->isChecked(), control->isCheckable() ? !wasChecked : false) << what;
            // The tab group is exclusive: put the other tab back for the next key.
            if (control->text() == QStringLiteral("About"))
                controls[2]->group()->buttons().front()->setChecked(true);
        }
    }
}

// Return with Ctrl or Alt must not click. A pointer's click records false, both on the button and
// on the switch.
TEST_F(KitControls, ModifiedReturnIsLeftToShortcutsAndAPointersClickIsNoKeys) {
    QAbstractButton* button = controls.front();
    button->setFocus(Qt::TabFocusReason);
    for (Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::AltModifier}) {
        QTest::keyClick(button, Qt::Key_Return, modifier);
        EXPECT_TRUE(keyClicks.empty()) << modifier;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(controls[3], Qt::LeftButton);
    EXPECT_EQ(keyClicks, (std::vector<bool>{false, false}));
    // Outside any click the flag reads false, so it does not linger after a click.
    EXPECT_FALSE(isKeyboardActivation());
}

TEST_F(KitControls, FocusAfterAPointersClickShowsNoRingUntilFocusComesAnotherWay) {
    for (QAbstractButton* control : controls) {
        const char* name = control->metaObject()->className();
        // clearFocus before each setFocus makes every call a fresh focus-in carrying the given
        // reason.
        control->clearFocus();
        control->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(control->hasFocus()) << name;
        EXPECT_FALSE(showsFocusRing(control)) << name;
        // Coming back with its window changes nothing.
        control->clearFocus();
        // ActiveWindowFocusReason keeps the ring state of the focus before it: off after a
        // pointer, on after Backtab.
        control->setFocus(Qt::ActiveWindowFocusReason);
        EXPECT_FALSE(showsFocusRing(control)) << name;
        control->clearFocus();
        control->setFocus(Qt::BacktabFocusReason);
        EXPECT_TRUE(showsFocusRing(control)) << name;
        control->clearFocus();
        control->setFocus(Qt::ActiveWindowFocusReason);
        EXPECT_TRUE(showsFocusRing(control)) << name;
    }
}

// The click hides Retest and disables the row, so the tab is the first shown, enabled control. The
// ring is expected only when the click came from Return, so activationFocusReason() has to pass
// the kind of click on to the new focus.
TEST_F(KitControls, APageFocusesItsFirstShownEnabledControlWithTheReasonOfTheClick) {
    // The click takes the pressed control away, as a page change does.
    QWidget* focused = nullptr;
    QObject::connect(controls.front(), &QAbstractButton::clicked, &window, [&] {
        controls[0]->hide();
        controls[1]->setEnabled(false);
        focused = focusFirstControl(&window, activationFocusReason());
    });
    // Retest is shown again and the row enabled again on each pass, because the previous click hid
    // and disabled them.
    for (const bool byKey : {true, false}) {
        controls[0]->show();
        controls[1]->setEnabled(true);
        focused = nullptr;
        if (byKey) {
            controls[0]->setFocus(Qt::TabFocusReason);
            QTest::keyClick(controls[0], Qt::Key_Return);
        } else {
            QTest::mouseClick(controls[0], Qt::LeftButton);
        }
        ASSERT_EQ(focused, controls[2]) << byKey;
        EXPECT_TRUE(controls[2]->hasFocus()) << byKey;
        EXPECT_EQ(showsFocusRing(controls[2]), byKey);
    }
    // A page without a control to take it.
    for (QAbstractButton* control : controls)
        control->setEnabled(false);
    // With every counted control disabled, only General is left; disabling it leaves no control,
    // so focusFirstControl answers nullptr.
    window.findChildren<QAbstractButton*>().back()->setEnabled(false);
    EXPECT_EQ(focusFirstControl(&window, Qt::TabFocusReason), nullptr);
}

// The hand-over acts when it goes out of scope, after the change. It moves focus from a hidden or
// disabled control to the first shown, enabled one in its list, and keeps the ring only if the
// first focus was not a pointer's.
TEST_F(KitControls, AHiddenOrDisabledControlHandsItsFocusAndRingToTheFirstShownOther) {
    QAbstractButton* a = controls[0];
    QAbstractButton* b = controls[1];
    QAbstractButton* c = controls[3];
    struct Case {
        const char* name;
        Qt::FocusReason reason;
        std::function<void()> change;
        QWidget* expectedFocus;
    };
    const std::vector<Case> cases{
        {"hidden, by keys", Qt::TabFocusReason, [&] { a->hide(); }, b},
        {"hidden, by a pointer", Qt::MouseFocusReason, [&] { a->hide(); }, b},
        {"disabled", Qt::TabFocusReason, [&] { a->setEnabled(false); }, b},
        {"the next one hidden too", Qt::TabFocusReason,
         [&] {
             // b goes before a, so when a hides, its next candidate is already unavailable and
             // focus has to skip to c.
             b->hide();
             a->hide();
         },
         c},
        {"still shown", Qt::TabFocusReason, [] {}, a},
    };
    for (const Case& test : cases) {
        for (QWidget* control : {a, b, c}) {
            // Every case starts from all three controls shown and enabled.
            control->show();
            control->setEnabled(true);
        }
        // The case's reason decides whether the control that receives the focus shows the ring.
        a->setFocus(test.reason);
        {
            const FocusHandOver handOver{a, b, c};
            test.change();
        }
        EXPECT_EQ(QApplication::focusWidget(), test.expectedFocus) << test.name;
        EXPECT_EQ(showsFocusRing(test.expectedFocus), test.reason != Qt::MouseFocusReason)
            << test.name;
    }
}

} // namespace
} // namespace lumra
