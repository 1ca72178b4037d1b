// The popover's controls as a screen reader works them: the first action
// (what AT-SPI's doAction(0) runs) does what a click does; every figure a
// page shows is heard, tied to its title.
#include "panel/viewmodel/OverlayCardModels.h"
#include "panel/widgets/DashboardPage.h"
#include "panel/widgets/OverlayCards.h"
#include "qt/LocaleNumberFormat.h"
#include "qt/QtText.h"
#include "settings/widgets/SettingsOverlayCard.h"
#include "tests/panel/PanelFixture.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace lumra {
namespace {

using test::PanelFixture;

// Shows the view and settles the fixture before reading the page. The dynamic_cast yields null
// when another page type is current, which callers catch with ASSERT_NE.
template <class Page> Page* shownPage(PanelFixture& f, ContentView& view) {
    view.show();
    f.settle();
    return dynamic_cast<Page*>(view.currentPage());
}

// Failures are recorded with EXPECT rather than ASSERT so the pointer still reaches the caller,
// which asserts on it. The action check runs only on a non-null interface.
QAccessibleInterface* accessibleOf(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    EXPECT_NE(accessible, nullptr);
    EXPECT_NE(accessible ? accessible->actionInterface() : nullptr, nullptr);
    return accessible;
}

// An ASSERT inside a void helper returns from the helper only, so an empty action list stops the
// action but not the test.
void doFirstAction(QAccessibleInterface* accessible) {
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_FALSE(actions->actionNames().isEmpty());
    actions->doAction(actions->actionNames().first());
}

// The same accessible interface is read again after each action, so its checked state must follow
// the widget live. Each action must also reach both the stored setting and the lifecycle.
TEST(PanelAccessibility, TheMonitoringSwitchsActionWritesTheSetting) {
    PanelFixture f;
    f.run(2);
    auto view = f.makeView();
    auto* page = shownPage<DashboardPage>(f, *view);
    ASSERT_NE(page, nullptr);
    QAccessibleInterface* accessible = accessibleOf(page->monitoringSwitch());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Enabled");
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_TRUE(accessible->state().checked);

    doFirstAction(accessible);
    f.settle();
    EXPECT_FALSE(f.settings->monitoringEnabled());
    EXPECT_FALSE(f.lifecycle->isMonitoringEnabled().get());
    EXPECT_FALSE(accessible->state().checked);
    doFirstAction(accessible);
    f.settle();
    EXPECT_TRUE(f.settings->monitoringEnabled());
    EXPECT_TRUE(accessible->state().checked);
}

// Row index 2 is Speed Test. Its action records "speed" in the fixture's calls with no settle
// needed.
TEST(PanelAccessibility, AToolboxRowsActionOpensItsTool) {
    PanelFixture f;
    auto view = f.makeView(PanelRoute::toolbox);
    auto* card = shownPage<ToolboxOverlayCard>(f, *view);
    ASSERT_NE(card, nullptr);
    QAccessibleInterface* accessible = accessibleOf(card->rows().at(2));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Speed Test");
    doFirstAction(accessible);
    EXPECT_EQ(f.calls, std::vector<std::string>{"speed"});
}

// At first General is selected. Triggering About's action must swap both the visible tab and the
// selected state of the two tab objects.
TEST(PanelAccessibility, ASettingsTabsActionSelectsIt) {
    PanelFixture f;
    f.run(1);
    auto view = f.makeView(PanelRoute::settings);
    auto* card = shownPage<SettingsOverlayCard>(f, *view);
    ASSERT_NE(card, nullptr);
    QAccessibleInterface* general = accessibleOf(card->tabButton(SettingsTab::general));
    QAccessibleInterface* about = accessibleOf(card->tabButton(SettingsTab::about));
    ASSERT_TRUE(general != nullptr && about != nullptr);
    EXPECT_EQ(about->role(), QAccessible::PageTab);
    EXPECT_TRUE(general->state().selected);
    EXPECT_FALSE(about->state().selected);

    doFirstAction(about);
    f.settle();
    EXPECT_TRUE(card->aboutTab()->isVisibleTo(card));
    EXPECT_FALSE(card->generalTab()->isVisibleTo(card));
    EXPECT_TRUE(about->state().selected);
    EXPECT_FALSE(general->state().selected);
}

// One object of the accessibility tree as a reader walking it hears it.
struct HeardNode {
    QString name;
    QAccessible::Role role;
    // The names of the objects that label it.
    QStringList labels;
};

// Every object under the page, depth first, and each object's children.
struct HeardPage {
    std::vector<HeardNode> nodes;
    std::vector<std::vector<HeardNode>> siblings;
};

// Walks the tree depth first, recording each node's name, role and the names of its label
// relations. Null and invisible children are skipped, so hidden widgets never count as heard.
void hear(QAccessibleInterface* node, HeardPage& page) {
    HeardNode heard{node->text(QAccessible::Name), node->role(), {}};
    for (const auto& [label, relation] : node->relations(QAccessible::Label))
        heard.labels << label->text(QAccessible::Name);
    page.nodes.push_back(heard);
    std::vector<HeardNode> children;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child == nullptr || child->state().invisible)
            continue;
        // The child's own node lands at index at, before its descendants, so recording the index
        // first lets that node be copied after the recursion appends everything below it.
        const std::size_t at = page.nodes.size();
        hear(child, page);
        children.push_back(page.nodes[at]);
    }
    // Sibling lists are pushed after all descendants' lists, so their order is post-order. Only
    // membership is read from them.
    page.siblings.push_back(std::move(children));
}

// The page's own object becomes the first node.
HeardPage hearPage(QWidget* page) {
    HeardPage heard;
    hear(QAccessible::queryAccessibleInterface(page), heard);
    return heard;
}

// The figure is an object's name, labelled by the title or beginning with it.
void expectFigureHeard(const HeardPage& page, const QString& title, const QString& figure) {
    // For example, with title "State" and figure "Captive", either a node named "Captive" labelled
    // by "State" or a node named "State Captive" counts as heard.
    const bool heard = std::any_of(page.nodes.begin(), page.nodes.end(), [&](const HeardNode& n) {
        return (n.name == figure && n.labels.contains(title)) ||
               n.name == title + QLatin1Char(' ') + figure;
    });
    EXPECT_TRUE(heard) << title.toStdString() << ": " << figure.toStdString() << " is not heard";
}

// Each trend row's sparkline is a chart that says what it shows, starting
// from the figure the row shows.
void expectRowsHeard(const HeardPage& page, const std::vector<MetricRowModel>& rows) {
    // Rows with no sample series skip the chart check. Rows with an empty series still need a
    // chart named by their summary, but one without a latest figure.
    for (const auto& row : rows) {
        expectFigureHeard(page, qText(row.title), qText(row.value));
        if (!row.samples)
            continue;
        const QString summary = qText(row.trendSummary);
        EXPECT_TRUE(std::any_of(
            page.nodes.begin(), page.nodes.end(),
            [&](const HeardNode& n) { return n.role == QAccessible::Chart && n.name == summary; }))
            << row.title << " trend: " << row.trendSummary;
        if (!row.samples->empty()) {
            // For example, row value 10 requires "latest 10" in a summary such as "Total trend of
            // 2 samples: latest 10, lowest 10, highest 100".
            EXPECT_NE(summary.indexOf(QStringLiteral("latest ") + qText(row.value)), -1)
                << row.trendSummary;
        }
    }
}

// No two objects beside each other share a name, unless one is the other's
// label: the reader would hear the title twice and the figure never.
void expectNoSiblingsNamedAlike(const HeardPage& page) {
    // Compares every pair within each sibling list. Unnamed objects are ignored, since empty names
    // say nothing twice.
    for (const auto& children : page.siblings) {
        for (std::size_t i = 0; i < children.size(); ++i) {
            for (std::size_t j = i + 1; j < children.size(); ++j) {
                const HeardNode& a = children[i];
                const HeardNode& b = children[j];
                if (a.name.isEmpty() || a.name != b.name)
                    continue;
                EXPECT_TRUE(a.labels.contains(b.name) || b.labels.contains(a.name))
                    << "two objects beside each other are both heard as " << a.name.toStdString();
            }
        }
    }
}

// Twenty runs give the rows samples. The model is rebuilt from the engine with the same number
// separators the page uses, so the figures match what the page shows.
TEST(PanelAccessibility, EveryFigureOfTheDashboardIsHeardByItsTitle) {
    PanelFixture f;
    f.run(20);
    auto view = f.makeView();
    auto* page = shownPage<DashboardPage>(f, *view);
    ASSERT_NE(page, nullptr);
    const DashboardModel model = makeDashboardModel(dashboardInput(f.engine()), numberSeparators());
    // Asserting a non-empty latency series keeps the chart and "latest" checks from passing
    // vacuously.
    ASSERT_TRUE(model.latencyRows[0].samples && !model.latencyRows[0].samples->empty());
    const HeardPage heard = hearPage(page);
    for (const auto* rows : {&model.wifiRows, &model.latencyRows, &model.dnsRows})
        expectRowsHeard(heard, *rows);
    expectNoSiblingsNamedAlike(heard);
}

TEST(PanelAccessibility, EveryFigureOfTheConnectionMonitorIsHeardByItsTitle) {
    PanelFixture f;
    f.run(20);
    auto view = f.makeView(PanelRoute::connectionMonitor);
    auto* card = shownPage<ConnectionMonitorOverlayCard>(f, *view);
    ASSERT_NE(card, nullptr);
    // All five rows must be checked against a non-empty series, so the first row's samples must
    // exist.
    const ConnectionMonitorCardModel model = connectionMonitorCardModel(f.engine());
    ASSERT_EQ(model.rows.size(), 5u);
    ASSERT_FALSE(model.rows[0].samples->empty());
    const HeardPage heard = hearPage(card);
    expectRowsHeard(heard, model.rows);
    expectNoSiblingsNamedAlike(heard);
}

TEST(PanelAccessibility, EveryFigureOfTheCaptivePortalIsHeardByItsTitle) {
    PanelFixture f;
    f.run(20);
    auto view = f.makeView(PanelRoute::captivePortal);
    auto* card = shownPage<CaptivePortalOverlayCard>(f, *view);
    ASSERT_NE(card, nullptr);
    const CaptivePortalCardModel model = captivePortalCardModel(f.engine());
    // The Last Check figure is formatted with the same function the card uses, which needs a check
    // to have happened.
    ASSERT_TRUE(model.lastCheck);
    const HeardPage heard = hearPage(card);
    expectFigureHeard(heard, "State", qText(model.state));
    expectFigureHeard(heard, "Reason", qText(model.reason));
    expectFigureHeard(heard, "Portal URL", qText(model.portalURL));
    expectFigureHeard(heard, "Last Check", formatCheckTime(*model.lastCheck));
    expectNoSiblingsNamedAlike(heard);
}

} // namespace
} // namespace lumra
