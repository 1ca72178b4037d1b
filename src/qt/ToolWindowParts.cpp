/*
 * Builds the pieces that tool windows share out of Qt layouts and kit widgets: the action button's
 * style, a header, the centred empty-state texts and a diagonal background fill. The header
 * builder returns its title line and button, so the caller can add to the line and set the
 * button's text. Each builder creates its widgets and layouts with new and hands them to the
 * caller or to a parent, which owns them from then on.
 */
#include "qt/ToolWindowParts.h"

#include "qt/KitFonts.h"
#include "qt/Palette.h"
#include "qt/PlainTextLabel.h"
#include "qt/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace lumra {

KitButtonStyle windowActionButtonStyle() {
    return KitButtonStyle{.shape = KitButtonStyle::Shape::rounded,
                          .cornerRadius = 8,
                          .fill = WindowPalette::buttonFill(),
                          .pressedFill = paletteWhite(0.14),
                          .border = WindowPalette::border(),
                          .font = kitFont(12, QFont::DemiBold),
                          .textColor = WindowPalette::primaryText(),
                          .padding = QMargins(12, 7, 12, 7)};
}

// A positive minimumSpacerWidth adds a fixed gap after the stretch, so the button keeps at least
// that distance from the titles as the window narrows. Zero or a negative value adds no gap.
ToolWindowHeader makeToolWindowHeader(const QString& symbolName, const QString& title,
                                      const QString& subtitle, int minimumSpacerWidth) {
    namespace Colors = WindowPalette;
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    titleLine->addWidget(makeSymbolImage(symbolName, 15, Colors::secondaryText()));
    titleLine->addWidget(makeTextLabel(title, kitFont(23), Colors::primaryText()));
    titles->addLayout(titleLine);
    titles->addWidget(makeTextLabel(subtitle, kitFont(12), Colors::secondaryText()));
    row->addLayout(titles);
    row->addStretch(1);
    if (minimumSpacerWidth > 0)
        row->addSpacing(minimumSpacerWidth);

    // The button starts with no text, and the caller sets it through the returned pointer.
    auto* button = new KitButton(windowActionButtonStyle(), QString(), header);
    button->setObjectName(QStringLiteral("headerButton"));
    // The button is aligned to the top so that it lines up with the title line rather than
    // centring against the two-line title block.
    row->addWidget(button, 0, Qt::AlignTop);
    return {header, titleLine, button};
}

QVBoxLayout* makeEmptyStateTexts(const QString& title, const QString& description) {
    namespace Colors = WindowPalette;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    // Both labels get the same centring and wrapping. The layout is created without a parent, so
    // it belongs to whatever the caller adds it to.
    for (auto* label :
         {makeTextLabel(title, kitFont(14, QFont::DemiBold), Colors::primaryText()),
          makeTextLabel(description, kitFont(12, QFont::Medium), Colors::secondaryText())}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    return texts;
}

void paintWindowBackground(QWidget* widget, const QColor& start, const QColor& end) {
    QPainter painter(widget);
    // The gradient runs corner to corner in widget coordinates: a 400 by 300 widget gets start at
    // (0,0) and end at (400,300). Painting on a widget needs to happen inside its paint event.
    QLinearGradient gradient(QPointF(0, 0), QPointF(widget->width(), widget->height()));
    gradient.setColorAt(0.0, start);
    gradient.setColorAt(1.0, end);
    painter.fillRect(widget->rect(), gradient);
}

} // namespace lumra
