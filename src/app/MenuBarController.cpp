/*
 * Drives the tray item and its popover. create builds the popover content and subscribes the tray
 * icon to monitoring and health state; installStatusItem wires the tray's trigger, settings and
 * quit actions. Showing the popover tells the lifecycle controller it is presented, reapplies the
 * poll interval and installs watchers for deactivation, in-app presses and display presses that
 * close it; popoverDidClose reverses both. Tool windows are built on first open, kept in members
 * and reshown later, placed in the work area near the popover, tray item or cursor. Callbacks
 * given to the content and the tray hold the controller weakly; those wired to objects it owns
 * capture this.
 */
#include "app/MenuBarController.h"

#include "app/ClosedWindowMemory.h"
#include "app/StatusIcon.h"
#include "export/window/DiagnosticsExportWindowView.h"
#include "panel/widgets/ContentView.h"
#include "qt/QtText.h"
#include "windows/channelscan/ChannelScanWindowView.h"
#include "windows/radar/WiFiRadarWindowView.h"
#include "windows/speedtest/SpeedTestWindowView.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace lumra {

namespace {

// Each spec is built on the first call and returned by reference for the rest of the program;
// Wi-Fi Radar is the only one with its third size set.
const ToolWindowSpec& wiFiRadarSpec() {
    static const ToolWindowSpec spec{QStringLiteral("Wi-Fi Radar"),
                                     {1080, 680},
                                     {1080, 680},
                                     QSize(1080, 680),
                                     "lumra.wifiRadar.windowFrame"};
    return spec;
}
// The title is also how app_memory_bench finds this window among the top-level widgets.
const ToolWindowSpec& speedTestSpec() {
    static const ToolWindowSpec spec{QStringLiteral("Speed Test"),
                                     {980, 680},
                                     {860, 580},
                                     std::nullopt,
                                     "lumra.speedTest.windowFrame"};
    return spec;
}
const ToolWindowSpec& channelScanSpec() {
    static const ToolWindowSpec spec{QStringLiteral("Channel Scan"),
                                     {960, 680},
                                     {860, 580},
                                     std::nullopt,
                                     "lumra.channelScan.windowFrame"};
    return spec;
}
const ToolWindowSpec& diagnosticsExportSpec() {
    static const ToolWindowSpec spec{QStringLiteral("Diagnostics Export"),
                                     {1020, 700},
                                     {860, 580},
                                     std::nullopt,
                                     "lumra.diagnosticsExport.windowFrame"};
    return spec;
}

// Ctrl+, opens Settings from this window.
void addSettingsShortcut(QWidget* window, const std::function<void()>& openSettings) {
    // Parented to the window, so it lives and dies with it; the window context lets it fire only
    // while that window is active. An empty callback makes the shortcut do nothing.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [openSettings] {
        if (openSettings)
            openSettings();
    });
}

} // namespace

// A mouse press in one of the application's windows other than the popover
// closes it; presses in the popover (and on the tray icon, which is no
// widget) are left alone. Passes every event on.
class MenuBarController::LocalClickMonitor final : public QObject {
public:
    // Filters application-wide from construction to destruction, so holding it in
    // m_localClickMonitor is what turns watching on and off.
    explicit LocalClickMonitor(std::function<void(QObject*)> handler)
        : m_handler(std::move(handler)) {
        qApp->installEventFilter(this);
    }
    ~LocalClickMonitor() override { qApp->removeEventFilter(this); }

protected:
    // Always returns false, so every event still reaches its receiver. Only widget receivers reach
    // the handler, which handleLocalClick relies on for its static_cast.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
            m_handler(watched);
        return false;
    }

private:
    std::function<void(QObject*)> m_handler;
};

// The two calls after construction need the controller already owned by a shared_ptr
// (weak_from_this), so it must be made through create and never constructed directly.
std::shared_ptr<MenuBarController> MenuBarController::create(
    Engine engine, std::shared_ptr<ColorfulIconSettingsProviding> colorfulIconSettingsProvider,
    MenuBarHosting hosting) {
    std::shared_ptr<MenuBarController> controller(new MenuBarController(
        std::move(engine), std::move(colorfulIconSettingsProvider), std::move(hosting)));
    // The content's callbacks hold the controller weakly: built once it is owned.
    controller->buildPopoverContent();
    controller->subscribeIcon();
    return controller;
}

// The close callback and the shortcut capture a raw this; that stays valid because the controller
// owns the popover and the destructor clears the callback.
MenuBarController::MenuBarController(
    Engine engine, std::shared_ptr<ColorfulIconSettingsProviding> colorfulIconSettingsProvider,
    MenuBarHosting hosting)
    : m_engine(std::move(engine)),
      m_colorfulIconSettingsProvider(std::move(colorfulIconSettingsProvider)),
      m_hosting(std::move(hosting)), m_popover(std::make_unique<PopoverWindow>()) {
    m_popover->setOnDidClose([this] { popoverDidClose(); });
    // The popover owns the shortcut and the controller owns the popover.
    addSettingsShortcut(m_popover.get(), [this] { openSettingsWindow(); });
}

// Subscriptions go first so no icon refresh runs mid-destruction; then the watchers are removed
// and the popover's close callback is cleared, so no close reaches the controller afterwards.
MenuBarController::~MenuBarController() {
    m_subscriptions.clear();
    removeClickMonitors();
    m_popover->setOnDidClose({});
}

void MenuBarController::buildPopoverContent() {
    const std::weak_ptr<MenuBarController> weakSelf = weak_from_this();
    // Turns a member function into a callback that locks the controller weakly and does nothing
    // once it is gone.
    auto whenAlive = [weakSelf](void (MenuBarController::*open)()) {
        return [weakSelf, open] {
            if (auto self = weakSelf.lock())
                ((*self).*open)();
        };
    };
    ContentView::Callbacks callbacks;
    callbacks.onPreferredPopoverHeightChange = [weakSelf](double height) {
        if (auto self = weakSelf.lock())
            self->updatePopoverHeight(height);
    };
    callbacks.onOpenWiFiRadar = whenAlive(&MenuBarController::openWiFiRadarWindow);
    callbacks.onOpenSpeedTestWindow = whenAlive(&MenuBarController::openSpeedTestWindow);
    callbacks.onOpenChannelScanWindow = whenAlive(&MenuBarController::openChannelScanWindow);
    callbacks.onOpenDiagnosticsExport = whenAlive(&MenuBarController::openDiagnosticsExportWindow);
    // Quitting needs no controller: the application ends either way.
    callbacks.onQuit = [terminate = m_hosting.terminate] {
        if (terminate)
            terminate();
    };
    m_contentView = new ContentView(m_engine, PanelRoute::dashboard, std::move(callbacks),
                                    m_hosting.platformServices);
    m_popover->setContent(m_contentView);
}

// Both handlers capture a raw this; the destructor clears m_subscriptions before anything else is
// torn down.
void MenuBarController::subscribeIcon() {
    // Both deliver where the value is set; the health state's emission
    // carries the new state, the enabled flag's redraws the current one.
    m_subscriptions.push_back(
        m_engine.lifecycleController->isMonitoringEnabled().subscribe([this](const bool&) {
            refreshStatusItemIcon(m_engine.healthAggregationController->healthState().get());
        }));
    m_subscriptions.push_back(m_engine.healthAggregationController->healthState().subscribe(
        [this](const HealthState& state) { refreshStatusItemIcon(state); }));
}

// Does nothing when an item exists or the hosting has no statusBar factory. The shown icon is
// forgotten so the first refresh sets both icon and text. If the factory returns null nothing is
// wired, and a later call tries again.
void MenuBarController::installStatusItem() {
    if (m_statusItem || !m_hosting.statusBar)
        return;
    m_statusItem = m_hosting.statusBar();
    m_shownIconStyle.reset();
    m_shownIconState.reset();
    if (!m_statusItem)
        return;
    const std::weak_ptr<MenuBarController> weakSelf = weak_from_this();
    StatusItemActions actions;
    actions.onTrigger = [weakSelf](QPoint point) {
        if (auto self = weakSelf.lock())
            self->togglePopover(point);
    };
    actions.onOpenSettings = [weakSelf] {
        if (auto self = weakSelf.lock())
            self->openSettingsWindow();
    };
    actions.onQuit = [weakSelf] {
        if (auto self = weakSelf.lock())
            self->quitApplication();
    };
    m_statusItem->setActions(std::move(actions));
    m_statusItem->setToolTip(QStringLiteral("Lumra"));
    refreshStatusItemIcon(m_engine.healthAggregationController->healthState().get());
}

// Example: the same state twice in a row returns at the shortcut; a new state with the same style
// only updates the accessibility text. When the composed icon is null nothing is recorded, so the
// next refresh tries again.
void MenuBarController::refreshStatusItemIcon(HealthState state) {
    if (!m_statusItem)
        return;
    // Every poll publishes the state, mostly unchanged: the tray hears only
    // of a change (a new picture costs the host a repaint and Qt a cache entry).
    const StatusIconStyle style =
        statusIconStyle(state, m_colorfulIconSettingsProvider->isColorfulIconEnabled());
    if (m_shownIconStyle == style && m_shownIconState == state)
        return;
    // A badge symbol that does not exist draws nothing: the icon stays.
    if (composeStatusIcon(style).isNull())
        return;
    if (m_shownIconState != state)
        m_statusItem->setAccessibilityText(qText(statusAccessibilityText(state)));
    if (m_shownIconStyle != style)
        m_statusItem->setIcon(style);
    m_shownIconStyle = style;
    m_shownIconState = state;
}

// A trigger arriving within deactivationClickWindowMilliseconds after the popover was closed by
// deactivation is consumed and leaves it closed; invalidating the timer limits this to one
// trigger.
void MenuBarController::togglePopover(QPoint activationPoint) {
    if (m_popover->isShown()) {
        closePopover();
        return;
    }
    if (m_closedOnDeactivation.isValid() &&
        m_closedOnDeactivation.elapsed() < deactivationClickWindowMilliseconds) {
        m_closedOnDeactivation.invalidate();
        return;
    }
    showPopover(activationPoint);
}

// Without a status item nothing opens; an empty item geometry is passed as nullopt. Polling is
// adjusted and all monitors refreshed before the close watchers are installed.
void MenuBarController::showPopover(QPoint activationPoint) {
    if (!m_statusItem)
        return;
    m_closedOnDeactivation.invalidate();
    m_engine.locationPermissionController->refreshStatus();
    const QRect itemGeometry = m_statusItem->geometry();
    m_popover->showRelativeTo(itemGeometry.isEmpty() ? std::nullopt
                                                     : std::optional<QRect>(itemGeometry),
                              activationPoint, m_statusItem->panelGeometry());
    m_engine.lifecycleController->setPopoverPresented(true);
    m_engine.lifecycleController->applyPollInterval();
    m_engine.lifecycleController->refreshAll();
    installClickMonitors();
}

void MenuBarController::closePopover() {
    m_popover->performClose();
}

// Runs from the popover's close callback however it closed, mirroring showPopover's lifecycle
// calls and watchers.
void MenuBarController::popoverDidClose() {
    m_engine.lifecycleController->setPopoverPresented(false);
    m_engine.lifecycleController->applyPollInterval();
    removeClickMonitors();
}

// Non-finite requests are ignored and the rest clamped to the popover's range, so a request above
// maximumPopoverHeight yields that maximum. A difference of 0.5 or less is left alone; otherwise
// the height is rounded to the nearest whole pixel.
void MenuBarController::updatePopoverHeight(double requestedHeight) {
    if (!std::isfinite(requestedHeight))
        return;
    const double clamped = std::clamp(requestedHeight, minimumPopoverHeight, maximumPopoverHeight);
    if (std::abs(m_popover->contentHeight() - clamped) > 0.5)
        m_popover->setContentHeight(static_cast<int>(std::lround(clamped)));
}

// Returns if either watcher exists, so repeated shows install no duplicates. The state connection
// uses the popover as context and ends if the popover is destroyed; any state other than active
// counts as deactivation.
void MenuBarController::installClickMonitors() {
    if (m_globalClickMonitor || m_localClickMonitor)
        return;
    m_globalClickMonitor = QObject::connect(qApp, &QGuiApplication::applicationStateChanged,
                                            m_popover.get(), [this](Qt::ApplicationState state) {
                                                if (state != Qt::ApplicationActive)
                                                    handleApplicationDeactivated();
                                            });
    m_localClickMonitor = std::make_unique<LocalClickMonitor>(
        [this](QObject* receiver) { handleLocalClick(receiver); });
    // A press on a panel that takes no focus, its empty part say, leaves the
    // application active: seen on the display.
    if (m_hosting.displayPresses)
        m_hosting.displayPresses->start([this](QPoint point) { handleDisplayPress(point); });
}

// Can be called any number of times: each step checks or resets its own watcher, and the
// connection handle is cleared so installClickMonitors sees it gone.
void MenuBarController::removeClickMonitors() {
    if (m_globalClickMonitor) {
        QObject::disconnect(m_globalClickMonitor);
        m_globalClickMonitor = {};
    }
    m_localClickMonitor.reset();
    if (m_hosting.displayPresses)
        m_hosting.displayPresses->stop();
}

// Starts the timer togglePopover reads, but only when a shown popover was actually closed.
void MenuBarController::handleApplicationDeactivated() {
    if (!m_popover->isShown())
        return;
    closePopover();
    m_closedOnDeactivation.start();
}

// Presses inside the popover or on the tray item are ignored; any other press while shown counts
// as deactivation, arming the same timer.
void MenuBarController::handleDisplayPress(QPoint point) {
    if (!m_popover->isShown() || m_popover->geometry().contains(point))
        return;
    // A press on the item is its own click: togglePopover decides.
    if (m_statusItem && m_statusItem->geometry().contains(point))
        return;
    handleApplicationDeactivated();
}

// The cast holds because LocalClickMonitor forwards only widget-type objects. Presses in any
// widget whose top-level window is the popover keep it open.
void MenuBarController::handleLocalClick(QObject* receiver) {
    if (!m_popover->isShown())
        return;
    auto* widget = static_cast<QWidget*>(receiver);
    if (widget->window() == m_popover.get())
        return;
    // A press on the item is its own click: togglePopover decides.
    if (m_statusItem && m_statusItem->isItemWidget(widget))
        return;
    closePopover();
}

// The area follows the popover's centre when it is shown, else the tray item's centre when its
// geometry is known, else the cursor.
QRect MenuBarController::windowArea() const {
    QPoint point = QCursor::pos();
    if (m_popover->isShown())
        point = m_popover->geometry().center();
    else if (m_statusItem && !m_statusItem->geometry().isEmpty())
        point = m_statusItem->geometry().center();
    return availableAreaAt(point);
}

// Each window is placed in the area current when it is built, gets the Ctrl+, shortcut and reads
// its frame through the hosting's defaults store.
std::unique_ptr<ToolWindow> MenuBarController::makeToolWindow(const ToolWindowSpec& spec,
                                                              QWidget* view) {
    auto window = std::make_unique<ToolWindow>(spec, view, m_hosting.userDefaults, windowArea());
    releaseMemoryWhenClosed(window.get());
    addSettingsShortcut(window.get(), [this] { openSettingsWindow(); });
    return window;
}

// build runs only while the member is empty, so later opens reuse the same window. The popover is
// closed before showing so the window comes up uncovered.
void MenuBarController::openToolWindow(std::unique_ptr<ToolWindow>& window,
                                       const std::function<std::unique_ptr<ToolWindow>()>& build) {
    if (!window)
        window = build();
    if (m_popover->isShown())
        closePopover();
    window->show();
    window->raise();
    window->activateWindow();
}

void MenuBarController::openSettingsWindow() {
    // Closed first, as for a tool window: the window comes up uncovered and
    // takes the keys.
    if (m_popover->isShown())
        closePopover();
    if (m_hosting.openSettings)
        m_hosting.openSettings();
}

void MenuBarController::openWiFiRadarWindow() {
    openToolWindow(m_wiFiRadarWindow, [this] {
        return makeToolWindow(wiFiRadarSpec(),
                              new WiFiRadarWindowView(m_engine, m_hosting.platformServices));
    });
}

void MenuBarController::openSpeedTestWindow() {
    openToolWindow(m_speedTestWindow, [this] {
        return makeToolWindow(speedTestSpec(),
                              new SpeedTestWindowView(m_engine, /*headerContentSpacing=*/10));
    });
}

void MenuBarController::openChannelScanWindow() {
    openToolWindow(m_channelScanWindow, [this] {
        return makeToolWindow(channelScanSpec(),
                              new ChannelScanWindowView(m_engine, /*headerContentSpacing=*/10));
    });
}

void MenuBarController::openDiagnosticsExportWindow() {
    openToolWindow(m_diagnosticsExportWindow, [this] {
        return makeToolWindow(diagnosticsExportSpec(), new DiagnosticsExportWindowView(m_engine));
    });
}

void MenuBarController::quitApplication() {
    if (m_hosting.terminate)
        m_hosting.terminate();
}

// Closes the popover, removes the watchers and releases the status item; since m_statusItem is
// then empty, installStatusItem could create a new one later.
void MenuBarController::tearDown() {
    if (m_popover->isShown())
        closePopover();
    removeClickMonitors();
    m_statusItem.reset();
}

} // namespace lumra
