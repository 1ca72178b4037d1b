/*
 * These tests drive the Wi-Fi Radar window view over the fixture's scripted interface and scanner
 * on the virtual clock. They check that polling, nearby scanning and the sweep timer run only
 * while the window is shown or minimised, and stop on hide, on quit and on destruction. They check
 * the texts for no Wi-Fi and for a connection, with the nearby list leaving out the current
 * network, and how the list, alone and inside a window cut short, is reached and scrolled by keys.
 * They also check that labels stay plain text, that the Wi-Fi monitor stands in until the view's
 * own feed reads, and the drawn radar in pixels, including that partial sweep repaints match a
 * full drawing.
 */
#include "RadarWindowFixture.h"
#include "qt/CapsuleBadge.h"
#include "qt/ScreenFittedWindow.h"
#include "windows/radar/RadarCanvasView.h"
#include "windows/radar/viewmodel/RadarCanvasGeometry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <numbers>
#include <set>
#include <string>

namespace lumra {
namespace {

using namespace std::chrono_literals;
using test::radarInterfaceReading;

const WiFiScannedNetwork kCafe{"Cafe", "02:00:00:00:00:01", -67, 11,
                               WiFiBand::twoPointFourGigahertz};
// Same name as the current "Home " reading in another case, and without its trailing space, on
// another channel.
const WiFiScannedNetwork kHomeOtherBand{"home", "02:00:00:00:00:02", -48, 1,
                                        WiFiBand::twoPointFourGigahertz};
// Leading space and upper case: the list still treats this as the current network.
const WiFiScannedNetwork kHomeMesh{" HOME", "02:00:00:00:00:03", -75, 44, WiFiBand::fiveGigahertz};

class WiFiRadarWindowViewTest : public test::RadarWindowTest {
protected:
    // Texts of the visible labels with this object name, in the order findChildren returns them.
    std::vector<QString> nearbyTexts(const char* name) const {
        std::vector<QString> texts;
        for (QLabel* found : view->findChildren<QLabel*>(QString::fromUtf8(name)))
            if (found->isVisibleTo(view.get()))
                texts.push_back(found->text());
        return texts;
    }
    // All three kinds of work must be present: the poll task, the scan task and the sweep timer.
    bool isRunning() const {
        return view->radarMonitor()->pollingTask().has_value() &&
               view->nearbyController()->scanTask().has_value() && view->sweepTimer() != nullptr;
    }
};

// Reading counts: one read on show, then one every 0.25 s, so 5 after one second and 1 + 32 = 33
// after eight. The second showing gives 34, then 34 + 32 = 66.
TEST_F(WiFiRadarWindowViewTest, ShowingRunsTheFeedTheScannerAndTheSweepOnlyWhileShown) {
    interface->reading = radarInterfaceReading("Home", -60, -95, 600);
    settle();
    EXPECT_EQ(interface->reads, 0) << "nothing runs before the window is shown";
    EXPECT_EQ(scanner->scans(), 0);
    EXPECT_EQ(view->sweepTimer(), nullptr);

    view->show();
    settle();
    EXPECT_TRUE(isRunning());
    ASSERT_NE(view->sweepTimer(), nullptr);
    EXPECT_TRUE(view->sweepTimer()->isActive());
    // An interval of at least 33 ms gives at most 1000 / 33 ≈ 30 frames a second.
    EXPECT_GE(view->sweepTimer()->interval(), 33) << "at most 30 frames a second";
    EXPECT_EQ(interface->reads, 1);
    EXPECT_EQ(scanner->scans(), 1);
    advance(1s);
    EXPECT_EQ(interface->reads, 5) << "a read every 0.25 s";
    advance(7s);
    EXPECT_EQ(scanner->scans(), 2) << "a scan every 8 s";
    EXPECT_EQ(interface->reads, 33);

    view->hide();
    settle();
    EXPECT_FALSE(view->radarMonitor()->pollingTask().has_value());
    EXPECT_FALSE(view->nearbyController()->scanTask().has_value());
    EXPECT_FALSE(view->nearbyController()->isScanning().get());
    EXPECT_EQ(view->sweepTimer(), nullptr);
    advance(30s);
    EXPECT_EQ(interface->reads, 33) << "no read after hiding";
    EXPECT_EQ(scanner->scans(), 2) << "no scan after hiding";
    EXPECT_EQ(view->state().networkTitle, "Home") << "the last values stay";

    view->show();
    settle();
    EXPECT_TRUE(isRunning());
    EXPECT_EQ(interface->reads, 34);
    EXPECT_EQ(scanner->scans(), 3);
    advance(8s);
    EXPECT_EQ(interface->reads, 66);
    EXPECT_EQ(scanner->scans(), 4);
}

// Counts the hide events the window system sends (a minimise).
class SpontaneousHides final : public QObject {
public:
    int count = 0;

protected:
    // Counts the event and passes it on unchanged, so the window still handles its hide.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && event->spontaneous())
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(WiFiRadarWindowViewTest, MinimisingKeepsTheWorkRunning) {
    view->show();
    settle();
    SpontaneousHides hides;
    view->installEventFilter(&hides);
    view->showMinimized();
    settle();
    // Makes sure the minimise actually reached the window as a spontaneous hide, the case the view
    // must tell apart from a real hide.
    ASSERT_EQ(hides.count, 1) << "the minimise reached the window as the window system's hide";
    EXPECT_TRUE(isRunning());
    const int reads = interface->reads;
    advance(1s);
    // One second at 0.25 s per read is 4 more reads.
    EXPECT_EQ(interface->reads, reads + 4);
    view->showNormal();
    settle();
    EXPECT_TRUE(isRunning());
}

TEST_F(WiFiRadarWindowViewTest, InsideAToolWindowItFollowsTheWindowsShowHideAndMinimise) {
    QWidget window;
    // The view becomes a child, so it follows the parent window's show, hide and minimise rather
    // than its own.
    view->setParent(&window);
    window.resize(1080, 680);
    window.show();
    settle();
    EXPECT_TRUE(isRunning());
    window.showMinimized();
    settle();
    EXPECT_TRUE(isRunning()) << "a minimised tool window keeps its radar";
    window.showNormal();
    settle();
    window.hide();
    settle();
    EXPECT_FALSE(view->radarMonitor()->pollingTask().has_value());
    EXPECT_FALSE(view->nearbyController()->scanTask().has_value());
    EXPECT_EQ(view->sweepTimer(), nullptr);
    window.show();
    settle();
    EXPECT_TRUE(isRunning());
    window.hide();
    // Detached before `window` goes out of scope, since a QWidget deletes its children and the
    // fixture still owns the view.
    view->setParent(nullptr);
}

TEST_F(WiFiRadarWindowViewTest, DestroyingOrQuittingStopsTheWork) {
    view->show();
    settle();
    // Held weakly, so once the view is gone the test can see the monitor released; the task copy
    // lets it see the poll task finish.
    const std::weak_ptr<WiFiRadarMonitor> feed = view->radarMonitor();
    const auto loopTask = *view->radarMonitor()->pollingTask();
    // Emits the application's aboutToQuit synchronously, so the stop is visible on the next line
    // without running the loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_FALSE(view->radarMonitor()->pollingTask().has_value());
    EXPECT_EQ(view->sweepTimer(), nullptr);
    view.reset();
    settle();
    EXPECT_TRUE(feed.expired());
    EXPECT_TRUE(loopTask.isFinished());
    const int scans = scanner->scans();
    advance(30s);
    EXPECT_EQ(scanner->scans(), scans);
}

TEST_F(WiFiRadarWindowViewTest, WithoutWiFiTheWindowSaysSoAndScoresZero) {
    view->show();
    settle();
    EXPECT_EQ(text("title"), "Wi-Fi Radar");
    EXPECT_EQ(text("subtitle"),
              "Move through your space to find better coverage. Radar blends live "
              "link quality with nearby network pressure.");
    EXPECT_EQ(text("networkName"), "No Wi-Fi Network");
    EXPECT_FALSE(view->findChild<CapsuleBadge*>("currentTag")->isVisibleTo(view.get()));
    EXPECT_EQ(text("channel"), "Channel unavailable");
    EXPECT_EQ(text("directionHint"), "keep going");
    EXPECT_EQ(view->canvas()->face().scoreText, "0");
    EXPECT_EQ(view->canvas()->face().verdict, "Weak spot: move closer to the router.");
    EXPECT_EQ(view->canvas()->face().symbolName, "exclamationmark.triangle.fill");
    std::vector<QString> cards;
    for (QWidget* card : view->findChildren<QWidget*>(QStringLiteral("metricCard")))
        cards.push_back(card->accessibleName());
    EXPECT_EQ(cards,
              (std::vector<QString>{"Quality 0", "SNR \u2014 dB", "RSSI 0 dBm", "Speed 0 Mbps"}));
    EXPECT_EQ(text("nearbyPlaceholder"), "Scanning nearby networks...");
    EXPECT_TRUE(label("nearbyPlaceholder")->isVisibleTo(view.get()));
}

TEST_F(WiFiRadarWindowViewTest, AConnectedReadingListsTheOtherNetworksWithoutTheCurrentOne) {
    // The trailing space is kept in the title, yet "home" and " HOME" are still left out of the
    // list. Matching the current network ignores case and surrounding spaces, and crosses bands
    // and channels.
    interface->reading = radarInterfaceReading("Home ", -50, -90, 866);
    scanner->answer({kHomeOtherBand, kCafe, kHomeMesh});
    view->show();
    settle();
    EXPECT_EQ(text("networkName"), "Home ");
    EXPECT_TRUE(view->findChild<CapsuleBadge*>("currentTag")->isVisibleTo(view.get()));
    EXPECT_EQ(view->findChild<CapsuleBadge*>("currentTag")->text(), "Current");
    EXPECT_EQ(text("channel"), "Ch 36 . 5 GHz");
    EXPECT_EQ(view->canvas()->face().scoreText, "81");
    EXPECT_EQ(view->canvas()->accessibleName(), "81 Good spot: signal is stable.");
    EXPECT_EQ(view->canvas()->face().symbolName, "checkmark.circle.fill");
    EXPECT_EQ(nearbyTexts("nearbySSID"), (std::vector<QString>{"Cafe"}));
    EXPECT_EQ(nearbyTexts("nearbySignal"), (std::vector<QString>{"-67 dBm"}));
    EXPECT_EQ(nearbyTexts("nearbyChannel"), (std::vector<QString>{"Ch 11 . 2.4 GHz"}));
    EXPECT_FALSE(label("nearbyPlaceholder")->isVisibleTo(view.get()));
    // The area keeps a height of 106 whether it lists one row or none, as the later test also
    // checks.
    EXPECT_EQ(view->findChild<QWidget*>("nearbyArea")->height(), 106);
    // A screen reader hears the row as one.
    EXPECT_EQ(view->findChild<QWidget*>("02:00:00:00:00:01")->accessibleName(),
              "Cafe, Ch 11 . 2.4 GHz, -67 dBm");

    // A channel without band reads Unknown; losing the channel, unavailable.
    interface->reading = radarInterfaceReading("Home", -50, -90, 866, 149, std::nullopt);
    // One poll interval, so the new reading reaches the view.
    advance(250ms);
    EXPECT_EQ(text("channel"), "Ch 149 . Unknown");
    interface->reading = radarInterfaceReading("Home", -50, -90, 866, std::nullopt, std::nullopt);
    advance(250ms);
    EXPECT_EQ(text("channel"), "Channel unavailable");
}

TEST_F(WiFiRadarWindowViewTest, TheScannersSentenceShowsOnlyWhileNothingIsListed) {
    scanner->answer({kCafe});
    view->show();
    settle();
    EXPECT_EQ(nearbyTexts("nearbySSID"), (std::vector<QString>{"Cafe"}));
    scanner->fail();
    // The failed scan at the eight-second mark keeps the earlier list.
    advance(8s);
    EXPECT_EQ(nearbyTexts("nearbySSID"), (std::vector<QString>{"Cafe"}))
        << "the earlier list stays";
    EXPECT_FALSE(label("nearbyPlaceholder")->isVisibleTo(view.get()));

    // Now the only network is the current one: the list is empty.
    interface->reading = radarInterfaceReading("cafe", -60, -95, 600);
    advance(250ms);
    EXPECT_TRUE(nearbyTexts("nearbySSID").empty());
    EXPECT_TRUE(label("nearbyPlaceholder")->isVisibleTo(view.get()));
    EXPECT_EQ(text("nearbyPlaceholder"), "Nearby scan unavailable.");
    EXPECT_EQ(view->findChild<QWidget*>("nearbyArea")->height(), 106);
}

TEST_F(WiFiRadarWindowViewTest, TheListUsesTheWholeHeightOfItsArea) {
    scanner->answer({kCafe,
                     {"Neighbour", "02:00:00:00:00:04", -72, 44, WiFiBand::fiveGigahertz},
                     {"Printer", "02:00:00:00:00:05", -85, 149, WiFiBand::fiveGigahertz}});
    view->show();
    settle();
    ASSERT_EQ(nearbyTexts("nearbySSID").size(), 3u);
    auto* scroll = view->findChild<QScrollArea*>("nearbyScroll");
    ASSERT_NE(scroll, nullptr);
    // The viewport fills the whole area, and the scroll area starts at the area's top-left corner.
    EXPECT_EQ(scroll->viewport()->height(), 106);
    EXPECT_EQ(scroll->mapTo(view.get(), QPoint(0, 0)),
              view->findChild<QWidget*>("nearbyArea")->mapTo(view.get(), QPoint(0, 0)));
}

// Where the keys go: the focused widget, else the window.
void press(QWidget* window, Qt::Key key) {
    // A real key press goes to the focused widget, so keys are sent there. Processing queued
    // events lets any scroll the key starts land before the next check.
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused != nullptr ? focused : window, key);
    test::processQueuedEvents();
}

// More networks than the list's height holds: Tab reaches the list, named
// by its title, and its keys alone bring every row wholly into view. A
// list that fits is no Tab stop.
TEST_F(WiFiRadarWindowViewTest, TheKeysAloneBringEveryNearbyRowIntoView) {
    // Two rows fit in the area and nine do not, giving one case without a Tab stop and one with.
    for (const int count : {2, 9}) {
        SCOPED_TRACE(count);
        std::vector<WiFiScannedNetwork> networks;
        for (int i = 0; i < count; ++i)
            networks.push_back({"Network " + std::to_string(i),
                                "02:00:00:00:01:0" + std::to_string(i), -50 - i, 1 + i,
                                WiFiBand::twoPointFourGigahertz});
        scanner->answer(networks);
        view->show();
        QApplication::setActiveWindow(view.get());
        settle();
        auto* list = view->findChild<QScrollArea*>("nearbyScroll");
        std::vector<QWidget*> rows;
        // Each row is the parent of its name label.
        for (QLabel* ssid : list->findChildren<QLabel*>(QStringLiteral("nearbySSID")))
            rows.push_back(ssid->parentWidget());
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
        std::set<QWidget*> shown;
        // Collects every row that has been wholly inside the viewport at any check.
        const auto look = [&] {
            for (QWidget* row : rows) {
                const QRect inList(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
                if (list->viewport()->rect().contains(inList))
                    shown.insert(row);
            }
        };
        look();
        press(view.get(), Qt::Key_Tab);
        // With two rows, every row is visible at once, and Tab leaves no widget focused.
        if (count == 2) {
            EXPECT_EQ(shown.size(), rows.size());
            EXPECT_EQ(QApplication::focusWidget(), nullptr) << "a list that fits";
            view->hide();
            continue;
        }
        EXPECT_LT(shown.size(), rows.size()) << "the list holds fewer rows than it lists";
        EXPECT_EQ(QApplication::focusWidget(), list);
        EXPECT_EQ(list->accessibleName(), "Nearby Networks");
        QScrollBar* down = list->verticalScrollBar();
        press(view.get(), Qt::Key_End);
        EXPECT_EQ(down->value(), down->maximum()) << "End";
        look();
        EXPECT_TRUE(shown.count(rows.back())) << "End shows the last row";
        press(view.get(), Qt::Key_Home);
        EXPECT_EQ(down->value(), 0) << "Home";
        press(view.get(), Qt::Key_PageDown);
        // Page Down from 0 moves by exactly one page step.
        EXPECT_EQ(down->value(), down->pageStep()) << "Page Down";
        press(view.get(), Qt::Key_PageUp);
        EXPECT_EQ(down->value(), 0) << "Page Up";
        shown.clear();
        look();
        // Bounded at 100 steps, so a Down key that never reaches the maximum still ends the loop.
        for (int step = 0; step < 100 && down->value() < down->maximum(); ++step) {
            press(view.get(), Qt::Key_Down);
            look();
        }
        EXPECT_EQ(shown.size(), rows.size()) << "Down steps through every row";
        press(view.get(), Qt::Key_Up);
        EXPECT_LT(down->value(), down->maximum()) << "Up";
        view->hide();
    }
}

// In a window cut short (1920 x 1080 at 200 %), the list taking the focus
// comes wholly into view, and the keys it has no more use for at its end
// go on to the window.
TEST_F(WiFiRadarWindowViewTest, InAWindowCutShortTheListsEndHandsTheKeysToTheWindow) {
    std::vector<WiFiScannedNetwork> networks;
    for (int i = 0; i < 6; ++i)
        networks.push_back({"Network " + std::to_string(i), "02:00:00:00:01:0" + std::to_string(i),
                            -50 - i, 1 + i, WiFiBand::twoPointFourGigahertz});
    scanner->answer(networks);
    // release hands the view to the fitted window, which owns it from here, and the fixture's
    // pointer is left empty.
    ScreenFittedWindow window(view.release(),
                              WindowDesign{{1080, 680}, {1080, 680}, {{1080, 680}}});
    window.show();
    window.fitInto(QRect(0, 0, 960, 508));
    // The window is shorter than its 680 design height, so its own scroll area can scroll and the
    // list starts below the visible part.
    window.setGeometry(0, 28, 960, 480);
    QApplication::setActiveWindow(&window);
    settle();
    auto* list = window.findChild<QScrollArea*>("nearbyScroll");
    QWidget* viewport = window.scrollArea()->viewport();
    const auto listInView = [&] {
        const QRect inWindow(list->mapTo(viewport, QPoint(0, 0)), list->size());
        return viewport->rect().contains(inWindow);
    };
    ASSERT_FALSE(listInView()) << "below the fold";
    press(&window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_TRUE(listInView());
    QScrollBar* inner = list->verticalScrollBar();
    QScrollBar* outer = window.scrollArea()->verticalScrollBar();
    const int outerBefore = outer->value();
    ASSERT_LT(outerBefore, outer->maximum());
    // The inner list uses the first End, and only when the list is already at its end does the
    // next End scroll the window.
    press(&window, Qt::Key_End);
    EXPECT_EQ(inner->value(), inner->maximum());
    EXPECT_EQ(outer->value(), outerBefore) << "the list's End first";
    press(&window, Qt::Key_End);
    EXPECT_EQ(outer->value(), outer->maximum()) << "then the window's";
    // Home works the same way: first the list, then the window.
    press(&window, Qt::Key_Home);
    EXPECT_EQ(inner->value(), 0);
    press(&window, Qt::Key_Home);
    EXPECT_EQ(outer->value(), 0);
}

TEST_F(WiFiRadarWindowViewTest, RadioNamesArePlainTextNeverMarkup) {
    const std::string hostile = "<b>Free</b><img src=\"file:///etc/passwd\">&amp;";
    interface->reading = radarInterfaceReading(hostile, -60, -95, 600);
    scanner->answer({{"<a href=\"http://127.0.0.1/\">click</a>", "02:00:00:00:00:09", -70, 6,
                      WiFiBand::twoPointFourGigahertz}});
    view->show();
    settle();
    // The name comes back character for character, and every label in the view uses plain text
    // format.
    EXPECT_EQ(text("networkName").toStdString(), hostile);
    for (QLabel* found : view->findChildren<QLabel*>())
        EXPECT_EQ(found->textFormat(), Qt::PlainText) << found->objectName().toStdString();
    EXPECT_EQ(nearbyTexts("nearbySSID"),
              (std::vector<QString>{"<a href=\"http://127.0.0.1/\">click</a>"}));
}

TEST_F(WiFiRadarWindowViewTest, TheWiFiMonitorStandsInUntilTheFeedReads) {
    // The separate Wi-Fi monitor has a reading while the view's own feed interface has none.
    wifiInterface->reading =
        radarInterfaceReading("Office", -70, -92, 300, 6, WiFiBand::twoPointFourGigahertz);
    wifiMonitor->start();
    settle();
    // Before the window is shown, the monitor's reading does not reach the labels.
    EXPECT_EQ(text("networkName"), "No Wi-Fi Network") << "a closed window does not redraw";
    view->show(); // the feed reads nothing: no Wi-Fi on its interface
    settle();
    EXPECT_EQ(text("networkName"), "Office");
    EXPECT_EQ(text("channel"), "Ch 6 . 2.4 GHz");
    // Once the feed reads, its values replace the monitor's within one poll.
    interface->reading = radarInterfaceReading("Home", -50, -90, 866);
    advance(250ms);
    EXPECT_EQ(text("networkName"), "Home");
}

TEST_F(WiFiRadarWindowViewTest, TheSweepStartsStraightUpAndTurnsWithTheClock) {
    view->show();
    settle();
    // With y pointing down, -90 degrees is straight up.
    EXPECT_DOUBLE_EQ(view->canvas()->sweepAngle(), -90);
    // The clock is moved and the frame is stepped by hand. 1100 ms turns the sweep 180 degrees
    // here: -90 + 180 = 90.
    loop.advanceBy(1100ms);
    view->advanceSweep();
    EXPECT_NEAR(view->canvas()->sweepAngle(), 90, 1e-6);
    view->hide();
    loop.advanceBy(500ms);
    view->show();
    // Though 500 ms passed while hidden, showing again starts from straight up.
    EXPECT_DOUBLE_EQ(view->canvas()->sweepAngle(), -90) << "reopening restarts the sweep";
}

// The centre symbol, drawn: a check mark's disc covers a point left of the
// middle that the warning triangle leaves dark.
TEST_F(WiFiRadarWindowViewTest, TheDrawnRadarShowsTheCheckMarkFromSixtySixAndTheTriangleBelow) {
    struct Case {
        std::optional<WiFiInterfaceSnapshot> reading;
        bool checkMark;
        QColor colour;
    };
    const Case cases[] = {
        // 100: green check mark
        {radarInterfaceReading("Home", -45, -100, 1200), true,
         QColor::fromRgbF(0.26f, 0.84f, 0.49f)},
        // 47: yellow triangle
        {radarInterfaceReading("Home", -70, -92, 300), false, QColor(255, 214, 10)},
    };
    view->show();
    for (const Case& c : cases) {
        interface->reading = c.reading;
        advance(250ms);
        RadarCanvasView* canvas = view->canvas();
        const QImage image = canvas->grab().toImage();
        const QRectF symbol = canvas->centreSymbolRect();
        // The probe is 5 px inside the symbol's left edge at mid-height, covered by the check
        // mark's disc and not by the triangle. The point 12 px below the centre lies inside either
        // symbol.
        const QColor probe = image.pixelColor(
            QPoint(static_cast<int>(symbol.left() + 5), static_cast<int>(symbol.center().y())));
        const QColor inside = image.pixelColor(symbol.center().toPoint() + QPoint(0, 12));
        SCOPED_TRACE(c.checkMark);
        // A tolerance of 24 per channel allows for antialiasing and blending.
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
                   std::abs(a.blue() - b.blue()) < 24;
        };
        EXPECT_EQ(near(probe, c.colour), c.checkMark) << probe.name().toStdString();
        EXPECT_TRUE(near(inside, c.colour)) << inside.name().toStdString();
    }
}

// The wedge trails its leading edge: with the edge straight up, the sector
// just anticlockwise of it is lit, the mirrored one is not.
TEST_F(WiFiRadarWindowViewTest, TheDrawnSweepTrailsItsLeadingEdge) {
    view->show();
    settle();
    RadarCanvasView* canvas = view->canvas();
    const QImage image = canvas->grab().toImage();
    const double radius = radarDiameter(canvas->width(), canvas->height()) / 2;
    const QPointF centre(canvas->width() / 2.0, canvas->height() / 2.0);
    // Samples at 0.8 of the radius. -126 and -54 lie 36 degrees either side of straight up, and
    // with y down, -126 is to the upper left, the anticlockwise side.
    const auto at = [&](double degrees) {
        const double radians = degrees * std::numbers::pi / 180;
        return image.pixelColor(
            (centre + QPointF(std::cos(radians), std::sin(radians)) * radius * 0.8).toPoint());
    };
    const QColor lit = at(-126);
    const QColor dark = at(-54);
    EXPECT_GT(lit.red(), dark.red() + 10)
        << lit.name().toStdString() << " " << dark.name().toStdString();
}

// Sweep frames repaint only where the wedge was and is, and a new face
// waits for the next frame: what is on screen after such frames is what a
// full drawing of the canvas shows, and what a canvas drawn afresh shows.
TEST_F(WiFiRadarWindowViewTest, PartialSweepFramesLeaveWhatAFullDrawingShows) {
    interface->reading = radarInterfaceReading("Home", -45, -100, 1200);
    view->show();
    settle();
    ASSERT_NE(view->sweepTimer(), nullptr);
    // With the timer stopped, only setSweepAngle below changes the sweep.
    view->sweepTimer()->stop();
    RadarCanvasView* canvas = view->canvas();
    const auto onScreen = [&] {
        // Delivers pending update requests, so the partial repaints are on screen before
        // grabWindow reads it.
        QCoreApplication::sendPostedEvents();
        return canvas->screen()
            ->grabWindow(view->winId(), canvas->x(), canvas->y(), canvas->width(), canvas->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto differing = [](const QImage& a, const QImage& b) {
        int count = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x)
                count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
        return count;
    };
    // A hidden window of the same size: a canvas made on it draws afresh over
    // the same background, and its making leaves the shown window alone.
    WiFiRadarWindowView backdrop(
        Engine{}, PlatformServices{[this] { return interface; }, [this] { return scanner; }, {}});
    backdrop.resize(view->size());
    // Small steps at the top and at the bottom, a step past the wedge's
    // width, and once round.
    const double angles[] = {-85, -80, -10, 40, 85, 90, 200, 268, 270};
    for (const double angle : angles) {
        // Changes the score while the timer is stopped, so the new face must show up with the next
        // sweep frame.
        if (angle == 200) {
            // Another score: number, verdict, symbol and ring colour change.
            interface->reading = radarInterfaceReading("Home", -70, -92, 300);
            advance(250ms);
        }
        canvas->setSweepAngle(angle);
        const QImage shown = onScreen();
        const QImage drawn = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Made anew at each angle with the same geometry and face, so it has no earlier frames to
        // leave traces.
        RadarCanvasView afresh(&backdrop);
        afresh.setGeometry(canvas->geometry());
        afresh.setFace(canvas->face());
        afresh.setSweepAngle(angle);
        const QImage fresh = afresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
        SCOPED_TRACE(angle);
        ASSERT_EQ(shown.size(), drawn.size());
        ASSERT_EQ(shown.size(), fresh.size());
        // Both comparisons must show no differing pixel at all, not merely a close match.
        EXPECT_EQ(differing(shown, drawn), 0);
        EXPECT_EQ(differing(shown, fresh), 0);
    }
}

} // namespace
} // namespace lumra
