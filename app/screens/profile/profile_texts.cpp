/*
 * Holds the English and Russian sets of every text on the profile page, each filled field by
 * field. ProfileTexts::of builds both sets once and hands out references to them. Sections and the
 * page read labels, hints, dialog texts and error messages from the set of the widget's language.
 * A field that one builder does not set stays an empty QString in that language.
 */
#include "screens/profile/profile_texts.h"

namespace karvo {

namespace {

// Every field of ProfileTexts must be set here, or the English UI shows a blank label or button
// for it.
ProfileTexts english()
{
    ProfileTexts t;
    t.profile = QStringLiteral("Profile");
    t.withoutRegistration = QStringLiteral("Without registration");
    t.registered = QStringLiteral("Registered");
    t.appleId = QStringLiteral("Apple ID");
    // username and phone label the ProfileField rows that ProfileScreen::_apply fills.
    t.username = QStringLiteral("Username");
    t.email = QStringLiteral("Email");
    t.sendPasswordToEmail = QStringLiteral("Send password to email");
    t.changeEmail = QStringLiteral("Change email");
    // cancel is also the third choice of the dialog shown before an anonymous account signs out.
    t.cancel = QStringLiteral("Cancel");
    t.addEmailForRecovery = QStringLiteral("Add email for password recovery.");
    t.sendCode = QStringLiteral("Send code");
    // Ends in a space, so the text that follows it is not run together with it.
    t.codeSentTo = QStringLiteral("Code sent to ");
    t.code = QStringLiteral("Code");
    // The limits in these hints (six digits, six characters) are plain text; nothing in this file
    // checks them.
    t.codeHint = QStringLiteral("6-digit code");
    t.verify = QStringLiteral("Verify");
    t.resend = QStringLiteral("Resend");
    t.emailConfirmed = QStringLiteral("Email confirmed!");
    t.changePassword = QStringLiteral("Change password");
    t.currentPassword = QStringLiteral("Current password");
    t.currentPasswordHint = QStringLiteral("current password");
    t.newPassword = QStringLiteral("New password");
    t.confirmPassword = QStringLiteral("Confirm password");
    t.minimumSixCharacters = QStringLiteral("minimum 6 characters");
    t.repeatPassword = QStringLiteral("repeat password");
    t.savePassword = QStringLiteral("Save password");
    t.passwordChanged = QStringLiteral("Password changed successfully!");
    t.passwordsDontMatch = QStringLiteral("Passwords don't match");
    t.passwordTooShort = QStringLiteral("Password must be at least 6 characters.");
    t.phone = QStringLiteral("Phone");
    t.resetPasswordTitle = QStringLiteral("Reset password?");
    t.resetPasswordText = QStringLiteral("A new password will be generated and sent to your "
                                         "email. The current password will become invalid.");
    t.send = QStringLiteral("Send");
    t.newPasswordSent = QStringLiteral("New password sent to your email!");
    t.telegram = QStringLiteral("Telegram");
    t.telegramLine = QStringLiteral("Quickly add tasks and notes via Telegram bot.");
    t.connectTelegram = QStringLiteral("Connect Telegram");
    t.linkReady = QStringLiteral("Link ready! Opening Telegram...");
    t.linkFailed = QStringLiteral("Failed to generate link. Try again.");
    t.disconnectTelegram = QStringLiteral("Disconnect Telegram from your account?");
    t.unlink = QStringLiteral("Unlink");
    // Reads the same as connectTelegram in both languages, so the two states look alike.
    t.refreshTelegram = QStringLiteral("Connect Telegram");
    t.createAccount = QStringLiteral("Create account");
    t.createAccountLine = QStringLiteral("Set a login and password to sign in from other devices.");
    t.password = QStringLiteral("Password");
    // Ends in a space, so a sample login placed after it stays separate.
    t.exampleLoginPrefix = QStringLiteral("e.g. ");
    t.accountCreated = QStringLiteral("Account created! You can now sign in from other devices.");
    // A prefix ending in a space, like codeSentTo.
    t.accountWillBeDeletedOn = QStringLiteral("Account will be deleted on ");
    t.cancelDeletion = QStringLiteral("Cancel deletion");
    t.signOut = QStringLiteral("Sign out");
    t.deleteAccount = QStringLiteral("Delete account");
    t.deleteAccountTitle = QStringLiteral("Delete account?");
    // Signing in keeps the deletion scheduled: only "Cancel deletion" restores the account.
    t.deleteAccountText =
        QStringLiteral("Your account will be permanently deleted in 90 days. Until then you can "
                       "restore it with \"Cancel deletion\" in your profile.");
    t.deletionScheduled = QStringLiteral("Account deletion scheduled");
    // ProfileScreen::_signOut uses this as the dialog body under the signOut title, with the
    // choices createAccount, signOutAnyway and cancel.
    t.anonymousSignOutText = QStringLiteral("You are not registered: signing out loses access "
                                            "to your tasks. Create an account first?");
    t.signOutAnyway = QStringLiteral("Sign out anyway");
    t.changeAddress = QStringLiteral("Change address");
    // ProfileScreen::_setTexts hands these to every RoundedInput as the eye toggle's tooltips.
    t.showPassword = QStringLiteral("Show password");
    t.hidePassword = QStringLiteral("Hide password");
    t.usernameTaken = QStringLiteral("This username is already taken. Choose another.");
    // The range uses an en dash; like the other limits here, it is text only.
    t.usernameRule = QStringLiteral("Username: 3–30 characters, only letters, numbers and _.");
    t.emailInUse = QStringLiteral("This email is already in use.");
    t.invalidEmail = QStringLiteral("Invalid email format.");
    t.invalidCode = QStringLiteral("Invalid verification code.");
    t.codeExpired = QStringLiteral("Code expired. Request a new one.");
    t.failedToSend = QStringLiteral("Failed to send email. Try again later.");
    t.enterEmailFirst = QStringLiteral("Enter email first.");
    t.emailNotVerified = QStringLiteral("Email not verified.");
    t.wrongCurrentPassword = QStringLiteral("Wrong current password.");
    t.noPasswordSet = QStringLiteral("No password set for this account.");
    // Ends in a space, so what follows it stays separate.
    t.errorPrefix = QStringLiteral("Error: ");
    return t;
}

// Sets the same fields as english(), in the same order; a field added to ProfileTexts needs a line
// in both builders, or this language shows an empty string for it.
ProfileTexts russian()
{
    ProfileTexts t;
    t.profile = QStringLiteral("Профиль");
    t.withoutRegistration = QStringLiteral("Без регистрации");
    t.registered = QStringLiteral("Зарегистрирован");
    // Apple ID, Email and Telegram are kept as they are in English.
    t.appleId = QStringLiteral("Apple ID");
    t.username = QStringLiteral("Логин");
    t.email = QStringLiteral("Email");
    t.sendPasswordToEmail = QStringLiteral("Отправить пароль на почту");
    t.changeEmail = QStringLiteral("Сменить почту");
    t.cancel = QStringLiteral("Отмена");
    t.addEmailForRecovery = QStringLiteral("Добавьте почту для восстановления пароля.");
    t.sendCode = QStringLiteral("Отправить код");
    t.codeSentTo = QStringLiteral("Код отправлен на ");
    t.code = QStringLiteral("Код");
    t.codeHint = QStringLiteral("6-значный код");
    t.verify = QStringLiteral("Подтвердить");
    t.resend = QStringLiteral("Повторить");
    t.emailConfirmed = QStringLiteral("Почта подтверждена!");
    t.changePassword = QStringLiteral("Изменить пароль");
    t.currentPassword = QStringLiteral("Текущий пароль");
    t.currentPasswordHint = QStringLiteral("текущий пароль");
    t.newPassword = QStringLiteral("Новый пароль");
    t.confirmPassword = QStringLiteral("Подтвердите пароль");
    t.minimumSixCharacters = QStringLiteral("минимум 6 символов");
    t.repeatPassword = QStringLiteral("повторите пароль");
    t.savePassword = QStringLiteral("Сохранить пароль");
    t.passwordChanged = QStringLiteral("Пароль успешно изменён!");
    t.passwordsDontMatch = QStringLiteral("Пароли не совпадают");
    t.passwordTooShort = QStringLiteral("Пароль должен быть не менее 6 символов.");
    t.phone = QStringLiteral("Телефон");
    t.resetPasswordTitle = QStringLiteral("Сбросить пароль?");
    t.resetPasswordText = QStringLiteral("Новый пароль будет сгенерирован и отправлен на вашу "
                                         "почту. Текущий пароль станет недействительным.");
    t.send = QStringLiteral("Отправить");
    t.newPasswordSent = QStringLiteral("Новый пароль отправлен на почту!");
    t.telegram = QStringLiteral("Telegram");
    t.telegramLine = QStringLiteral("Быстрое добавление задач и заметок через Telegram-бота.");
    t.connectTelegram = QStringLiteral("Подключить Telegram");
    t.linkReady = QStringLiteral("Ссылка готова! Открываю Telegram...");
    t.linkFailed = QStringLiteral("Не удалось сгенерировать ссылку. Попробуйте ещё раз.");
    t.disconnectTelegram = QStringLiteral("Отвязать Telegram от аккаунта?");
    t.unlink = QStringLiteral("Отвязать");
    t.refreshTelegram = QStringLiteral("Подключить Telegram");
    t.createAccount = QStringLiteral("Создать аккаунт");
    t.createAccountLine = QStringLiteral("Задайте логин и пароль, чтобы войти с других устройств.");
    t.password = QStringLiteral("Пароль");
    // Unlike the English prefix, this one ends in a colon and a space.
    t.exampleLoginPrefix = QStringLiteral("например: ");
    t.accountCreated = QStringLiteral("Аккаунт создан! Теперь вы можете войти с других устройств.");
    // Also ends in a space, so the text after it stays separate.
    t.accountWillBeDeletedOn = QStringLiteral("Аккаунт будет удалён ");
    t.cancelDeletion = QStringLiteral("Отменить удаление");
    t.signOut = QStringLiteral("Выйти");
    t.deleteAccount = QStringLiteral("Удалить аккаунт");
    t.deleteAccountTitle = QStringLiteral("Удалить аккаунт?");
    t.deleteAccountText =
        QStringLiteral(u"Аккаунт будет безвозвратно удалён через 90 дней. До этого его можно "
                       u"восстановить кнопкой «Отменить удаление» в профиле.");
    t.deletionScheduled = QStringLiteral("Удаление аккаунта запланировано");
    t.anonymousSignOutText = QStringLiteral(u"Вы не зарегистрированы: после выхода доступ к "
                                            u"задачам будет потерян. Сначала создать аккаунт?");
    t.signOutAnyway = QStringLiteral(u"Всё равно выйти");
    t.changeAddress = QStringLiteral(u"Изменить адрес");
    t.showPassword = QStringLiteral("Показать пароль");
    t.hidePassword = QStringLiteral("Скрыть пароль");
    t.usernameTaken = QStringLiteral("Этот логин уже занят. Выберите другой.");
    t.usernameRule = QStringLiteral("Логин: 3–30 символов, только буквы, цифры и _.");
    t.emailInUse = QStringLiteral("Этот email уже используется.");
    t.invalidEmail = QStringLiteral("Неверный формат email.");
    t.invalidCode = QStringLiteral("Неверный код подтверждения.");
    t.codeExpired = QStringLiteral("Код истёк. Запросите новый.");
    t.failedToSend = QStringLiteral("Не удалось отправить письмо. Попробуйте позже.");
    t.enterEmailFirst = QStringLiteral("Сначала введите email.");
    t.emailNotVerified = QStringLiteral("Почта не подтверждена.");
    t.wrongCurrentPassword = QStringLiteral("Неверный текущий пароль.");
    t.noPasswordSet = QStringLiteral("Пароль не задан для этого аккаунта.");
    // Ends in a space, as the English one does.
    t.errorPrefix = QStringLiteral("Ошибка: ");
    return t;
}

} // namespace

// Both sets are built on the first call, whatever the language asked for, and they live until the
// program ends, so callers may keep the returned reference. C++ makes the first-time setup of
// these function-local statics thread-safe.
const ProfileTexts &ProfileTexts::of(UiLanguage language)
{
    static const ProfileTexts en = english();
    static const ProfileTexts ru = russian();
    // UiLanguage::russian returns ru; every other value gets the English set.
    return language == UiLanguage::russian ? ru : en;
}

} // namespace karvo
