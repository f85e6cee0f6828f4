#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace karvo {

class Theme;

// The rounded neutral panel under the sheets' inputs and checklist. No border line; while
// one of the watched inputs has the focus, an accent outline shows where typing goes.
class SheetPanel : public QWidget {
    Q_OBJECT
public:
    SheetPanel(int radius, const Theme &theme, QWidget *parent = nullptr);

    // The outline follows the focus of these inputs.
    void watchFocus(QWidget *input);
    bool showsFocus() const { return _focused; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _updateFocus();

    const Theme &_theme;
    int _radius;
    bool _focused = false;
    QList<QPointer<QWidget>> _watched;
};

} // namespace karvo
