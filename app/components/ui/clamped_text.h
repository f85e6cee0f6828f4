#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace karvo {

// Text wrapped at word boundaries to at most a number of lines, the last one cut with an
// ellipsis when the text goes on. Its height follows its width.
class ClampedText : public QWidget {
    Q_OBJECT
public:
    explicit ClampedText(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return _text; }
    void setMaxLines(int lines);
    int maxLines() const { return _maxLines; }
    void setTextFont(const QFont &font);
    const QFont &textFont() const { return _font; }
    void setColor(const QColor &color);

    // The lines drawn at a width (the last one elided when cut).
    QStringList linesFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    int _maxLines = 1;
    QFont _font;
    QColor _color;
};

} // namespace karvo
