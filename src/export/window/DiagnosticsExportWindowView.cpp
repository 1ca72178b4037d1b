/*
 * Builds the Diagnostics Export content once, in the constructor. It has a header with Regenerate,
 * a results row and a progress view. The results row puts the share preview column beside the JSON
 * payload column with Copy and Share. The progress view has a status line, a bar and one checklist
 * row per collection stage. Everything shown comes from the view model: a DeferredRefresh observes
 * it and calls refresh, which shows results only when both the report and its JSON text exist.
 * Clicks forward to the model, and show and hide events that are not spontaneous tell the model
 * the view appeared or left.
 */
#include "export/window/DiagnosticsExportWindowView.h"

#include "export/window/DiagnosticsSharePreviewCard.h"
#include "export/window/ReportTransfer.h"
#include "qt/CardFrame.h"
#include "qt/DeferredRefresh.h"
#include "qt/KeyboardFocus.h"
#include "qt/KitButton.h"
#include "qt/KitFonts.h"
#include "qt/PaintGuard.h"
#include "qt/Palette.h"
#include "qt/PlainTextLabel.h"
#include "qt/ProgressBar.h"
#include "qt/QtText.h"
#include "qt/ScreenFittedWindow.h"
#include "qt/ScrollingContent.h"
#include "qt/SymbolRegistry.h"
#include "qt/ToolWindowParts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace lumra {

namespace {

namespace Palette = WindowPalette;

// A tile button of the window: an optional symbol and an optional text.
KitButton* tileButton(const QString& symbol, const QString& text, const QFont& font,
                      double symbolSize, double radius, QMargins padding, QWidget* parent) {
    KitButtonStyle style = windowActionButtonStyle();
    style.cornerRadius = radius;
    style.border = Palette::exportPanelBorder();
    style.font = font;
    style.symbolName = symbol;
    style.symbolSize = QSizeF(symbolSize, symbolSize);
    style.padding = padding;
    return new KitButton(style, text, parent);
}

// A rounded panel: fill and 1-wide outline around what the caller lays out.
CardFrame* roundedPanel(QMargins padding, QWidget* parent) {
    return new CardFrame(CardStyle{.fill = Palette::exportPanelFill(),
                                   .border = Palette::exportPanelBorder(),
                                   .cornerRadius = 14,
                                   .spacing = 12,
                                   .margins = padding},
                         parent);
}

// The checklist's mark: a green check, or an empty circle outline.
class StageMark final : public QWidget {
public:
    // The fixed 11 by 11 size keeps every checklist row's text at the same offset whether the mark
    // is a check or a circle.
    explicit StageMark(QWidget* parent) : QWidget(parent) { setFixedSize(11, 11); }
    void setCompleted(bool completed) {
        // refresh calls this for every stage on every model change, so an unchanged state skips
        // the repaint.
        if (completed == m_completed)
            return;
        m_completed = completed;
        update();
    }

protected:
    // The function-try-block logs an exception thrown while painting instead of letting it leave
    // the event handler.
    void paintEvent(QPaintEvent*) override try {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_completed) {
            painter.drawImage(QRectF(0, 0, 11, 11),
                              symbolImage(QStringLiteral("checkmark.circle.fill"), QSizeF(11, 11),
                                          Palette::successText(), devicePixelRatioF()));
            return;
        }
        painter.setPen(QPen(paletteWhite(0.3), 1.2));
        painter.setBrush(Qt::NoBrush);
        // The 1.2-wide pen reaches 0.6 past the path, so a circle inset by 0.6 and 9.8 wide spans
        // exactly 0 to 11 (0.6 + 9.8 + 0.6).
        painter.drawEllipse(QRectF(0.6, 0.6, 9.8, 9.8));
    } catch (...) {
        LUMRA_LOG_FAILED_PAINT();
    }

private:
    bool m_completed = false;
};

} // namespace

QString DiagnosticsExportWindowView::copySymbolName() {
    // The registry is asked on each call; the payload column calls this once when it builds the
    // Copy button.
    return hasSymbol(QStringLiteral("square.on.square")) ? QStringLiteral("square.on.square")
                                                         : QStringLiteral("doc.on.doc");
}

// The model, pasteboard and save panel are shared pointers that the click handlers dereference at
// click time, so a panel passed to setSavePanel later is the one the next Share click uses.
DiagnosticsExportWindowView::DiagnosticsExportWindowView(const Engine& engine, QWidget* parent)
    : QWidget(parent), m_model(DiagnosticsExportViewModel::create(engine)),
      m_pasteboard(std::make_shared<ClipboardReportPasteboard>()),
      m_savePanel(std::make_shared<FileDialogReportSavePanel>()) {
    setObjectName(QStringLiteral("diagnosticsExportView"));
    // The window scrolls the view below this size: nothing scrolls inside.
    setMinimumSize(minimumContentWidth, minimumContentHeight);
    // The zero-margin outer layout lets paintEvent's gradient fill the whole view while the inner
    // column keeps its 20-pixel margins.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(buildHeader(content));
    // Results and progress both take stretch 1 in the same column; refresh shows exactly one of
    // them, so the visible one gets all the free height.
    m_results = buildResults(content);
    column->addWidget(m_results, 1);
    m_progress = buildProgress(content);
    column->addWidget(m_progress, 1);
    m_actionMessage =
        makeTextLabel({}, kitFont(12, QFont::Medium), Palette::secondaryText(), content, true);
    m_actionMessage->setObjectName(QStringLiteral("actionMessage"));
    column->addWidget(m_actionMessage);
    outer->addWidget(content);

    // Created only after every widget that refresh touches exists; the direct refresh below makes
    // the first frame show the model's current state without waiting for a change.
    m_refresh = new DeferredRefresh(this, [this] { refresh(); });
    m_refresh->observe(*m_model);
    refresh();
}

DiagnosticsExportWindowView::~DiagnosticsExportWindowView() = default;

QWidget* DiagnosticsExportWindowView::buildHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = makeTextLabel(QStringLiteral("Diagnostics Export"), kitFont(22, QFont::Normal),
                                Palette::primaryText(), header);
    title->setObjectName(QStringLiteral("title"));
    titles->addWidget(title);
    auto* subtitle =
        makeTextLabel(QStringLiteral("Create a complete diagnostics snapshot for export."),
                      kitFont(12, QFont::Normal), Palette::secondaryText(), header);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch(1);
    // refresh shows this button only when a report is ready and no collection is running.
    m_regenerate = tileButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Regenerate"),
                              kitFont(11, QFont::DemiBold), 11, 8, QMargins(10, 5, 10, 5), header);
    m_regenerate->setObjectName(QStringLiteral("regenerateButton"));
    m_regenerate->setToolTip(QStringLiteral("Collect metrics again and generate a new report"));
    m_regenerate->setAccessibleName(QStringLiteral("Regenerate"));
    // The click only asks the model; the view changes later, through refresh, when the model
    // reports new state.
    connect(m_regenerate, &QAbstractButton::clicked, this, [this] { m_model->regenerate(); });
    row->addWidget(m_regenerate, 0, Qt::AlignTop);
    return header;
}

QWidget* DiagnosticsExportWindowView::buildPreviewColumn(QWidget* results) {
    auto* left = new QWidget(results);
    left->setObjectName(QStringLiteral("previewColumn"));
    // The fixed width leaves the JSON column the rest of the row: at the 860 minimum that is 860 −
    // 40 margins − 350 − 16 spacing = 454.
    left->setFixedWidth(350);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(8);
    auto* previewCaption =
        makeTextLabel(QStringLiteral("Share Preview"), kitFont(12, QFont::DemiBold),
                      Palette::secondaryText(), left);
    previewCaption->setMinimumHeight(24);
    leftColumn->addWidget(previewCaption);
    auto* preview = roundedPanel(QMargins(14, 14, 14, 14), left);
    preview->setObjectName(QStringLiteral("previewPanel"));
    // Kept so showReport can insert the share card at index 0, above the Included list added
    // below.
    m_previewLayout = preview->contentLayout();
    auto* included = new QWidget(preview);
    included->setObjectName(QStringLiteral("includedList"));
    auto* includedColumn = new QVBoxLayout(included);
    includedColumn->setContentsMargins(0, 0, 0, 0);
    includedColumn->setSpacing(6);
    includedColumn->addWidget(makeTextLabel(QStringLiteral("Included"),
                                            kitFont(11, QFont::DemiBold), Palette::secondaryText(),
                                            included));
    for (const char* text :
         {"Health state and timestamps", "Wi-Fi, ping, DNS, and channel scan",
          "Connection pressure and captive portal", "Latest speed test (when available)"})
        includedColumn->addWidget(new DiagnosticsIncludedRow(qText(text), included));
    m_previewLayout->addWidget(included);
    leftColumn->addWidget(preview);
    leftColumn->addStretch(1);
    return left;
}

QWidget* DiagnosticsExportWindowView::buildPayloadColumn(QWidget* results) {
    auto* right = new QWidget(results);
    right->setObjectName(QStringLiteral("payloadColumn"));
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(8);
    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(10);
    auto* payloadCaption =
        makeTextLabel(QStringLiteral("Export Payload (JSON)"), kitFont(12, QFont::DemiBold),
                      Palette::secondaryText(), right);
    payloadCaption->setMinimumHeight(24);
    captionRow->addWidget(payloadCaption);
    captionRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // These buttons show only a symbol, so text serves as both tooltip and accessible name; the
    // fixed 28 by 24 size keeps the two alike.
    const auto iconButton = [right](const QString& symbol, const QString& text, const char* name) {
        auto* button =
            tileButton(symbol, {}, kitFont(13, QFont::DemiBold), 13, 7, QMargins(), right);
        button->setObjectName(qText(name));
        button->setFixedSize(28, 24);
        button->setToolTip(text);
        button->setAccessibleName(text);
        return button;
    };
    auto* copy = iconButton(copySymbolName(), QStringLiteral("Copy report"), "copyButton");
    connect(copy, &QAbstractButton::clicked, this, [this] { m_model->copyReport(*m_pasteboard); });
    auto* share = iconButton(QStringLiteral("square.and.arrow.up"), QStringLiteral("Share report"),
                             "shareButton");
    // m_savePanel is read when clicked, not captured, so replacing it takes effect for later
    // clicks.
    connect(share, &QAbstractButton::clicked, this, [this] { m_model->shareReport(*m_savePanel); });
    buttons->addWidget(copy);
    buttons->addWidget(share);
    captionRow->addLayout(buttons);
    rightColumn->addLayout(captionRow);

    // The right padding is 4 instead of 12, which puts the always-on scroll bar nearer the panel's
    // edge.
    auto* jsonPanel = roundedPanel(QMargins(12, 12, 4, 12), right);
    jsonPanel->setObjectName(QStringLiteral("jsonPanel"));
    auto* jsonLayout = jsonPanel->contentLayout();
    m_json = new QPlainTextEdit(jsonPanel);
    m_json->setObjectName(QStringLiteral("jsonText"));
    m_json->setReadOnly(true);
    // Read-only, but selection by mouse and keyboard stays on so the JSON can be copied by hand as
    // well as with Copy.
    m_json->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_json->setFrameShape(QFrame::NoFrame);
    m_json->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_json->verticalScrollBar()->setStyleSheet(thinScrollBarStyle(paletteWhite(0.25)));
    m_json->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_json->setFont(kitMonospacedFont(12, QFont::Normal));
    // With no viewport fill and a transparent Base colour, the panel's own fill shows behind the
    // text.
    m_json->viewport()->setAutoFillBackground(false);
    QPalette palette = m_json->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Palette::primaryText());
    palette.setColor(QPalette::Highlight, withOpacity(statusColor(StatusColor::accent), 0.45));
    palette.setColor(QPalette::HighlightedText, Palette::primaryText());
    m_json->setPalette(palette);
    m_json->setAccessibleName(QStringLiteral("Export Payload (JSON)"));
    // The text area draws only its caret when focused: the panel rings it.
    jsonPanel->showFocusRingOf(m_json);
    jsonLayout->addWidget(m_json);
    rightColumn->addWidget(jsonPanel, 1);
    return right;
}

QWidget* DiagnosticsExportWindowView::buildResults(QWidget* parent) {
    auto* results = new QWidget(parent);
    results->setObjectName(QStringLiteral("resultsRow"));
    auto* row = new QHBoxLayout(results);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    // Stretch 0 and top alignment keep the preview at its fixed width and natural height; the
    // payload column with stretch 1 takes the remaining width.
    row->addWidget(buildPreviewColumn(results), 0, Qt::AlignTop);

    row->addWidget(buildPayloadColumn(results), 1);
    return results;
}

QWidget* DiagnosticsExportWindowView::buildProgress(QWidget* parent) {
    auto* progress = new QWidget(parent);
    progress->setObjectName(QStringLiteral("progressView"));
    auto* outer = new QVBoxLayout(progress);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(14);
    // The stretches above and below the stack centre it vertically in whatever height the progress
    // view gets.
    outer->addStretch(1);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(12);
    m_status = makeTextLabel({}, kitFont(14, QFont::DemiBold), Palette::primaryText(), progress);
    m_status->setObjectName(QStringLiteral("statusLine"));
    stack->addWidget(m_status, 0, Qt::AlignHCenter);
    m_progressBar = new ProgressBar(Palette::successText(), progress);
    m_progressBar->setMaximumWidth(380);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    // Equal minimum and maximum pin the bar at 380 wide, whatever its own size hint.
    m_progressBar->setMinimumWidth(380);
    stack->addWidget(m_progressBar, 0, Qt::AlignHCenter);

    auto* checklist = new QWidget(progress);
    checklist->setObjectName(QStringLiteral("checklist"));
    checklist->setFixedWidth(420);
    auto* rows = new QVBoxLayout(checklist);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    // Rows are stored at the same index as their stage in allCollectionStages; refresh relies on
    // that index to match each row to its stage again.
    for (std::size_t i = 0; i < allCollectionStages.size(); ++i) {
        auto* stageRow = new QWidget(checklist);
        stageRow->setObjectName(QStringLiteral("stage%1").arg(i));
        auto* line = new QHBoxLayout(stageRow);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(7);
        auto* mark = new StageMark(stageRow);
        // refresh finds the mark and the title by these object names, so renaming either breaks
        // its lookup.
        mark->setObjectName(QStringLiteral("mark"));
        line->addWidget(mark, 0, Qt::AlignVCenter);
        auto* stageTitle =
            makeTextLabel(qText(title(allCollectionStages[i])), kitFont(12, QFont::Medium),
                          Palette::secondaryText(), stageRow);
        stageTitle->setObjectName(QStringLiteral("stageTitle"));
        line->addWidget(stageTitle, 1);
        rows->addWidget(stageRow);
        m_stageRows[i] = stageRow;
    }
    stack->addWidget(checklist, 0, Qt::AlignHCenter);
    outer->addLayout(stack);
    outer->addStretch(1);
    return progress;
}

void DiagnosticsExportWindowView::refresh() {
    const auto& report = m_model->collectedReport().get();
    const auto& text = m_model->collectedReportJSONString().get();
    // Both the report and its JSON text must be present; if either is missing the progress view is
    // shown instead.
    const bool ready = report.has_value() && text.has_value();
    m_results->setVisible(ready);
    m_progress->setVisible(!ready);
    // While a collection runs, Regenerate stays hidden even if a report is still held.
    m_regenerate->setVisible(ready && !m_model->isCollectingReport().get());
    if (ready) {
        showReport(*report, *text);
        // Opened while collecting, the window had no control to focus.
        if (isVisible() && window()->focusWidget() == nullptr)
            if (QWidget* first = firstTabStop(window()))
                first->setFocus(Qt::OtherFocusReason);
    } else {
        // Forgetting the shown report and the card makes the next ready state build a fresh card
        // even for an equal report; the pointer is cleared at once because deleteLater frees the
        // widget only later, in the event loop.
        m_shownReport.reset();
        if (m_card != nullptr) {
            m_card->deleteLater();
            m_card = nullptr;
        }
        m_json->clear();
    }

    m_status->setText(qText(m_model->collectionMessage().get()));
    m_progressBar->setProgress(m_model->collectionProgress().get());
    const auto& completed = m_model->completedStages().get();
    for (std::size_t i = 0; i < m_stageRows.size(); ++i) {
        // A stage counts as done when it is in the completed set. For example, a set holding only
        // the first stage gives row 0 a check and primary text, and every other row a circle and
        // secondary text.
        const bool done = completed.count(allCollectionStages[i]) > 0;
        m_stageRows[i]->findChild<StageMark*>(QStringLiteral("mark"))->setCompleted(done);
        setLabelColor(m_stageRows[i]->findChild<QLabel*>(QStringLiteral("stageTitle")),
                      done ? Palette::primaryText() : Palette::secondaryText());
    }

    const auto& message = m_model->actionMessage().get();
    // With no message the label is hidden and its text emptied, so an old message cannot reappear
    // when the next one is shown.
    m_actionMessage->setVisible(message.has_value());
    m_actionMessage->setText(message ? qText(*message) : QString());
    // Secondary is the window's own secondary text; green and red at 0.9.
    const StatusColor tone = m_model->actionMessageTone().get();
    setLabelColor(m_actionMessage, tone == StatusColor::secondary
                                       ? Palette::secondaryText()
                                       : withOpacity(statusColor(tone), 0.9));
}

void DiagnosticsExportWindowView::showReport(const DiagnosticsExportReport& report,
                                             const std::string& text) {
    // An equal report with a card already present needs no work; rebuilding would only recreate
    // the card and reset the text area.
    if (m_shownReport == report && m_card != nullptr)
        return;
    m_shownReport = report;
    if (m_card != nullptr)
        m_card->deleteLater();
    // The card is parented to the preview panel and placed at the top, above the Included list.
    m_card = new DiagnosticsSharePreviewCard(report, m_previewLayout->parentWidget());
    m_card->setObjectName(QStringLiteral("sharePreviewCard"));
    m_previewLayout->insertWidget(0, m_card);
    const QString shown = qText(text);
    // The text is compared on its own so that rebuilding the card for a new report whose JSON text
    // is unchanged leaves the text area and its selection alone.
    if (m_json->toPlainText() != shown)
        m_json->setPlainText(shown);
}

void DiagnosticsExportWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example on minimising or restoring; only
    // the application's own show and hide reach the model.
    if (!event->spontaneous())
        m_model->viewDidAppear();
}

void DiagnosticsExportWindowView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_model->viewDidDisappear();
}

// A diagonal gradient from top-left to bottom-right fills the whole rect before the children paint
// over it; the function-try-block logs any exception.
void DiagnosticsExportWindowView::paintEvent(QPaintEvent*) try {
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, Palette::exportBackgroundStart());
    gradient.setColorAt(1, Palette::exportBackgroundEnd());
    painter.fillRect(rect(), gradient);
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

} // namespace lumra
