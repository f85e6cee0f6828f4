/*
 * Builds the bodies of a yes/no dialog and of a dialog with several answers, and the functions
 * that show them through showAdaptiveModal. Each body receives the AdaptiveModal and closes it
 * from its buttons' clicked signals: confirm closes with true, a choice with its index, and cancel
 * through dismiss. showConfirmDialog reads a dismissed modal, which gives no value, as false,
 * while showChoiceDialog passes the empty optional on.
 */
#include "components/ui/confirm_dialog.h"

#include "components/ui/app_button.h"
#include "theme/theme_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace karvo {

ConfirmDialogContent::ConfirmDialogContent(const ConfirmDialogTexts &texts, UiLanguage language,
                                           const Theme &theme, AdaptiveModal &modal)
{
    const bool ru = language == UiLanguage::russian;
    const ThemeColors &c = theme.colors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);

    // The title and message wrap, so long texts make the dialog taller within the modal's maxWidth
    // of 400.
    auto *title = new QLabel(texts.title, this);
    title->setFont(theme.font(18, 700));
    title->setWordWrap(true);
    QPalette tp = title->palette();
    tp.setColor(QPalette::WindowText, c.text);
    title->setPalette(tp);
    column->addWidget(title);

    // The message label is created only for a non-empty message, so the column has no empty gap.
    if (!texts.message.isEmpty()) {
        auto *message = new QLabel(texts.message, this);
        message->setFont(theme.font(14));
        message->setWordWrap(true);
        QPalette mp = message->palette();
        mp.setColor(QPalette::WindowText, c.text);
        message->setPalette(mp);
        column->addWidget(message);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // An empty cancel label falls back to the language's word; the confirm fallback is "OK" in
    // both languages.
    auto *cancel = new AppButton(AppButton::Kind::text,
                                 texts.cancelLabel.isEmpty()
                                     ? (ru ? QStringLiteral("Отмена") : QStringLiteral("Cancel"))
                                     : texts.cancelLabel,
                                 theme, this);
    auto *confirm = new AppButton(
        AppButton::Kind::text,
        texts.confirmLabel.isEmpty() ? QStringLiteral("OK") : texts.confirmLabel, theme, this);
    if (texts.destructive) {
        // A destructive confirm keeps the text button look but takes the theme's danger colour,
        // with a pressed overlay of that colour at 10% opacity.
        confirm->setStyleFunction([](const Theme &t) {
            ButtonStyle s = ButtonStyle::text(t);
            s.foreground = t.colors().danger;
            s.pressedOverlay = t.colors().danger;
            s.pressedOverlay.setAlphaF(0.10);
            return s;
        });
    }
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addSpacing(4);
    column->addLayout(buttons);

    // Cancel closes the modal with no value, which showConfirmDialog turns into false.
    connect(cancel, &AppButton::clicked, &modal, &AdaptiveModal::dismiss);
    connect(confirm, &AppButton::clicked, &modal, [&modal] { modal.closeWith(true); });
    setAccessibleName(texts.title);
}

ChoiceDialogContent::ChoiceDialogContent(const QString &title, const QString &message,
                                         const QList<DialogChoice> &choices, const Theme &theme,
                                         AdaptiveModal &modal)
{
    const ThemeColors &c = theme.colors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);

    auto *heading = new QLabel(title, this);
    heading->setFont(theme.font(18, 700));
    heading->setWordWrap(true);
    QPalette tp = heading->palette();
    tp.setColor(QPalette::WindowText, c.text);
    heading->setPalette(tp);
    column->addWidget(heading);

    if (!message.isEmpty()) {
        auto *text = new QLabel(message, this);
        text->setFont(theme.font(14));
        text->setWordWrap(true);
        QPalette mp = text->palette();
        mp.setColor(QPalette::WindowText, c.text);
        text->setPalette(mp);
        column->addWidget(text);
    }
    column->addSpacing(4);

    // Choices keep their order: the first in the list is the top button.
    for (int i = 0; i < choices.size(); ++i) {
        const DialogChoice &choice = choices.at(i);
        auto *button =
            new AppButton(choice.look == DialogChoice::Look::filled ? AppButton::Kind::filled
                                                                    : AppButton::Kind::text,
                          choice.label, theme, this);
        // Buttons are named choice0, choice1 and so on, after their index in choices.
        button->setObjectName(QStringLiteral("choice%1").arg(i));
        // Expanding width makes every answer span the column, one per row.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (choice.look == DialogChoice::Look::danger) {
            button->setStyleFunction([](const Theme &t) {
                ButtonStyle s = ButtonStyle::text(t);
                s.foreground = t.colors().danger;
                s.pressedOverlay = t.colors().danger;
                s.pressedOverlay.setAlphaF(0.10);
                return s;
            });
        }
        column->addWidget(button);
        // The index is captured by value, so the third button closes the modal with 2.
        connect(button, &AppButton::clicked, &modal, [&modal, i] { modal.closeWith(i); });
    }
    setAccessibleName(title);
}

namespace {

QCoro::Task<bool> confirmed(QCoro::Task<std::optional<bool>> answer)
{
    const std::optional<bool> result = co_await std::move(answer);
    // A dismissed modal yields an empty optional, read here as not confirmed.
    co_return result.value_or(false);
}

} // namespace

QCoro::Task<bool> showConfirmDialog(QWidget *context, const Theme &theme, ConfirmDialogTexts texts,
                                    UiLanguage language)
{
    ModalOptions options;
    options.maxWidth = 400;
    // The modal's accessible name is the dialog title, as is the content's own.
    options.accessibleName = texts.title;
    auto answer = showAdaptiveModal<bool>(
        context, theme,
        [&](AdaptiveModal &modal) -> QWidget * {
            return new ConfirmDialogContent(texts, language, theme, modal);
        },
        options);
    return confirmed(std::move(answer));
}

// As a coroutine, this keeps its by-value title, message and choices in its frame while it waits,
// so the builder's references to them stay valid.
QCoro::Task<std::optional<int>> showChoiceDialog(QWidget *context, const Theme &theme,
                                                 QString title, QString message,
                                                 QList<DialogChoice> choices)
{
    ModalOptions options;
    options.maxWidth = 400;
    options.accessibleName = title;
    // Built apart from the co_await: GCC 12 mishandles a capturing lambda inside one.
    const std::function<QWidget *(AdaptiveModal &)> builder =
        [&](AdaptiveModal &modal) -> QWidget * {
        return new ChoiceDialogContent(title, message, choices, theme, modal);
    };
    QCoro::Task<std::optional<int>> answer =
        showAdaptiveModal<int>(context, theme, builder, std::move(options));
    co_return co_await std::move(answer);
}

} // namespace karvo
