/*
 * Hosts one page at a time in a fixed-width vertical scroll area and keeps it current with the
 * engine's observed objects. showPanel captures a cross-fade, swaps the scroll content for a
 * freshly built padded page, moves focus, tells the router and starts the fade. buildPage records
 * the inner page in m_page, and redraw and fitDashboard act on that page according to its dynamic
 * type. A DeferredRefresh watching the engine's parts redraws only while the view is visible.
 * showEvent redraws without fading and calls the router's appear. paintEvent draws the rounded
 * gradient panel behind everything.
 */
#include "panel/widgets/ContentView.h"

#include "panel/viewmodel/OverlayCardModels.h"
#include "panel/viewmodel/PanelTexts.h"
#include "panel/widgets/DashboardPage.h"
#include "panel/widgets/OverlayCards.h"
#include "platform/bundle/Bundle.h"
#include "qt/CrossFade.h"
#include "qt/DeferredRefresh.h"
#include "qt/KeyboardFocus.h"
#include "qt/KitFonts.h"
#include "qt/LocaleDateFormat.h"
#include "qt/LocaleNumberFormat.h"
#include "qt/PaintGuard.h"
#include "qt/Palette.h"
#include "qt/QtText.h"
#include "qt/ScrollingContent.h"
#include "qt/WindowShape.h"
#include "settings/widgets/SettingsOverlayCard.h"
#include "viewkit/MetricFormat.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>

namespace lumra {

namespace PP = PanelPalette;

namespace {

// The page's padding inside the scroll view.
QMargins pagePadding(PanelRoute route) {
    // Dashboard, 16 px at the sides. Settings and toolbox, 14 px with 10 px at the bottom. The two
    // monitor cards break out to the 14/14/14/8 default below.
    switch (route) {
    case PanelRoute::dashboard:
        return {16, 14, 16, 10};
    case PanelRoute::settings:
    case PanelRoute::toolbox:
        return {14, 14, 14, 10};
    case PanelRoute::connectionMonitor:
    case PanelRoute::captivePortal:
        break;
    }
    return {14, 14, 14, 8};
}

} // namespace

ContentView::ContentView(Engine engine, PanelRoute activePanel, Callbacks callbacks,
                         PlatformServices services, QWidget* parent)
    : QWidget(parent), m_engine(std::move(engine)), m_callbacks(std::move(callbacks)),
      m_services(std::move(services)),
      m_router(
          [this](double height) {
              // The router's height reports reach the controller only if it set a callback.
              // Otherwise they are dropped.
              if (m_callbacks.onPreferredPopoverHeightChange) {
                  m_callbacks.onPreferredPopoverHeightChange(height);
              }
          },
          activePanel) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Lumra"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A bar shows only where the screen cuts the popover short of its page.
    m_scroll = new KitScrollArea(Qt::Vertical, paletteWhite(0.25), this);
    // The page gets 368 px less its padding, and less the bar's width while a bar shows.
    m_scroll->setFixedWidth(368);
    // The bar coming or going narrows or widens the page.
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll, 0, Qt::AlignHCenter);

    m_crossFade = new CrossFade(this);
    // Off screen nothing is drawn: coming on screen redraws from the objects.
    m_refresh = new DeferredRefresh(this, [this] {
        // A refresh scheduled while hidden does nothing. showEvent catches up when the view
        // appears.
        if (isVisible())
            refresh();
    });
    // Any published change in any observed part schedules one deferred redraw.
    for (const ObservableObject* object : observedParts(m_engine)) {
        m_refresh->observe(*object);
    }
    // Nothing is on screen yet: coming on screen reports the height.
    setPage(buildPage(m_router.activePanel()));
}

void ContentView::setPage(QWidget* padded) {
    // Fills nothing: the panel's gradient shows through.
    m_scroll->setContent(padded);
    // The viewport size is only meaningful once the page is installed, so fitting comes after
    // setContent.
    fitDashboard();
}

void ContentView::fitDashboard() {
    // Only the dashboard adapts its spacing. The other pages keep their own layouts.
    if (auto* dashboard = dynamic_cast<DashboardPage*>(m_page)) {
        const QMargins padding = pagePadding(PanelRoute::dashboard);
        const QSize viewport = m_scroll->viewport()->size();
        // Example: a 368×500 viewport minus the 16/14/16/10 dashboard padding gives 336×476.
        dashboard->fitInto(viewport.width() - padding.left() - padding.right(),
                           viewport.height() - padding.top() - padding.bottom());
    }
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitDashboard();
}

bool ContentView::eventFilter(QObject* watched, QEvent* event) {
    // The viewport can change size without this view resizing, for example when the scroll bar
    // appears.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitDashboard();
    return QWidget::eventFilter(watched, event);
}

ContentView::~ContentView() {
    // Observation stops first, while every member of the view still exists.
    m_refresh->stopObserving();
}

void ContentView::showPanel(PanelRoute route) {
    // The capture is taken before the old page goes, so the fade starts from the old image.
    m_crossFade->capture();
    // The old page may be the caller (its Back button): delete it later.
    QWidget* old = m_scroll->takeWidget();
    if (old != nullptr) {
        old->hide();
        old->deleteLater();
    }
    setPage(buildPage(route));
    // Each new page starts scrolled to the top.
    m_scroll->verticalScrollBar()->setValue(0);
    // Tab and screen readers go on from the new page's start.
    focusFirstControl(m_page, activationFocusReason());
    // The router learns of the route only after the new page is in place.
    m_router.showPanel(route);
    m_crossFade->start(pageChangeSpring);
}

QWidget* ContentView::buildDashboard() {
    DashboardPage::Actions actions;
    actions.showToolbox = [this] {
        showPanel(PanelRoute::toolbox);
    };
    actions.showSettings = [this] {
        showPanel(PanelRoute::settings);
    };
    actions.setMonitoringEnabled = [this](bool enabled) {
        setMonitoringEnabled(enabled);
    };
    actions.locationAction = [this] {
        performLocationAction();
    };
    actions.quit = [this] {
        if (m_callbacks.onQuit) {
            m_callbacks.onQuit();
        }
    };
    const DashboardModel model = dashboardModel();
    // The state is recorded at build time. A freshly built dashboard therefore compares later
    // redraws against what it first drew, and its own build never fades.
    m_drawnState = std::pair{model.isMonitoringEnabled, model.healthBadge.text};
    return new DashboardPage(model, std::move(actions));
}

QWidget* ContentView::buildSettings() {
    // Each settings page gets its own controller. It is null when the services offer no factory.
    auto launchAtLogin =
        m_services.makeLaunchAtLoginController ? m_services.makeLaunchAtLoginController() : nullptr;
    return new SettingsOverlayCard(
        lifecycleBatteryFriendly(m_engine.lifecycleController), m_engine.appUpdateController,
        [this] { showPanel(PanelRoute::dashboard); }, std::move(launchAtLogin),
        AppBuildMetadataDisplayInfo(Bundle::main(), LocaleLongDateFormatter()));
}

QWidget* ContentView::buildToolbox() {
    // Turns a pointer to a Callbacks member into an action that checks the member when clicked. An
    // unset callback makes the button do nothing.
    const auto call = [this](std::function<void()> Callbacks::*member) {
        return [this, member] {
            if (m_callbacks.*member) {
                (m_callbacks.*member)();
            }
        };
    };
    ToolboxOverlayCard::Callbacks callbacks;
    callbacks.onOpenWiFiRadar = call(&Callbacks::onOpenWiFiRadar);
    callbacks.onOpenDiagnosticsExport = call(&Callbacks::onOpenDiagnosticsExport);
    // The toolbox names differ from the view's own: onOpenSpeedTest calls onOpenSpeedTestWindow.
    callbacks.onOpenSpeedTest = call(&Callbacks::onOpenSpeedTestWindow);
    callbacks.onOpenChannelScan = call(&Callbacks::onOpenChannelScanWindow);
    // These routes stay inside the panel, so they go through showPanel rather than the controller.
    callbacks.onOpenConnectionMonitor = [this] {
        showPanel(PanelRoute::connectionMonitor);
    };
    callbacks.onOpenCaptivePortal = [this] {
        showPanel(PanelRoute::captivePortal);
    };
    callbacks.onClose = [this] {
        showPanel(PanelRoute::dashboard);
    };
    return new ToolboxOverlayCard(std::move(callbacks));
}

QWidget* ContentView::buildPage(PanelRoute route) {
    QWidget* content = nullptr;
    switch (route) {
    case PanelRoute::dashboard:
        content = buildDashboard();
        break;
    case PanelRoute::settings:
        content = buildSettings();
        break;
    case PanelRoute::toolbox:
        content = buildToolbox();
        break;
    case PanelRoute::connectionMonitor:
        // Back on either monitor card returns to the toolbox, not to the dashboard.
        content = new ConnectionMonitorOverlayCard(connectionMonitorCardModel(m_engine),
                                                   [this] { showPanel(PanelRoute::toolbox); });
        break;
    case PanelRoute::captivePortal:
        content = new CaptivePortalOverlayCard(captivePortalCardModel(m_engine),
                                               [this] { showPanel(PanelRoute::toolbox); });
        break;
    }
    // Padding around the page, transparent over the panel's background.
    auto* padded = new QWidget;
    padded->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(padded);
    layout->setContentsMargins(pagePadding(route));
    layout->addWidget(content);
    // m_page is the inner card, not the padded wrapper, so the type checks in redraw and
    // fitDashboard see the real page.
    m_page = content;
    return padded;
}

DashboardModel ContentView::dashboardModel() const {
    return makeDashboardModel(dashboardInput(m_engine), numberSeparators());
}

void ContentView::refresh() {
    redraw(true);
}

void ContentView::redraw(bool fadeStateChanges) {
    QWidget* page = m_page;
    // The page's type decides what is redrawn. The toolbox has nothing to redraw.
    if (auto* dashboard = dynamic_cast<DashboardPage*>(page)) {
        const DashboardModel model = dashboardModel();
        const std::pair state{model.isMonitoringEnabled, model.healthBadge.text};
        // A fade happens only when it was asked for, a previous state exists and the flag or badge
        // text differs. Example: turning monitoring off while on screen fades, but a redraw from
        // showEvent does not.
        const bool changed = fadeStateChanges && m_drawnState && *m_drawnState != state;
        if (changed)
            m_crossFade->capture();
        dashboard->apply(model);
        // New messages or a hidden location button change the page's height, so the spacing is
        // fitted again.
        fitDashboard();
        // The state is recorded even without a fade, so the next comparison is against what is
        // drawn now.
        m_drawnState = state;
        if (changed)
            m_crossFade->start(stateChangeSpring);
    } else if (auto* connection = dynamic_cast<ConnectionMonitorOverlayCard*>(page)) {
        connection->apply(connectionMonitorCardModel(m_engine));
    } else if (auto* captive = dynamic_cast<CaptivePortalOverlayCard*>(page)) {
        captive->apply(captivePortalCardModel(m_engine));
    } else if (auto* settings = dynamic_cast<SettingsOverlayCard*>(page)) {
        settings->refresh();
    }
}

void ContentView::setMonitoringEnabled(bool enabled) {
    // The refresh is scheduled so the switch and chip follow the controller's new state.
    m_engine.lifecycleController->setMonitoringEnabled(enabled);
    m_refresh->schedule();
}

void ContentView::performLocationAction() {
    // The permission status is read at click time. locationAction then chooses between opening
    // settings, asking for authorization, or nothing.
    const LocationPermissionStatus status = m_engine.locationPermissionController->status().get();
    switch (locationAction(status)) {
    case LocationAction::openSettings:
        m_engine.locationPermissionController->settingsOpener()->openLocationSettings();
        break;
    case LocationAction::requestAuthorization:
        m_engine.locationPermissionController->authorizer()->requestWhenInUseAuthorization();
        break;
    case LocationAction::none:
        break;
    }
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only an application-driven show redraws and calls appear. Spontaneous shows come from the
    // window system.
    if (!event->spontaneous()) {
        // What changed while off screen is not a change on screen: no fade.
        redraw(false);
        m_router.appear();
    }
}

void ContentView::paintEvent(QPaintEvent* event) try {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on the outermost pixel ring.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    gradient.setColorAt(0, PP::backgroundStart());
    gradient.setColorAt(1, PP::backgroundEnd());
    // Only the rounded shape: outside it the host window is transparent (or
    // cut away by its mask). The border lies on the outermost pixel ring.
    constexpr double radius = 14;
    // When fillRoundedShape returns true, no border is drawn.
    if (fillRoundedShape(painter, event->region(), rect(), radius, 1, gradient))
        return;
    painter.setPen(QPen(PP::border(), 1));
    painter.drawPath(roundedShape(bounds, radius));
} catch (...) {
    // A failure while painting is logged and kept out of the event loop.
    LUMRA_LOG_FAILED_PAINT();
}

} // namespace lumra
