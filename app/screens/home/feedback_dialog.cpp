/*
 * Builds the feedback form shown inside an adaptive modal and opens it as an awaitable dialog. The
 * form lays out a title, a one-line subject, a multi-line content box and Cancel/Send buttons, and
 * ties its closing to the AdaptiveModal it is given. Cancel dismisses the modal. Send, or
 * submitting the subject, goes through _trySend, which closes with the message only when the
 * subject is not blank. showFeedbackDialog reads the UI language from its context widget and
 * passes showAdaptiveModal a factory that creates the form inside the modal.
 */
#include "screens/home/feedback_dialog.h"

#include "components/ui/app_button.h"
#include "components/ui/rounded_input.h"
#include "screens/home/home_texts.h"
#include "theme/theme_modal.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace karvo {

namespace {
// This is how many lines of text the content box shows before it scrolls.
constexpr int kVisibleContentLines = 4;
constexpr int kPadding = 20;
constexpr int kSpacing = 12;
} // namespace

FeedbackForm::FeedbackForm(UiLanguage language, const Theme &theme, AdaptiveModal &modal)
    : _modal(modal)
{
    const HomeTexts &texts = HomeTexts::of(language);
    const ThemeColors &c = theme.colors();
    setObjectName(QStringLiteral("feedbackForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto *title = new QLabel(texts.feedbackTitle, this);
    title->setFont(theme.font(17, 700));
    title->setWordWrap(true);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, c.text);
    title->setPalette(titlePalette);
    column->addWidget(title);

    _subject = new RoundedInput(texts.subject, texts.subjectHint, QString(), theme, this);
    _subject->setObjectName(QStringLiteral("feedbackSubject"));
    _subject->lineEdit()->setAccessibleName(texts.subject);
    column->addWidget(_subject);

    auto *contentLabel = new QLabel(texts.content, this);
    contentLabel->setFont(theme.font(12, 500));
    QPalette labelPalette = contentLabel->palette();
    labelPalette.setColor(QPalette::WindowText, c.textSecondary);
    contentLabel->setPalette(labelPalette);
    column->addWidget(contentLabel);

    _content = new QPlainTextEdit(this);
    _content->setObjectName(QStringLiteral("feedbackContent"));
    _content->setPlaceholderText(texts.contentHint);
    _content->setAccessibleName(texts.content);
    // Tab moves the focus on instead of inserting a tab character, so the keyboard can reach the
    // buttons.
    _content->setTabChangesFocus(true);
    _content->setFont(theme.font(15));
    const int lineHeight = QFontMetrics(_content->font()).lineSpacing();
    // The height is the visible lines times the font's line spacing, plus a fixed 24 px for the
    // box's padding and frame. For example, a 20 px line spacing gives 4 × 20 + 24 = 104 px.
    _content->setFixedHeight(kVisibleContentLines * lineHeight + 24);
    // The colours are read from the theme once, when the form is built.
    _content->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: "
                       "1px solid %3; border-radius: 14px; padding: 8px; }"
                       "QPlainTextEdit:focus { border-color: %4; }")
            .arg(c.neutralFill.name(), c.text.name(), c.divider.name(), c.accent.name()));
    // Making the content box the label's buddy means the label's mnemonic moves the focus into the
    // box.
    contentLabel->setBuddy(_content);
    column->addWidget(_content);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancel = new AppButton(AppButton::Kind::text, texts.cancel, theme, this);
    _cancel->setObjectName(QStringLiteral("feedbackCancel"));
    _send = new AppButton(AppButton::Kind::filled, texts.send, theme, this);
    _send->setObjectName(QStringLiteral("feedbackSend"));
    buttons->addWidget(_cancel);
    buttons->addWidget(_send);
    column->addLayout(buttons);

    connect(_cancel, &QAbstractButton::clicked, &modal, &AdaptiveModal::dismiss);
    // Escape or a click beside the dialog asks first once something is written.
    modal.setDismissGuard([this] {
        return !_subject->text().trimmed().isEmpty() ||
               !_content->toPlainText().trimmed().isEmpty();
    });
    connect(_send, &QAbstractButton::clicked, this, &FeedbackForm::_trySend);
    // Submitting in the subject line takes the same path as the Send button.
    connect(_subject, &RoundedInput::submitted, this, &FeedbackForm::_trySend);
    setAccessibleName(texts.feedbackTitle);
}

std::optional<FeedbackMessage> FeedbackForm::message() const
{
    // The subject is trimmed before the blank check, so "   " counts as empty and yields no
    // message.
    const QString subject = _subject->text().trimmed();
    if (subject.isEmpty())
        return std::nullopt;
    // The content is trimmed too, but it may end up empty.
    return FeedbackMessage{subject, _content->toPlainText().trimmed()};
}

void FeedbackForm::_trySend()
{
    // With a blank subject the modal stays open and the focus returns to the subject field, where
    // the input is missing.
    if (std::optional<FeedbackMessage> m = message())
        _modal.closeWith(*m);
    else
        _subject->lineEdit()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<std::optional<FeedbackMessage>> showFeedbackDialog(QWidget *context, const Theme &theme)
{
    // The language is resolved now and captured by value. The theme is captured by reference, so
    // it must outlive the modal.
    const UiLanguage language = uiLanguageOf(context);
    ModalOptions options;
    options.accessibleName = HomeTexts::of(language).feedbackTitle;
    return showAdaptiveModal<FeedbackMessage>(
        context, theme,
        [language, &theme](AdaptiveModal &modal) -> QWidget * {
            return new FeedbackForm(language, theme, modal);
        },
        options);
}

} // namespace karvo
