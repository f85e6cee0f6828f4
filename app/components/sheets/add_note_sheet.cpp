/*
 * Builds and runs the form for writing or changing a note. The constructor screens the initial
 * colour, creates every widget once, fills the fields, labels them, marks the chosen circle and
 * then styles everything from the theme. The sheet owns one colour struct, `_colors`. The painted
 * grab bar and field boxes hold a pointer to it, so a theme change refills that struct in place
 * and repaints them. Save runs `_submit`, which closes the modal with `result()`. The static
 * `show` chooses between a dialog and a bottom sheet and awaits the modal's answer.
 */
#include "components/sheets/add_note_sheet.h"

#include "components/ui/ui_language.h"
#include "components/sheets/add_note_sheet_texts.h"
#include "components/sheets/note_color_circle.h"
#include "components/ui/app_button.h"
#include "theme/theme_modal.h"
#include "utils/note_palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace karvo {

namespace {

// Short alias for the fixed sizes, used by the helper widgets and by the sheet alike.
const AddNoteSheetStyle &S = kAddNoteSheetStyle;

// The small bar at the top of a bottom sheet.
class GrabBar : public QWidget {
public:
    // `colors` points at the sheet's own `_colors`, and the sheet is this bar's parent. Each paint
    // therefore reads the colour that is current at that moment.
    GrabBar(const AddNoteSheetColors *colors, QWidget *parent) : QWidget(parent), _colors(colors)
    {
        setFixedSize(S.grabBarWidth, S.grabBarHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_colors->grabBar);
        // A corner radius of half the height gives round ends. With a height of 4 the radius is 2.
        const qreal r = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()), r, r);
    }

private:
    const AddNoteSheetColors *_colors;
};

// The rounded box around an input; its border turns into the accent while the input has
// the focus.
class FieldBox : public QWidget {
public:
    // The editor is laid out inside this box's padding. The box watches the editor for focus
    // changes, and its focus proxy sends focus given to the box on to the editor.
    FieldBox(QWidget *editor, const AddNoteSheetColors *colors, QWidget *parent)
        : QWidget(parent), _editor(editor), _colors(colors)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(S.fieldPaddingH, S.fieldPaddingV, S.fieldPaddingH, S.fieldPaddingV);
        row->addWidget(editor);
        editor->installEventFilter(this);
        setFocusProxy(editor);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Focus events go to the editor and not to the box. Without this repaint, the border would
        // keep its old width and colour until some other update.
        if (watched == _editor &&
            (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool focused = _editor->hasFocus();
        // A pen is stroked centred on the path, so the box is inset by half the pen width to keep
        // the stroke inside the widget. The radius shrinks by the same amount so the outer edge
        // keeps `fieldRadius`. Focused: width 2, half 1, so the box is inset 1 on each side and
        // drawn with radius `fieldRadius` − 1.
        const qreal width = focused ? S.fieldFocusBorderWidth : S.fieldBorderWidth;
        const qreal half = width / 2;
        const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
        p.setPen(QPen(focused ? _colors->fieldFocusBorder : _colors->fieldBorder, width));
        p.setBrush(_colors->fieldFill);
        p.drawRoundedRect(box, S.fieldRadius - half, S.fieldRadius - half);
    }

private:
    QWidget *_editor;
    const AddNoteSheetColors *_colors;
};

// Base and Window are made transparent so the field box's fill shows through the editors, which
// are drawn without frames.
void setTextColors(QWidget *w, const AddNoteSheetColors &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c.title);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::PlaceholderText, c.hint);
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    w->setPalette(p);
}

} // namespace

AddNoteSheetColors AddNoteSheetColors::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    AddNoteSheetColors s;
    s.title = c.text;
    s.text = c.text;
    s.hint = c.textSecondary;
    s.fieldFill = c.neutralFill;
    s.fieldBorder = c.divider;
    s.fieldFocusBorder = c.accent;
    // The grab bar uses the secondary text colour at 45% opacity.
    s.grabBar = c.textSecondary;
    s.grabBar.setAlphaF(0.45);
    return s;
}

// `_editing` depends only on whether an initial text is present, so an empty initial text still
// means "Edit note".
AddNoteSheet::AddNoteSheet(const Theme &theme, NoteSheetInitial initial, UiLanguage language,
                           bool dialog, AdaptiveModal *modal, QWidget *parent)
    : QWidget(parent), _theme(theme), _language(language), _dialog(dialog),
      _editing(initial.initialText.has_value()), _modal(modal),
      _colors(AddNoteSheetColors::fromTheme(theme))
{
    setObjectName(QStringLiteral("addNoteSheet"));
    // A colour outside the palette is no colour: the note views show none for it.
    if (initial.initialColor && NotePalette::contains(*initial.initialColor))
        _color = initial.initialColor;
    // The widgets must exist first: the fields, the labels and the circle marks set below all use
    // them.
    _createWidgets();
    _subjectController->setText(initial.initialSubject.value_or(QString()));
    _textController->setPlainText(initial.initialText.value_or(QString()));
    _setTexts();
    _applyColor();
    connect(&theme, &Theme::changed, this, &AddNoteSheet::_applyTheme);
    _applyTheme();
}

void AddNoteSheet::_createWidgets()
{
    const AddNoteSheetColors *colors = &_colors;
    auto *column = new QVBoxLayout(this);
    // A dialog has no grab bar and takes the full top padding. A bottom sheet uses the smaller top
    // padding and puts the bar there.
    column->setContentsMargins(S.padding, _dialog ? S.padding : S.sheetTopPadding, S.padding,
                               S.padding);
    column->setSpacing(0);

    if (!_dialog) {
        _grabBar = new GrabBar(colors, this);
        column->addWidget(_grabBar, 0, Qt::AlignHCenter);
        column->addSpacing(S.grabBarSpacing);
    }

    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("noteSheetTitle"));
    column->addWidget(_title);
    column->addSpacing(S.sectionSpacing);

    // The circles keep room for their focus rings; the spacing between the circles
    // themselves stays as designed.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // Each circle reserves `focusMargin` on each side for its ring. The layout spacing is reduced
    // by that room so the visible gap stays `circleSpacing`. With a `focusMargin` of 3, the
    // spacing becomes 8 − 6 = 2. `std::max` stops it going below 0.
    const int ringRoom = 2 * NoteColorCircleStyle().focusMargin;
    row->setSpacing(std::max(0, S.circleSpacing - ringRoom));
    // The no-colour choice comes first, then the palette in order. `_setTexts` relies on this
    // order when it names the circles. Each click lambda captures its own choice by value.
    QList<std::optional<QString>> choices{std::nullopt};
    for (const QString &c : NotePalette::colors())
        choices.append(c);
    for (const std::optional<QString> &choice : choices) {
        auto *circle = new NoteColorCircle(choice, _theme, this);
        connect(circle, &NoteColorCircle::clicked, this, [this, choice] { chooseColor(choice); });
        _circles.append(circle);
        row->addWidget(circle);
    }
    row->addStretch(1);
    // Flush with the fields: the first circle's ring room hangs into the padding.
    row->setContentsMargins(-ringRoom / 2, 0, 0, 0);
    column->addLayout(row);
    column->addSpacing(S.sectionSpacing);

    _subjectController = new QLineEdit(this);
    _subjectController->setObjectName(QStringLiteral("noteSubjectField"));
    _subjectController->setFrame(false);
    _subjectBox = new FieldBox(_subjectController, colors, this);
    column->addWidget(_subjectBox);
    column->addSpacing(S.fieldSpacing);

    _textController = new QPlainTextEdit(this);
    _textController->setObjectName(QStringLiteral("noteTextField"));
    _textController->setFrameShape(QFrame::NoFrame);
    _textController->setTabChangesFocus(true); // Tab leaves the text, as everywhere else
    _textController->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    _textController->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A zero document margin lines the text up with the subject's text. A viewport without fill
    // lets the field box's fill show.
    _textController->document()->setDocumentMargin(0);
    _textController->viewport()->setAutoFillBackground(false);
    _textController->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _textBox = new FieldBox(_textController, colors, this);
    // The text box gets stretch 1, so it alone takes the height that is left over.
    column->addWidget(_textBox, 1);
    column->addSpacing(S.sectionSpacing);

    // The button starts without a label; `_setTexts` gives it one.
    _saveButton = new AppButton(AppButton::Kind::filled, QString(), _theme, this);
    _saveButton->setObjectName(QStringLiteral("noteSaveButton"));
    _saveButton->setHeight(S.saveHeight);
    _saveButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_saveButton, &AppButton::clicked, this, &AddNoteSheet::_submit);
    column->addWidget(_saveButton);

    // The sheet opens in the subject.
    setFocusProxy(_subjectController);
}

// Looks the texts up for the current `_language`, which `changeEvent` may change.
const AddNoteSheetTexts &AddNoteSheet::_texts() const
{
    return AddNoteSheetTexts::of(_language);
}

// Applies the same rule as `_setTexts`, but without a sheet. `show` uses it to name the modal
// before the sheet exists.
QString AddNoteSheet::titleFor(const NoteSheetInitial &initial, UiLanguage language)
{
    const AddNoteSheetTexts &t = AddNoteSheetTexts::of(language);
    return initial.initialText.has_value() ? t.editNote : t.newNote;
}

QString AddNoteSheet::titleText() const
{
    return _title->text();
}

void AddNoteSheet::_setTexts()
{
    const AddNoteSheetTexts &t = _texts();
    const QString title = _editing ? t.editNote : t.newNote;
    _title->setText(title);
    setAccessibleName(title);
    if (_modal)
        _modal->setAccessibleTitle(title);
    _subjectController->setPlaceholderText(t.subjectHint);
    _subjectController->setAccessibleName(t.subjectHint);
    _textController->setPlaceholderText(t.textHint);
    _textController->setAccessibleName(t.textHint);
    _saveButton->setText(t.save);
    // Circle 0 is "no colour". Circle i names palette colour i − 1. `value()` gives an empty name
    // when the name list is shorter than the palette.
    for (int i = 0; i < _circles.size(); ++i) {
        const QString name = i == 0 ? t.noColor : t.colorNames.value(i - 1);
        _circles[i]->setAccessibleName(name);
        _circles[i]->setToolTip(name);
    }
}

void AddNoteSheet::_applyTheme()
{
    // The struct is reassigned in place rather than replaced, because the grab bar and the field
    // boxes keep pointers to this member.
    _colors = AddNoteSheetColors::fromTheme(_theme);
    const AddNoteSheetColors &colors = _colors;
    _title->setFont(_theme.font(S.titleSize, 700));
    setTextColors(_title, colors);
    _subjectController->setFont(_theme.font(S.subjectSize, 700));
    setTextColors(_subjectController, colors);
    _textController->setFont(_theme.font(S.textSize));
    setTextColors(_textController, colors);
    setTextColors(_textController->viewport(), colors);
    // The subject's minimum height follows its font: the line height plus 8.
    _subjectController->setMinimumHeight(QFontMetrics(_subjectController->font()).height() + 8);
    update();
    // `_grabBar` is null for a dialog, hence the check. These widgets paint from `_colors` and
    // only pick up the new values once they repaint.
    for (QWidget *w : {_grabBar, _subjectBox, _textBox})
        if (w)
            w->update();
}

void AddNoteSheet::chooseColor(std::optional<QString> color)
{
    // A colour outside the palette becomes no colour, as in the constructor.
    if (color && !NotePalette::contains(*color))
        color.reset();
    _color = std::move(color);
    _applyColor();
}

void AddNoteSheet::_applyColor()
{
    // A circle is marked chosen only when its colour text equals `_color`. Every other circle is
    // cleared.
    for (NoteColorCircle *circle : _circles)
        circle->setChosen(circle->colorText() == _color);
}

std::optional<NoteSheetResult> AddNoteSheet::result() const
{
    // Both texts are trimmed, and one non-blank field is enough. Subject "  " with text " hi "
    // gives subject "" and text "hi".
    const QString subject = _subjectController->text().trimmed();
    const QString text = _textController->toPlainText().trimmed();
    if (subject.isEmpty() && text.isEmpty())
        return std::nullopt;
    NoteSheetResult r;
    r.insert(QStringLiteral("subject"), subject);
    r.insert(QStringLiteral("text"), text);
    if (_color)
        r.insert(QStringLiteral("color"), *_color);
    return r;
}

void AddNoteSheet::_submit()
{
    std::optional<NoteSheetResult> r = result();
    if (!r)
        return; // nothing entered: the sheet stays open
    // `_modal` is a `QPointer`. When the modal is gone, or the sheet stands alone, nothing is
    // delivered.
    if (_modal)
        _modal->closeWith(std::move(*r));
}

QSize AddNoteSheet::sizeHint() const
{
    // The text fills whatever height the modal allows.
    return {QWidget::sizeHint().width(), QWIDGETSIZE_MAX};
}

void AddNoteSheet::changeEvent(QEvent *event)
{
    // Only a locale change can change the language. The texts are reset only when the language
    // derived from the widget really differs.
    if (event->type() == QEvent::LocaleChange) {
        const UiLanguage language = uiLanguageOf(this);
        if (language != _language) {
            _language = language;
            _setTexts();
        }
    }
    QWidget::changeEvent(event);
}

ModalOptions AddNoteSheet::modalOptions(bool dialog)
{
    ModalOptions options;
    // A dialog has a width cap and fixed height bounds. A bottom sheet has a minimum height, and
    // its maximum is a fraction (0.85) given by `maxHeightFactor`.
    if (dialog) {
        options.maxWidth = S.dialogWidth;
        options.minHeight = S.dialogMinHeight;
        options.maxHeight = S.dialogMaxHeight;
    } else {
        options.bottomSheet = true;
        options.minHeight = S.sheetMinHeight;
        options.maxHeightFactor = S.sheetMaxHeightFactor;
    }
    return options;
}

QCoro::Task<std::optional<NoteSheetResult>> AddNoteSheet::show(QWidget *context, const Theme &theme,
                                                               NoteSheetInitial initial)
{
    // Expanded windows get a dialog; every other device type gets a bottom sheet with a grab bar.
    // The language is taken from `context`, before the sheet exists.
    const bool dialog = getDeviceType(context) == DeviceType::expanded;
    const UiLanguage language = uiLanguageOf(context);
    ModalOptions options = modalOptions(dialog);
    options.accessibleName = titleFor(initial, language);
    return showAdaptiveModal<NoteSheetResult>(
        context, theme,
        [&](AdaptiveModal &modal) -> QWidget * {
            return new AddNoteSheet(theme, initial, language, dialog, &modal);
        },
        options);
}

} // namespace karvo
