#pragma once

#include "components/ui/adaptive_modal.h"
#include "components/ui/ui_language.h"
#include "theme/theme.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace karvo {

class AppButton;
class NoteColorCircle;
struct AddNoteSheetTexts;

// Sizes of the note sheet in logical pixels; font sizes are nominal (scaled by the theme).
struct AddNoteSheetStyle {
    // A dialog on expanded windows. It takes its full width there: an expanded window is at
    // least 1024 wide, so the width never falls below the design's 560.
    int dialogWidth = 720;
    int dialogMinHeight = 400;
    int dialogMaxHeight = 680;
    // A bottom sheet elsewhere.
    int sheetMinHeight = 200;
    double sheetMaxHeightFactor = 0.85;

    int padding = 24;
    int sheetTopPadding = 10;
    int grabBarWidth = 36;
    int grabBarHeight = 4;
    int grabBarSpacing = 14;
    int sectionSpacing = 16;
    int fieldSpacing = 12;
    int circleSpacing = 8;
    int fieldRadius = radius::card;
    int fieldPaddingH = 14;
    int fieldPaddingV = 10;
    qreal fieldBorderWidth = 1;
    qreal fieldFocusBorderWidth = 2;
    int saveHeight = 48;
    double titleSize = 20;
    double subjectSize = 17;
    double textSize = 15;
};

inline constexpr AddNoteSheetStyle kAddNoteSheetStyle;

// Colour roles of the note sheet.
struct AddNoteSheetColors {
    QColor title;
    QColor text;
    QColor hint;
    QColor fieldFill;
    QColor fieldBorder;
    QColor fieldFocusBorder;
    QColor grabBar;

    static AddNoteSheetColors fromTheme(const Theme &theme);
};

// What the caller passes in: the note's subject, text and colour when it edits one.
struct NoteSheetInitial {
    std::optional<QString> initialSubject;
    std::optional<QString> initialText;
    std::optional<QString> initialColor;
};

// "subject" and "text" (both trimmed, possibly empty) and, only when a colour is chosen,
// "color" (a text of the note palette).
using NoteSheetResult = QMap<QString, QString>;

// The form in which a note is written or changed: a row of colour circles, a subject and a
// text, and a Save button. It returns what was entered and changes nothing itself.
//
// The widgets are built once; a language or theme change only restyles and relabels them.
class AddNoteSheet : public QWidget {
    Q_OBJECT
public:
    AddNoteSheet(const Theme &theme, NoteSheetInitial initial, UiLanguage language, bool dialog,
                 AdaptiveModal *modal = nullptr, QWidget *parent = nullptr);

    using QWidget::show;
    // Shows the sheet over the window of `context`: a dialog on expanded windows, a bottom
    // sheet with a grab bar otherwise. Completes with the result, or with nothing when the
    // sheet was closed without saving.
    static QCoro::Task<std::optional<NoteSheetResult>> show(QWidget *context, const Theme &theme,
                                                            NoteSheetInitial initial = {});
    // How the sheet is presented: as a dialog or as a bottom sheet.
    static ModalOptions modalOptions(bool dialog);
    // "New note" without an initial text (even an empty one counts as given), else "Edit note".
    static QString titleFor(const NoteSheetInitial &initial, UiLanguage language);

    bool isDialog() const { return _dialog; }
    QString titleText() const;
    std::optional<QString> chosenColor() const { return _color; }
    void chooseColor(std::optional<QString> color);
    QLineEdit *subjectController() const { return _subjectController; }
    QPlainTextEdit *textController() const { return _textController; }
    AppButton *saveButton() const { return _saveButton; }
    // The no-colour circle first, then one per palette colour.
    const QList<NoteColorCircle *> &colorCircles() const { return _circles; }
    QWidget *grabBar() const { return _grabBar; }

    // The result for what is entered now; nothing when subject and text are both blank.
    std::optional<NoteSheetResult> result() const;
    // Closes the modal with the result; does nothing while both fields are blank.
    void _submit();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void _createWidgets();
    void _setTexts();
    void _applyTheme();
    void _applyColor();
    const AddNoteSheetTexts &_texts() const;

    const Theme &_theme;
    UiLanguage _language;
    const bool _dialog;
    const bool _editing;
    QPointer<AdaptiveModal> _modal;
    AddNoteSheetColors _colors; // read by the painted parts
    std::optional<QString> _color;

    QWidget *_grabBar = nullptr;
    QLabel *_title = nullptr;
    QList<NoteColorCircle *> _circles;
    QWidget *_subjectBox = nullptr;
    QLineEdit *_subjectController = nullptr;
    QWidget *_textBox = nullptr;
    QPlainTextEdit *_textController = nullptr;
    AppButton *_saveButton = nullptr;
};

} // namespace karvo
