// The popover's pages over the real monitors and fake probes: texts,
// visibility, routes and heights, what the controls call, and screenshots.
#include "panel/viewmodel/PanelTexts.h"
#include "panel/widgets/DashboardPage.h"
#include "panel/widgets/InlineMessageRow.h"
#include "panel/widgets/MetricRow.h"
#include "panel/widgets/OverlayCards.h"
#include "panel/widgets/WrappedTextLabel.h"
#include "qt/CrossFade.h"
#include "qt/Dot.h"
#include "qt/FocusRing.h"
#include "qt/KitButton.h"
#include "qt/KitFonts.h"
#include "qt/LocaleNumberFormat.h"
#include "qt/Palette.h"
#include "qt/QtText.h"
#include "settings/widgets/SettingsOverlayCard.h"
#include "tests/panel/PanelFixture.h"
#include "viewkit/MetricFormat.h"
#include "viewkit/SpringCurve.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace lumra {
namespace {

using namespace std::chrono_literals;
using test::PanelFixture;

const QString kHostile = QStringLiteral("<b>x</b><img src=x>");

// Gathers the text of every label under root, at any depth, that would be visible if root were
// shown. Labels hidden relative to root, or with empty text, are skipped, so a placeholder that is
// merely hidden never counts as shown.
QStringList visibleTexts(QWidget* root) {
    QStringList texts;
    for (auto* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts;
}

// Returns the view's current page cast to Page, or nullptr when the current page is of another
// type. Tests that go on to use the result assert it first wherever the route could differ.
template <class Page> Page* pageOf(ContentView& view) {
    return dynamic_cast<Page*>(view.currentPage());
}

// Finds a button under root whose accessible name or visible text equals name, taking the first
// match in findChildren order. Returns nullptr when nothing matches, so a missing control fails at
// the caller's ASSERT or dereference.
QAbstractButton* buttonNamed(QWidget* root, const QString& name) {
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == name || button->text() == name) {
            return button;
        }
    }
    return nullptr;
}

// The dashboard's last row, Quit, lies whole inside the 650-high popover.
void expectQuitWhole(QWidget* popover, const DashboardPage* page) {
    // The popover's fixed height is asserted first because every later bound is measured against
    // it.
    ASSERT_EQ(popover->height(), 650);
    const QWidget* quit = page->quitButton();
    // Quit's top-left is mapped through all its parents into popover coordinates. QRect::bottom()
    // is top + height - 1, so a button ending on the last pixel row gives 649 and still passes.
    const QRect onPopover(quit->mapTo(popover, QPoint(0, 0)), quit->size());
    EXPECT_TRUE(quit->isVisibleTo(popover));
    EXPECT_LE(onPopover.bottom(), popover->height() - 1) << "Quit ends at " << onPopover.bottom();
    // A button squeezed below its size hint could meet the bounds yet be drawn clipped, so its
    // height must also reach the hint.
    EXPECT_GE(quit->height(), quit->sizeHint().height());
}

void showAndSettle(PanelFixture& f, ContentView& view) {
    view.show();
    f.settle();
}

TEST(PanelNumbers, LocaleSeparatorsReachTheFormatter) {
    // A default-constructed QLocale captures the default locale at entry; it is restored at the
    // end so later tests format in the locale they started with.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    // German uses a comma for decimals and a dot for grouping. 12.345 with one digit becomes
    // "12,3", and 1234.56 becomes "1.234,6".
    EXPECT_EQ(formatMetricValue(12.345, "ms", 1, numberSeparators()), "12,3 ms");
    EXPECT_EQ(formatMetricValue(1234.56, "Mbps", 1, numberSeparators()), "1.234,6 Mbps");
    // -2.5 with no digits gives -2, so ties go to the even digit. The English cases below follow
    // the same rule: 2.5 becomes 2, 0.25 becomes 0.2 and -7.25 becomes -7.2.
    EXPECT_EQ(formatMetricValue(-2.5, "ms", 0, numberSeparators()), "-2 ms");
    // Percentages take no space before the sign, unlike the units above.
    EXPECT_EQ(formatPercentValue(100.0, 0, numberSeparators()), "100%");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    // Each case gives a value, a unit, a digit count and the expected text. A missing value gives
    // a lone em dash whatever the unit or digits.
    const struct {
        std::optional<double> value;
        const char* unit;
        int digits;
        const char* text;
    } cases[] = {
        {12.345, "ms", 1, "12.3 ms"}, {1234.56, "Mbps", 1, "1,234.6 Mbps"},
        {2.5, "ms", 0, "2 ms"},       {0.25, "ms", 1, "0.2 ms"},
        {-7.25, "ms", 1, "-7.2 ms"},  {std::nullopt, "ms", 1, "\u2014"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatMetricValue(c.value, c.unit, c.digits, numberSeparators()), c.text);
    }
    // A whole percent in the English locale shows no decimal point and no space.
    EXPECT_EQ(formatPercentValue(2.0, 0, numberSeparators()), "2%");
    QLocale::setDefault(saved);
}

TEST(PanelSparkline, PixelsFollowTheData) {
    InlineSparklineView view;
    const QColor stroke(48, 209, 88);
    const auto render = [&] {
        // A 164 by 20 canvas filled black, so any green above zero at a pixel is the stroke or its
        // tint.
        QImage image(164, 20, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        view.draw(painter, QRectF(0, 0, 164, 20));
        return image;
    };
    // An empty series over the domain 0..80 leaves only the baseline to draw.
    view.setSeries({}, ChartDomain{0, 80}, stroke);
    QImage empty = render();
    // Baseline only: the bottom row is tinted, the middle stays black.
    EXPECT_GT(qGreen(empty.pixel(80, 19)), 40);
    EXPECT_EQ(empty.pixel(80, 10), qRgb(0, 0, 0));
    // Row 2, near the top, stays black as well, so nothing but the baseline is drawn.
    EXPECT_EQ(empty.pixel(80, 2), qRgb(0, 0, 0));

    // A flat line at 3/4 height across the whole width for one sample.
    view.setSeries({60}, ChartDomain{0, 80}, stroke);
    QImage flat = render();
    // 60 in the domain 0..80 sits 3/4 of the way up. On 20 rows that is row 20 - 0.75 * 20 = 5. It
    // is checked near both ends, x 2 and x 161, because a single sample spans the whole width.
    EXPECT_GT(qGreen(flat.pixel(2, 5)), 150);
    EXPECT_GT(qGreen(flat.pixel(161, 5)), 150);
    // Row 1, above the line, is untouched.
    EXPECT_EQ(flat.pixel(80, 1), qRgb(0, 0, 0));

    // Out-of-range and non-finite samples stay inside the frame.
    view.setSeries({-100, std::nan(""), 500}, ChartDomain{0, 80}, stroke);
    // The NaN is dropped. -100 is clamped to the domain's floor and 500 to its ceiling, and the
    // two are kept as fractions of the domain: 0 and 1.
    EXPECT_EQ(view.plottedValues(), (std::vector<double>{0, 1}));
    QImage rising = render();
    // With those two points the line climbs from the bottom-left (row 19) to the top-right (row
    // 0).
    EXPECT_GT(qGreen(rising.pixel(160, 0)), 100);
    EXPECT_GT(qGreen(rising.pixel(1, 19)), 100);
}

TEST(PanelHeader, ChannelPopoverAtTheInfoButton) {
    WiFiNetworkHeaderRow row;
    WiFiSnapshot snapshot{};
    snapshot.ssid = "Cafe";
    snapshot.channelNumber = 36;
    snapshot.band = WiFiBand::fiveGigahertz;
    row.apply(wifiHeaderModel(snapshot, true));
    // 336 wide, the width the page gives its header row.
    row.resize(336, 24);
    row.show();
    EXPECT_TRUE(row.bandChip()->isVisible());
    EXPECT_EQ(row.bandLabel()->text(), "5 GHz");
    // The info button keeps a fixed accessible name, while its tooltip carries the channel number
    // with the band label, here 36 and "5 GHz".
    EXPECT_EQ(row.infoButton()->accessibleName(), "Show channel details");
    EXPECT_EQ(row.infoButton()->toolTip(), "Channel 36 (5 GHz)");
    EXPECT_FALSE(row.isChannelInfoPopoverPresented());
    // Clicking the button presents a separate popover widget, which the row reports through
    // isChannelInfoPopoverPresented.
    row.infoButton()->click();
    ASSERT_TRUE(row.isChannelInfoPopoverPresented());
    QWidget* popover = row.channelPopover();
    EXPECT_TRUE(visibleTexts(popover).contains("Channel 36 (5 GHz)"));
    const QPoint button = row.infoButton()->mapToGlobal(row.infoButton()->rect().center());
    // The popover is centred on the button within 2 px horizontally and opens below the button's
    // centre.
    EXPECT_NEAR(popover->geometry().center().x(), button.x(), 2);
    EXPECT_GT(popover->geometry().top(), button.y());
    // A click elsewhere closes it and the state follows.
    popover->hide();
    // The row's presented flag follows the hide only once queued events have been processed.
    test::processQueuedEvents();
    EXPECT_FALSE(row.isChannelInfoPopoverPresented());

    // Without a snapshot the band chip is hidden and the name falls back to a fixed placeholder.
    row.apply(wifiHeaderModel(std::nullopt, false));
    EXPECT_FALSE(row.bandChip()->isVisible());
    EXPECT_EQ(row.nameLabel()->text(), "Wi-Fi Name Unavailable");
}

TEST(PanelHeader, LeavingThePageWithThePopoverOpen) {
    PanelFixture f;
    // Gives the monitors some samples, so the header has a channel and band to show.
    f.run(5);
    auto view = f.makeView();
    showAndSettle(f, *view);
    auto* header = pageOf<DashboardPage>(*view)->wifiHeader();
    header->infoButton()->click();
    ASSERT_TRUE(header->isChannelInfoPopoverPresented());
    // The popover's first label carries the channel text.
    EXPECT_EQ(header->channelPopover()->findChild<QLabel*>()->text(), "Channel 36 (5 GHz)");
    // Navigates away while the popover is still open.
    buttonNamed(view.get(), "Open Toolbox")->click();
    f.settle();
    EXPECT_EQ(view->activePanel(), PanelRoute::toolbox);
    // Every top-level widget other than the view must be hidden. Top-level widgets are scanned
    // because the header's page is no longer current.
    for (auto* widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(widget->isVisible() && widget != view.get()) << "a popover was left open";
    }
}

TEST(PanelRouting, HeightsOnAppearAndOnEveryChange) {
    PanelFixture f;
    auto view = f.makeView();
    // No height is reported before the view is first shown.
    EXPECT_TRUE(f.heights.empty());
    showAndSettle(f, *view);
    // Showing reports the dashboard's 650 once.
    EXPECT_EQ(f.heights, (std::vector<double>{650}));
    buttonNamed(view.get(), "Open Toolbox")->click();
    EXPECT_EQ(view->activePanel(), PanelRoute::toolbox);
    buttonNamed(view.get(), "Connection Monitor")->click();
    EXPECT_EQ(view->activePanel(), PanelRoute::connectionMonitor);
    buttonNamed(view.get(), "Back to Toolbox")->click();
    EXPECT_EQ(view->activePanel(), PanelRoute::toolbox);
    buttonNamed(view.get(), "Captive Portal")->click();
    EXPECT_EQ(view->activePanel(), PanelRoute::captivePortal);
    buttonNamed(view.get(), "Back to Toolbox")->click();
    buttonNamed(view.get(), "Back to Main")->click();
    EXPECT_EQ(view->activePanel(), PanelRoute::dashboard);
    buttonNamed(view.get(), "Open Settings")->click();
    EXPECT_EQ(view->activePanel(), PanelRoute::settings);
    buttonNamed(view.get(), "Back to Main")->click();
    f.settle();
    // Each route change reports its height once, even when the height is unchanged: 650 for
    // dashboard to toolbox, 430 for each of the two cards, 560 for settings. That makes nine
    // values with the first show.
    EXPECT_EQ(f.heights, (std::vector<double>{650, 650, 430, 650, 430, 650, 650, 560, 650}));
    // The page survives closing; coming on screen again reports it.
    buttonNamed(view.get(), "Open Toolbox")->click();
    // Hidden while on the toolbox; the route is kept through the hide.
    view->hide();
    // Cleared, so only what re-showing reports is compared.
    f.heights.clear();
    showAndSettle(f, *view);
    EXPECT_EQ(view->activePanel(), PanelRoute::toolbox);
    EXPECT_EQ(f.heights, (std::vector<double>{650}));
}

TEST(PanelDashboard, PausedMonitoring) {
    PanelFixture f;
    // Monitoring is turned off in the settings before the monitors run at all.
    f.settings->setMonitoringEnabled(false);
    // The checker reports a portal through a redirect, yet the paused message is the only row
    // below. While paused, the portal banner is not shown.
    f.checker->answer = {true, Url::parse("http://portal.test/login"), std::nullopt,
                         CaptivePortalDetectionReason::redirect, true};
    f.run(1);
    auto view = f.makeView();
    showAndSettle(f, *view);
    auto* page = pageOf<DashboardPage>(*view);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->monitoringSwitch()->isChecked());
    EXPECT_EQ(page->monitoringChip()->text(), "Paused");
    ASSERT_EQ(page->messageRows().size(), 1u);
    EXPECT_EQ(page->messageRows()[0]->textLabel()->text(), "Monitoring is paused.");
    // The paused row is accented orange; the other states below use other accents.
    EXPECT_EQ(page->messageRows()[0]->accentColor(), statusColor(StatusColor::orange));
    test::saveScreen(view.get(), "panel-dashboard-paused");
    expectQuitWhole(view.get(), page);
}

TEST(PanelDashboard, ConnectedWaitingThenReadings) {
    PanelFixture f;
    // Each DNS lookup takes 500 ms of the fixture's clock, so readings arrive only as that clock
    // advances.
    f.resolver->duration = 500ms;
    f.lifecycle->start();
    // Lets the engine's start finish before the view is built.
    f.loop.runUntilIdle();
    auto view = f.makeView();
    showAndSettle(f, *view);
    auto* page = pageOf<DashboardPage>(*view);
    // 20 seconds of fake time pass, so samples arrive and the view refreshes with them.
    f.loop.advanceBy(20s);
    f.settle();
    EXPECT_TRUE(page->messageRows().empty());
    EXPECT_EQ(page->monitoringChip()->text(), "Monitoring");
    EXPECT_TRUE(page->monitoringSwitch()->isChecked());
    EXPECT_EQ(page->wifiHeader()->nameLabel()->text(), "Home");
    const QStringList texts = visibleTexts(page);
    // Each value must appear among the visible labels; their order is not checked.
    for (const char* expected : {"300 Mbps", "45 dB", "-50 dBm", "-95 dBm", "4.2 ms", "18.8 ms",
                                 "2.2 ms", "0%", "12.0 ms"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    }
    // The fifth metric row is the router ping trend row. dynamic_cast yields null if the row at
    // that index is of another type.
    auto* routerRow = dynamic_cast<MetricTrendRow*>(page->metricRows()[4]);
    ASSERT_NE(routerRow, nullptr);
    EXPECT_EQ(routerRow->titleLabel()->text(), "Router Ping");
    // At least two plotted points, so the sparkline draws a line and not only its baseline.
    EXPECT_GE(routerRow->sparkline()->plottedValues().size(), 2u);
    EXPECT_EQ(page->healthBadge()->text(), "Good");
    test::saveScreen(view.get(), "panel-dashboard-readings");
    expectQuitWhole(view.get(), page);
}

TEST(PanelDashboard, ConnectedBeforeTheFirstSnapshot) {
    // The engine publishes the connection and its snapshot together; the page
    // still says what it shows when only the connection is known.
    DashboardInput input;
    // Only these flags are set and no snapshot is given, so every metric row has nothing to show.
    input.isMonitoringEnabled = true;
    input.isConnected = true;
    input.healthState = HealthState::warning;
    QWidget frame;
    // A dark backdrop like the popover's, so the saved screenshot looks as it does in the panel.
    QPalette dark = frame.palette();
    dark.setColor(QPalette::Window, PanelPalette::backgroundStart());
    frame.setPalette(dark);
    frame.setAutoFillBackground(true);
    // 368 by 650. With the page at x 16 and 336 wide, 16 is left on each side; vertically 14 + 626
    // + 10 = 650.
    frame.resize(368, 650);
    // The frame is the parent and owns the page, so the raw new is deleted along with the frame.
    auto& page = *new DashboardPage(makeDashboardModel(input), {}, &frame);
    // The page's padding: 14 above, 10 below.
    page.setGeometry(16, 14, 336, 626);
    ASSERT_EQ(page.messageRows().size(), 1u);
    EXPECT_EQ(page.messageRows()[0]->textLabel()->text(),
              "Connected. Waiting for the first Wi-Fi samples...");
    EXPECT_EQ(page.messageRows()[0]->accentColor(), statusColor(StatusColor::secondary));
    // A metric row is either a trend row or a plain MetricRow. The cast picks which value label to
    // read, and each must show the em dash placeholder.
    for (QWidget* row : page.metricRows()) {
        auto* trend = dynamic_cast<MetricTrendRow*>(row);
        const QString value = trend ? trend->valueLabel()->text()
                                    : dynamic_cast<MetricRow*>(row)->valueLabel()->text();
        EXPECT_EQ(value, QString::fromUtf8("\u2014"));
    }
    EXPECT_EQ(page.healthBadge()->text(), "Warning");
    frame.show();
    // Processing queued events lets the layout size the message row before its geometry is
    // measured.
    test::processQueuedEvents();
    // One line of caption text: padding 8 above and below, the dot 4 below
    // the text's top, so its centre sits on the first line.
    InlineMessageRow* message = page.messageRows()[0];
    const QLabel* text = message->textLabel();
    const QWidget* dot = message->findChild<Dot*>();
    ASSERT_NE(dot, nullptr);
    // The line height comes from the label's own font, so the expected height follows whatever
    // caption font the row uses.
    const int lineHeight = text->fontMetrics().height();
    // For a 15 px line this is 8 + 15 + 8 = 31.
    EXPECT_EQ(message->height(), 8 + lineHeight + 8);
    EXPECT_EQ(text->geometry().top(), 8);
    EXPECT_EQ(dot->geometry().top(), 8 + 4);
    test::saveScreen(&frame, "panel-dashboard-waiting");
    expectQuitWhole(&frame, &page);
}

TEST(PanelDashboard, RowsCarryTheirNamesAndValuesForAssistiveTools) {
    PanelFixture f;
    f.run(20);
    auto view = f.makeView();
    showAndSettle(f, *view);
    auto* page = pageOf<DashboardPage>(*view);
    // The last metric row is the DNS lookup trend row.
    auto* dnsRow = dynamic_cast<MetricTrendRow*>(page->metricRows().back());
    ASSERT_NE(dnsRow, nullptr);
    // Assistive tools read the value label's accessible name, which must equal the text it shows.
    QAccessibleInterface* value = QAccessible::queryAccessibleInterface(dnsRow->valueLabel());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(QAccessible::Name), "12.0 ms");
    // The sparkline is exposed as a chart. Its name summarises the series with the latest value
    // and the lowest one.
    QAccessibleInterface* trend = QAccessible::queryAccessibleInterface(dnsRow->sparkline());
    EXPECT_EQ(trend->role(), QAccessible::Chart);
    EXPECT_TRUE(trend->text(QAccessible::Name).startsWith("Lookup trend of "));
    EXPECT_TRUE(trend->text(QAccessible::Name).contains(": latest 12.0 ms, lowest "));
    QAccessibleInterface* toolbox =
        QAccessible::queryAccessibleInterface(buttonNamed(view.get(), "Open Toolbox"));
    // The toolbox control is announced as a button, whatever widget draws it.
    EXPECT_EQ(toolbox->role(), QAccessible::Button);
}

TEST(PanelDashboard, NoWiFiAndRouterIgnored) {
    PanelFixture f;
    // No Wi-Fi reading at all.
    f.interface->reading.reset();
    // The router's address gets no ping answer, so the ping monitor marks the router as ignored.
    f.pingProbe->answers.erase("192.168.1.1");
    f.run(30);
    auto view = f.makeView();
    showAndSettle(f, *view);
    auto* page = pageOf<DashboardPage>(*view);
    ASSERT_EQ(page->messageRows().size(), 1u);
    EXPECT_EQ(page->messageRows()[0]->textLabel()->text(),
              "No Wi-Fi connection detected. Connect to a network to see diagnostics.");
    EXPECT_EQ(page->wifiHeader()->nameLabel()->text(), "Wi-Fi Name Unavailable");
    EXPECT_FALSE(page->wifiHeader()->bandChip()->isVisible());
    // get() reads the observable's current value.
    EXPECT_TRUE(f.ping->isRouterIgnored().get());
    auto* routerRow = dynamic_cast<MetricTrendRow*>(page->metricRows()[4]);
    // The value shrinks to 0.8 of its 12 px at most, then is cut; the whole
    // text stays its accessible name.
    QLabel* routerValue = routerRow->valueLabel();
    EXPECT_EQ(routerValue->accessibleName(), "ICMP blocked");
    // The smallest allowed size is 0.8 * 12 = 9.6 px. The 0.5 margin allows QFontInfo to report a
    // whole pixel size.
    EXPECT_GE(QFontInfo(routerValue->font()).pixelSize(), 9.6 - 0.5);
    EXPECT_LT(QFontInfo(routerValue->font()).pixelSize(), 12);
    const QString shown = routerValue->text();
    // Either the whole text fits, or a prefix of it is shown followed by an ellipsis.
    EXPECT_TRUE(shown == "ICMP blocked" || (shown.endsWith(QChar(0x2026)) &&
                                            QString("ICMP blocked").startsWith(shown.chopped(1))))
        << shown.toStdString();
    EXPECT_EQ(
        dynamic_cast<MetricTrendRow*>(page->metricRows()[5])->titleLabel()->font().pixelSize(), 12)
        << "titles never shrink";
    // With no Wi-Fi the health badge reads Disconnected, not one of the quality grades.
    EXPECT_EQ(page->healthBadge()->text(), "Disconnected");
    test::saveScreen(view.get(), "panel-dashboard-no-wifi");
    expectQuitWhole(view.get(), page);
}

TEST(PanelDashboard, CaptivePortalBanner) {
    PanelFixture f;
    f.checker->answer = {true, Url::parse("http://portal.test/login"), std::nullopt,
                         CaptivePortalDetectionReason::redirect, true};
    f.run(10);
    auto view = f.makeView();
    showAndSettle(f, *view);
    auto* page = pageOf<DashboardPage>(*view);
    ASSERT_EQ(page->messageRows().size(), 1u);
    EXPECT_EQ(page->messageRows()[0]->textLabel()->text(),
              "Captive portal detected. Login may be required at http://portal.test/login.");
    // A portal banner is accented red, against the paused row's orange.
    EXPECT_EQ(page->messageRows()[0]->accentColor(), statusColor(StatusColor::red));
    test::saveScreen(view.get(), "panel-dashboard-captive");
    expectQuitWhole(view.get(), page);
    // Monitoring off: the banner goes, the paused row comes.
    page->monitoringSwitch()->click();
    f.settle();
    // Still a single row: the paused message replaces the banner and is not added beside it.
    ASSERT_EQ(page->messageRows().size(), 1u);
    EXPECT_EQ(page->messageRows()[0]->textLabel()->text(), "Monitoring is paused.");
}

TEST(PanelDashboard, MonitoringSwitchWritesTheSettingAndDrivesTheEngine) {
    PanelFixture f;
    f.run(2);
    auto view = f.makeView();
    showAndSettle(f, *view);
    auto* page = pageOf<DashboardPage>(*view);
    std::vector<std::string> order;
    // Each time the published flag changes, the flag is recorded together with the stored setting
    // at that moment. "off stored-off" shows the setting was written before the flag was
    // published.
    auto watch = f.lifecycle->isMonitoringEnabled().subscribe([&](bool enabled) {
        order.push_back(std::string(enabled ? "on " : "off ") +
                        (f.settings->monitoringEnabled() ? "stored-on" : "stored-off"));
    });
    // Drops anything recorded while subscribing, so only the two clicks are compared.
    order.clear();
    page->monitoringSwitch()->click();
    f.settle();
    EXPECT_FALSE(f.settings->monitoringEnabled());
    EXPECT_FALSE(f.lifecycle->isMonitoringEnabled().get());
    EXPECT_FALSE(page->monitoringSwitch()->isChecked());
    page->monitoringSwitch()->click();
    f.settle();
    EXPECT_TRUE(f.settings->monitoringEnabled());
    EXPECT_TRUE(f.lifecycle->isMonitoringEnabled().get());
    // The setting is stored before the monitors stop or start.
    EXPECT_EQ(order, (std::vector<std::string>{"off stored-off", "on stored-on"}));
    // Quit calls the quit hook and nothing else is recorded; f.calls held nothing before.
    page->quitButton()->click();
    EXPECT_EQ(f.calls, (std::vector<std::string>{"quit"}));
}

TEST(PanelDashboard, LocationNoticeAndItsButton) {
    PanelFixture f;
    f.run(1);
    auto view = f.makeView();
    showAndSettle(f, *view);
    auto* page = pageOf<DashboardPage>(*view);
    // While permission is undetermined, the button asks for access.
    EXPECT_EQ(page->locationButton()->text(), "Allow Location Access");
    EXPECT_TRUE(page->locationText()->text().startsWith("Location permission is only needed"));
    test::saveScreen(view.get(), "panel-dashboard-location-undetermined");
    expectQuitWhole(view.get(), pageOf<DashboardPage>(*view));
    // In that state the button sends one authorization request and opens nothing.
    page->locationButton()->click();
    EXPECT_EQ(f.authorizer->requests, 1);
    EXPECT_EQ(f.locationOpener->opened, 0);

    // Once access is denied, the button becomes "Open Settings". It opens the system settings
    // without sending a new request.
    f.authorizer->change(LocationPermissionStatus::denied);
    f.settle();
    EXPECT_EQ(page->locationButton()->text(), "Open Settings");
    EXPECT_TRUE(page->locationText()->text().startsWith("Location permission is off"));
    page->locationButton()->click();
    EXPECT_EQ(f.locationOpener->opened, 1);
    EXPECT_EQ(f.authorizer->requests, 1);
    test::saveScreen(view.get(), "panel-dashboard-location-denied");
    expectQuitWhole(view.get(), pageOf<DashboardPage>(*view));

    // Once access is authorized, the button is hidden and the text says the permission is enabled.
    // Each state's notice has a different length, so Quit's fit is checked after each one.
    f.authorizer->change(LocationPermissionStatus::authorized);
    f.settle();
    EXPECT_FALSE(page->locationButton()->isVisibleTo(page));
    EXPECT_TRUE(page->locationText()->text().startsWith("Location permission is enabled"));
    test::saveScreen(view.get(), "panel-dashboard-location-authorized");
    expectQuitWhole(view.get(), pageOf<DashboardPage>(*view));
}

// The controls Tab visits from the page's start, in order, until it comes
// round again.
std::vector<QWidget*> tabOrder(QWidget* root) {
    std::vector<QWidget*> visited;
    // The cap of 40 presses ends the loop even if focus never comes back to the first control.
    for (int i = 0; i < 40; ++i) {
        // The key goes to whatever has focus, or to root when nothing does yet.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : root,
                        Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // Stops when focus is lost or has wrapped round to the first control visited, which is not
        // added twice.
        if (focused == nullptr || (!visited.empty() && focused == visited.front()))
            break;
        visited.push_back(focused);
    }
    return visited;
}

// Reading order: each control is on a lower line than the one before, or on
// the same line further right.
void expectReadingOrder(QWidget* root, const std::vector<QWidget*>& order) {
    for (std::size_t i = 1; i < order.size(); ++i) {
        const QRect a(order[i - 1]->mapTo(root, QPoint()), order[i - 1]->size());
        const QRect b(order[i]->mapTo(root, QPoint()), order[i]->size());
        // Two controls share a line when their vertical ranges overlap; then the next must start
        // further right. Example: rows 10..29 and 12..27 overlap. Otherwise the next control's top
        // must be at or below the previous control's bottom row.
        const bool sameLine = b.top() < a.bottom() && a.top() < b.bottom();
        EXPECT_TRUE(sameLine ? b.left() > a.left() : b.top() >= a.bottom())
            << order[i - 1]->accessibleName().toStdString() << " then "
            << order[i]->accessibleName().toStdString();
    }
}

TEST(PanelKeyboard, TabMovesAVisibleFocusInReadingOrder) {
    PanelFixture f;
    f.run(20);
    auto view = f.makeView();
    showAndSettle(f, *view);
    // The view is made the active window so that key events and focus land in it.
    QApplication::setActiveWindow(view.get());
    view->setFocus();
    auto* page = pageOf<DashboardPage>(*view);
    const std::vector<QWidget*> order = tabOrder(view.get());
    std::vector<std::string> names;
    // Each control is named by its accessible name, or by a button's text when it has no
    // accessible name.
    for (QWidget* w : order)
        names.push_back((w->accessibleName().isEmpty() && qobject_cast<QAbstractButton*>(w)
                             ? qobject_cast<QAbstractButton*>(w)->text()
                             : w->accessibleName())
                            .toStdString());
    // Six stops in this order: the two header buttons, the monitoring switch (named "Enabled"),
    // the channel info button, the location button and Quit.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Open Toolbox", "Open Settings", "Enabled",
                                        "Show channel details", "Allow Location Access", "Quit"}));
    expectReadingOrder(view.get(), order);
    // Only the control that holds focus once the loop ends may draw the ring.
    for (QWidget* w : order)
        EXPECT_TRUE(showsFocusRing(w) == (w == QApplication::focusWidget()));
    // Focus on the switch, as after three presses of Tab.
    order.at(2)->setFocus(Qt::TabFocusReason);
    // Focus must land on the switch itself, not on a wrapper around it.
    ASSERT_TRUE(page->monitoringSwitch()->hasFocus());
    test::saveScreen(view.get(), "panel-focus-dashboard");
}

// Names a control the way the tab test does: its accessible name, or a button's text when that
// name is empty.
QString controlName(const QWidget* control) {
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    return control->accessibleName().isEmpty() && button ? button->text()
                                                         : control->accessibleName();
}

TEST(PanelKeyboard, EveryPageChangeFocusesThePagesFirstControlWithTheRingAfterAKey) {
    PanelFixture f;
    f.run(20);
    auto view = f.makeView();
    showAndSettle(f, *view);
    QApplication::setActiveWindow(view.get());
    // Each step gives the button to press, the key that presses it, the route expected afterwards
    // and the control expected to hold focus.
    struct Step {
        const char* press;
        Qt::Key key;
        PanelRoute page;
        const char* focused;
    };
    // Return, keypad Enter and Space each activate a focused button; every page change is reached
    // with at least one of them.
    const Step steps[] = {
        {"Open Toolbox", Qt::Key_Return, PanelRoute::toolbox, "Back to Main"},
        {"Connection Monitor", Qt::Key_Enter, PanelRoute::connectionMonitor, "Back to Toolbox"},
        {"Back to Toolbox", Qt::Key_Return, PanelRoute::toolbox, "Back to Main"},
        {"Captive Portal", Qt::Key_Space, PanelRoute::captivePortal, "Back to Toolbox"},
        {"Back to Toolbox", Qt::Key_Enter, PanelRoute::toolbox, "Back to Main"},
        {"Back to Main", Qt::Key_Return, PanelRoute::dashboard, "Open Toolbox"},
        {"Open Settings", Qt::Key_Return, PanelRoute::settings, "Back to Main"},
        {"Back to Main", Qt::Key_Space, PanelRoute::dashboard, "Open Toolbox"},
    };
    for (const Step& step : steps) {
        QAbstractButton* button = buttonNamed(view->currentPage(), step.press);
        ASSERT_NE(button, nullptr) << step.press;
        // TabFocusReason makes this count as keyboard focus, which decides whether the ring is
        // drawn.
        button->setFocus(Qt::TabFocusReason);
        // Qt::Key_Enter is the keypad's key, so it is sent with KeypadModifier as a real keypad
        // press would be.
        QTest::keyClick(button, step.key,
                        step.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // The route change and the focus move run from queued events.
        test::processQueuedEvents();
        ASSERT_EQ(view->activePanel(), step.page) << step.press;
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << step.press;
        // Focus must lie inside the new page, not stay on a widget of the page that was left.
        EXPECT_TRUE(view->currentPage()->isAncestorOf(focused)) << step.press;
        EXPECT_EQ(controlName(focused), step.focused) << step.press;
        EXPECT_TRUE(showsFocusRing(focused)) << step.press;
    }
    // After a pointer's click the focus moves the same way, without a ring.
    QTest::mouseClick(buttonNamed(view->currentPage(), "Open Toolbox"), Qt::LeftButton);
    test::processQueuedEvents();
    ASSERT_EQ(view->activePanel(), PanelRoute::toolbox);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(controlName(focused), "Back to Main");
    // A mouse click moves focus like a key press but without the ring.
    EXPECT_FALSE(showsFocusRing(focused));
    test::saveScreen(view.get(), "panel-toolbox-after-click");
    // The next Tab goes on from there, with the ring.
    QTest::keyClick(focused, Qt::Key_Tab);
    // Tab moves from the focused back button to the first tool row, and the ring shows again.
    EXPECT_EQ(controlName(QApplication::focusWidget()), "Wi-Fi Radar");
    EXPECT_TRUE(showsFocusRing(QApplication::focusWidget()));
}

TEST(PanelSprings, ChangesCrossFadeAlongTheirSpringAndThenNothingRuns) {
    PanelFixture f;
    f.run(20);
    auto view = f.makeView();
    showAndSettle(f, *view);
    // The cross-fade is an overlay that draws the old page's picture over the new one while its
    // opacity falls.
    CrossFade* fade = view->crossFade();
    // Redraws that change neither flag nor state start nothing.
    view->refresh();
    // No fade starts when a refresh changes nothing.
    EXPECT_FALSE(fade->isRunning());

    // A page change: the dashboard fades out over the toolbox.
    buttonNamed(view.get(), "Open Toolbox")->click();
    ASSERT_TRUE(fade->isRunning());
    EXPECT_TRUE(fade->isVisible());
    // frameAt drives the animation to the given time directly, without waiting on a real clock.
    fade->animation().frameAt(0.06);
    // Opacity is 1 minus the page-change spring's progress at that time.
    EXPECT_NEAR(fade->opacity(), 1.0 - pageChangeSpring.value(0.06), 1e-9);
    // Mid-flight the overlay is neither nearly opaque nor nearly gone.
    EXPECT_GT(fade->opacity(), 0.2);
    EXPECT_LT(fade->opacity(), 0.6);
    // Motion::asItIs keeps the half-faded frame in the screenshot.
    test::saveScreen(view.get(), "panel-spring-midflight", test::Motion::asItIs);
    // At the spring's settle time the animation stops and the overlay hides, so no frames keep
    // being painted.
    fade->animation().frameAt(pageChangeSpring.settleTime());
    EXPECT_FALSE(fade->isRunning()) << "no frames once settled";
    EXPECT_FALSE(fade->isVisible());

    // Back on the dashboard, pausing monitoring fades along the state spring.
    buttonNamed(view.get(), "Back to Main")->click();
    // Moves the fade started by the return to the dashboard on to time 1.0 before the switch is
    // pressed.
    fade->animation().frameAt(1.0);
    auto* page = pageOf<DashboardPage>(*view);
    page->monitoringSwitch()->click();
    f.settle();
    ASSERT_TRUE(fade->isRunning());
    fade->animation().frameAt(0.1);
    // A change of state follows its own spring, not the page-change one.
    EXPECT_NEAR(fade->opacity(), 1.0 - stateChangeSpring.value(0.1), 1e-9);
    fade->animation().frameAt(stateChangeSpring.settleTime());
    EXPECT_FALSE(fade->isRunning());
}

// Records which widgets under a window paint and which lay themselves out.
class RedrawRecorder final : public QObject {
public:
    // Installed on the application so it sees events for every widget; only widgets in the given
    // window are recorded.
    explicit RedrawRecorder(QWidget* window) : m_window(window) {
        QApplication::instance()->installEventFilter(this);
    }
    // Removed in the destructor, so each recorder records only between its construction and the
    // end of its scope.
    ~RedrawRecorder() override { QApplication::instance()->removeEventFilter(this); }
    // A set, so a widget painted several times counts once.
    std::set<QWidget*> painted;
    // Counts layout requests in the window, whichever widget receives them.
    int layouts = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Events for non-widgets and for other windows are ignored.
        if (widget == nullptr || widget->window() != m_window)
            return false;
        if (event->type() == QEvent::Paint)
            painted.insert(widget);
        else if (event->type() == QEvent::LayoutRequest)
            ++layouts;
        // Returns false so every event still reaches its widget; the recorder only watches.
        return false;
    }

private:
    QWidget* m_window;
};

TEST(PanelDashboard, ARedrawPaintsAndLaysOutOnlyWhatChanged) {
    PanelFixture f;
    f.run(20);
    auto view = f.makeView();
    showAndSettle(f, *view);
    auto* page = pageOf<DashboardPage>(*view);

    // The same readings again: nothing to draw.
    RedrawRecorder unchanged(view.get());
    view->refresh();
    f.settle();
    EXPECT_TRUE(unchanged.painted.empty()) << unchanged.painted.size() << " widgets painted";
    EXPECT_EQ(unchanged.layouts, 0);

    // One new value: its row paints, and what lies under it, nothing else;
    // nothing is laid out.
    auto* routerRow = dynamic_cast<MetricTrendRow*>(page->metricRows()[4]);
    ASSERT_EQ(routerRow->titleLabel()->text(), "Router Ping");
    // A copy of the model the view shows; only the router row's value is changed below.
    DashboardModel model = view->dashboardModel();
    model.latencyRows[0].value = "9.5 ms";
    RedrawRecorder oneRow(view.get());
    // The model is applied to the page directly, without the engine.
    page->apply(model);
    test::processQueuedEvents();
    EXPECT_TRUE(oneRow.painted.count(routerRow->valueLabel()));
    EXPECT_EQ(oneRow.layouts, 0);
    // Every painted widget must lie inside the router row or be one of its ancestors. Ancestors
    // repaint behind the changed area; siblings must not paint.
    for (QWidget* widget : oneRow.painted) {
        const bool inRow = widget == routerRow || routerRow->isAncestorOf(widget);
        const bool underRow = widget->isAncestorOf(routerRow);
        EXPECT_TRUE(inRow || underRow)
            << widget->metaObject()->className() << " " << widget->accessibleName().toStdString();
    }

    // A value long enough to shrink sits where a row built with it puts it.
    MetricRowModel longValue = model.latencyRows[0];
    longValue.value = "ICMP blocked";
    routerRow->apply(longValue);
    test::processQueuedEvents();
    // A fresh row built with the long value, given the same size and an activated layout, is the
    // reference for where the value belongs.
    MetricTrendRow built(longValue);
    built.resize(routerRow->size());
    built.layout()->activate();
    EXPECT_LT(QFontInfo(routerRow->valueLabel()->font()).pixelSize(), 12);
    EXPECT_EQ(routerRow->valueLabel()->geometry(), built.valueLabel()->geometry());
}

TEST(PanelDashboard, ARotatingValueLaysOutNothingOnceSeenAndShowsWhereAFreshRowDoes) {
    PanelFixture f;
    f.run(20);
    auto view = f.makeView();
    showAndSettle(f, *view);
    auto* page = pageOf<DashboardPage>(*view);
    // The ninth metric row is the plain Domain row.
    auto* domainRow = dynamic_cast<MetricRow*>(page->metricRows()[8]);
    ASSERT_NE(domainRow, nullptr);
    ASSERT_EQ(domainRow->titleLabel()->text(), "Domain");
    DashboardModel model = view->dashboardModel();
    // Values of differing lengths, so the row sees several widths.
    const std::vector<std::string> domains{"apple.com", "wikipedia.org", "a.io", "example.com"};
    const auto showDomain = [&](const std::string& domain) {
        model.dnsRows[0].value = domain;
        page->apply(model);
        test::processQueuedEvents();
    };
    // What a row draws of itself, over nothing.
    const auto drawn = [](QWidget& row) {
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves out the background, so the pixels
        // compare only what the row itself draws.
        row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The first round shows each value once.
    for (const auto& domain : domains)
        showDomain(domain);

    // Recording starts only for the second round, when every value has already been seen.
    RedrawRecorder secondRound(view.get());
    for (const auto& domain : domains) {
        showDomain(domain);
        MetricRow built(QStringLiteral("Domain"), QString::fromStdString(domain));
        built.resize(domainRow->size());
        built.layout()->activate();
        // The kept row's pixels must equal those of a row built fresh with the same value, and its
        // value label must end at the same right edge.
        EXPECT_EQ(drawn(*domainRow), drawn(built)) << domain;
        EXPECT_EQ(domainRow->valueLabel()->geometry().right(),
                  built.valueLabel()->geometry().right());
    }
    // In the second round, values already seen cause no layout request at all, though the value
    // label still repaints.
    EXPECT_EQ(secondRound.layouts, 0);
    EXPECT_TRUE(secondRound.painted.count(domainRow->valueLabel()));

    // A value longer than any before takes the room it needs, as before.
    showDomain("a-much-longer-name.example.org");
    MetricRow built(QStringLiteral("Domain"), QStringLiteral("a-much-longer-name.example.org"));
    built.resize(domainRow->size());
    built.layout()->activate();
    // The longer value is checked against a fresh row the same way.
    EXPECT_EQ(drawn(*domainRow), drawn(built));
}

TEST(PanelDashboard, ComingOnScreenShowsWhatChangedOffScreenWithoutAFade) {
    PanelFixture f;
    f.run(20);
    auto view = f.makeView();
    showAndSettle(f, *view);
    auto* page = pageOf<DashboardPage>(*view);
    ASSERT_TRUE(page->monitoringSwitch()->isChecked());
    // Hidden before the change, so the change happens off screen.
    view->hide();
    f.settings->setMonitoringEnabled(false);
    // The monitors stop while the view is hidden.
    f.lifecycle->stopMonitoring();
    f.settle();
    // Showing applies the change at once: the switch and chip are checked right after show,
    // without a settle.
    view->show();
    EXPECT_FALSE(page->monitoringSwitch()->isChecked());
    EXPECT_EQ(page->monitoringChip()->text(), "Paused");
    ASSERT_EQ(page->messageRows().size(), 1u);
    EXPECT_EQ(page->messageRows()[0]->textLabel()->text(), "Monitoring is paused.");
    EXPECT_FALSE(view->crossFade()->isRunning()) << "the page just appears";
    f.settle();
    expectQuitWhole(view.get(), page);
    // On screen the same change fades.
    f.settings->setMonitoringEnabled(true);
    // The same change back, made while the view is visible.
    f.lifecycle->startMonitoring();
    f.settle();
    EXPECT_TRUE(page->monitoringSwitch()->isChecked());
    EXPECT_TRUE(view->crossFade()->isRunning());
}

TEST(PanelDashboard, AfterEveryChangeThePageFitsAsAFreshOneWould) {
    PanelFixture f;
    f.run(20);
    auto view = f.makeView();
    showAndSettle(f, *view);
    // Rows come and go: the kept page spaces its sections as a page built
    // in that state does.
    const std::function<void()> changes[] = {
        [&] {
            // A portal appears. Sixty seconds of fake time pass so the checker runs again and the
            // banner row is added.
            f.checker->answer = {true, Url::parse("http://portal.test/login"), std::nullopt,
                                 CaptivePortalDetectionReason::redirect, true};
            f.loop.advanceBy(60s);
        },
        [&] { f.authorizer->change(LocationPermissionStatus::denied); },
        [&] {
            // The portal clears, so the banner row goes.
            f.checker->answer = {false, std::nullopt, std::nullopt,
                                 CaptivePortalDetectionReason::none, true};
            f.loop.advanceBy(60s);
        },
        [&] { f.authorizer->change(LocationPermissionStatus::authorized); },
    };
    // Collects the spacings the kept page used across the changes.
    std::set<int> spacings;
    for (const auto& change : changes) {
        change();
        f.settle();
        // A new view built in the state the change left behind.
        auto fresh = f.makeView();
        showAndSettle(f, *fresh);
        const auto* kept = pageOf<DashboardPage>(*view);
        const auto* built = pageOf<DashboardPage>(*fresh);
        // Both pages must show the same number of message rows before their layouts are compared.
        ASSERT_EQ(kept->messageRows().size(), built->messageRows().size());
        EXPECT_EQ(kept->layout()->spacing(), built->layout()->spacing());
        EXPECT_EQ(kept->quitButton()->geometry(), built->quitButton()->geometry());
        expectQuitWhole(view.get(), kept);
        spacings.insert(kept->layout()->spacing());
    }
    // At least two distinct spacings, or the loop would not have exercised re-spacing at all.
    EXPECT_GT(spacings.size(), 1u) << "the changes should need different spacings";
}

TEST(PanelWrappedText, RememberedHeightsFollowTextFontMarginsAndWidth) {
    // Each step changes one thing the height depends on; a plain wrapping
    // label measures every time.
    WrappedTextLabel remembering;
    // A plain word-wrapping QLabel with nothing remembered is the reference for every height.
    QLabel measuring;
    measuring.setTextFormat(Qt::PlainText);
    measuring.setWordWrap(true);
    const QString longText = QStringLiteral(
        "Location permission is enabled so Lumra can read SSID and BSSID locally for "
        "diagnostics. Your location is not used, stored, or sent anywhere.");
    // Each step changes one input to the height: text, font, margins or indent. The last step
    // returns to the first text.
    const std::function<void(QLabel&)> steps[] = {
        [&](QLabel& l) { l.setText(QStringLiteral("One short line.")); },
        [&](QLabel& l) { l.setText(longText); },
        [&](QLabel& l) { l.setFont(PanelPalette::systemFont(17, QFont::DemiBold)); },
        [&](QLabel& l) { l.setContentsMargins(0, 6, 0, 6); },
        [&](QLabel& l) { l.setIndent(40); },
        [&](QLabel& l) { l.setText(QStringLiteral("One short line.")); },
    };
    for (const auto& step : steps) {
        step(remembering);
        step(measuring);
        // 336 recurs between other widths, so a height remembered for 336 must still be right
        // after other widths were asked for.
        for (int width : {336, 200, 336, 120, 336}) {
            EXPECT_EQ(remembering.heightForWidth(width), measuring.heightForWidth(width))
                << remembering.text().toStdString() << " at " << width;
        }
    }
}

TEST(PanelToolbox, RowsCallbacksAndBack) {
    PanelFixture f;
    // The view starts on the toolbox route directly.
    auto view = f.makeView(PanelRoute::toolbox);
    showAndSettle(f, *view);
    auto* card = pageOf<ToolboxOverlayCard>(*view);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->rows().size(), 6u);
    const char* titles[] = {"Wi-Fi Radar",        "Channel Scan",   "Speed Test",
                            "Connection Monitor", "Captive Portal", "Diagnostics Export"};
    int previousTop = -1;
    // Titles appear in this order, and each row sits strictly lower than the one before it.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(card->rows()[i]->findChild<QLabel*>(QStringLiteral("toolTitle"))->text(),
                  titles[i]);
        EXPECT_GT(card->rows()[i]->y(), previousTop);
        previousTop = card->rows()[i]->y();
    }
    test::saveScreen(view.get(), "panel-toolbox");
    // The whole card is the hit area: a click near its right edge counts.
    const auto clickAt = [](QWidget* w, QPoint p) {
        QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    };
    // Rows 3 and 4 are left out. They change the panel's route, as the routing test shows, rather
    // than calling out.
    const std::pair<std::size_t, const char*> windows[] = {
        {0, "radar"}, {1, "channel"}, {2, "speed"}, {5, "export"}};
    for (const auto& [index, call] : windows) {
        KitButton* row = card->rows()[index];
        // 3 px inside the right edge, at mid-height: a point outside the title and icon.
        clickAt(row, QPoint(row->width() - 3, row->height() / 2));
        EXPECT_EQ(f.calls.back(), call);
        // These calls leave the panel on the toolbox.
        EXPECT_EQ(view->activePanel(), PanelRoute::toolbox);
    }
    EXPECT_EQ(f.calls, (std::vector<std::string>{"radar", "channel", "speed", "export"}));
    buttonNamed(view.get(), "Back to Main")->click();
    EXPECT_EQ(view->activePanel(), PanelRoute::dashboard);
}

TEST(PanelToolbox, LongSubtitleWraps) {
    // The rows have no parent, so unique_ptr owns them. The long row's last text is three
    // 30-character words.
    const std::unique_ptr<KitButton> row(makeToolboxToolRow(
        {ToolboxTool::speedTest, "speedometer", "Speed Test",
         std::string(30, 'w') + " " + std::string(30, 'w') + " " + std::string(30, 'w')},
        {}));
    const std::unique_ptr<KitButton> shortRow(makeToolboxToolRow(toolboxRows()[0], {}));
    // At 336 wide, the long row needs more height than the first stock row.
    EXPECT_GT(row->heightForWidth(336), shortRow->heightForWidth(336));
}

TEST(PanelConnectionMonitor, BeforeAndAfterSamples) {
    PanelFixture f;
    auto view = f.makeView(PanelRoute::connectionMonitor);
    showAndSettle(f, *view);
    auto* card = pageOf<ConnectionMonitorOverlayCard>(*view);
    ASSERT_NE(card, nullptr);
    // Before any sample the badge is hidden and every row shows the em dash.
    EXPECT_FALSE(card->badge()->isVisibleTo(card));
    for (auto* row : card->rows()) {
        EXPECT_EQ(row->valueLabel()->text(), QString::fromUtf8("\u2014"));
    }
    EXPECT_EQ(card->statusLabel()->text(), "Collecting TCP connection state counts from netstat.");
    test::saveScreen(view.get(), "panel-connection-empty");

    // The counter answers with the counts 5, 3 and 2 and success.
    f.counter->answer = {TCPConnectionStateCounts{5, 3, 2}, true};
    f.run(10);
    f.settle();
    QStringList values;
    for (auto* row : card->rows()) {
        values << row->valueLabel()->text();
    }
    // Five rows. The fourth, 10, is the sum 5 + 3 + 2.
    EXPECT_EQ(values, (QStringList{"5", "3", "2", "10", "5"}));
    EXPECT_TRUE(card->badge()->isVisibleTo(card));
    EXPECT_TRUE(card->statusLabel()->text().startsWith("Connection pressure is currently "));
    test::saveScreen(view.get(), "panel-connection-samples");

    // A failed read with no counts.
    f.counter->answer = {std::nullopt, false};
    f.loop.advanceBy(10s);
    f.settle();
    EXPECT_EQ(card->statusLabel()->text(), "Connection monitor failed to read TCP states.");
    // The status reports the failure, but the last good values stay on screen.
    EXPECT_EQ(card->rows()[0]->valueLabel()->text(), "5");
}

TEST(PanelCaptivePortal, StatesAndMiddleElision) {
    PanelFixture f;
    auto view = f.makeView(PanelRoute::captivePortal);
    showAndSettle(f, *view);
    auto* card = pageOf<CaptivePortalOverlayCard>(*view);
    ASSERT_NE(card, nullptr);
    // With no probe result yet, the badge shows Warning and the rows show their waiting texts.
    EXPECT_EQ(card->badge()->text(), "Warning");
    EXPECT_EQ(card->stateRow()->valueLabel()->text(), "Unknown");
    EXPECT_EQ(card->reasonRow()->valueLabel()->text(), "Awaiting probes");
    EXPECT_EQ(card->lastCheckRow()->valueLabel()->text(), QString::fromUtf8("\u2014"));
    EXPECT_EQ(card->statusLabel()->text(), "Running periodic captive portal probes.");
    test::saveScreen(view.get(), "panel-captive-empty");

    // A URL over 200 characters long, far wider than the card.
    const std::string longURL = "http://portal.example.test/" + std::string(200, 'a') + "/end";
    f.checker->answer = {true, Url::parse(longURL), std::nullopt,
                         CaptivePortalDetectionReason::redirect, true};
    f.run(10);
    f.settle();
    EXPECT_EQ(card->badge()->text(), "Poor");
    EXPECT_EQ(card->stateRow()->valueLabel()->text(), "Captive");
    EXPECT_EQ(card->reasonRow()->valueLabel()->text(), "HTTP redirect detected");
    EXPECT_EQ(card->statusLabel()->text(), "Captive portal detected via an HTTP redirect.");
    // The card keeps the full URL; only the label's text is shortened.
    EXPECT_EQ(card->portalURL(), QString::fromStdString(longURL));
    const QString shown = card->portalURLLabel()->text();
    // The label is elided in the middle: the scheme and host at the start and "/end" are kept,
    // with an ellipsis between them.
    EXPECT_TRUE(shown.startsWith("http://portal")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/end")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // Kept on one line rather than wrapped.
    EXPECT_FALSE(card->portalURLLabel()->wordWrap());
    // Once a probe has run, the last check shows a time instead of the dash.
    EXPECT_NE(card->lastCheckRow()->valueLabel()->text(), QString::fromUtf8("\u2014"));
    test::saveScreen(view.get(), "panel-captive-redirect");
}

TEST(PanelSettings, TabsBatteryAndLaunchAtLogin) {
    PanelFixture f;
    f.run(1);
    auto view = f.makeView(PanelRoute::settings);
    showAndSettle(f, *view);
    auto* card = pageOf<SettingsOverlayCard>(*view);
    ASSERT_NE(card, nullptr);
    // Opening settings makes exactly one launch-at-login controller.
    EXPECT_EQ(f.launchAtLoginControllersMade, 1);
    EXPECT_TRUE(card->generalTab()->isVisibleTo(card));
    EXPECT_FALSE(card->aboutTab()->isVisibleTo(card));
    EXPECT_EQ(card->batteryChip()->text(), "Adaptive");
    EXPECT_TRUE(card->batterySwitch()->isChecked());
    test::saveScreen(view.get(), "panel-settings-general");

    // Turning the battery switch off updates both the running lifecycle and the stored setting.
    card->batterySwitch()->click();
    f.settle();
    EXPECT_FALSE(f.lifecycle->isBatteryFriendly().get());
    EXPECT_FALSE(f.settings->batteryFriendly());
    EXPECT_EQ(card->batteryChip()->text(), "Always Fast");

    // The login item fails with this message on the next change.
    f.loginItem->failure = "The operation couldn't be completed.";
    card->launchSwitch()->click();
    f.settle();
    // After a failed change the switch returns to off and the error is shown with the failure's
    // message.
    EXPECT_FALSE(card->launchSwitch()->isChecked());
    EXPECT_TRUE(card->launchErrorLabel()->isVisibleTo(card));
    EXPECT_EQ(card->launchErrorLabel()->text(),
              "Failed to update login item: The operation couldn't be completed.");
    test::saveScreen(view.get(), "panel-settings-login-failed");
    // With the failure cleared, the retry succeeds and the error label hides.
    f.loginItem->failure.reset();
    card->launchSwitch()->click();
    f.settle();
    EXPECT_TRUE(card->launchSwitch()->isChecked());
    EXPECT_FALSE(card->launchErrorLabel()->isVisibleTo(card));

    // A login item that needs approval is picked up when the app is activated, which shows the
    // approval row.
    f.loginItem->current = LoginItemStatus::requiresApproval;
    f.activation->activate();
    f.settle();
    EXPECT_TRUE(card->approvalRow()->isVisibleTo(card));
    // The approval row's button opens one URL.
    card->approvalOpenButton()->click();
    EXPECT_EQ(f.urlOpener->opened.size(), 1u);

    // Leaving and coming back builds the page afresh.
    card->tabButton(SettingsTab::about)->click();
    f.settle();
    EXPECT_TRUE(card->aboutTab()->isVisibleTo(card));
    // Leaving settings destroys the card; the old pointer must not be used afterwards.
    buttonNamed(view.get(), "Back to Main")->click();
    buttonNamed(view.get(), "Open Settings")->click();
    f.settle();
    // The current page is fetched again, because a new card was built.
    card = pageOf<SettingsOverlayCard>(*view);
    EXPECT_TRUE(card->generalTab()->isVisibleTo(card));
    // The rebuilt card made a second controller.
    EXPECT_EQ(f.launchAtLoginControllersMade, 2);
}

TEST(PanelSettings, UpdateCheckAndCard) {
    PanelFixture f;
    // The fake server answers 2 seconds after a request, on the fixture's clock.
    f.http->latency = 2s;
    AvailableUpdate update{"2.1.0",
                           200,
                           "2026-12-10",
                           "https://downloads.example.test/x.tar.gz",
                           "First line\nSecond line\nThird line",
                           std::nullopt};
    // A 200 response whose body is the encoded update.
    f.http->answerWith({200, update.encode()});
    auto view = f.makeView(PanelRoute::settings);
    showAndSettle(f, *view);
    auto* card = pageOf<SettingsOverlayCard>(*view);
    card->tabButton(SettingsTab::about)->click();
    f.settle();
    EXPECT_FALSE(card->updateCard()->isVisibleTo(card));
    EXPECT_EQ(card->checkButton()->text(), "Check for Updates");
    EXPECT_FALSE(card->checkSpinner()->isVisibleTo(card));
    test::saveScreen(view.get(), "panel-settings-about");

    card->checkButton()->click();
    // A second click while the check is running starts nothing more: only one request is recorded
    // below.
    card->checkButton()->click();
    f.settle();
    // While the check runs, the button is disabled and the spinner shows.
    EXPECT_FALSE(card->checkButton()->isEnabled());
    EXPECT_TRUE(card->checkSpinner()->isVisibleTo(card));
    test::saveScreen(view.get(), "panel-settings-checking");
    // 3 seconds passes the 2-second latency, so the answer has arrived.
    f.loop.advanceBy(3s);
    f.settle();
    EXPECT_EQ(f.http->requests.size(), 1u);
    EXPECT_TRUE(card->checkButton()->isEnabled());
    EXPECT_EQ(card->checkButton()->text(), "Check for Updates");
    ASSERT_TRUE(card->updateCard()->isVisibleTo(card));
    EXPECT_EQ(card->updateTitle()->text(), "Update available: 2.1.0");
    EXPECT_TRUE(card->releaseNotesLabel()->isVisibleTo(card));
    // Release notes are shortened, so the third line is not in the label.
    EXPECT_FALSE(card->releaseNotesLabel()->text().contains("Third line"));
    test::saveScreen(view.get(), "panel-settings-update");
    // Download opens the update's URL exactly as the response gave it.
    card->downloadButton()->click();
    EXPECT_EQ(f.urlOpener->opened,
              (std::vector<std::string>{"https://downloads.example.test/x.tar.gz"}));
}

TEST(PanelSettings, ACheckThatOutlivesItsCardWritesNothing) {
    PanelFixture f;
    f.http->latency = 2s;
    auto view = f.makeView(PanelRoute::settings);
    showAndSettle(f, *view);
    auto* card = pageOf<SettingsOverlayCard>(*view);
    // A weak_ptr watches the card's state without keeping it alive.
    std::weak_ptr<SettingsModel> state = card->state();
    card->tabButton(SettingsTab::about)->click();
    card->checkButton()->click();
    EXPECT_TRUE(card->state()->isCheckingForUpdate());
    buttonNamed(view.get(), "Back to Main")->click();
    f.settle();
    // Leaving the page releases the state while its check is still in flight.
    EXPECT_TRUE(state.expired());
    // The response arrives after the card it was started for is gone.
    f.loop.advanceBy(3s);
    f.settle();
    buttonNamed(view.get(), "Open Settings")->click();
    card = pageOf<SettingsOverlayCard>(*view);
    // The new card starts with no check running and its button enabled.
    EXPECT_FALSE(card->state()->isCheckingForUpdate());
    EXPECT_TRUE(card->checkButton()->isEnabled());
}

TEST(PanelHostileText, ShownLiterallyEverywhere) {
    PanelFixture f;
    // The SSID itself carries the markup.
    f.interface->reading->ssid = kHostile.toStdString();
    // The portal URL carries percent-encoded angle brackets.
    f.checker->answer = {true, Url::parse("http://p.test/%3Cb%3E"), std::nullopt,
                         CaptivePortalDetectionReason::redirect, true};
    f.run(10);
    auto view = f.makeView();
    showAndSettle(f, *view);
    auto* page = pageOf<DashboardPage>(*view);
    EXPECT_EQ(page->wifiHeader()->nameLabel()->text(), kHostile);
    EXPECT_EQ(page->wifiHeader()->nameLabel()->textFormat(), Qt::PlainText);
    test::saveScreen(view.get(), "panel-hostile-dashboard");
    expectQuitWhole(view.get(), page);

    // The third argument becomes the card's status text, here the markup string.
    ConnectionMonitorCardModel connection =
        makeConnectionMonitorCardModel(std::nullopt, {}, kHostile.toStdString());
    // A standalone card with no callbacks, built straight from the model.
    ConnectionMonitorOverlayCard connectionCard(connection, {});
    EXPECT_EQ(connectionCard.statusLabel()->text(), kHostile);
    EXPECT_EQ(connectionCard.statusLabel()->textFormat(), Qt::PlainText);

    CaptivePortalCardModel captive = makeCaptivePortalCardModel(std::nullopt, std::nullopt);
    // Both the URL and the status text are set to the markup string.
    captive.portalURL = kHostile.toStdString();
    captive.statusText = kHostile.toStdString();
    CaptivePortalOverlayCard captiveCard(captive, {});
    captiveCard.resize(340, 400);
    captiveCard.show();
    EXPECT_EQ(captiveCard.portalURLLabel()->text(), kHostile);
    EXPECT_EQ(captiveCard.statusLabel()->text(), kHostile);
    // Every label in the captive portal card, not only the two filled with markup, must use plain
    // text.
    for (auto* label : captiveCard.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    test::saveScreen(&captiveCard, "panel-hostile-captive");

    // Both the version and the release notes are the markup string.
    f.http->answerWith({200, AvailableUpdate{kHostile.toStdString(), 300, "2026-12-10",
                                             "https://downloads.example.test/x",
                                             kHostile.toStdString(), std::nullopt}
                                 .encode()});
    buttonNamed(view.get(), "Open Settings")->click();
    auto* settings = pageOf<SettingsOverlayCard>(*view);
    settings->tabButton(SettingsTab::about)->click();
    settings->checkButton()->click();
    f.loop.advanceBy(1s);
    f.settle();
    ASSERT_TRUE(settings->updateCard()->isVisibleTo(settings));
    // The title joins its fixed prefix and the version, shown literally.
    EXPECT_EQ(settings->updateTitle()->text(), "Update available: " + kHostile);
    EXPECT_EQ(settings->releaseNotesLabel()->text(), kHostile);
    // Every label anywhere in the view, across pages, must use plain text.
    for (auto* label : view->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    test::saveScreen(view.get(), "panel-hostile-settings");
}

} // namespace
} // namespace lumra
