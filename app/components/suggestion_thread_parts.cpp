/*
 * Supplies the parts of the suggestion thread dialog: a text set for each language, a style taken
 * from the theme, a line-wrapping helper, and three widgets. SuggestionCard and ReplyBubble each
 * keep a reference to the Theme and rebuild their SuggestionThreadStyle when it emits changed. The
 * card measures in heightForWidth and draws in paintEvent through the same wrappedLines calls, so
 * the lines it paints fill exactly the height it asked for. ElidedLabel keeps the whole text apart
 * from what it displays and cuts it again at every resize.
 */
#include "components/suggestion_thread_parts.h"

#include "components/ui/keyboard_focus.h"
#include "components/ui/label_style.h"
#include "theme/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace karvo {

namespace {

// dialogName reuses the title text, so the dialog's accessible name matches its "Replies" heading.
SuggestionThreadTexts english()
{
    SuggestionThreadTexts t;
    t.replies = QStringLiteral("Replies");
    t.noReplies = QStringLiteral("No replies yet");
    t.replyHint = QStringLiteral("Type a reply...");
    t.back = QStringLiteral("Back");
    t.close = QStringLiteral("Close");
    t.send = QStringLiteral("Send");
    t.you = QStringLiteral("You");
    t.administrator = QStringLiteral("Administrator");
    t.user = QStringLiteral("User");
    t.dialogName = t.replies;
    return t;
}

// Sets the same fields as english(). A field added to the struct has to be set in both functions,
// or it stays empty in one language.
SuggestionThreadTexts russian()
{
    SuggestionThreadTexts t;
    t.replies = QStringLiteral(u"Ответы");
    t.noReplies = QStringLiteral(u"Ответов пока нет");
    t.replyHint = QStringLiteral(u"Введите ответ...");
    t.back = QStringLiteral(u"Назад");
    t.close = QStringLiteral(u"Закрыть");
    t.send = QStringLiteral(u"Отправить");
    t.you = QStringLiteral(u"Вы");
    t.administrator = QStringLiteral(u"Администратор");
    t.user = QStringLiteral(u"Пользователь");
    t.dialogName = t.replies;
    return t;
}

} // namespace

// Each set is built on first use and lives for the rest of the program, so the returned reference
// stays valid. Any language other than russian falls back to English.
const SuggestionThreadTexts &SuggestionThreadTexts::of(UiLanguage language)
{
    static const SuggestionThreadTexts en = english();
    static const SuggestionThreadTexts ru = russian();
    return language == UiLanguage::russian ? ru : en;
}

// Only the colours come from the theme. The sizes and the two tint factors keep their struct
// defaults, and the tint factors are read from those defaults below.
SuggestionThreadStyle SuggestionThreadStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    SuggestionThreadStyle s;
    s.text = c.text;
    s.secondary = c.textSecondary;
    s.accent = c.accent;
    // A container a step above the dialog's surface, so that the cards and the other side's
    // replies stand out in both themes.
    s.card = c.role(m3::ColorRole::surfaceContainerHigh);
    // A press tints the card towards the text colour, as the kit's buttons do.
    s.cardPressed = mixColors(s.card, c.text, s.pressedTint);
    // The viewer's own replies use the accent colour passed through withAlpha with ownTint (0.12
    // by default). The other side's replies use the card colour.
    s.ownBubble = withAlpha(c.accent, s.ownTint);
    s.divider = c.divider;
    return s;
}

// Lays the text out with QTextLayout at the given width and copies out each line's characters.
// With maxLines set and exceeded, the last kept line is rebuilt from all the remaining text and
// cut with an ellipsis.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    // Hard line breaks of the text break the layout's lines too.
    QString flowing = text;
    // QTextLayout breaks lines at U+2028, so each '\n' is swapped for it. The swap is one
    // character for one, so the offsets from the layout still index into flowing.
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    QStringList lines;
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Widths below 1 are raised to 1, so a card that has not been sized yet still gets a
        // layout.
        line.setLineWidth(std::max(width, 1));
        // Each line's start offset is kept, so the rest of the text can be taken from where the
        // last kept line begins.
        starts.append(line.textStart());
        QString part = flowing.mid(line.textStart(), line.textLength());
        // A separator ends a line's range, so it is dropped here. Trimming removes the space left
        // at a word wrap.
        part.remove(QChar::LineSeparator);
        lines.append(part.trimmed());
    }
    layout.endLayout();

    if (maxLines > 0 && lines.size() > maxLines) {
        // Takes the text from the start of the last kept line to the end, and turns its breaks
        // into spaces so it can be measured as one line.
        QString rest = flowing.mid(starts[maxLines - 1]);
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        lines = lines.mid(0, maxLines - 1);
        // Always ends in an ellipsis: the text goes on past this line.
        const QFontMetrics metrics(font);
        // simplified() collapses the runs of spaces left by the joined breaks before the text is
        // measured.
        QString last = metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
        const QChar ellipsis(0x2026);
        // elidedText adds no ellipsis when the joined rest fits, for example a rest of "b\nc" that
        // becomes "b c".
        if (!last.endsWith(ellipsis)) {
            // The rest fits on the line once its breaks are gone: mark the cut all the same.
            while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width)
                last.chop(1);
            last += ellipsis;
        }
        lines.append(last);
    }
    return lines;
}

// --- ElidedLabel ---------------------------------------------------------------------------

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    // Plain text, so markup characters in a title show as typed. The Ignored horizontal policy
    // lets the layout give the label less than the full text needs, and _elide then cuts the text
    // to that width.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    _fullText = text;
    // Assistive technology reads the whole text, not the cut one.
    setAccessibleName(text);
    _elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Width 0 lets the label shrink to nothing. The height is always one line of the current font.
    return {0, fontMetrics().height()};
}

QSize ElidedLabel::sizeHint() const
{
    // The preferred width is the whole text on one line, with newlines counted as measured. The
    // layout may still give the label less.
    return {fontMetrics().horizontalAdvance(_fullText), fontMetrics().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // QLabel handles the resize first, then the text is cut again for the new width.
    _elide();
}

void ElidedLabel::_elide()
{
    QString oneLine = _fullText;
    // Newlines become spaces so the label stays one line. The accessible name still holds the
    // original text.
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Any negative width is treated as 0.
    setText(fontMetrics().elidedText(oneLine, Qt::ElideRight, std::max(width(), 0)));
}

// --- SuggestionCard ------------------------------------------------------------------------

SuggestionCard::SuggestionCard(QString title, QString body, const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _title(std::move(title)), _body(std::move(body)),
      _focus(new KeyboardFocus(this, theme))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(_title);
    setAccessibleDescription(_body);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height depends on the width, because the title wraps over as many lines as it needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&theme, &Theme::changed, this, &SuggestionCard::_applyTheme);
    _applyTheme();
}

void SuggestionCard::_applyTheme()
{
    _style = SuggestionThreadStyle::fromTheme(_theme);
    // A theme change can change font sizes, so the parent layout is asked to measure the card
    // again.
    updateGeometry();
    update();
}

QStringList SuggestionCard::_titleLines(int textWidth) const
{
    // maxLines 0: the title is never cut; it wraps over as many lines as it needs.
    return wrappedLines(_title, _theme.font(_style.cardTitleSize, kSuggestionTitleWeight),
                        textWidth, 0);
}

QStringList SuggestionCard::_bodyLines(int textWidth) const
{
    // An empty body gives no lines. heightForWidth and paintEvent then both leave out the gap
    // below the title.
    if (_body.isEmpty())
        return {};
    return wrappedLines(_body, _theme.font(_style.cardBodySize), textWidth, _style.bodyLines);
}

QStringList SuggestionCard::bodyLines() const
{
    // The same text width that paintEvent uses: the card's width minus the padding on both sides.
    return _bodyLines(width() - 2 * _style.cardPadding);
}

int SuggestionCard::heightForWidth(int width) const
{
    const int textWidth = width - 2 * _style.cardPadding;
    const QFontMetrics title(_theme.font(_style.cardTitleSize, kSuggestionTitleWeight));
    const QFontMetrics body(_theme.font(_style.cardBodySize));
    int height = 2 * _style.cardPadding + int(_titleLines(textWidth).size()) * title.height();
    const QStringList lines = _bodyLines(textWidth);
    if (!lines.isEmpty())
        height += _style.cardLineGap + int(lines.size()) * body.height();
    return height;
}

QSize SuggestionCard::sizeHint() const
{
    // Width is at least 200, so a card that has not been laid out yet still reports a usable
    // height.
    const int width = std::max(this->width(), 200);
    return {width, heightForWidth(width)};
}

QSize SuggestionCard::minimumSizeHint() const
{
    // The minimum width is the padding alone. The height is measured at the current width, raised
    // so that at least 1 px is left for text.
    return {2 * _style.cardPadding, heightForWidth(std::max(width(), 2 * _style.cardPadding + 1))};
}

void SuggestionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = rect();
    const qreal inset = _focus->inset();
    // isDown() holds while the button is pressed, so the card is tinted for the duration of the
    // press.
    const QColor fill = isDown() ? _style.cardPressed : _style.card;
    QPainterPath shape;
    // The fill is shrunk by the focus helper's inset on every side, leaving that margin for
    // paintRing to draw around it.
    shape.addRoundedRect(outer.adjusted(inset, inset, -inset, -inset), _style.cardRadius,
                         _style.cardRadius);
    p.fillPath(shape, fill);
    _focus->paintRing(p, outer, _style.cardRadius);

    const int textWidth = width() - 2 * _style.cardPadding;
    const QFont titleFont = _theme.font(_style.cardTitleSize, kSuggestionTitleWeight);
    const QFont bodyFont = _theme.font(_style.cardBodySize);
    qreal y = _style.cardPadding;
    p.setFont(titleFont);
    p.setPen(_style.text);
    const int titleHeight = QFontMetrics(titleFont).height();
    // Lines are drawn from the top at one font height each, with the same wrapping as
    // heightForWidth, so the text fills exactly the height the layout gave.
    for (const QString &line : _titleLines(textWidth)) {
        p.drawText(QRectF(_style.cardPadding, y, textWidth, titleHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleHeight;
    }
    const QStringList body = _bodyLines(textWidth);
    // No body: nothing is drawn below the title and no gap is added.
    if (body.isEmpty())
        return;
    y += _style.cardLineGap;
    p.setFont(bodyFont);
    p.setPen(_style.secondary);
    const int bodyHeight = QFontMetrics(bodyFont).height();
    for (const QString &line : body) {
        p.drawText(QRectF(_style.cardPadding, y, textWidth, bodyHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, line);
        y += bodyHeight;
    }
}

// --- ReplyBubble ---------------------------------------------------------------------------

ReplyBubble::ReplyBubble(const QString &text, const QString &time, bool own, const Theme &theme,
                         QWidget *parent)
    : RoundedPanel(parent), _theme(theme), _own(own),
      _style(SuggestionThreadStyle::fromTheme(theme))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Bubbles never grow past bubbleMaxWidth (320 by default); longer text wraps in the label.
    setMaximumWidth(_style.bubbleMaxWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(_style.bubblePaddingH, _style.bubblePaddingV, _style.bubblePaddingH,
                               _style.bubblePaddingV);
    column->setSpacing(_style.bubbleTimeGap);
    _text = new QLabel(text, this);
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    // The reply can be selected with the mouse for copying, but cannot be edited.
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _time = new QLabel(time, this);
    _time->setTextFormat(Qt::PlainText);
    column->addWidget(_text);
    // The time sits on the bubble's outer side: right under the viewer's own replies, left under
    // the other side's.
    column->addWidget(_time, 0, own ? Qt::AlignRight : Qt::AlignLeft);
    setAccessibleName(text);
    setAccessibleDescription(time);
    connect(&theme, &Theme::changed, this, &ReplyBubble::_applyTheme);
    _applyTheme();
}

void ReplyBubble::_applyTheme()
{
    // Rebuilt from the current theme so the fill matches it: the accent tint for the viewer's own
    // replies, the card colour for the other side's.
    _style = SuggestionThreadStyle::fromTheme(_theme);
    setLabelStyle(_text, _theme.font(_style.replySize), _style.text);
    setLabelStyle(_time, _theme.font(_style.timeSize), _style.secondary);
    setFill(_own ? _style.ownBubble : _style.card);
    setRadius(_style.bubbleRadius);
}

QSize ReplyBubble::sizeHint() const
{
    const QFontMetrics text(_text->font());
    // The natural width is the widest of the time and each hard line of the text, each measured on
    // a single line.
    int natural = QFontMetrics(_time->font()).horizontalAdvance(_time->text());
    for (const QString &line : _text->text().split(QLatin1Char('\n')))
        natural = std::max(natural, text.horizontalAdvance(line));
    // A pixel to spare: a line that fits exactly must not wrap.
    const int width = std::min(maximumWidth(), natural + 1 + 2 * _style.bubblePaddingH);
    // The height comes from heightForWidth at that width, so a text capped at the maximum width is
    // measured with its wrapping.
    return {width, heightForWidth(width)};
}

} // namespace karvo
