/*
 * Builds the channel scan window's widgets once and redraws them from a freshly computed model on
 * every refresh. The constructor stacks a header, a fixed gap, an empty block and a result block,
 * then creates a DeferredRefresh that watches the engine's channel scan monitor and calls refresh.
 * Refresh takes currentModel and shows either the empty block or the result block, setting texts,
 * progress and visibility on widgets kept as members. Both scan buttons route to runButtonAction,
 * which passes the model's button action to the monitor. Band rows are torn down and rebuilt only
 * when the model's rows change.
 */
#include "windows/channelscan/ChannelScanWindowView.h"

#include "qt/CapsuleBadge.h"
#include "qt/CardFrame.h"
#include "qt/DeferredRefresh.h"
#include "qt/FittingLabel.h"
#include "qt/KeyboardFocus.h"
#include "qt/KitFonts.h"
#include "qt/LocaleNumberFormat.h"
#include "qt/PaintGuard.h"
#include "qt/Palette.h"
#include "qt/PlainTextLabel.h"
#include "qt/ProgressBar.h"
#include "qt/QtText.h"
#include "qt/SymbolLabel.h"
#include "qt/ToolWindowParts.h"
#include "windows/channelscan/CongestionBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace lumra {

namespace {

namespace Colors = WindowPalette;

// The kit font with 0.4 px of absolute letter spacing added; only the congestion panel's heading
// uses it.
QFont trackedFont(double size, QFont::Weight weight) {
    QFont font = kitFont(size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

// The label is drawn in the accent colour over a fill of that same colour at 22% opacity, so the
// tag's colour matches its card's border.
CapsuleBadge* markerTag(const QString& label, StatusColor accent, QWidget* parent) {
    const QColor color = statusColor(accent);
    return new CapsuleBadge(label,
                            CapsuleBadgeStyle{.font = kitFont(10, QFont::DemiBold),
                                              .textColor = color,
                                              .fill = withOpacity(color, 0.22),
                                              .horizontalPadding = 7,
                                              .verticalPadding = 2},
                            parent);
}

// The row's tags name the cards they match: the same words and accents.
QWidget* congestionRow(const ChannelScanRow& row, const ChannelScanWindowModel& model,
                       QWidget* parent) {
    auto* widget = new QWidget(parent);
    // Each row's object name carries its channel number: channel 6 gives channelRow6.
    widget->setObjectName(QStringLiteral("channelRow%1").arg(row.channelNumber));
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* topLine = new QWidget(widget);
    auto* top = new QHBoxLayout(topLine);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(6);
    auto* channel =
        makeTextLabel(qText(row.channelText), kitFont(12, QFont::DemiBold), Colors::primaryText());
    top->addWidget(channel);
    // A tag never makes its row taller than the untagged ones.
    const int lineHeight = channel->sizeHint().height();
    topLine->setFixedHeight(lineHeight);
    // Current first, then recommended, so a row that is both shows two tags in that order. Each
    // tag takes its words and accent from the card it stands for, not from the row.
    for (const auto& [shows, card] : {std::pair{row.isCurrent, &model.currentCard},
                                      std::pair{row.isRecommended, &model.recommendedCard}}) {
        if (!shows)
            continue;
        auto* tag = markerTag(qText(card->title), card->accent, topLine);
        tag->setMaximumHeight(lineHeight);
        // Centred vertically so a tag shorter than the channel label sits on the same line.
        top->addWidget(tag, 0, Qt::AlignVCenter);
    }
    // The stretch pushes the score to the row's right edge.
    top->addStretch(1);
    top->addWidget(
        makeTextLabel(qText(row.scoreText), kitFont(12, QFont::Medium), Colors::primaryText()));
    column->addWidget(topLine);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    auto* count =
        makeTextLabel(qText(row.countText), kitFont(11, QFont::Medium), Colors::secondaryText());
    // A fixed width means every row's bar starts at the same x, whatever the length of its count
    // text.
    count->setFixedWidth(90);
    bottom->addWidget(count);
    auto* bar = new CongestionBar(row.barFraction, row.barTint, widget);
    bar->setObjectName(QStringLiteral("congestionBar"));
    // Stretch 1 gives the bar all the width the count label leaves.
    bottom->addWidget(bar, 1);
    column->addLayout(bottom);
    return widget;
}

// value is an out-parameter: it receives the chip's value label, which starts empty, so refresh
// can set its text later. The fixed size policy keeps chips at their natural size; the stretch
// after them in buildResultBlock takes the rest of the row.
QWidget* statChip(const QString& label, QLabel*& value, QWidget* parent) {
    auto* chip = new CardFrame(CardStyle{.fill = paletteWhite(0.07),
                                         .cornerRadius = -1.0,
                                         .spacing = 6,
                                         .margins = QMargins(10, 6, 10, 6),
                                         .orientation = Qt::Horizontal},
                               parent);
    chip->contentLayout()->addWidget(
        makeTextLabel(label, kitFont(11, QFont::DemiBold), Colors::secondaryText()));
    value = makeTextLabel(QString(), kitFont(12, QFont::DemiBold), Colors::primaryText());
    chip->contentLayout()->addWidget(value);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

} // namespace

// Keeps a card's frame and its labels together so applyCard can reach them. The struct is held by
// a unique_ptr in the view, while its widgets belong to Qt once the frame is placed in a layout.
struct ChannelScanWindowView::SelectionCard {
    CardFrame* frame;
    QLabel* channel;
    QLabel* score;
    QLabel* count;
    QLabel* unavailable;
};

ChannelScanWindowView::ChannelScanWindowView(const Engine& engine, double headerContentSpacing,
                                             QWidget* parent)
    : QWidget(parent), m_engine(engine), m_headerContentSpacing(headerContentSpacing) {
    setMinimumSize(860, 580);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The window scrolls the view where it is cut: nothing scrolls inside.
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(buildHeader());
    auto* gap = new QWidget(content);
    // Rounded to whole pixels, with a negative spacing treated as zero: 12.6 gives 13, and -3
    // gives 0.
    gap->setFixedHeight(static_cast<int>(std::lround(std::max(m_headerContentSpacing, 0.0))));
    column->addWidget(gap);
    // Both blocks carry stretch 1, but refresh shows exactly one of them, so the visible one takes
    // the spare height.
    column->addWidget(buildEmptyBlock(), 1);
    column->addWidget(buildResultBlock(), 1);
    outer->addWidget(content);

    // Created only after every widget exists, because refresh touches all of them. The direct call
    // fills the widgets before the monitor first changes.
    m_refresh = new DeferredRefresh(this, [this] { refresh(); });
    m_refresh->observe(*m_engine.channelScanMonitor);
    refresh();
}

ChannelScanWindowView::~ChannelScanWindowView() = default;

QWidget* ChannelScanWindowView::buildHeader() {
    // At least 10 between the titles and the button.
    const ToolWindowHeader header =
        makeToolWindowHeader(QStringLiteral("dot.radiowaves.left.and.right"),
                             qText(channelScanTitle), qText(channelScanSubtitle), 10);
    // The stretch keeps the button at the far right of the title line.
    header.titleLine->addStretch(1);
    // Kept so refresh can set the button's title and visibility, and hand the focus between it and
    // the empty block's button.
    m_headerButton = header.button;
    connect(m_headerButton, &QAbstractButton::clicked, this, [this] { runButtonAction(); });
    return header.widget;
}

QWidget* ChannelScanWindowView::buildEmptyBlock() {
    // Created without a parent; it gets one when the constructor adds it to the column.
    m_emptyBlock = new QWidget;
    m_emptyBlock->setObjectName(QStringLiteral("emptyBlock"));
    auto* column = new QVBoxLayout(m_emptyBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // Stretches above and below centre the texts, progress and button vertically.
    column->addStretch(1);

    column->addLayout(
        makeEmptyStateTexts(qText(channelScanEmptyTitle), qText(channelScanEmptyDescription)));

    // Refresh shows either this bar or the button below it, never both: the bar while the model
    // shows progress, the button otherwise.
    m_emptyProgress = new ProgressBar(statusColor(StatusColor::accent), m_emptyBlock);
    m_emptyProgress->setObjectName(QStringLiteral("emptyProgress"));
    m_emptyProgress->setFixedWidth(320);
    column->addWidget(m_emptyProgress, 0, Qt::AlignHCenter);
    m_emptyButton = new KitButton(windowActionButtonStyle(), QString(), m_emptyBlock);
    m_emptyButton->setObjectName(QStringLiteral("emptyButton"));
    connect(m_emptyButton, &QAbstractButton::clicked, this, [this] { runButtonAction(); });
    column->addWidget(m_emptyButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_emptyBlock;
}

// The caller takes ownership of the returned card. Only the title and the border come from the
// model here; applyCard later fills the channel, score and count labels and switches between them
// and the unavailable label.
ChannelScanWindowView::SelectionCard*
ChannelScanWindowView::buildCard(const ChannelScanCard& model) {
    const QString title = qText(model.title);
    auto* frame = new CardFrame(CardStyle{.fill = paletteWhite(0.06),
                                          .border = withOpacity(statusColor(model.accent), 0.32),
                                          .cornerRadius = 9.0,
                                          .padding = 8,
                                          .spacing = 4});
    // The object name is the lowercased title plus Card.
    frame->setObjectName(title.toLower() + QStringLiteral("Card"));
    frame->contentLayout()->setContentsMargins(10, 8, 10, 8);
    auto* layout = frame->contentLayout();
    layout->addWidget(makeTextLabel(title, kitFont(11, QFont::DemiBold), Colors::tertiaryText()));
    auto* card = new SelectionCard{
        frame,
        makeTextLabel(QString(), kitFont(13, QFont::DemiBold), Colors::primaryText()),
        makeTextLabel(QString(), kitFont(12, QFont::Medium), Colors::primaryText()),
        makeTextLabel(QString(), kitFont(11, QFont::Medium), Colors::secondaryText()),
        makeTextLabel(qText(unavailableText), kitFont(13, QFont::Medium), Colors::secondaryText()),
    };
    for (auto* label : {card->channel, card->score, card->count, card->unavailable})
        layout->addWidget(label);
    layout->addStretch(1);
    return card;
}

QWidget* ChannelScanWindowView::buildCongestionPanel() {
    // Parented to m_resultBlock, so buildResultBlock must have assigned it before this is called.
    auto* panel = new CardFrame(CardStyle{.fill = Colors::sectionFill(),
                                          .border = Colors::border(),
                                          .cornerRadius = 12.0,
                                          .padding = 12,
                                          .spacing = 8},
                                m_resultBlock);
    panel->setObjectName(QStringLiteral("congestionPanel"));
    auto* panelLayout = panel->contentLayout();
    panelLayout->addWidget(makeTextLabel(qText(bandCongestionHeading),
                                         trackedFont(11, QFont::DemiBold), Colors::tertiaryText()));
    auto* explanation = makeTextLabel(qText(bandCongestionExplanation), kitFont(11, QFont::Medium),
                                      Colors::secondaryText());
    explanation->setWordWrap(true);
    explanation->setContentsMargins(0, 0, 0, 4);
    panelLayout->addWidget(explanation);
    // Refresh shows this label when the model has no rows, and the rows box otherwise.
    m_noChannels =
        makeTextLabel(qText(noChannelsText), kitFont(12, QFont::Medium), Colors::secondaryText());
    m_noChannels->setObjectName(QStringLiteral("noChannels"));
    panelLayout->addWidget(m_noChannels);
    m_rowsBox = new QWidget(panel);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    panelLayout->addWidget(m_rowsBox);
    return panel;
}

QWidget* ChannelScanWindowView::buildResultBlock() {
    m_resultBlock = new QWidget;
    m_resultBlock->setObjectName(QStringLiteral("resultBlock"));
    auto* outer = new QVBoxLayout(m_resultBlock);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    m_resultProgress = new ProgressBar(statusColor(StatusColor::accent), m_resultBlock);
    m_resultProgress->setObjectName(QStringLiteral("resultProgress"));
    outer->addWidget(m_resultProgress);

    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(14);
    chips->addWidget(statChip(qText(networksSeenChipLabel), m_networksSeenValue, m_resultBlock));
    chips->addWidget(statChip(qText(passesChipLabel), m_passesValue, m_resultBlock));
    chips->addStretch(1);
    m_networksSeenValue->setObjectName(QStringLiteral("networksSeenValue"));
    m_passesValue->setObjectName(QStringLiteral("passesValue"));
    column->addLayout(chips);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    // The model is read only once here, so each card's title and border colour stay as they were
    // at construction; refresh changes only their texts and visibility.
    const ChannelScanWindowModel model = currentModel();
    m_currentCard.reset(buildCard(model.currentCard));
    m_recommendedCard.reset(buildCard(model.recommendedCard));
    cards->addWidget(m_currentCard->frame, 1);
    cards->addWidget(m_recommendedCard->frame, 1);
    column->addLayout(cards);

    m_sentence = makeTextLabel(QString(), kitFont(12, QFont::Medium), Colors::secondaryText());
    m_sentence->setObjectName(QStringLiteral("sentence"));
    m_sentence->setWordWrap(true);
    m_sentence->setContentsMargins(0, 4, 0, 4);
    column->addWidget(m_sentence);

    column->addWidget(buildCongestionPanel());

    outer->addLayout(column);
    // The stretch keeps the result content at the top when the window is taller than it needs.
    outer->addStretch(1);
    return m_resultBlock;
}

// Nothing is cached: the model is rebuilt from the engine's current input and the locale's number
// separators on every call.
ChannelScanWindowModel ChannelScanWindowView::currentModel() const {
    return channelScanWindowModel(channelScanWindowInput(m_engine), numberSeparators(locale()));
}

// The action comes from a model computed at the moment of the click, not from the last refresh.
void ChannelScanWindowView::runButtonAction() {
    runScanButtonAction(currentModel().buttonAction, *m_engine.channelScanMonitor);
}

void ChannelScanWindowView::applyCard(SelectionCard& card, const ChannelScanCard& model) {
    // Whether the model has channel text decides which labels show; missing score or count texts
    // become empty strings.
    const bool hasSelection = model.channelText.has_value();
    card.channel->setText(qText(model.channelText.value_or("")));
    card.score->setText(qText(model.scoreText.value_or("")));
    card.count->setText(qText(model.countText.value_or("")));
    card.channel->setVisible(hasSelection);
    card.score->setVisible(hasSelection);
    card.count->setVisible(hasSelection);
    card.unavailable->setVisible(!hasSelection);
}

void ChannelScanWindowView::rebuildRows(const ChannelScanWindowModel& model) {
    const std::vector<ChannelScanRow>& rows = model.rows;
    // Identical rows leave the existing row widgets in place, so an ordinary refresh does not tear
    // them down.
    if (rows == m_shownRows)
        return;
    // Takes items from the front until the layout is empty, deleting each item's widget and the
    // item itself.
    while (auto* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& row : rows)
        m_rowsLayout->addWidget(congestionRow(row, model, m_rowsBox));
    m_shownRows = rows;
}

void ChannelScanWindowView::refresh() {
    // The scan button that shows takes the focus of the one that hides.
    const FocusHandOver handOver{m_emptyButton, m_headerButton};
    const ChannelScanWindowModel model = currentModel();
    // Any other layout shows the empty block instead.
    const bool hasResult = model.layout == ChannelScanLayout::resultIdle ||
                           model.layout == ChannelScanLayout::resultScanning;
    const QString buttonTitle = qText(model.buttonTitle);

    m_headerButton->setText(buttonTitle);
    m_headerButton->setVisible(model.showsHeaderButton);
    // The button's size follows its new title, so the header's layout is asked to recompute it.
    m_headerButton->updateGeometry();

    m_emptyBlock->setVisible(!hasResult);
    m_emptyProgress->setVisible(!hasResult && model.showsProgress);
    // Progress is set even while the bar is hidden, so it is current when the bar next shows.
    m_emptyProgress->setProgress(model.progressValue, model.progressTotal);
    m_emptyButton->setText(buttonTitle);
    m_emptyButton->setVisible(!hasResult && !model.showsProgress);
    m_emptyButton->updateGeometry();

    m_resultBlock->setVisible(hasResult);
    m_resultProgress->setVisible(hasResult && model.showsProgress);
    m_resultProgress->setProgress(model.progressValue, model.progressTotal);
    m_networksSeenValue->setText(qText(model.networksSeenText));
    m_passesValue->setText(qText(model.passesText));
    applyCard(*m_currentCard, model.currentCard);
    applyCard(*m_recommendedCard, model.recommendedCard);
    m_sentence->setText(qText(model.sentence));
    // With no rows, the no-channels label stands in for the rows box.
    m_noChannels->setVisible(model.rows.empty());
    m_rowsBox->setVisible(!model.rows.empty());
    // Runs last; it returns early when the rows have not changed.
    rebuildRows(model);
}

// The function-level try block catches any exception from painting and logs it, so none escapes
// the paint event.
void ChannelScanWindowView::paintEvent(QPaintEvent*) try {
    paintWindowBackground(this, Colors::backgroundStart(), Colors::backgroundEnd());
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

} // namespace lumra
