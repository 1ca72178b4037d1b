/*
 * Tests the Settings window through the app fixture: the texts of its General and About pages, how
 * its switches read under three colour schemes and what they write, the alert shown when a login
 * item cannot be changed, the update card, the check-for-updates button, and the window's
 * placement, sidebar drawing and close shortcut. Most tests open the window through the delegate,
 * find its SettingsView by walking the children, drive it with clicks, and drain both the fake
 * loop and Qt's queued events before checking. offerUpdate feeds a scripted HTTP answer to a real
 * update check, so the About page has an update to show.
 */
#include "settings/widgets/SettingsView.h"

#include "panel/widgets/ContentView.h"
#include "qt/CardFrame.h"
#include "qt/Palette.h"
#include "qt/Spinner.h"
#include "qt/ToggleSwitch.h"
#include "settings/widgets/SettingsOverlayCard.h"
#include "tests/app/AppTestFixture.h"
#include "tests/support/WidgetTesting.h"
#include "viewkit/Contrast.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <cstdio>
#include <memory>

namespace lumra::test {
namespace {

using namespace std::chrono_literals;

class SettingsViewTest : public AppTest {
protected:
    SettingsViewTest() {
        delegate->startUp();
        loop.runUntilIdle();
    }

    SettingsView& openSettings() {
        // Opens Settings through the delegate, then returns the first descendant that is a
        // SettingsView.
        delegate->openSettings();
        // The view has no meta-object of its own: findChild would take any widget.
        SettingsView* view = nullptr;
        for (QWidget* child : delegate->settingsWindow()->findChildren<QWidget*>()) {
            if ((view = dynamic_cast<SettingsView*>(child)) != nullptr)
                break;
        }
        EXPECT_NE(view, nullptr);
        return *view;
    }

    // Collects the non-empty texts of labels and buttons that are visible relative to root, so it
    // also works before the window is on screen; labels come before buttons and duplicates are
    // kept.
    static QStringList visibleTexts(QWidget* root) {
        QStringList texts;
        for (QLabel* label : root->findChildren<QLabel*>()) {
            if (label->isVisibleTo(root) && !label->text().isEmpty())
                texts << label->text();
        }
        for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(root) && !button->text().isEmpty())
                texts << button->text();
        }
        return texts;
    }

    // Answers the next HTTP request with 200 and an encoded update whose release notes are notes,
    // runs a check on the main actor until it finishes, and asserts that an update is then
    // available.
    void offerUpdate(std::optional<std::string> notes) {
        AvailableUpdate update{"2.1.0",      99,
                               "2026-12-10", "https://downloads.example.test/lumra-2.1.0.dmg",
                               notes,        std::nullopt};
        fakes.http->answerWith({200, update.encode()});
        auto check = spawn(mainActor(), [update = delegate->appUpdateController()] {
            return update->checkForUpdatesNow();
        });
        loop.runUntilIdle();
        ASSERT_TRUE(check.isFinished());
        ASSERT_TRUE(delegate->appUpdateController()->availableUpdate().get().has_value());
    }
};

TEST_F(SettingsViewTest, BothPagesShowTheirTexts) {
    SettingsView& view = openSettings();
    EXPECT_EQ(view.selectedTab(), SettingsTab::general);
    EXPECT_GE(delegate->settingsWindow()->minimumSize().width(), 720);
    EXPECT_GE(delegate->settingsWindow()->minimumSize().height(), 440);
    // The view's minimum is exactly 720 by 440, and the window around it is at least that size.
    EXPECT_EQ(view.minimumSize(), QSize(720, 440));
    const QStringList general = visibleTexts(&view);
    for (const char* text :
         {"Settings", "Lumra", "General", "About", "Manage app behavior and monitoring defaults.",
          "Battery friendly", "Fast while open, slower in background.", "Adaptive",
          "Monitoring also pauses automatically while your computer sleeps.", "Launch at login",
          "Start Lumra automatically when you log in."})
        EXPECT_TRUE(general.contains(QString::fromUtf8(text))) << text;
    // With nothing waiting for approval, the approval hint stays hidden.
    EXPECT_FALSE(general.contains(QStringLiteral("Requires approval in System Settings")));
    test::saveScreen(delegate->settingsWindow(), QStringLiteral("settings-general"));

    view.tabButton(SettingsTab::about)->click();
    EXPECT_EQ(view.selectedTab(), SettingsTab::about);
    const QStringList about = visibleTexts(&view);
    for (const char* text :
         {"Network diagnostics for quick, actionable Wi-Fi troubleshooting.", "Current Version",
          "v1.4.0 (7)", "Build ID", "Release Date", "Build Channel", "Stable",
          "Built to monitor signal quality, latency, DNS health and channel congestion in one "
          "place.",
          "Check for Updates"})
        EXPECT_TRUE(about.contains(QString::fromUtf8(text)))
            << text << " in " << about.join(" | ").toStdString();
    // With no update offered, the update card is hidden.
    EXPECT_FALSE(view.updateCard()->isVisibleTo(&view));
    test::saveScreen(delegate->settingsWindow(), QStringLiteral("settings-about"));
}

// Alpha is forced to 255, so grabbed pixels are compared as opaque colours.
StatusRgba rgbaOf(const QColor& color) {
    return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
            static_cast<std::uint8_t>(color.blue()), 255};
}

enum class Scheme { fusion, airy, dark };

// Fusion keeps the standard palette unchanged; airy sets a Mid only 14 steps below its Window in
// each channel; dark darkens the backgrounds and lightens the texts.
QPalette schemePalette(Scheme scheme) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = fusion->standardPalette();
    if (scheme == Scheme::airy) {
        palette.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
        palette.setColor(QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::Mid, QColor(0xE1, 0xE1, 0xE1));
    } else if (scheme == Scheme::dark) {
        palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        palette.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
        palette.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
        palette.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
        palette.setColor(QPalette::ButtonText, QColor(0xF0, 0xF0, 0xF0));
        palette.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    }
    return palette;
}

// m_before is initialised before the constructor body changes the palette, so it holds the earlier
// palette, and the destructor restores it for the tests that follow.
class SettingsSchemeTest : public SettingsViewTest, public testing::WithParamInterface<Scheme> {
protected:
    SettingsSchemeTest() { QApplication::setPalette(schemePalette(GetParam())); }
    ~SettingsSchemeTest() override { QApplication::setPalette(m_before); }

private:
    QPalette m_before = QApplication::palette();
};

// The Settings window follows the desktop's colour scheme: in Fusion's
// default, in a light scheme whose mid colour is barely off its window (as
// qt6ct's "airy") and in a dark one, each switch's track holds 3:1 against
// the card it sits on and its knob against the track, on and off.
TEST_P(SettingsSchemeTest, TheSwitchesReadOnTheirCards) {
    const char* scheme = GetParam() == Scheme::fusion ? "Fusion"
                         : GetParam() == Scheme::airy ? "airy"
                                                      : "dark";
    openSettings();
    QWidget* window = delegate->settingsWindow();
    const QList<ToggleSwitch*> switches = window->findChildren<ToggleSwitch*>();
    // The General page holds exactly two switches: battery friendly and launch at login.
    ASSERT_EQ(switches.size(), 2);
    if (GetParam() == Scheme::airy)
        test::saveScreen(window, QStringLiteral("settings-general-light-scheme"));
    for (ToggleSwitch* toggle : switches) {
        for (const bool on : {true, false}) {
            toggle->setChecked(on);
            // The window is grabbed for every state; points are mapped into window coordinates and
            // scaled by the device pixel ratio to index the image.
            const QImage shot = window->grab().toImage();
            const double ratio = shot.devicePixelRatio();
            const auto at = [&](QPoint point) {
                return rgbaOf(shot.pixelColor(toggle->mapTo(window, point) * ratio));
            };
            const int middle = toggle->height() / 2;
            // Left of the switch; the track clear of the knob; the knob's centre.
            const StatusRgba card = at(QPoint(-4, middle));
            // When on, the knob sits at the right, so the track is sampled 6 pixels in from the
            // left; when off, it is sampled 7 in from the right.
            const StatusRgba track = at(QPoint(on ? 6 : toggle->width() - 7, middle));
            // The knob's centre lies half the height in from the end it sits at.
            const StatusRgba knob = at(QPoint(on ? toggle->width() - middle : middle, middle));
            const double trackContrast = contrastRatio(track, card);
            const double knobContrast = contrastRatio(knob, track);
            const std::string what = std::string(scheme) + " " +
                                     toggle->accessibleName().toStdString() + (on ? " on" : " off");
            // The ratios are printed for every scheme, so passing values can be read as well as
            // failing ones.
            std::printf("%-34s track %5.2f:1  knob %5.2f:1\n", what.c_str(), trackContrast,
                        knobContrast);
            EXPECT_GE(trackContrast, 3.0) << what;
            EXPECT_GE(knobContrast, 3.0) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, SettingsSchemeTest,
                         testing::Values(Scheme::fusion, Scheme::airy, Scheme::dark));

TEST_F(SettingsViewTest, TheBatterySwitchWritesOnlyTheStoredKey) {
    SettingsView& view = openSettings();
    EXPECT_TRUE(view.batteryFriendlySwitch()->isChecked());
    const double interval = delegate->wifiMonitor()->pollInterval();
    // The click turns the stored batteryFriendly key off and relabels the mode Always Fast.
    view.batteryFriendlySwitch()->click();
    EXPECT_FALSE(defaults->boolForKey("batteryFriendly"));
    EXPECT_TRUE(visibleTexts(&view).contains(QStringLiteral("Always Fast")));
    loop.runUntilIdle();
    // The running lifecycle keeps its pace until the next start.
    EXPECT_TRUE(delegate->lifecycleController()->isBatteryFriendly().get());
    EXPECT_DOUBLE_EQ(delegate->wifiMonitor()->pollInterval(), interval);
    // And the switch follows a change made elsewhere.
    defaults->setBool("batteryFriendly", true);
    // Delivering queued events lets the view hear of the defaults change.
    test::processQueuedEvents();
    EXPECT_TRUE(view.batteryFriendlySwitch()->isChecked());
    EXPECT_TRUE(visibleTexts(&view).contains(QStringLiteral("Adaptive")));
}

TEST_F(SettingsViewTest, AFailedLoginItemChangeShowsTheAlertAndTheSwitchSnapsBack) {
    // A regular file where the autostart directory belongs: writing fails.
    directory.write("lumra/autostart", "not a directory");
    SettingsView& view = openSettings();
    view.launchAtLoginSwitch()->click(); // returns: no nested event loop runs
    EXPECT_FALSE(view.launchAtLoginSwitch()->isChecked());
    ASSERT_TRUE(view.launchAtLoginError().has_value());
    EXPECT_TRUE(
        view.launchAtLoginError()->startsWith(QStringLiteral("Failed to update login item: ")));
    auto* alert = view.findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Launch at Login"));
    EXPECT_EQ(alert->informativeText(), *view.launchAtLoginError());
    // Dismissing the alert with its first button clears the stored error.
    alert->findChildren<QPushButton*>().front()->click();
    test::processQueuedEvents();
    EXPECT_FALSE(view.launchAtLoginError().has_value());
    // A second failure opens it again.
    view.launchAtLoginSwitch()->click();
    EXPECT_TRUE(view.launchAtLoginError().has_value());
}

// Both switches show the registration as it is, whichever of them changed it.
TEST_F(SettingsViewTest, LaunchAtLoginTurnedOnInThePopoverShowsInTheOpenSettingsWindow) {
    SettingsView& window = openSettings();
    ContentView* content = delegate->menuBarController()->contentView();
    // Shows the popover's settings panel, whose card has a launch switch of its own.
    content->showPanel(PanelRoute::settings);
    auto* page = dynamic_cast<SettingsOverlayCard*>(content->currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(window.launchAtLoginSwitch()->isChecked());

    // A click on the popover's switch has to reach the window's switch, and the later click on the
    // window's switch has to reach the popover's.
    page->launchSwitch()->click();
    loop.runUntilIdle();
    test::processQueuedEvents();
    EXPECT_TRUE(page->launchSwitch()->isChecked());
    EXPECT_TRUE(window.launchAtLoginSwitch()->isChecked());

    window.launchAtLoginSwitch()->click();
    loop.runUntilIdle();
    test::processQueuedEvents();
    EXPECT_FALSE(window.launchAtLoginSwitch()->isChecked());
    EXPECT_FALSE(page->launchSwitch()->isChecked());
}

TEST_F(SettingsViewTest, ReleaseNotesAreShownAsTheyAreNeverAsMarkup) {
    offerUpdate("<b>x</b>");
    SettingsView& view = openSettings();
    view.selectTab(SettingsTab::about);
    test::processQueuedEvents();
    ASSERT_TRUE(view.updateCard()->isVisibleTo(&view));
    bool literal = false;
    // This passes only if some label holds the literal text in PlainText format, so the markup is
    // neither rendered nor stripped.
    for (QLabel* label : view.updateCard()->findChildren<QLabel*>())
        literal = literal || (label->text() == QStringLiteral("<b>x</b>") &&
                              label->textFormat() == Qt::PlainText);
    EXPECT_TRUE(literal);
    const QStringList texts = visibleTexts(&view);
    EXPECT_TRUE(texts.contains(QStringLiteral("Update Available: v2.1.0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Download Update")));
    test::saveScreen(delegate->settingsWindow(), QStringLiteral("settings-about-update"));
    // Clicking every button on the card must open exactly one URL, the download link.
    for (QAbstractButton* button : view.updateCard()->findChildren<QAbstractButton*>())
        button->click();
    EXPECT_EQ(fakes.urlOpener->opened,
              std::vector<std::string>{"https://downloads.example.test/lumra-2.1.0.dmg"});
}

TEST_F(SettingsViewTest, LongReleaseNotesStopAfterThreeLinesAndDownloadIsProminent) {
    offerUpdate("First line\nSecond line\nThird line\nFourth line\nFifth line");
    SettingsView& view = openSettings();
    view.selectTab(SettingsTab::about);
    delegate->settingsWindow()->show();
    test::processQueuedEvents();
    const QString shown = view.releaseNotesLabel()->text();
    // Three lines mean two newlines; the cut text ends in an ellipsis, U+2026.
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 2) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("First line\nSecond line\n")));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Fourth")));
    // Narrower and wider again: cut anew for each width, never more than three lines.
    delegate->settingsWindow()->resize(720, 460);
    test::processQueuedEvents();
    EXPECT_EQ(view.releaseNotesLabel()->text().count(QLatin1Char('\n')), 2);

    // The accent fill, not a plain bezel.
    KitButton* download = view.downloadButton();
    const QImage image = download->grab().toImage();
    // Samples a point near the left edge at mid-height, 4 percent of the width plus 2 pixels in,
    // and expects the accent colour within 12 in each channel.
    const QColor edge = image.pixelColor(4 * image.width() / 100 + 2, image.height() / 2);
    const QColor accent = statusColor(StatusColor::accent);
    EXPECT_NEAR(edge.red(), accent.red(), 12);
    EXPECT_NEAR(edge.green(), accent.green(), 12);
    EXPECT_NEAR(edge.blue(), accent.blue(), 12);
    test::saveScreen(delegate->settingsWindow(), QStringLiteral("settings-about-long-notes"));
}

TEST_F(SettingsViewTest, CheckForUpdatesWaitsDisabledWithASpinnerWhateverTheOutcome) {
    SettingsView& view = openSettings();
    view.selectTab(SettingsTab::about);
    // Only the checks this window starts.
    delegate->appUpdateController()->checkTask()->cancel();
    loop.runUntilIdle();
    // A 2 s latency keeps each check pending until the loop is advanced by that much.
    fakes.http->latency = 2s;
    // Success, a server error, an unreadable body and another update answer; after each one the
    // button must come back the same way.
    const std::vector<ScriptedHttpClient::Answer> outcomes{
        updateAnswer(99), {500, ""}, {200, "not json"}, updateAnswer(7)};
    for (const auto& outcome : outcomes) {
        fakes.http->answers = {outcome};
        view.checkForUpdatesButton()->click();
        EXPECT_FALSE(view.checkForUpdatesButton()->isEnabled());
        EXPECT_TRUE(view.checkForUpdatesButton()->text().isEmpty());
        EXPECT_TRUE(view.checkForUpdatesButton()->findChild<Spinner*>()->isVisibleTo(&view));
        // The button shrinks to the spinner with its padding.
        EXPECT_EQ(view.checkForUpdatesButton()->width(), 16 + 16);
        loop.runUntilIdle();
        const auto requestsSent = fakes.http->requests.size();
        // A click while a check is pending sends no new request.
        view.checkForUpdatesButton()->click(); // ignored while pending
        loop.runUntilIdle();
        EXPECT_EQ(fakes.http->requests.size(), requestsSent);
        loop.advanceBy(2s);
        test::processQueuedEvents();
        // Once the answer lands, the button is enabled again, shows its title and widens past 60.
        EXPECT_TRUE(view.checkForUpdatesButton()->isEnabled());
        EXPECT_EQ(view.checkForUpdatesButton()->text(), QStringLiteral("Check for Updates"));
        EXPECT_GT(view.checkForUpdatesButton()->width(), 60);
    }
}

TEST_F(SettingsViewTest, TheWindowOpensCentredItsSidebarKeepsEightAndCtrlWClosesIt) {
    SettingsView& view = openSettings();
    QWidget* window = delegate->settingsWindow();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The window is centred on the primary screen's available area within one pixel on each axis.
    EXPECT_LE(std::abs(window->geometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(window->geometry().center().y() - area.center().y()), 1);
    // The symbol in 10 to 22, the title's ink from 8 after it.
    for (SettingsTab tab : {SettingsTab::general, SettingsTab::about}) {
        KitButton* button = view.tabButton(tab);
        EXPECT_EQ(button->isChecked(), tab == SettingsTab::general);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::PageTab);
        // The accessible selected state matches the checked tab: only General at first.
        EXPECT_EQ(accessible->state().selected, tab == SettingsTab::general);
        QImage image(button->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        button->draw(painter, QRectF(image.rect()));
        painter.end();
        // Returns the first column, scanning right from left, that holds a pixel with alpha above
        // 64, or -1 if there is none.
        const auto firstInkFrom = [&](int left) {
            for (int x = left; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (qAlpha(image.pixel(x, y)) > 64) // above the selected fill's 0.14
                        return x;
            return -1;
        };
        const int symbolInk = firstInkFrom(0);
        EXPECT_GE(symbolInk, 10);
        EXPECT_LE(symbolInk, 12);
        const int titleInk = firstInkFrom(22);
        EXPECT_GE(titleInk, 30);
        EXPECT_LE(titleInk, 31);
    }
    // Looks among the window's children for the shortcut bound to Ctrl+W.
    QShortcut* close = nullptr;
    for (auto* shortcut : window->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_W))
            close = shortcut;
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(window->isVisible());
    // Emitting activated runs whatever is connected to the shortcut without sending a key event.
    Q_EMIT close->activated();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
} // namespace lumra::test
