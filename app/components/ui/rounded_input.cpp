#include "components/ui/rounded_input.h"

#include "components/ui/icon.h"
#include "theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace karvo {

RoundedInputStyle RoundedInputStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    RoundedInputStyle s;
    // The window background is itself a light neutral: boxes stand out on the surface colour.
    s.background = c.surface();
    s.border = c.divider;
    s.focusBorder = c.accent;
    s.text = c.text;
    s.hint = c.textSecondary;
    s.icon = c.textSecondary;
    s.label = c.textSecondary;
    return s;
}

RoundedInput::RoundedInput(const QString &label, const QString &hint, const QString &iconName,
                           const Theme &theme, QWidget *parent)
    : QFrame(parent), _theme(theme), _label(new QLabel(this)), _box(new QFrame(this)),
      _icon(new Icon(iconName, 20, theme, _box)), _edit(new QLineEdit(_box))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_label);
    column->addWidget(_box);

    _box->setObjectName(QStringLiteral("roundedInputBox"));
    auto *row = new QHBoxLayout(_box);
    row->addWidget(_icon);
    row->addWidget(_edit, 1);

    _edit->setFrame(false);
    _edit->setPlaceholderText(hint);
    _edit->installEventFilter(this);
    _icon->setVisible(!iconName.isEmpty());
    setLabel(label);
    setFocusProxy(_edit);

    connect(_edit, &QLineEdit::textChanged, this, &RoundedInput::textChanged);
    connect(_edit, &QLineEdit::returnPressed, this, &RoundedInput::submitted);
    connect(&theme, &Theme::changed, this, &RoundedInput::_applyTheme);
    _applyTheme();
}

QString RoundedInput::text() const
{
    return _edit->text();
}

void RoundedInput::setText(const QString &text)
{
    _edit->setText(text);
}

void RoundedInput::setLabel(const QString &label)
{
    _label->setText(label);
    _label->setVisible(!label.isEmpty());
    const QString name = label.isEmpty() ? _edit->placeholderText() : label;
    setAccessibleName(name);
    _edit->setAccessibleName(name);
}

void RoundedInput::setHint(const QString &hint)
{
    _edit->setPlaceholderText(hint);
    if (_label->text().isEmpty())
        setLabel(QString());
}

void RoundedInput::setIconName(const QString &name)
{
    _icon->setName(name);
    _icon->setVisible(!name.isEmpty());
}

void RoundedInput::setObscurable(bool obscurable)
{
    if (obscurable == isObscurable())
        return;
    if (obscurable) {
        _eye = new IconButton(QStringLiteral("visibility_outlined"), _showTip, _theme, _box);
        _eye->setFocusPolicy(Qt::NoFocus);
        _box->layout()->addWidget(_eye);
        connect(_eye, &IconButton::clicked, this, [this] { setObscured(!_obscured); });
        setObscured(true);
    } else {
        delete _eye;
        _eye = nullptr;
        setObscured(false);
    }
    _applyTheme();
}

void RoundedInput::setObscured(bool obscured)
{
    const bool changed = obscured != _obscured;
    _obscured = obscured;
    _edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    _updateEye();
    if (changed)
        Q_EMIT obscuredChanged(obscured);
}

void RoundedInput::setEyeToolTips(const QString &show, const QString &hide)
{
    _showTip = show;
    _hideTip = hide;
    _updateEye();
}

void RoundedInput::_updateEye()
{
    if (!_eye)
        return;
    _eye->setIconName(_obscured ? QStringLiteral("visibility_outlined")
                                : QStringLiteral("visibility_off_outlined"));
    _eye->setToolTipText(_obscured ? _showTip : _hideTip);
}

void RoundedInput::setStyleFunction(std::function<RoundedInputStyle(const Theme &)> fn)
{
    _styleFn = std::move(fn);
    _applyTheme();
}

void RoundedInput::_applyTheme()
{
    _style = _styleFn ? _styleFn(_theme) : RoundedInputStyle::fromTheme(_theme);
    const RoundedInputStyle &s = _style;
    layout()->setSpacing(s.labelSpacing);
    _box->layout()->setContentsMargins(s.horizontalPadding, 0, _eye ? 6 : s.horizontalPadding, 0);
    _box->layout()->setSpacing(s.spacing);
    _box->setFixedHeight(s.height);
    const QColor border = _edit->hasFocus() ? s.focusBorder : s.border;
    _box->setStyleSheet(
        QStringLiteral("QFrame#roundedInputBox { background: %1; border: %2px solid "
                       "%3; border-radius: %4px; }")
            .arg(s.background.name(QColor::HexArgb))
            .arg(s.borderWidth)
            .arg(border.name(QColor::HexArgb))
            .arg(s.radius));
    // Hidden text is drawn as bullets whatever the platform's default character.
    _edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; "
                                        "lineedit-password-character: 8226; }"));
    QPalette pal = _edit->palette();
    pal.setColor(QPalette::Text, s.text);
    pal.setColor(QPalette::PlaceholderText, s.hint);
    pal.setColor(QPalette::Highlight, s.focusBorder);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    _edit->setPalette(pal);
    _edit->setFont(_theme.font(s.fontSize));
    _icon->setPixelSize(s.iconSize);
    _icon->setColor(s.icon);
    _label->setFont(_theme.font(s.labelFontSize, 600));
    QPalette lp = _label->palette();
    lp.setColor(QPalette::WindowText, s.label);
    _label->setPalette(lp);
}

bool RoundedInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        _applyTheme();
    return QFrame::eventFilter(watched, event);
}

} // namespace karvo
