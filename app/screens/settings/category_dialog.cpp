/*
 * Builds the category add and edit dialog shown inside an AdaptiveModal: a name field, a flowing
 * grid of icon options and a grid of colour swatches, with one option per preset key in each grid,
 * then the action buttons. A CircleOption paints itself from its preset key and checked state but
 * never changes that state on click. chooseIcon and chooseColor store the chosen keys, and _sync
 * sets every option's checked state from them. The dialog ends by calling closeWith on the modal
 * with a CategoryDialogResult for save or remove. show builds the dialog through showAdaptiveModal
 * and hands back the awaited optional result.
 */
#include "screens/settings/category_dialog.h"

#include "components/ui/adaptive_modal.h"
#include "components/ui/app_button.h"
#include "components/ui/flow_layout.h"
#include "components/ui/icon.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "components/ui/rounded_input.h"
#include "components/ui/scroll_area.h"
#include "screens/settings/settings_texts.h"
#include "theme/theme.h"
#include "theme/theme_modal.h"
#include "utils/category_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace karvo {

namespace {

constexpr int kIconDiameter = 44;
constexpr int kSwatchDiameter = 32;
// The pen width of the chosen swatch's ring. The ring is drawn inset by half of it, so the stroke
// stays inside the circle.
constexpr qreal kSwatchRing = 2.5;
constexpr int kOptionIconSize = 22;
constexpr int kSwatchCheckSize = 16;
// Used as the modal's maximum width. Less 40 for the dialog's 20-px side margins, it is also the
// body's assumed width before its first layout.
constexpr int kDialogWidth = 400;

QLabel *partLabel(const QString &text, const Theme &theme, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(theme.font(13, 600));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, theme.colors().textSecondary);
    label->setPalette(p);
    return label;
}

// The dialog's body scrolls when the window is too low for it; otherwise it asks for its
// whole height.
class DialogScroll : public ScrollArea {
public:
    explicit DialogScroll(QWidget *parent) : ScrollArea(parent) {}

    // Reports the body's full height at its width, so the modal asks for the whole body and
    // scrolls only when it is given less.
    QSize sizeHint() const override
    {
        QWidget *body = widget();
        if (!body)
            return ScrollArea::sizeHint();
        // Once laid out, the height the body needs at the width it really has.
        const int width = _laidOutWidth > 0 ? _laidOutWidth : kDialogWidth - 40;
        const int height =
            body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height();
        return {width, height};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ScrollArea::resizeEvent(event);
        // Geometry is updated only when the width really changes; an unchanged width does not
        // restart the layout.
        if (width() != _laidOutWidth) {
            _laidOutWidth = width();
            updateGeometry();
        }
    }

private:
    int _laidOutWidth = 0;
};

} // namespace

CircleOption::CircleOption(Kind kind, QString key, const QString &toolTip, const Theme &theme,
                           QWidget *parent)
    : QAbstractButton(parent), _kind(kind), _key(std::move(key)), _theme(theme),
      _focus(new KeyboardFocus(this, theme))
{
    // Checkable so isChecked can drive the painting. The empty nextCheckState leaves a click
    // without a toggle, so the dialog alone decides which option is checked.
    setCheckable(true);
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const int side = _kind == Kind::icon ? kIconDiameter : kSwatchDiameter;
    setFixedSize(side, side);
    // Repaints with the new colours when the theme changes.
    connect(&_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize CircleOption::sizeHint() const
{
    // Matches the fixed size set in the constructor.
    const int side = _kind == Kind::icon ? kIconDiameter : kSwatchDiameter;
    return {side, side};
}

void CircleOption::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = _theme.colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const CategoryColors preset = categoryPresetColors(_key);
    if (_kind == Kind::icon) {
        p.setPen(Qt::NoPen);
        // A chosen icon option is filled with the accent colour. An unchosen one uses the neutral
        // fill in a dark theme and the window background in a light one.
        p.setBrush(isChecked() ? c.accent : c.neutralFill);
        if (!isChecked() && !c.isDark)
            p.setBrush(c.windowBackground);
        p.drawEllipse(box);
        MaterialIcons::paint(p, box, categoryIcon(_key), isChecked() ? c.onAccent : c.text,
                             kOptionIconSize);
    } else {
        p.setPen(Qt::NoPen);
        // Every swatch is filled with its preset background; only a chosen one adds the ring and
        // the check mark in the preset's title colour.
        p.setBrush(preset.bg);
        p.drawEllipse(box);
        if (isChecked()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(preset.title, kSwatchRing));
            // For a 32-px swatch with a 2.5-px pen, the ring's centre line runs from 1.25 to
            // 30.75, so its outer edge meets the swatch's edge.
            p.drawEllipse(
                box.adjusted(kSwatchRing / 2, kSwatchRing / 2, -kSwatchRing / 2, -kSwatchRing / 2));
            p.setFont(MaterialIcons::font(kSwatchCheckSize));
            p.setPen(preset.title);
            p.drawText(box, Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("check")));
        }
    }
    // A radius of half the width makes the focus ring a circle.
    _focus->paintRing(p, box, box.width() / 2);
}

CategoryDialog::CategoryDialog(Mode mode, const QString &name, QString iconName, QString colorKey,
                               UiLanguage language, const Theme &theme, AdaptiveModal &modal)
    : _mode(mode), _modal(modal), _iconName(std::move(iconName)), _colorKey(std::move(colorKey))
{
    const SettingsTexts &t = SettingsTexts::of(language);
    // The title doubles as the dialog's accessible name.
    const QString title = mode == Mode::add ? t.newCategory : t.editCategory;
    setAccessibleName(title);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setFont(theme.font(18, 700));
    QPalette tp = titleLabel->palette();
    tp.setColor(QPalette::WindowText, theme.colors().text);
    titleLabel->setPalette(tp);
    head->addWidget(titleLabel, 1);
    auto *close = new IconButton(QStringLiteral("close"), t.close, theme, this);
    close->setObjectName(QStringLiteral("closeButton"));
    // Close dismisses the modal instead of closing it with a result.
    connect(close, &IconButton::clicked, &modal, &AdaptiveModal::dismiss);
    head->addWidget(close);
    column->addLayout(head);

    auto *scroll = new DialogScroll(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(10);
    _name = new RoundedInput(t.name, t.name, QString(), theme, body);
    _name->setObjectName(QStringLiteral("nameInput"));
    _name->setText(name);
    _name->lineEdit()->setAccessibleName(t.name);
    // Pressing Enter in the name field submits, just like the submit button.
    connect(_name, &RoundedInput::submitted, this, &CategoryDialog::_submit);
    fields->addWidget(_name);

    // The same preset keys feed both grids, so an icon key is also a valid colour key; chooseIcon
    // relies on this in the add dialog.
    const QStringList keys = categoryPresetKeys();
    fields->addWidget(partLabel(t.icon, theme, body));
    auto *iconGrid = new QWidget(body);
    auto *iconFlow = new FlowLayout(iconGrid, 8, 8);
    for (const QString &key : keys) {
        auto *option =
            new CircleOption(CircleOption::Kind::icon, key, t.iconOptionName(key), theme, iconGrid);
        // The key is captured by value, so each option reports its own key.
        connect(option, &CircleOption::clicked, this, [this, key] { chooseIcon(key); });
        iconFlow->addWidget(option);
        _icons.append(option);
    }
    fields->addWidget(iconGrid);

    fields->addWidget(partLabel(t.color, theme, body));
    auto *swatchGrid = new QWidget(body);
    auto *swatchFlow = new FlowLayout(swatchGrid, 10, 10);
    for (const QString &key : keys) {
        auto *option = new CircleOption(CircleOption::Kind::swatch, key, t.colorOptionName(key),
                                        theme, swatchGrid);
        connect(option, &CircleOption::clicked, this, [this, key] { chooseColor(key); });
        swatchFlow->addWidget(option);
        _swatches.append(option);
    }
    fields->addWidget(swatchGrid);
    scroll->setWidget(body);
    // The scroll area makes its widget paint the window colour; the dialog's own shows instead.
    body->setAutoFillBackground(false);
    // The viewport is made transparent too, so the dialog's background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addSpacing(6);

    // The add dialog has a single Create button. The edit dialog puts Save, which takes the spare
    // width, beside Delete.
    if (mode == Mode::add) {
        _submitButton = new AppButton(AppButton::Kind::filled, t.create, theme, this);
        _submitButton->setHeight(44);
        column->addWidget(_submitButton);
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        _submitButton = new AppButton(AppButton::Kind::filled, t.save, theme, this);
        _submitButton->setHeight(44);
        _delete = new AppButton(AppButton::Kind::text, t.deleteLabel, theme, this);
        _delete->setObjectName(QStringLiteral("deleteButton"));
        _delete->setHeight(44);
        // Delete is a text button in the danger colour, with a 10% danger overlay when pressed.
        _delete->setStyleFunction([](const Theme &th) {
            ButtonStyle s = ButtonStyle::text(th);
            s.height = 44;
            s.foreground = th.colors().danger;
            s.pressedOverlay = th.colors().danger;
            s.pressedOverlay.setAlphaF(0.10);
            return s;
        });
        connect(_delete, &AppButton::clicked, this, [this] {
            // A remove result carries an empty name along with the current keys; only its action
            // matters to a caller deleting by id.
            _modal.closeWith(CategoryDialogResult{
                CategoryDialogResult::Action::remove, {}, _iconName, _colorKey});
        });
        row->addWidget(_submitButton, 1);
        row->addWidget(_delete);
        column->addLayout(row);
    }
    _submitButton->setObjectName(QStringLiteral("submitButton"));
    connect(_submitButton, &AppButton::clicked, this, &CategoryDialog::_submit);
    // Focusing the dialog puts the cursor in the name field.
    setFocusProxy(_name->lineEdit());
    // Marks the icon and colour keys passed in as chosen.
    _sync();
}

CircleOption *CategoryDialog::iconOption(const QString &key) const
{
    // A linear search that returns null for a key that is not a preset.
    for (CircleOption *o : _icons) {
        if (o->key() == key)
            return o;
    }
    return nullptr;
}

CircleOption *CategoryDialog::swatch(const QString &key) const
{
    for (CircleOption *o : _swatches) {
        if (o->key() == key)
            return o;
    }
    return nullptr;
}

void CategoryDialog::chooseIcon(const QString &key)
{
    _iconName = key;
    // In the add dialog an icon also brings its matching colour; in the edit dialog the colour
    // stays as it is.
    if (_mode == Mode::add)
        _colorKey = key;
    _sync();
}

void CategoryDialog::chooseColor(const QString &key)
{
    _colorKey = key;
    _sync();
}

void CategoryDialog::_sync()
{
    for (CircleOption *o : _icons) {
        o->setChecked(o->key() == _iconName);
        // Every option is repainted, not only those whose state changed.
        o->update();
    }
    for (CircleOption *o : _swatches) {
        o->setChecked(o->key() == _colorKey);
        o->update();
    }
}

void CategoryDialog::_submit()
{
    // Surrounding spaces are dropped, so "  Home " becomes "Home". A name that is empty or all
    // spaces leaves the dialog open without a result.
    const QString name = _name->text().trimmed();
    if (name.isEmpty())
        return;
    _modal.closeWith(
        CategoryDialogResult{CategoryDialogResult::Action::save, name, _iconName, _colorKey});
}

QCoro::Task<std::optional<CategoryDialogResult>>
CategoryDialog::show(QWidget *context, const Theme &theme, Mode mode, QString name,
                     QString iconName, QString colorKey)
{
    // The language is read once, so an open dialog keeps its texts even if the language changes.
    const UiLanguage language = uiLanguageOf(context);
    const SettingsTexts &t = SettingsTexts::of(language);
    ModalOptions options;
    options.maxWidth = kDialogWidth;
    // The modal is at most kDialogWidth wide, and its height is limited by a factor of 0.85.
    options.maxHeightFactor = 0.85;
    options.accessibleName = mode == Mode::add ? t.newCategory : t.editCategory;
    return showAdaptiveModal<CategoryDialogResult>(
        context, theme,
        [&](AdaptiveModal &modal) -> QWidget * {
            return new CategoryDialog(mode, name, iconName, colorKey, language, theme, modal);
        },
        options);
}

} // namespace karvo
