/*
 * Builds the two fixed text sets of the login screen, English and Russian, and hands out one of
 * them by language. Each set is filled in a helper that returns a LoginTexts by value. `of` keeps
 * both sets in function-local statics, so the references it returns stay valid for the rest of the
 * program, and a caller may hold on to one as a pointer.
 */
#include "screens/auth/login_texts.h"

namespace karvo {

namespace {

// The English set. Its assignments follow the field groups of LoginTexts in order: main page,
// form, recovery, footer, verification, input checks, then error messages.
LoginTexts english()
{
    LoginTexts t;
    t.productName = QStringLiteral("Karvo");
    t.subtitle = QStringLiteral("Free task planner");
    t.startWithoutRegistration = QStringLiteral("Start without registration");
    t.signInWithPassword = QStringLiteral("Sign in with password");
    t.hideForm = QStringLiteral("Hide form");
    t.registerLink = QStringLiteral("Don't have an account? Register");

    t.username = QStringLiteral("Username");
    t.usernameHint = QStringLiteral("your username");
    // Ends in a space because the example login is appended right after it: "e.g. " plus "demo"
    // reads "e.g. demo".
    t.exampleLoginPrefix = QStringLiteral("e.g. ");
    t.password = QStringLiteral("Password");
    t.passwordHint = QStringLiteral("your password");
    // The 6 in this hint and in passwordTooShort is plain text in both languages; changing the
    // minimum length the screen checks does not change these strings.
    t.newPasswordHint = QStringLiteral("minimum 6 characters");
    t.confirmPassword = QStringLiteral("Confirm password");
    t.confirmHint = QStringLiteral("repeat password");
    t.email = QStringLiteral("Email");
    t.showPassword = QStringLiteral("Show password");
    t.hidePassword = QStringLiteral("Hide password");
    t.registerButton = QStringLiteral("Register");
    t.signIn = QStringLiteral("Sign In");
    t.forgotPassword = QStringLiteral("Forgot password?");
    t.back = QStringLiteral("Back");

    t.recoveryExplanation =
        QStringLiteral("Enter your username — a new password will be sent to your linked email.");
    t.resetPassword = QStringLiteral("Reset password");
    t.newPasswordSent = QStringLiteral("New password sent to your email!");

    // Two adjacent literals joined at compile time; the "\n" splits the note into its two lines.
    t.note = QStringLiteral("Without registration — data is stored on device.\n"
                            "Create an account to sync between devices.");
    t.privacyPolicy = QStringLiteral("Privacy Policy");
    t.termsOfUse = QStringLiteral("Terms of Use");

    t.codeSentBefore = QStringLiteral("Enter the code sent to ");
    t.codeSentAfter = QStringLiteral(" to complete registration.");
    t.code = QStringLiteral("Code");
    t.codeHint = QStringLiteral("6-digit code");
    t.verify = QStringLiteral("Verify");
    t.resend = QStringLiteral("Resend");
    t.registrationComplete = QStringLiteral("Registration complete! Welcome!");

    t.passwordsDontMatch = QStringLiteral("Passwords don't match");
    t.passwordTooShort = QStringLiteral("Password must be at least 6 characters.");

    t.wrongCredentials = QStringLiteral("Wrong username or password.");
    t.usernameTaken = QStringLiteral("This username is already taken. Choose another.");
    t.noConnection = QStringLiteral("No connection to server.");
    t.appleSignInUnavailable =
        QStringLiteral("Sign In with Apple is not available on this device.");
    t.userNotFound = QStringLiteral("User not found.");
    t.noVerifiedEmail = QStringLiteral("No email linked. Password recovery is not possible.");
    t.sendFailed = QStringLiteral("Failed to send email. Try again later.");
    t.invalidCode = QStringLiteral("Invalid verification code.");
    t.codeExpired = QStringLiteral("Code expired. Request a new one.");
    t.emailInUse = QStringLiteral("This email is already in use.");
    t.invalidEmail = QStringLiteral("Invalid email format.");
    // Names the --ca-file option literally in both languages, so renaming that option means
    // editing both strings.
    t.untrustedCertificate =
        QStringLiteral("The server's certificate is not trusted. If it is your own server, "
                       "start Karvo with --ca-file and the file of its CA certificate.");
    t.sessionEnded = QStringLiteral(u"Your session has ended — sign in again");
    return t;
}

// The Russian set fills the same fields in the same order as english(). A field left out here
// would stay an empty QString on Russian screens; it would not fall back to English.
LoginTexts russian()
{
    LoginTexts t;
    t.productName = QStringLiteral(u"Карво");
    t.subtitle = QStringLiteral(u"Бесплатный планировщик задач");
    t.startWithoutRegistration = QStringLiteral(u"Начать без регистрации");
    t.signInWithPassword = QStringLiteral(u"Войти с паролем");
    t.hideForm = QStringLiteral(u"Скрыть форму");
    t.registerLink = QStringLiteral(u"Нет аккаунта? Зарегистрироваться");

    t.username = QStringLiteral(u"Логин");
    t.usernameHint = QStringLiteral(u"ваш логин");
    // Ends in a colon and a space because the example login follows directly.
    t.exampleLoginPrefix = QStringLiteral(u"например: ");
    t.password = QStringLiteral(u"Пароль");
    t.passwordHint = QStringLiteral(u"ваш пароль");
    t.newPasswordHint = QStringLiteral(u"минимум 6 символов");
    t.confirmPassword = QStringLiteral(u"Подтвердите пароль");
    t.confirmHint = QStringLiteral(u"повторите пароль");
    t.email = QStringLiteral(u"Почта");
    t.showPassword = QStringLiteral(u"Показать пароль");
    t.hidePassword = QStringLiteral(u"Скрыть пароль");
    t.registerButton = QStringLiteral(u"Зарегистрироваться");
    t.signIn = QStringLiteral(u"Войти");
    t.forgotPassword = QStringLiteral(u"Забыли пароль?");
    t.back = QStringLiteral(u"Назад");

    t.recoveryExplanation =
        QStringLiteral(u"Введите логин — новый пароль будет отправлен на привязанную почту.");
    t.resetPassword = QStringLiteral(u"Восстановить пароль");
    t.newPasswordSent = QStringLiteral(u"Новый пароль отправлен на почту!");

    t.note = QStringLiteral(u"Без регистрации — данные хранятся на устройстве.\n"
                            u"Создайте аккаунт для синхронизации между устройствами.");
    t.privacyPolicy = QStringLiteral(u"Политика конфиденциальности");
    t.termsOfUse = QStringLiteral(u"Условия использования");

    t.codeSentBefore = QStringLiteral(u"Введите код, отправленный на ");
    // The after-part starts with a comma, so the assembled sentence separates the address with
    // punctuation as well as spaces.
    t.codeSentAfter = QStringLiteral(u", для завершения регистрации.");
    t.code = QStringLiteral(u"Код");
    t.codeHint = QStringLiteral(u"6-значный код");
    t.verify = QStringLiteral(u"Подтвердить");
    t.resend = QStringLiteral(u"Повторить");
    t.registrationComplete = QStringLiteral(u"Регистрация завершена! Добро пожаловать!");

    t.passwordsDontMatch = QStringLiteral(u"Пароли не совпадают");
    t.passwordTooShort = QStringLiteral(u"Пароль должен быть не менее 6 символов.");

    t.wrongCredentials = QStringLiteral(u"Неверный логин или пароль.");
    t.usernameTaken = QStringLiteral(u"Этот логин уже занят. Выберите другой.");
    t.noConnection = QStringLiteral(u"Нет соединения с сервером.");
    t.appleSignInUnavailable = QStringLiteral(u"Sign In with Apple недоступен на этом устройстве.");
    t.userNotFound = QStringLiteral(u"Пользователь не найден.");
    t.noVerifiedEmail =
        QStringLiteral(u"К аккаунту не привязана почта. Восстановление невозможно.");
    t.sendFailed = QStringLiteral(u"Не удалось отправить письмо. Попробуйте позже.");
    t.invalidCode = QStringLiteral(u"Неверный код подтверждения.");
    t.codeExpired = QStringLiteral(u"Код истёк. Запросите новый.");
    t.emailInUse = QStringLiteral(u"Этот email уже используется.");
    t.invalidEmail = QStringLiteral(u"Неверный формат email.");
    t.untrustedCertificate =
        QStringLiteral(u"Сертификат сервера не признан доверенным. Если это ваш сервер, "
                       u"запустите Karvo с параметром --ca-file и файлом его сертификата CA.");
    t.sessionEnded = QStringLiteral(u"Сеанс завершён — войдите снова");
    return t;
}

} // namespace

// Any value other than UiLanguage::russian gets the English set, so a language without its own
// branch here shows English texts.
const LoginTexts &LoginTexts::of(UiLanguage language)
{
    // Both sets are built on the first call, whichever language is asked for. The language makes
    // that initialisation thread-safe, and the sets live until the program exits, so a returned
    // reference never dangles.
    static const LoginTexts en = english();
    static const LoginTexts ru = russian();
    return language == UiLanguage::russian ? ru : en;
}

} // namespace karvo
