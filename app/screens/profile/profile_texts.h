#pragma once

#include "components/ui/ui_language.h"

#include <QString>

namespace karvo {

// Every text of the profile screen in one language; `of` gives the English or the Russian
// set.
struct ProfileTexts {
    QString profile, withoutRegistration, registered, appleId;
    QString username, email, sendPasswordToEmail, changeEmail, cancel;
    QString addEmailForRecovery, sendCode, codeSentTo, code, codeHint, verify, resend,
        emailConfirmed;
    QString changePassword, currentPassword, currentPasswordHint, newPassword, confirmPassword,
        minimumSixCharacters, repeatPassword, savePassword, passwordChanged, passwordsDontMatch,
        passwordTooShort;
    QString phone;
    QString resetPasswordTitle, resetPasswordText, send, newPasswordSent;
    QString telegram, telegramLine, connectTelegram, linkReady, linkFailed, disconnectTelegram,
        unlink, refreshTelegram;
    QString createAccount, createAccountLine, password, exampleLoginPrefix, accountCreated;
    QString accountWillBeDeletedOn, cancelDeletion, signOut, deleteAccount, deleteAccountTitle,
        deleteAccountText, deletionScheduled;
    QString showPassword, hidePassword;
    // Asked before an anonymous account signs out.
    QString anonymousSignOutText, signOutAnyway;
    // Back from the code to the address, to correct it.
    QString changeAddress;
    // Mapped errors.
    QString usernameTaken, usernameRule, emailInUse, invalidEmail, invalidCode, codeExpired,
        failedToSend, enterEmailFirst, emailNotVerified, wrongCurrentPassword, noPasswordSet,
        errorPrefix;

    static const ProfileTexts &of(UiLanguage language);
};

} // namespace karvo
