/*
 * Builds the panel's toolbox, connection monitor and captive portal overlay pages. Each card
 * stacks a page header with a back button, a caption and a column of rows. The two monitor cards
 * build their widgets once in the constructor and then call apply, which can be called again with
 * a newer model to refresh the same widgets in place. The toolbox turns each row model into a
 * clickable row bound to one of its callbacks. The captive portal card keeps the full portal URL
 * and fits a middle-elided copy to the label's width whenever the URL or the card's size changes.
 */
#include "panel/widgets/OverlayCards.h"

#include "panel/viewmodel/PanelTexts.h"
#include "panel/widgets/AccessibleTexts.h"
#include "panel/widgets/WrappedTextLabel.h"
#include "qt/KitFonts.h"
#include "qt/LocaleNumberFormat.h"
#include "qt/Palette.h"
#include "qt/QtText.h"
#include "qt/SymbolRegistry.h"
#include "viewkit/MetricFormat.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QResizeEvent>

namespace lumra {

namespace PP = PanelPalette;

// --- toolbox

KitButton* makeToolboxToolRow(const ToolboxRowModel& model, std::function<void()> action,
                              QWidget* parent) {
    // The row is a rounded button whose content layout gets three parts in order: a fixed-width
    // symbol column, the stacked title and subtitle, and a trailing chevron.
    auto* row = new KitButton(KitButtonStyle{.shape = KitButtonStyle::Shape::rounded,
                                             .cornerRadius = 9,
                                             .fill = PP::rowFill(),
                                             .pressedFill = PP::cardFill(),
                                             .padding = QMargins(10, 8, 10, 8),
                                             .spacing = 10},
                              QString(), parent);
    // Screen readers hear the row as its title and subtitle, the same texts its labels show.
    row->setAccessibleName(qText(model.title));
    row->setAccessibleDescription(qText(model.subtitle));
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QBoxLayout* layout = row->contentLayout();
    auto* symbol = makeSymbolLabel(qText(model.symbolName), 13, PP::secondaryText(), row);
    // The 18-pixel frame centres symbols of differing widths, so every row's title starts at the
    // same x.
    auto* symbolFrame = new QWidget(row);
    symbolFrame->setFixedWidth(18);
    auto* symbolLayout = new QHBoxLayout(symbolFrame);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(symbol, 0, Qt::AlignCenter);
    layout->addWidget(symbolFrame);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = makeTextLabel(qText(model.title), PP::systemFont(13, QFont::DemiBold),
                                PP::primaryText(), row);
    title->setObjectName(QStringLiteral("toolTitle"));
    texts->addWidget(title);
    texts->addWidget(
        makeTextLabel(qText(model.subtitle), PP::captionFont(), PP::secondaryText(), row, true));
    // Stretch factor 1 gives the texts all spare width, which pushes the chevron to the right
    // edge.
    layout->addLayout(texts, 1);
    layout->addSpacing(8);
    layout->addWidget(
        makeSymbolLabel(QStringLiteral("chevron.right"), 11, PP::tertiaryText(), row));
    row->onClick(std::move(action));
    return row;
}

// Each row's lambda captures this and calls through m_callbacks, so the callbacks are the card's
// own copy and live as long as the card does.
ToolboxOverlayCard::ToolboxOverlayCard(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    page->addLayout(
        makePageHeader(this, QStringLiteral("Toolbox"), QStringLiteral("Advanced diagnostics"),
                       QStringLiteral("Back to Main"), [this] { m_callbacks.onClose(); }));
    auto* list = new QVBoxLayout;
    list->setSpacing(9);
    list->addWidget(
        makeTextLabel(QStringLiteral("Tools"), PP::sectionFont(), PP::tertiaryText(), this));
    auto* tools = new QVBoxLayout;
    tools->setSpacing(10);
    // One row per entry of toolboxRows(), in that order; the switch binds the callback matching
    // the row's tool, and m_rows keeps the row widgets.
    for (const auto& row : toolboxRows()) {
        std::function<void()> action;
        switch (row.tool) {
        case ToolboxTool::wifiRadar:
            action = [this] {
                m_callbacks.onOpenWiFiRadar();
            };
            break;
        case ToolboxTool::channelScan:
            action = [this] {
                m_callbacks.onOpenChannelScan();
            };
            break;
        case ToolboxTool::speedTest:
            action = [this] {
                m_callbacks.onOpenSpeedTest();
            };
            break;
        case ToolboxTool::connectionMonitor:
            action = [this] {
                m_callbacks.onOpenConnectionMonitor();
            };
            break;
        case ToolboxTool::captivePortal:
            action = [this] {
                m_callbacks.onOpenCaptivePortal();
            };
            break;
        case ToolboxTool::diagnosticsExport:
            action = [this] {
                m_callbacks.onOpenDiagnosticsExport();
            };
            break;
        }
        auto* widget = makeToolboxToolRow(row, std::move(action), this);
        tools->addWidget(widget);
        m_rows.push_back(widget);
    }
    list->addLayout(tools);
    page->addLayout(list);
    page->addStretch(1);
}

// --- connection monitor

ConnectionMonitorOverlayCard::ConnectionMonitorOverlayCard(const ConnectionMonitorCardModel& model,
                                                           std::function<void()> onClose,
                                                           QWidget* parent)
    : QWidget(parent) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(14);
    page->addLayout(makePageHeader(this, QStringLiteral("Connection Monitor"), QString(),
                                   QStringLiteral("Back to Toolbox"), std::move(onClose)));
    page->addWidget(makeTextLabel(QStringLiteral("TCP state pressure from netstat"),
                                  PP::captionFont(), PP::secondaryText(), this));
    // Without a badge in the model, the badge is built from a default BadgeModel so the widget
    // exists; apply then hides it until a model carries one.
    m_badge = makeBadge(model.badge.value_or(BadgeModel{}), this);
    page->addWidget(m_badge, 0, Qt::AlignLeft);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(8);
    // The rows are created once, one per model row. A divider goes above the fourth row (index 3),
    // separating the first three from the rest.
    for (std::size_t i = 0; i < model.rows.size(); ++i) {
        if (i == 3) {
            rows->addWidget(new SectionDivider(this));
        }
        auto* row = new MetricTrendRow(model.rows[i], this);
        rows->addWidget(row);
        m_rows.push_back(row);
    }
    page->addLayout(rows);
    m_status = makeWrappedTextLabel(QString(), PP::captionFont(), PP::secondaryText(), this);
    page->addWidget(m_status);
    page->addStretch(1);
    // The constructor only creates the widgets; apply fills in the badge, row values and status.
    apply(model);
}

// apply can be called repeatedly with new models and updates the existing widgets rather than
// rebuilding them.
void ConnectionMonitorOverlayCard::apply(const ConnectionMonitorCardModel& model) {
    m_badge->setVisible(model.badge.has_value());
    if (model.badge) {
        applyBadge(m_badge, *model.badge);
    }
    // Only indices present both in m_rows and in the model are updated. Extra model rows are
    // ignored, and extra widgets keep their previous values.
    for (std::size_t i = 0; i < m_rows.size() && i < model.rows.size(); ++i) {
        m_rows[i]->apply(model.rows[i]);
    }
    // The shown status gets break opportunities so long tokens can wrap, while the accessible name
    // keeps the plain text.
    setTextIfChanged(m_status, breakableAnywhere(qText(model.statusText)));
    m_status->setAccessibleName(qText(model.statusText));
}

// --- captive portal

QString formatCheckTime(std::chrono::system_clock::time_point time, const QLocale& locale) {
    // Converts the time point to milliseconds since the epoch, then keeps only the local time of
    // day, so the date is dropped.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const QTime local = QDateTime::fromMSecsSinceEpoch(ms).time();
    // The long style carries seconds; its zone name is not wanted here.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Every 't' (the zone name) is removed and the leftover space trimmed, so a long format such
    // as HH:mm:ss t becomes HH:mm:ss.
    format.remove(QLatin1Char('t'));
    return locale.toString(local, format.trimmed());
}

CaptivePortalOverlayCard::CaptivePortalOverlayCard(const CaptivePortalCardModel& model,
                                                   std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(14);
    page->addLayout(makePageHeader(this, QStringLiteral("Captive Portal"), QString(),
                                   QStringLiteral("Back to Toolbox"), std::move(onClose)));
    page->addWidget(makeTextLabel(
        QStringLiteral("Checks known probe URLs for redirects and login-page injection."),
        PP::captionFont(), PP::secondaryText(), this, true));
    m_badge = makeBadge(model.badge, this);
    page->addWidget(m_badge, 0, Qt::AlignLeft);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    m_state = new MetricRow(QStringLiteral("State"), QString(), this);
    m_reason = new MetricRow(QStringLiteral("Reason"), QString(), this);
    rows->addWidget(m_state);
    rows->addWidget(m_reason);
    auto* portal = new QVBoxLayout;
    portal->setSpacing(4);
    auto* portalTitle =
        makeTextLabel(QStringLiteral("Portal URL"), PP::rowTitleFont(), PP::secondaryText(), this);
    portal->addWidget(portalTitle);
    m_portal = makeTextLabel(QString(), PP::captionFont(), PP::primaryText(), this);
    // The Ignored horizontal policy stops a long URL from widening the card; elidePortal fits the
    // text to whatever width the layout gives.
    m_portal->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labelValueByTitle(portalTitle, m_portal);
    portal->addWidget(m_portal);
    rows->addLayout(portal);
    m_lastCheck = new MetricRow(QStringLiteral("Last Check"), QString(), this);
    rows->addWidget(m_lastCheck);
    page->addLayout(rows);
    m_status = makeWrappedTextLabel(QString(), PP::captionFont(), PP::secondaryText(), this);
    page->addWidget(m_status);
    page->addStretch(1);
    apply(model);
}

void CaptivePortalOverlayCard::apply(const CaptivePortalCardModel& model) {
    applyBadge(m_badge, model.badge);
    m_state->setValue(qText(model.state));
    m_reason->setValue(qText(model.reason));
    const QString portal = qText(model.portalURL);
    // Re-elides only when the URL actually changed; width changes are handled by resizeEvent.
    if (portal != m_portalText) {
        m_portalText = portal;
        elidePortal();
    }
    // Shown cut in the middle; heard whole.
    setAccessibleNameIfChanged(m_portal, m_portalText);
    // A missing check time shows an em dash.
    m_lastCheck->setValue(model.lastCheck ? formatCheckTime(*model.lastCheck) : qText("\u2014"));
    setTextIfChanged(m_status, breakableAnywhere(qText(model.statusText)));
    m_status->setAccessibleName(qText(model.statusText));
}

void CaptivePortalOverlayCard::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, then the URL is elided again for the new size.
    QWidget::resizeEvent(event);
    elidePortal();
}

void CaptivePortalOverlayCard::elidePortal() {
    // Before the first layout the label's width is 0, so 300 pixels is used; otherwise the first
    // elision would leave almost nothing. For example, a long URL at 300 pixels keeps its start
    // and end with an ellipsis in the middle.
    const int width = m_portal->width() > 0 ? m_portal->width() : 300;
    m_portal->setText(
        QFontMetrics(m_portal->font()).elidedText(m_portalText, Qt::ElideMiddle, width));
    // The tooltip shows the whole URL that the label cuts.
    m_portal->setToolTip(m_portalText);
}

} // namespace lumra
