#pragma once

#include "components/ui/ui_language.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace karvo {

class Theme;
class AdaptiveModal;

struct ConfirmDialogTexts {
    QString title;
    QString message;
    QString cancelLabel;      // empty: "Cancel" / "Отмена"
    QString confirmLabel;     // empty: "OK"
    bool destructive = false; // the confirm button in red
};

// The body of a confirmation dialog: title, text and the two buttons.
class ConfirmDialogContent : public QWidget {
    Q_OBJECT
public:
    ConfirmDialogContent(const ConfirmDialogTexts &texts, UiLanguage language, const Theme &theme,
                         AdaptiveModal &modal);
};

// Asks a yes/no question in a modal; true only when the confirm button was pressed.
QCoro::Task<bool> showConfirmDialog(QWidget *context, const Theme &theme, ConfirmDialogTexts texts,
                                    UiLanguage language = UiLanguage::english);

// One answer of a question with several: a full-width button.
struct DialogChoice {
    enum class Look { filled, danger, text };
    QString label;
    Look look = Look::text;
};

// The body of a question with several answers: title, text and one button per answer,
// stacked, so that long labels of either language fit a narrow window.
class ChoiceDialogContent : public QWidget {
    Q_OBJECT
public:
    ChoiceDialogContent(const QString &title, const QString &message,
                        const QList<DialogChoice> &choices, const Theme &theme,
                        AdaptiveModal &modal);
};

// Asks a question with several answers in a modal: the index of the answer pressed, nullopt
// when the dialog was dismissed (Escape, a click outside).
QCoro::Task<std::optional<int>> showChoiceDialog(QWidget *context, const Theme &theme,
                                                 QString title, QString message,
                                                 QList<DialogChoice> choices);

} // namespace karvo
