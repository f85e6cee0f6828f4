#include "components/ui/rounded_input.h"

#include "components/ui/icon.h"
#include "theme/theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

namespace karvo {

namespace {

// The rounded box around the line edit.
class InputBox : public QFrame {
public:
    explicit InputBox(QWidget *parent) : QFrame(parent) {}

    void setLook(const QColor &background, const QColor &border, qreal borderWidth, int radius)
    {
        _background = background;
        _border = border;
        _borderWidth = borderWidth;
        _radius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal half = _borderWidth / 2;
        QPainterPath outer;
        outer.addRoundedRect(QRectF(rect()), _radius, _radius);
        p.fillPath(outer, _background);
        if (_borderWidth > 0) {
            const qreal r = std::max<qreal>(0, _radius - half);
            p.setPen(QPen(_border, _borderWidth));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), r, r);
        }
    }

private:
    QColor _background;
    QColor _border;
    qreal _borderWidth = 0;
    int _radius = 0;
};

// The line edit's style: the size QLineEdit gives the slots of its actions (the icon and the
// eye) and the bullet that stands for each hidden character, whatever the platform's default.
class InputEditStyle : public QProxyStyle {
public:
    int iconSlot = 26;
    int iconMargin = 4;

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_LineEditIconSize)
            return iconSlot;
        if (metric == PM_LineEditIconMargin)
            return iconMargin;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// QLineEdit makes each action's slot this much wider than its icon size.
constexpr int kLineEditSlotExtra = 6;

} // namespace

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
    : QFrame(parent), _theme(theme), _label(new QLabel(this)), _box(new InputBox(this)),
      _icon(new Icon(iconName, 20, theme)), _edit(new QLineEdit(_box)),
      _editStyle(new InputEditStyle), _iconAction(new QWidgetAction(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_label);
    column->addWidget(_box);

    _box->setObjectName(QStringLiteral("roundedInputBox"));
    auto *row = new QHBoxLayout(_box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_edit);

    // The line edit fills the box, so that a click anywhere in it lands in the text.
    _editStyle->setParent(this);
    _edit->setStyle(_editStyle);
    _edit->setFrame(false);
    _edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _edit->setPlaceholderText(hint);
    _edit->installEventFilter(this);
    _iconAction->setDefaultWidget(_icon);
    setIconName(iconName);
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
    const bool shown = _edit->actions().contains(_iconAction);
    if (name.isEmpty() && shown)
        _edit->removeAction(_iconAction);
    else if (!name.isEmpty() && !shown)
        _edit->addAction(_iconAction, QLineEdit::LeadingPosition);
    _updateTextMargins();
}

void RoundedInput::setObscurable(bool obscurable)
{
    if (obscurable == isObscurable())
        return;
    if (obscurable) {
        // The eye is our own IconButton in a widget action rather than a plain icon action:
        // QLineEdit's buttons for plain actions take no focus, and the eye must be reachable
        // by Tab (with its tooltip as accessible name) and show the focus ring.
        _eye = new IconButton(QStringLiteral("visibility_outlined"), _showTip, _theme);
        _eye->installEventFilter(this);
        connect(_eye, &IconButton::clicked, this, [this] { setObscured(!_obscured); });
        _eyeAction = new QWidgetAction(this);
        _eyeAction->setDefaultWidget(_eye);
        _edit->addAction(_eyeAction, QLineEdit::TrailingPosition);
        // Right after the text in the Tab order, however late the eye was added.
        QWidget::setTabOrder(_edit, _eye);
        setObscured(true);
    } else {
        _edit->removeAction(_eyeAction);
        delete _eyeAction; // and the eye with it
        _eyeAction = nullptr;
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
    const int border = int(std::ceil(s.borderWidth));
    _box->layout()->setContentsMargins(border, border, border, border);
    _box->setFixedHeight(s.height);
    _updateBorder();

    // Each action's slot is as wide as an icon button, with the icon in its middle, and
    // starts so that the icon sits at the box's padding.
    auto *editStyle = static_cast<InputEditStyle *>(_editStyle);
    const int slot = s.iconSize + 2 * IconButtonStyle::fromTheme(_theme).padding;
    const int iconSlot = slot - kLineEditSlotExtra;
    const int iconMargin = std::max(0, s.horizontalPadding - border - (slot - s.iconSize) / 2);
    if (editStyle->iconSlot != iconSlot || editStyle->iconMargin != iconMargin) {
        editStyle->iconSlot = iconSlot;
        editStyle->iconMargin = iconMargin;
        // QLineEdit places its actions again when resized.
        QResizeEvent resize(_edit->size(), _edit->size());
        QCoreApplication::sendEvent(_edit, &resize);
    }
    if (_eye) {
        _eye->setStyleFunction([size = s.iconSize](const Theme &theme) {
            IconButtonStyle style = IconButtonStyle::fromTheme(theme);
            style.iconSize = size;
            return style;
        });
    }
    _updateTextMargins();

    QPalette pal = _edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, s.text);
    pal.setColor(QPalette::PlaceholderText, s.hint);
    pal.setColor(QPalette::Highlight, s.focusBorder);
    pal.setColor(QPalette::HighlightedText, _theme.colors().onAccent);
    _edit->setPalette(pal);
    _edit->setFont(_theme.font(s.fontSize));
    _icon->setPixelSize(s.iconSize);
    _icon->setColor(s.icon);
    _label->setFont(_theme.font(s.labelFontSize, 600));
    QPalette lp = _label->palette();
    lp.setColor(QPalette::WindowText, s.label);
    _label->setPalette(lp);
}

void RoundedInput::_updateTextMargins()
{
    // The text keeps `spacing` from an icon's glyph, or the box's padding from its edge.
    const RoundedInputStyle &s = _style;
    const int border = int(std::ceil(s.borderWidth));
    const int slot = s.iconSize + 2 * IconButtonStyle::fromTheme(_theme).padding;
    const int besideIcon = std::max(0, s.spacing - (slot - s.iconSize) / 2);
    const int atEdge = std::max(0, s.horizontalPadding - border);
    const bool hasIcon = _edit->actions().contains(_iconAction);
    _edit->setTextMargins(hasIcon ? besideIcon : atEdge, 0, _eye ? besideIcon : atEdge, 0);
}

void RoundedInput::_updateBorder()
{
    const bool focused = _edit->hasFocus() || (_eye && _eye->hasFocus());
    static_cast<InputBox *>(_box)->setLook(_style.background,
                                           focused ? _style.focusBorder : _style.border,
                                           _style.borderWidth, _style.radius);
}

bool RoundedInput::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == _edit || (_eye && watched == _eye)) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        _updateBorder();
    return QFrame::eventFilter(watched, event);
}

} // namespace karvo
