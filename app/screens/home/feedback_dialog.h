#pragma once

#include "components/ui/ui_language.h"

#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace karvo {

class AdaptiveModal;
class AppButton;
class RoundedInput;
class Theme;

struct FeedbackMessage {
    QString subject; // trimmed, never empty
    QString content; // trimmed, may be empty
};

// The form of a suggestion, idea or question: a subject on one line and the content on
// several. Send closes with the trimmed texts; an empty subject keeps the form open.
class FeedbackForm : public QWidget {
    Q_OBJECT
public:
    FeedbackForm(UiLanguage language, const Theme &theme, AdaptiveModal &modal);

    RoundedInput *subject() const { return _subject; }
    QPlainTextEdit *content() const { return _content; }
    AppButton *sendButton() const { return _send; }
    AppButton *cancelButton() const { return _cancel; }

    // The message to send, or nothing while the subject is blank.
    std::optional<FeedbackMessage> message() const;

private:
    void _trySend();

    AdaptiveModal &_modal;
    RoundedInput *_subject;
    QPlainTextEdit *_content;
    AppButton *_cancel;
    AppButton *_send;
};

// Opens the form over the window of `context`; completes with the message, or with nothing
// when cancelled.
QCoro::Task<std::optional<FeedbackMessage>> showFeedbackDialog(QWidget *context,
                                                               const Theme &theme);

} // namespace karvo
