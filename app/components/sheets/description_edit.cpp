/*
 * A frameless plain-text editor without scroll bars whose height follows its content.
 * _contentHeight turns the document layout's line count, raised to at least _minLines, into
 * pixels, and sizeHint and minimumSizeHint both report that height. It is rechecked whenever the
 * document size changes and on every resize, and updateGeometry runs only when it differs from
 * _lastHeight. _applyLook sets the palette from the theme and switches between the hint and the
 * text font size depending on whether the document is empty.
 */
#include "components/sheets/description_edit.h"

#include "theme/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace karvo {

DescriptionEdit::DescriptionEdit(double textSize, double hintSize, int minLines, const Theme &theme,
                                 QWidget *parent)
    : QPlainTextEdit(parent), _theme(theme), _textSize(textSize), _hintSize(hintSize),
      _minLines(minLines)
{
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A fixed vertical policy makes the layout use the sizeHint height exactly.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With no filled viewport and a transparent Base colour, whatever lies behind the editor shows
    // through.
    viewport()->setAutoFillBackground(false);
    connect(this, &QPlainTextEdit::textChanged, this, &DescriptionEdit::_applyLook);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] {
                const int h = _contentHeight();
                if (h != _lastHeight) {
                    _lastHeight = h;
                    updateGeometry();
                }
            });
    connect(&theme, &Theme::changed, this, &DescriptionEdit::_applyLook);
    _applyLook();
}

void DescriptionEdit::_applyLook()
{
    const ThemeColors &c = _theme.colors();
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, c.text);
    pal.setColor(QPalette::PlaceholderText, c.textSecondary);
    pal.setColor(QPalette::Highlight, c.accent);
    pal.setColor(QPalette::HighlightedText, c.onAccent);
    setPalette(pal);
    // An empty document takes the hint size, so the placeholder is drawn at that size; the first
    // typed character switches to the text size and asks for new geometry.
    const QFont f = _theme.font(document()->isEmpty() ? _hintSize : _textSize);
    if (f != font()) {
        setFont(f);
        updateGeometry();
    }
}

int DescriptionEdit::_contentHeight() const
{
    // QPlainTextEdit's document layout measures its height in lines, wrapped ones included.
    int lines = int(std::ceil(document()->documentLayout()->documentSize().height()));
    // For example, one line of text with _minLines 3 counts as 3 lines; with a line spacing of 20
    // and margins of 8, the height is 68.
    lines = std::max(lines, _minLines);
    const QFontMetrics fm(font());
    // The document margin applies to both the top and the bottom, hence the factor of two.
    const int margins = int(std::ceil(2 * document()->documentMargin())) + contentsMargins().top() +
                        contentsMargins().bottom();
    return lines * fm.lineSpacing() + margins;
}

QSize DescriptionEdit::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), _contentHeight()};
}

QSize DescriptionEdit::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), _contentHeight()};
}

void DescriptionEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width rewraps the text.
    const int h = _contentHeight();
    if (h != _lastHeight) {
        _lastHeight = h;
        updateGeometry();
    }
}

} // namespace karvo
