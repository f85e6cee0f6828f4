#pragma once

#include "theme/tokens.h"

#include <QColor>
#include <QFrame>

#include <functional>

class QLabel;
class QLineEdit;
class QProxyStyle;
class QWidgetAction;

namespace karvo {

class Theme;
class Icon;
class IconButton;

struct RoundedInputStyle {
    int height = 52;
    int radius = radius::card;
    int horizontalPadding = 14;
    int iconSize = 20;
    int spacing = 10;
    double fontSize = 15;
    double labelFontSize = 12;
    int labelSpacing = 6;
    qreal borderWidth = 1;
    QColor background;
    QColor border;
    QColor focusBorder;
    QColor text;
    QColor hint;
    QColor icon;
    QColor label;

    static RoundedInputStyle fromTheme(const Theme &theme);
};

// A one-line input in a rounded box, with an optional label above it, a leading icon and
// a hint. With `setObscurable(true)` it hides its text (drawn as "•") and shows an eye
// button that reveals it; the eye follows the line edit in the Tab order. The icon and the
// eye are the line edit's own actions, placed by QLineEdit.
class RoundedInput : public QFrame {
    Q_OBJECT
public:
    RoundedInput(const QString &label, const QString &hint, const QString &iconName,
                 const Theme &theme, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return _edit; }
    QString text() const;
    void setText(const QString &text);
    void setLabel(const QString &label);
    void setHint(const QString &hint);
    void setIconName(const QString &name);

    void setObscurable(bool obscurable);
    bool isObscurable() const { return _eye != nullptr; }
    void setObscured(bool obscured);
    bool isObscured() const { return _obscured; }
    IconButton *eyeButton() const { return _eye; }
    // Tooltips of the eye button while the text is hidden / shown.
    void setEyeToolTips(const QString &show, const QString &hide);

    void setStyleFunction(std::function<RoundedInputStyle(const Theme &)> fn);
    const RoundedInputStyle &style() const { return _style; }

Q_SIGNALS:
    void textChanged(const QString &text);
    void submitted();
    void obscuredChanged(bool obscured);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _applyTheme();
    void _updateEye();
    void _updateBorder();
    void _updateTextMargins();

    const Theme &_theme;
    std::function<RoundedInputStyle(const Theme &)> _styleFn;
    RoundedInputStyle _style;
    QLabel *_label;
    QFrame *_box;
    Icon *_icon;
    QLineEdit *_edit;
    QProxyStyle *_editStyle;
    QWidgetAction *_iconAction;
    QWidgetAction *_eyeAction = nullptr;
    IconButton *_eye = nullptr;
    bool _obscured = false;
    QString _showTip = QStringLiteral("Show password");
    QString _hideTip = QStringLiteral("Hide password");
};

} // namespace karvo
