#pragma once

#include "components/ui/ui_language.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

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

} // namespace karvo
