#pragma once

#include <QPlainTextEdit>

namespace karvo {

class Theme;

// The several-line description input: at least `minLines` lines high and growing with its
// text (the sheet around it scrolls). Tab moves the focus on instead of typing a tab, so
// the form stays usable from the keyboard.
class DescriptionEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    DescriptionEdit(double textSize, double hintSize, int minLines, const Theme &theme,
                    QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _applyLook();
    int _contentHeight() const;

    const Theme &_theme;
    double _textSize;
    double _hintSize;
    int _minLines;
    int _lastHeight = -1;
};

} // namespace karvo
