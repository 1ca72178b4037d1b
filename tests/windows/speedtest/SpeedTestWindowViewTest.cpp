// The Speed Test window over a real monitor whose runner and latency probe
// are scripted, on the virtual clock: every layout and text from the empty
// window through a run to its end, cancel and failure.
#include "windows/speedtest/SpeedTestWindowView.h"

#include "concurrency/RunLoop.h"
#include "concurrency/Sleep.h"
#include "qt/CapsuleBadge.h"
#include "qt/FittingLabel.h"
#include "qt/FocusRing.h"
#include "qt/LocaleNumberFormat.h"
#include "qt/Palette.h"
#include "qt/PlainTextLabel.h"
#include "qt/ProgressBar.h"
#include "qt/ScreenFittedWindow.h"
#include "qt/SymbolLabel.h"
#include "qt/ToolWindowParts.h"
#include "tests/support/ViewFixture.h"
#include "tests/support/WidgetTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QKeySequence>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>

namespace lumra {
namespace {

using namespace std::chrono_literals;
using test::labelsReadingMarkup;
using test::processQueuedEvents;
using test::saveScreen;

// Each chunk takes chunkDuration of virtual time, then reports its share.
class ScriptedRunner final : public SpeedTesting {
public:
    std::chrono::milliseconds chunkDuration = 500ms;
    // With one decimal shown, 94.56 appears in the download tile as "94.6 Mbps", and 91.04 in the
    // upload tile as "91.0 Mbps".
    double downloadMbps = 94.56;
    double uploadMbps = 91.04;
    // When set, the upload throws after its first chunk's sleep and before any progress report, so
    // upload never reports progress; download is never affected.
    bool failUpload = false;

    Task<double> download(SpeedTestConfiguration configuration,
                          SpeedTestProgress progress) override {
        return run(configuration.downloadChunks, chunkDuration, downloadMbps, false,
                   std::move(progress));
    }
    Task<double> upload(SpeedTestConfiguration configuration, SpeedTestProgress progress) override {
        return run(configuration.uploadChunks, chunkDuration, uploadMbps, failUpload,
                   std::move(progress));
    }

private:
    // Reports chunk / chunks after each chunk, so with 4 chunks the progress goes 0.25, 0.5, 0.75,
    // 1.0; with zero or negative chunks the loop is skipped and the rate is returned at once with
    // no progress.
    static Task<double> run(std::int64_t chunks, std::chrono::milliseconds duration, double mbps,
                            bool fail, SpeedTestProgress progress) {
        for (std::int64_t chunk = 1; chunk <= chunks; ++chunk) {
            co_await sleepFor(duration);
            if (fail)
                throw std::runtime_error("connection reset");
            // Progress is awaited, so the next chunk's sleep begins only after the callback has
            // finished.
            co_await progress(static_cast<double>(chunk) / static_cast<double>(chunks));
        }
        co_return mbps;
    }
};

// 18 ms at rest, then whatever `loaded` says.
class ScriptedProbe final : public SpeedTestLatencyProbing {
public:
    // Counts every probe across the whole run; the first five return idle and all later ones
    // return loaded.
    int calls = 0;
    std::optional<double> idle = 18.0;
    std::optional<double> loaded = 45.0;
    // Both arguments are ignored; each probe costs 10 ms of virtual time.
    Task<std::optional<double>> measureLatency(std::string, double) override {
        ++calls;
        co_await sleepFor(10ms);
        // The switch depends only on the call count, not on the phase. With the defaults, the
        // loaded-to-baseline ratio is 45 / 18 = 2.5, which the tests expect as "2.50x baseline",
        // grade B.
        co_return calls <= 5 ? idle : loaded;
    }
};

class SpeedTestWindowViewTest : public test::VirtualClockViewTest {
protected:
    void SetUp() override {
        // The clock lambda always returns the fixed testTime, so the "Last tested at" footer shows
        // a predictable time.
        monitor = SpeedTestMonitor::create(
            runner, probe, [this] { return testTime; }, SpeedTestMonitor::Settings{});
        view = std::make_unique<SpeedTestWindowView>(Engine{.speedTestMonitor = monitor}, 10.0);
        // The footer-position checks below measure against this 960 x 680 size.
        view->resize(960, 680);
        view->show();
        // Lets the initial layout and visibility settle before any test inspects the widgets.
        processQueuedEvents();
    }
    // Destroys the view before the monitor, then drains the loop so work queued by those releases
    // runs before the next test.
    void TearDown() override {
        view.reset();
        monitor.reset();
        loop.runUntilIdle();
    }

    // Runs the clock in small steps until the monitor shows what is wanted.
    void advanceUntil(const std::function<bool()>& done) {
        // Gives up after 2000 steps of 50 ms, which is 100 s of virtual time, and then records a
        // failure if the condition still does not hold.
        for (int step = 0; step < 2000 && !done(); ++step)
            advance(50ms);
        processQueuedEvents();
        ASSERT_TRUE(done());
    }
    template <class T> T* child(const char* name) const {
        return test::namedChild<T>(view.get(), name);
    }
    // Visibility is judged relative to the view, so a widget hidden by any ancestor inside the
    // view counts as not shown.
    bool shown(const char* name) const { return child<QWidget>(name)->isVisibleTo(view.get()); }
    QString textOf(const char* name) const { return child<QLabel>(name)->text(); }
    QString tileValue(const char* tile) const {
        // Each tile holds its figure in a child label named "value".
        return child<QWidget>(tile)->findChild<QLabel*>(QStringLiteral("value"))->text();
    }
    QString headerTitle() const { return child<QAbstractButton>("headerButton")->text(); }
    // Compares the badge's text colour with the palette's status colours.
    QColor badgeColor() const { return child<CapsuleBadge>("phaseBadge")->style().textColor; }

    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    std::shared_ptr<ScriptedProbe> probe = std::make_shared<ScriptedProbe>();
    // A fixed instant 1,800,000,000 seconds after the epoch.
    const std::chrono::system_clock::time_point testTime{1'800'000'000s};
    std::shared_ptr<SpeedTestMonitor> monitor;
    std::unique_ptr<SpeedTestWindowView> view;
    // An em dash, used as the placeholder for any figure not yet known.
    const QString dash = QString(QChar(0x2014));
};

// Follows one run through every state: empty, baseline, download, upload, completed, then a retest
// that clears the figures again.
TEST_F(SpeedTestWindowViewTest, EveryLayoutOfOneTestStartedFromTheWindow) {
    // Empty: no header button, no footer, "Run Test" in the centre.
    EXPECT_FALSE(shown("headerButton"));
    EXPECT_FALSE(shown("lastTested"));
    EXPECT_FALSE(shown("phaseBadge"));
    EXPECT_TRUE(shown("emptyBlock"));
    EXPECT_FALSE(shown("resultsBlock"));
    EXPECT_EQ(child<QAbstractButton>("emptyButton")->text(), "Run Test");
    saveScreen(view.get(), "speedtest-empty");
    EXPECT_TRUE(
        test::saveScreenWithFocus(view.get(), child<QWidget>("emptyButton"), "speedtest-focus"));

    child<QAbstractButton>("emptyButton")->click();
    processQueuedEvents();
    EXPECT_TRUE(monitor->isRunning().get());
    EXPECT_TRUE(shown("resultsBlock"));
    EXPECT_EQ(headerTitle(), "Cancel");
    EXPECT_TRUE(shown("statusBlock"));
    EXPECT_EQ(textOf("statusText"), "Capturing baseline latency...");
    EXPECT_EQ(textOf("percentText"), "0%");
    EXPECT_EQ(tileValue("downloadTile"), dash);
    EXPECT_EQ(tileValue("uploadTile"), dash);
    EXPECT_EQ(textOf("latency0"), dash);
    EXPECT_EQ(textOf("gradeLetter0"), dash);
    EXPECT_EQ(textOf("gradeRatio1"), "ratio unavailable");
    EXPECT_EQ(textOf("insight0"), "Download lag under load: collecting sample...");
    EXPECT_EQ(textOf("lastTested"), "Last tested at " + dash);
    EXPECT_FALSE(shown("phaseBadge"));
    EXPECT_EQ(child<QWidget>("progress")->width(), 460);
    saveScreen(view.get(), "speedtest-baseline");

    // Stopping once download progress reaches 0.2 means the five baseline probes are done, so the
    // first latency shows the idle 18 ms.
    advanceUntil([&] { return monitor->progress().get() >= 0.2; });
    EXPECT_EQ(textOf("statusText"), "Running download phase...");
    EXPECT_EQ(textOf("latency0"), "18 ms");
    // The percent is read from the view's model rather than a fixed number, because the exact
    // progress reached depends on where the 50 ms steps land.
    EXPECT_EQ(textOf("percentText"), QString::fromStdString(view->currentModel().percentText));
    saveScreen(view.get(), "speedtest-download");

    // By 70% of the upload, the download rate and its loaded latency are known: 18 ms rising to 45
    // ms gives ratio 2.5 and grade B.
    advanceUntil([&] {
        return monitor->phase().get() == SpeedTestPhase::upload && monitor->progress().get() >= 0.7;
    });
    EXPECT_EQ(textOf("statusText"), "Running upload phase...");
    EXPECT_EQ(tileValue("downloadTile"), "94.6 Mbps");
    EXPECT_EQ(textOf("insight0"),
              "Download lag under load: 18ms -> 45ms (grade B, minimal bufferbloat).");
    EXPECT_EQ(textOf("insight1"), "Upload lag under load: collecting sample...");
    saveScreen(view.get(), "speedtest-upload");

    advanceUntil([&] { return !monitor->isRunning().get(); });
    ASSERT_EQ(monitor->phase().get(), SpeedTestPhase::completed);
    EXPECT_FALSE(shown("statusBlock"));
    EXPECT_TRUE(shown("phaseBadge"));
    EXPECT_EQ(child<QLabel>("phaseBadge")->text(), "Completed");
    EXPECT_EQ(badgeColor(), statusColor(StatusColor::green));
    EXPECT_EQ(headerTitle(), "Retest");
    EXPECT_TRUE(shown("headerButton"));
    EXPECT_TRUE(child<QWidget>("headerButton")->isVisible());
    EXPECT_EQ(tileValue("uploadTile"), "91.0 Mbps");
    EXPECT_EQ(textOf("latency1"), "45 ms");
    EXPECT_EQ(textOf("gradeLetter0"), "B");
    EXPECT_EQ(textOf("gradeRatio0"), "2.50x baseline");
    EXPECT_EQ(textOf("insight1"),
              "Upload lag under load: 18ms -> 45ms (grade B, minimal bufferbloat).");
    // The expected time uses the default locale's short format for the same fixed instant.
    const QString time = QLocale().toString(QDateTime::fromSecsSinceEpoch(1'800'000'000).time(),
                                            QLocale::ShortFormat);
    EXPECT_EQ(textOf("lastTested"), "Last tested at " + time + ".");
    EXPECT_TRUE(shown("lastTested"));
    // The footer sits at the bottom right, outside the scrolling content.
    const auto* footer = child<QWidget>("lastTested");
    // Maps the footer's bottom-right corner into view coordinates; the checks allow 2 px either
    // way from a 20 px right margin and a 14 px bottom margin.
    const QPoint footerCorner =
        footer->mapTo(view.get(), QPoint(footer->width(), footer->height()));
    EXPECT_NEAR(footerCorner.x(), 960 - 20, 2);
    EXPECT_NEAR(footerCorner.y(), 680 - 14, 2);
    saveScreen(view.get(), "speedtest-completed");
    // No label in the view may be returned by labelsReadingMarkup.
    EXPECT_EQ(labelsReadingMarkup(view.get()), QStringList());

    // Retest: the values fall back to dashes and the badge goes at once.
    child<QAbstractButton>("headerButton")->click();
    processQueuedEvents();
    EXPECT_EQ(headerTitle(), "Cancel");
    EXPECT_FALSE(shown("phaseBadge"));
    EXPECT_EQ(tileValue("downloadTile"), dash);
    EXPECT_EQ(textOf("lastTested"), "Last tested at " + dash);
}

TEST_F(SpeedTestWindowViewTest, KeysRunTheTestAndTheRunButtonThatShowsTakesTheFocus) {
    // Focus moves between widgets only within the active window, so the view is made active first.
    QApplication::setActiveWindow(view.get());
    auto* empty = child<QAbstractButton>("emptyButton");
    empty->setFocus(Qt::TabFocusReason);
    // Return on the focused "Run Test" button starts the run; that button then hides, and the
    // focus must pass to the header button.
    QTest::keyClick(empty, Qt::Key_Return);
    processQueuedEvents();
    ASSERT_TRUE(monitor->isRunning().get());
    ASSERT_FALSE(shown("emptyButton"));
    auto* header = child<QAbstractButton>("headerButton");
    EXPECT_EQ(QApplication::focusWidget(), header);
    EXPECT_TRUE(showsFocusRing(header));
    // Keypad Enter on "Cancel" before any figure: "Run Test" comes back and
    // takes the focus.
    QTest::keyClick(header, Qt::Key_Enter, Qt::KeypadModifier);
    settle();
    ASSERT_EQ(monitor->phase().get(), SpeedTestPhase::cancelled);
    ASSERT_FALSE(shown("headerButton"));
    EXPECT_EQ(QApplication::focusWidget(), empty);
    EXPECT_TRUE(showsFocusRing(empty));
}

TEST_F(SpeedTestWindowViewTest, InAWindowCutShortTheKeysReachTheResultsBelowTheFold) {
    child<QAbstractButton>("emptyButton")->click();
    advanceUntil([&] { return !monitor->isRunning().get(); });
    // Its window cut to 480 high, as on 1920 x 1080 at 200 %.
    ScreenFittedWindow window(view.release(), WindowDesign{{980, 680}, {860, 580}, std::nullopt});
    window.show();
    // Fits the window into 800 x 508, then places it 28 px down, leaving 480 px of height, since
    // 508 - 28 = 480.
    window.fitInto(QRect(0, 0, 800, 508));
    window.setGeometry(0, 28, 800, 480);
    QApplication::setActiveWindow(&window);
    processQueuedEvents();
    QWidget* retest = test::namedChild<QWidget>(&window, "headerButton");
    ASSERT_EQ(QApplication::focusWidget(), retest) << "the first control has the focus";
    // Wholly in view from top to bottom.
    const auto inView = [&](const char* name) {
        const QWidget* widget = test::namedChild<QWidget>(&window, name);
        const QWidget* viewport = window.scrollArea()->viewport();
        const int top = widget->mapTo(viewport, QPoint(0, 0)).y();
        return top >= 0 && top + widget->height() <= viewport->height();
    };
    ASSERT_FALSE(inView("bufferbloatCard")) << "below the fold";
    // Keys the focused button does not take scroll the window (the arrows
    // move the focus, as between any buttons).
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_PageDown}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QTest::keyClick(retest, Qt::Key_Home);
        processQueuedEvents();
        EXPECT_TRUE(inView("headerButton"));
        QTest::keyClick(retest, key);
        processQueuedEvents();
        EXPECT_TRUE(inView("bufferbloatCard"));
        EXPECT_TRUE(inView("lastTested"));
    }
    saveScreen(&window, "speedtest-completed-cut-short-end");
}

TEST_F(SpeedTestWindowViewTest, CancelEndsATestStartedElsewhereAndKeepsItsValues) {
    // The run is started on the monitor itself, not through the window, and the view must still
    // offer "Cancel".
    monitor->start(); // as the diagnostics export does
    // Cancelling once upload has begun leaves the finished download figure in place while the
    // upload stays a dash.
    advanceUntil([&] { return monitor->phase().get() == SpeedTestPhase::upload; });
    EXPECT_EQ(headerTitle(), "Cancel");
    child<QAbstractButton>("headerButton")->click();
    settle();
    EXPECT_EQ(monitor->phase().get(), SpeedTestPhase::cancelled);
    EXPECT_FALSE(monitor->isRunning().get());
    EXPECT_EQ(child<QLabel>("phaseBadge")->text(), "Cancelled");
    EXPECT_EQ(badgeColor(), statusColor(StatusColor::orange));
    EXPECT_EQ(headerTitle(), "Retest");
    EXPECT_FALSE(shown("statusBlock"));
    EXPECT_EQ(tileValue("downloadTile"), "94.6 Mbps");
    EXPECT_EQ(tileValue("uploadTile"), dash);
    // Only a completed run sets the last-tested time, so after a cancel the footer keeps its dash.
    EXPECT_EQ(textOf("lastTested"), "Last tested at " + dash);
    EXPECT_EQ(textOf("insight1"), "Upload lag under load: sample unavailable for this run.");
    saveScreen(view.get(), "speedtest-cancelled");
}

TEST_F(SpeedTestWindowViewTest, AFailureShowsTheRedBadgeAndNoErrorText) {
    // The download succeeds but the upload throws "connection reset"; with the idle probes
    // returning nothing, no baseline exists, so no grade or ratio can be formed.
    runner->failUpload = true;
    probe->idle = std::nullopt; // every baseline probe fails too
    child<QAbstractButton>("emptyButton")->click();
    advanceUntil([&] { return !monitor->isRunning().get(); });
    EXPECT_EQ(monitor->phase().get(), SpeedTestPhase::failed);
    EXPECT_EQ(child<QLabel>("phaseBadge")->text(), "Failed");
    EXPECT_EQ(badgeColor(), statusColor(StatusColor::red));
    EXPECT_EQ(textOf("gradeLetter0"), dash);
    EXPECT_EQ(textOf("gradeRatio0"), "ratio unavailable");
    EXPECT_EQ(textOf("insight0"), "Download lag under load: sample unavailable for this run.");
    // The exception's message must not reach any label; the check looks for the word "reset" in
    // every label.
    for (const auto* label : view->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("reset")))
            << label->text().toStdString();
    saveScreen(view.get(), "speedtest-failed");
}

TEST_F(SpeedTestWindowViewTest, NumbersFollowTheViewLocale) {
    child<QAbstractButton>("emptyButton")->click();
    advanceUntil([&] { return !monitor->isRunning().get(); });
    // German formatting uses a decimal comma, so the same figures must read 94,6 and 2,50.
    view->setLocale(QLocale(QLocale::German, QLocale::Germany));
    processQueuedEvents();
    EXPECT_EQ(tileValue("downloadTile"), "94,6 Mbps");
    EXPECT_EQ(textOf("gradeRatio0"), "2,50x baseline");
}

TEST(FittingLabelTest, ShrinksToThreeQuartersOfItsSizeAndNoFurther) {
    // Built with a 0.75 scale floor, so from 36 px the text may shrink no further than 36 x 0.75 =
    // 27 px.
    FittingLabel label(QFont(QStringLiteral("DejaVu Sans"), -1), Qt::white, 0.75);
    QFont font = label.font();
    font.setPixelSize(36);
    label.setFont(font);
    label.setText(QStringLiteral("1,234.6 Mbps"));
    // The text's width at the full 36 px, which the resizes below are measured against.
    const int natural = QFontMetrics(font).horizontalAdvance(label.text());

    // With 10 px to spare, the label keeps the full size.
    label.resize(natural + 10, 50);
    EXPECT_EQ(label.drawnPixelSize(), 36);
    // At 90% of the natural width, the text shrinks but stays within the 27 to 36 px range.
    label.resize(natural * 9 / 10, 50);
    EXPECT_LT(label.drawnPixelSize(), 36);
    EXPECT_GE(label.drawnPixelSize(), 27);
    // At a third of the natural width, even 27 px will not fit, so the size stops at the 27 px
    // floor.
    label.resize(natural / 3, 50);
    EXPECT_EQ(label.drawnPixelSize(), 27);
    // A zero minimum width hint lets layouts squeeze the label, since it shrinks its text rather
    // than demanding room.
    EXPECT_EQ(label.minimumSizeHint().width(), 0);
}

} // namespace
} // namespace lumra
