// What a screen reader sees of each kit control and what its first action
// does (AT-SPI's doAction(0) runs the first of actionNames()).
#include "qt/KitButton.h"
#include "qt/LinkButton.h"
#include "qt/SparklineView.h"
#include "qt/ToggleSwitch.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace lumra {
namespace {

// A checked-text colour plus underlinesWhenChecked make the style a tab's. A button with it
// reports PageTab once it is checkable, as the tests below expect.
KitButtonStyle tabStyle() {
    return KitButtonStyle{.checkedTextColor = Qt::blue, .underlinesWhenChecked = true};
}

// Describes one kind of control: how to make it, the role and first action a reader should see,
// and the checked state left after one click.
struct ControlRow {
    const char* what;
    std::function<QAbstractButton*()> make;
    QAccessible::Role role;
    QString firstAction;
    // What a click leaves it: checked or not (unchecked for a plain button).
    bool checkedAfterClick;
};

// Five rows. The switch's first action is toggle and every other row's is press. Only the switch
// and the tab are left checked by a click.
std::vector<ControlRow> controlRows() {
    return {
        {"switch", [] { return new ToggleSwitch; }, QAccessible::CheckBox,
         QAccessibleActionInterface::toggleAction(), true},
        {"button", [] { return new KitButton(KitButtonStyle{}, QStringLiteral("Quit")); },
         QAccessible::Button, QAccessibleActionInterface::pressAction(), false},
        {"symbol button",
         [] {
             auto* button = new KitButton(KitButtonStyle{.symbolName = QStringLiteral("gearshape"),
                                                         .symbolSize = QSizeF(16, 16)});
             button->setAccessibleName(QStringLiteral("Quit"));
             return button;
         },
         QAccessible::Button, QAccessibleActionInterface::pressAction(), false},
        {"tab",
         [] {
             auto* tab = new KitButton(tabStyle(), QStringLiteral("Quit"));
             tab->setCheckable(true);
             return tab;
         },
         QAccessible::PageTab, QAccessibleActionInterface::pressAction(), true},
        {"link", [] { return new LinkButton(QStringLiteral("Quit")); }, QAccessible::Button,
         QAccessibleActionInterface::pressAction(), false},
    };
}

TEST(KitAccessibilityTest, TheFirstActionClicksAtOnceAndTheStateFollows) {
    for (const ControlRow& row : controlRows()) {
        SCOPED_TRACE(row.what);
        const std::unique_ptr<QAbstractButton> control(row.make());
        // Only the symbol button already has a name. Every other row is given the same "Quit", so
        // the name check below is one string for every row.
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(QStringLiteral("Quit"));
        QSignalSpy clicks(control.get(), &QAbstractButton::clicked);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control.get());
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), row.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), "Quit");
        EXPECT_EQ(accessible->state().checkable, control->isCheckable());
        // A freshly made control is unchecked, even a checkable one.
        EXPECT_FALSE(accessible->state().checked);
        QAccessibleActionInterface* actions = accessible->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_FALSE(actions->actionNames().isEmpty());
        EXPECT_EQ(actions->actionNames().first(), row.firstAction);

        // The click is counted right after doAction, with no event loop run in between, so the
        // action must click at once.
        actions->doAction(actions->actionNames().first());
        EXPECT_EQ(clicks.count(), 1);
        if (!clicks.isEmpty()) {
            // clicked carries the state after the toggle: true for the switch and the tab, false
            // for plain buttons.
            EXPECT_EQ(clicks.first().first().toBool(), row.checkedAfterClick);
        }
        EXPECT_EQ(control->isChecked(), row.checkedAfterClick);
        EXPECT_EQ(accessible->state().checked, row.checkedAfterClick);
        // A checked tab reports itself as selectable and selected, not only as checked.
        if (row.role == QAccessible::PageTab) {
            EXPECT_TRUE(accessible->state().selectable);
            EXPECT_TRUE(accessible->state().selected);
        }
        // A second action undoes a toggle, as a second click would.
        actions->doAction(row.firstAction);
        EXPECT_EQ(clicks.count(), 2);
        EXPECT_FALSE(accessible->state().checked);

        // The pressed state follows the button's down state.
        control->setDown(true);
        EXPECT_TRUE(accessible->state().pressed);
        control->setDown(false);
        EXPECT_FALSE(accessible->state().pressed);
    }
}

TEST(KitAccessibilityTest, ADisabledControlOffersNoClickAndIgnoresOne) {
    for (const ControlRow& row : controlRows()) {
        SCOPED_TRACE(row.what);
        const std::unique_ptr<QAbstractButton> control(row.make());
        control->setEnabled(false);
        QSignalSpy clicks(control.get(), &QAbstractButton::clicked);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control.get());
        ASSERT_NE(accessible, nullptr);
        // A disabled control does not list its first action, and calling the action by name anyway
        // must not click.
        EXPECT_FALSE(accessible->actionInterface()->actionNames().contains(row.firstAction));
        accessible->actionInterface()->doAction(row.firstAction);
        EXPECT_EQ(clicks.count(), 0);
        EXPECT_TRUE(accessible->state().disabled);
    }
}

// The interface is queried once, while the button is plain. Its role must change to PageTab when
// the button becomes checkable and checked, so the role is read from the button's current state
// each time.
TEST(KitAccessibilityTest, AButtonThatBecomesCheckableSaysSo) {
    KitButton button(tabStyle(), QStringLiteral("General"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    button.setCheckable(true);
    button.setChecked(true);
    EXPECT_EQ(accessible->role(), QAccessible::PageTab);
    EXPECT_TRUE(accessible->state().selected);
}

// A sparkline that says what it shows is a chart a reader stops at; an
// unnamed one, inside a card that says its figure, stays a filler.
TEST(KitAccessibilityTest, ANamedSparklineIsAChart) {
    // Unnamed, the sparkline is a Client. Giving it an accessible name turns the same interface
    // into a Chart that reports that name.
    InlineSparklineView sparkline;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&sparkline);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Client);
    sparkline.setAccessibleName(QStringLiteral("Lookup trend: no samples"));
    EXPECT_EQ(accessible->role(), QAccessible::Chart);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Lookup trend: no samples");
}

} // namespace
} // namespace lumra
