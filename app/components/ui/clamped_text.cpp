/*
 * Wraps a string at a given width with QTextLayout, keeping at most _maxLines lines, the last of
 * which holds the rest of the text elided with an ellipsis. linesFor is the one place that breaks
 * the text: heightForWidth counts its lines and paintEvent draws them, each in a row one font line
 * spacing high. Setters that can change the line count call updateGeometry so that a layout asks
 * for the height again, while setColor only repaints.
 */
#include "components/ui/clamped_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace karvo {

ClampedText::ClampedText(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The text font starts as the widget's font at construction; later setFont calls do not reach
    // it, only setTextFont does.
    _font = font();
}

void ClampedText::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    updateGeometry();
    update();
}

void ClampedText::setMaxLines(int lines)
{
    // Keeping at least one line means the check for the last line in linesFor is always reached.
    _maxLines = std::max(1, lines);
    updateGeometry();
    update();
}

void ClampedText::setTextFont(const QFont &font)
{
    _font = font;
    updateGeometry();
    update();
}

void ClampedText::setColor(const QColor &color)
{
    _color = color;
    update();
}

QStringList ClampedText::linesFor(int width) const
{
    QStringList lines;
    if (_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics fm(_font);
    // Hard line breaks count as lines of their own.
    QString text = _text;
    text.replace(QChar(u'\n'), QChar::LineSeparator);
    QTextLayout layout(text, _font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With _maxLines 2, the second line created arrives when one line is stored, and it
        // becomes the last.
        if (lines.size() == _maxLines - 1) {
            // The last line takes the rest, cut with an ellipsis when it does not fit.
            const QString rest = text.mid(line.textStart());
            // The last line stops at the next hard break. With text "A\nB\nC" and two lines it
            // gets "B", which fits, and the check below turns it into "B…".
            const qsizetype br = rest.indexOf(QChar::LineSeparator);
            const QString segment = br < 0 ? rest : rest.left(br);
            QString shown = fm.elidedText(segment, Qt::ElideRight, width);
            // More lines follow a hard break: the cut shows.
            if (br >= 0 && shown == segment)
                shown = fm.elidedText(segment + QChar(0x2026), Qt::ElideRight, width);
            lines.append(shown);
            break;
        }
        lines.append(
            text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed());
    }
    layout.endLayout();
    return lines;
}

int ClampedText::heightForWidth(int width) const
{
    const int count = std::max<int>(1, int(linesFor(width).size()));
    return QFontMetrics(_font).lineSpacing() * count;
}

QSize ClampedText::sizeHint() const
{
    const int w = std::max(100, width());
    return QSize(w, heightForWidth(w));
}

QSize ClampedText::minimumSizeHint() const
{
    return QSize(0, QFontMetrics(_font).lineSpacing());
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(_font);
    p.setPen(_color.isValid() ? _color : palette().color(QPalette::WindowText));
    const QFontMetrics fm(_font);
    int y = 0;
    for (const QString &line : linesFor(width())) {
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}

} // namespace karvo
