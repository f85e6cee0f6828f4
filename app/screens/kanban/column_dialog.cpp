/*
 * Builds a modal form for naming a kanban column and picking its colour from a row of checkable
 * circles, and opens it through show(). show() picks the texts for the context's language, sets
 * the modal options and passes showAdaptiveModal a factory that builds a ColumnDialog bound to
 * that modal. Inside the dialog, _select keeps _color and the checked states of the circles in
 * step. Confirm (the button or a submitted name) and Delete each hand a ColumnDialogResult to the
 * modal's closeWith. The close button is wired to dismiss instead.
 */
#include "screens/kanban/column_dialog.h"

#include "components/ui/app_button.h"
#include "components/ui/icon.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/rounded_input.h"
#include "screens/kanban/kanban_texts.h"
#include "theme/theme_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace karvo {

namespace {
// Sizes in pixels; kMaxWidth is handed to the modal as its maximum width in show().
constexpr int kPadding = 20;
constexpr int kSpacing = 14;
constexpr int kCircleGap = 10;
constexpr int kMaxWidth = 400;
// A colour circle: the gap between its ring and the fill, and the check mark drawn on a
// chosen one (half its width, the drop to its corner, the rise of its long arm, its stroke).
constexpr int kRingGap = 2;
constexpr int kCheckHalfWidth = 6;
constexpr int kCheckCornerX = -2;
constexpr int kCheckDrop = 4;
constexpr qreal kCheckStroke = 2.2;
} // namespace

ColorCircle::ColorCircle(const QColor &color, const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _color(color), _focus(new KeyboardFocus(this, theme))
{
    // Checkable but not auto-exclusive: a click first toggles this circle, then the dialog's
    // clicked handler calls _select, which checks it again and clears the others, so a click on
    // the chosen circle leaves it chosen.
    setCheckable(true);
    setAutoExclusive(false);
    setFixedSize(kDiameter, kDiameter);
    setCursor(Qt::PointingHandCursor);
}

void ColorCircle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    // A chosen circle gets a stroked ring, a smaller fill inside it and a check mark; an unchosen
    // one is a plain fill.
    if (isChecked()) {
        // A ring in the text colour, clear of the fill.
        p.setPen(QPen(_theme.colors().text, kRingWidth));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on the ellipse's edge, so the rect is inset by half the pen width (1.25
        // px) to keep the whole 2.5 px ring inside the widget.
        p.drawEllipse(
            outer.adjusted(kRingWidth / 2, kRingWidth / 2, -kRingWidth / 2, -kRingWidth / 2));
        p.setPen(Qt::NoPen);
        p.setBrush(_color);
        // Inset 2.5 + 2 = 4.5 px on each side, so in a 36 px circle the fill is 27 px wide.
        const qreal fillInset = kRingWidth + kRingGap;
        p.drawEllipse(outer.adjusted(fillInset, fillInset, -fillInset, -fillInset));
        QPainterPath check;
        const QPointF c = outer.center();
        // For a 36 px circle the centre is (18, 18), so the mark runs from (12, 18) down to (16,
        // 22) and up to (24, 14).
        check.moveTo(c + QPointF(-kCheckHalfWidth, 0));
        check.lineTo(c + QPointF(kCheckCornerX, kCheckDrop));
        check.lineTo(c + QPointF(kCheckHalfWidth, -kCheckDrop));
        p.setPen(QPen(_theme.colors().onAccent, kCheckStroke, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(check);
    } else {
        // Unchosen fills are inset by the gap only, 32 px across, so they look larger than the
        // fill inside a ring.
        p.drawEllipse(outer.adjusted(kRingGap, kRingGap, -kRingGap, -kRingGap));
    }
    // Drawn last so the keyboard focus ring lies over the circle; its radius is half the diameter.
    _focus->paintRing(p, outer, kDiameter / 2.0);
}

ColumnDialog::ColumnDialog(Mode mode, UiLanguage language, const Theme &theme, AdaptiveModal &modal,
                           QList<QColor> colors, QString title, QColor color, bool deletable)
    : _modal(modal), _color(color)
{
    const KanbanTexts &texts = KanbanTexts::of(language);
    const ThemeColors &c = theme.colors();
    const bool create = mode == Mode::create;
    setObjectName(QStringLiteral("columnDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto *top = new QHBoxLayout;
    auto *heading = new QLabel(create ? texts.newSection : texts.columnSettings, this);
    heading->setFont(theme.font(18, 700));
    QPalette headingPalette = heading->palette();
    headingPalette.setColor(QPalette::WindowText, c.text);
    heading->setPalette(headingPalette);
    top->addWidget(heading, 1);
    _close = new IconButton(QStringLiteral("close"), texts.close, theme, this);
    _close->setObjectName(QStringLiteral("columnDialogClose"));
    top->addWidget(_close, 0, Qt::AlignTop);
    column->addLayout(top);

    // The hint text and the heading differ between creating a section and editing a column.
    _name = new RoundedInput(texts.name, create ? texts.newSectionHint : texts.columnNameHint,
                             QString(), theme, this);
    _name->setObjectName(QStringLiteral("columnName"));
    _name->lineEdit()->setAccessibleName(texts.name);
    // The field starts with the current title; in create mode this is whatever the caller passes.
    _name->setText(title);
    column->addWidget(_name);

    auto *colorLabel = new QLabel(texts.color, this);
    colorLabel->setFont(theme.font(12, 500));
    QPalette labelPalette = colorLabel->palette();
    labelPalette.setColor(QPalette::WindowText, c.textSecondary);
    colorLabel->setPalette(labelPalette);
    column->addWidget(colorLabel);

    auto *circles = new QHBoxLayout;
    circles->setSpacing(kCircleGap);
    // One circle per given colour, named columnColor0, columnColor1 and so on. Colours past the
    // end of the names list are announced by their upper-case hex, e.g. #FF8800.
    for (int i = 0; i < colors.size(); ++i) {
        auto *circle = new ColorCircle(colors.at(i), theme, this);
        circle->setObjectName(QStringLiteral("columnColor%1").arg(i));
        // The board offers its eight colours in a fixed order; each is named for what it looks
        // like.
        circle->setAccessibleName(i < texts.colorNames.size()
                                      ? texts.colorNames.at(i)
                                      : colors.at(i).name(QColor::HexRgb).toUpper());
        circle->setToolTip(circle->accessibleName());
        circles->addWidget(circle);
        _circles << circle;
        // The lambda captures the circle, so each click selects that circle's own colour.
        connect(circle, &QAbstractButton::clicked, this,
                [this, circle] { _select(circle->color()); });
    }
    circles->addStretch(1);
    column->addLayout(circles);
    // Run after every circle exists, so the circle equal to the starting colour is checked. If
    // none is equal, none is checked, but _color still holds the given colour.
    _select(_color);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Delete appears only in edit mode and only when the caller allows it. Otherwise _delete stays
    // null.
    if (!create && deletable) {
        _delete = new AppButton(AppButton::Kind::text, texts.remove, theme, this);
        _delete->setObjectName(QStringLiteral("columnDelete"));
        _delete->setStyleFunction([](const Theme &t) {
            ButtonStyle s = ButtonStyle::text(t);
            s.foreground = t.colors().danger;
            return s;
        });
        buttons->addWidget(_delete);
        connect(_delete, &QAbstractButton::clicked, this, [this] {
            // A remove result carries the current colour and an empty title. It closes the dialog
            // without checking the name.
            ColumnDialogResult result;
            result.action = ColumnDialogResult::Action::remove;
            result.color = _color;
            _modal.closeWith(result);
        });
    }
    _confirm =
        new AppButton(AppButton::Kind::filled, create ? texts.create : texts.save, theme, this);
    _confirm->setObjectName(QStringLiteral("columnConfirm"));
    buttons->addWidget(_confirm);
    column->addLayout(buttons);

    // Close goes to dismiss, not closeWith, so no ColumnDialogResult is built for it.
    connect(_close, &QAbstractButton::clicked, &modal, &AdaptiveModal::dismiss);
    connect(_confirm, &QAbstractButton::clicked, this, &ColumnDialog::_confirmPressed);
    // Pressing Enter in the name field takes the same path as the confirm button, blank-name check
    // included.
    connect(_name, &RoundedInput::submitted, this, &ColumnDialog::_confirmPressed);
    setAccessibleName(create ? texts.newSection : texts.columnSettings);
    // Focus given to the dialog lands in the name's line edit.
    setFocusProxy(_name->lineEdit());
}

// The single place that changes the selection: it updates _color and sets each circle's checked
// state by comparing its colour with the new one.
void ColumnDialog::_select(const QColor &color)
{
    _color = color;
    for (ColorCircle *circle : _circles)
        circle->setChecked(circle->color() == color);
}

void ColumnDialog::_confirmPressed()
{
    // Surrounding spaces are dropped. A name of only spaces counts as blank: the dialog stays open
    // and the cursor goes back to the field.
    const QString title = _name->text().trimmed();
    if (title.isEmpty()) {
        _name->lineEdit()->setFocus(Qt::OtherFocusReason);
        return;
    }
    ColumnDialogResult result;
    result.title = title;
    result.color = _color;
    _modal.closeWith(result);
}

QCoro::Task<std::optional<ColumnDialogResult>>
ColumnDialog::show(QWidget *context, const Theme &theme, Mode mode, QList<QColor> colors,
                   QString title, QColor color, bool deletable)
{
    const UiLanguage language = uiLanguageOf(context);
    const KanbanTexts &texts = KanbanTexts::of(language);
    ModalOptions options;
    options.maxWidth = kMaxWidth;
    options.accessibleName = mode == Mode::create ? texts.newSection : texts.columnSettings;
    return showAdaptiveModal<ColumnDialogResult>(
        context, theme,
        [=, &theme](AdaptiveModal &modal) -> QWidget * {
            return new ColumnDialog(mode, language, theme, modal, colors, title, color, deletable);
        },
        options);
}

} // namespace karvo
