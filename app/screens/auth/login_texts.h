#pragma once

#include "components/ui/ui_language.h"

#include <QString>

namespace karvo {

// Every text of the login screen in one language; `of` gives the English or the Russian set.
struct LoginTexts {
    // Main page.
    QString productName; // "Karvo"
    QString subtitle;    // "Free task planner"
    QString startWithoutRegistration;
    QString signInWithPassword;
    QString hideForm;
    QString registerLink; // "Don't have an account? Register"

    // Credentials form.
    QString username;
    QString usernameHint;       // "your username"
    QString exampleLoginPrefix; // "e.g. ", followed by the example login
    QString password;
    QString passwordHint;    // sign-in mode
    QString newPasswordHint; // registration mode: "minimum 6 characters"
    QString confirmPassword;
    QString confirmHint; // "repeat password"
    QString email;
    QString showPassword; // tooltips of the eye buttons
    QString hidePassword;
    QString registerButton; // "Register"
    QString signIn;         // "Sign In"
    QString forgotPassword; // "Forgot password?"
    QString back;

    // Recovery panel.
    QString recoveryExplanation;
    QString resetPassword;
    QString newPasswordSent; // transient message after a successful recovery

    // Footer.
    QString note; // two lines
    QString privacyPolicy;
    QString termsOfUse;

    // Verification step.
    QString codeSentBefore; // "Enter the code sent to "
    QString codeSentAfter;  // " to complete registration."
    QString code;
    QString codeHint; // "6-digit code"
    QString verify;
    QString resend;
    QString registrationComplete;

    // Input checks.
    QString passwordsDontMatch;
    QString passwordTooShort;

    // Messages for error texts, in the order the error table tests them.
    QString wrongCredentials;
    QString usernameTaken;
    QString noConnection;
    QString appleSignInUnavailable;
    QString userNotFound;
    QString noVerifiedEmail;
    QString sendFailed;
    QString invalidCode;
    QString codeExpired;
    QString emailInUse;
    QString invalidEmail;
    // Before "No connection": the server answered, but with a certificate this app does not
    // trust; says how to trust it.
    QString untrustedCertificate;

    // Why a signed-in app came back to this screen: the server ended the session.
    QString sessionEnded;

    // "Enter the code sent to <address> to complete registration."
    QString codeSentSentence(const QString &address) const
    {
        return codeSentBefore + address + codeSentAfter;
    }

    static const LoginTexts &of(UiLanguage language);
};

} // namespace karvo
