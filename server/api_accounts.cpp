// Sign-in, registration, the account record and the profile operations.
#include "api.h"

#include "json_writer.h"
#include "passwords.h"

#include <QRegularExpression>

namespace karvo::server {

namespace {

ApiResponse ok(QByteArray body)
{
    return {200, std::move(body)};
}

QByteArray success(const char *extraKey = nullptr, const QString &extraValue = {})
{
    JsonWriter w;
    w.beginObject().key("success").boolean(true);
    if (extraKey)
        w.key(extraKey).string(extraValue);
    w.endObject();
    return w.take();
}

const HttpError kNotFound{404, QStringLiteral("Not found")};
const HttpError kTooMany{429, QStringLiteral("Too many attempts, try again later")};

// Verifying against a fixed hash keeps an unknown username as slow as a wrong password.
const QString &dummyHash()
{
    static const QString h = hashPassword(QStringLiteral("karvo-timing-equaliser"));
    return h;
}

} // namespace

ApiResponse Api::_routeAuth(const ApiRequest &r, const Segments &s, const RequestBody &b)
{
    if (r.method != "POST")
        throw kNotFound;
    const QString &op = s[1];

    if (op == QLatin1String("login")) {
        const QString username = b.requiredString("username");
        const QString password = b.requiredString("password");
        const QString key = username.trimmed().toLower();
        if (m_loginThrottle.blocked(key, now()))
            throw kTooMany;
        const auto user = _loadUserByUsername(username.trimmed());
        bool good = false;
        if (user && !user->passwordHash.isEmpty())
            good = verifyPassword(password, user->passwordHash);
        else
            verifyPassword(password, dummyHash());
        if (!good) {
            m_loginThrottle.recordFailure(key, now());
            throw HttpError{401, QStringLiteral("Invalid username or password")};
        }
        return ok(_authResult(user->id, _createSession(user->id)));
    }

    if (op == QLatin1String("register")) {
        const QString username = b.requiredString("username").trimmed();
        const QString password = b.requiredString("password");
        _validateCredentials(username, password);
        if (_loadUserByUsername(username))
            throw HttpError{409, QStringLiteral("Username already taken")};
        const QString id = _createAccount(QStringLiteral("credentials"), QString(), username,
                                          hashPassword(password));
        return ok(_authResult(id, _createSession(id)));
    }

    if (op == QLatin1String("anonymous")) {
        const QString deviceId = b.requiredString("deviceId").trimmed();
        if (deviceId.isEmpty() || deviceId.size() > 200)
            throw HttpError{400, QStringLiteral("Invalid deviceId")};
        QString id =
            m_db.scalar(QStringLiteral("SELECT id FROM users WHERE device_id = ?"), {deviceId})
                .toString();
        if (id.isEmpty())
            id = _createAccount(QStringLiteral("anonymous"), deviceId, QString(), QString());
        return ok(_authResult(id, _createSession(id)));
    }

    if (op == QLatin1String("forgot-password")) {
        const QString username = b.requiredString("username").trimmed();
        b.string("lang", true);
        const QString key = QStringLiteral("forgot:") + username.toLower();
        if (m_mailThrottle.blocked(key, now()))
            throw kTooMany;
        const auto user = _loadUserByUsername(username);
        if (!user)
            throw HttpError{404, QStringLiteral("User not found")};
        if (!_hasRealEmail(*user))
            throw HttpError{400, QStringLiteral("No verified email")};
        m_mailThrottle.recordFailure(key, now());
        const QString password = randomPassword();
        _mail(user->email, QStringLiteral("Your new Karvo password"),
              QStringLiteral("Your new password for %1: %2").arg(user->username, password));
        m_db.exec(QStringLiteral("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?"),
                  {hashPassword(password), nowText(), user->id});
        return ok(success("message", QStringLiteral("New password sent")));
    }
    throw kNotFound;
}

ApiResponse Api::_routeProfile(const ApiRequest &r, const Segments &s, const RequestBody &b,
                               const UserRow &me)
{
    const QString path = s.join(QLatin1Char('/'));
    const QByteArray &m = r.method;

    if (m == "GET" && path == QLatin1String("auth/me"))
        return ok(_userJson(me));

    if (m == "PATCH" && path == QLatin1String("auth/me/timezone")) {
        const QJsonValue v = b.object().value(QLatin1String("timezone"));
        bool good = false;
        qint64 minutes = 0;
        if (v.isString())
            minutes = v.toString().trimmed().toLongLong(&good);
        else if (v.isDouble() && v.toDouble() == double(qint64(v.toDouble())))
            minutes = qint64(v.toDouble()), good = true;
        if (!good || minutes < -24 * 60 || minutes > 24 * 60)
            throw HttpError{400, QStringLiteral("Invalid timezone")};
        m_db.exec(QStringLiteral("UPDATE users SET timezone_offset = ? WHERE id = ?"),
                  {minutes, me.id});
        return ok(success());
    }

    if (m == "POST" && path == QLatin1String("auth/set-credentials")) {
        const QString username = b.requiredString("username").trimmed();
        const QString password = b.requiredString("password");
        if (me.authProvider != QLatin1String("anonymous") || !me.username.isEmpty())
            throw HttpError{400, QStringLiteral("Account already has a login")};
        _validateCredentials(username, password);
        if (_loadUserByUsername(username))
            throw HttpError{409, QStringLiteral("Username already taken")};
        // The device id stops signing in to this account: it now needs the password.
        m_db.exec(
            QStringLiteral("UPDATE users SET auth_provider = 'credentials', username = ?, "
                           "password_hash = ?, device_id = NULL, updated_at = ? WHERE id = ?"),
            {username, hashPassword(password), nowText(), me.id});
        return ok(_userJson(*_loadUser(me.id)));
    }

    if (m != "POST" && !(m == "DELETE" && path == QLatin1String("profile/telegram")))
        throw kNotFound;

    if (path == QLatin1String("profile/set-email")) {
        const QString email = b.requiredString("email").trimmed();
        b.string("lang", true);
        static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
        if (email.size() > 254 || !re.match(email).hasMatch() ||
            email.toLower().endsWith(kPlaceholderSuffix))
            throw HttpError{400, QStringLiteral("Invalid email")};
        if (!m_db.scalar(QStringLiteral("SELECT id FROM users WHERE lower(email) = lower(?) AND "
                                        "email_verified = 1 AND id <> ?"),
                         {email, me.id})
                 .isNull())
            throw HttpError{409, QStringLiteral("Email already taken")};
        const QString key = QStringLiteral("email:") + me.id;
        if (m_mailThrottle.blocked(key, now()))
            throw kTooMany;
        m_mailThrottle.recordFailure(key, now());
        const QString code = randomDigits(6);
        _mail(email, QStringLiteral("Karvo verification code"),
              QStringLiteral("Your verification code: %1\nIt is valid for 15 minutes.").arg(code));
        m_db.exec(QStringLiteral("UPDATE users SET pending_email = ?, email_code_hash = ?, "
                                 "email_code_expires = ?, email_code_tries = 0, updated_at = ? "
                                 "WHERE id = ?"),
                  {email, secretHash(code), isoText(now().addSecs(15 * 60)), nowText(), me.id});
        return ok(success());
    }

    if (path == QLatin1String("profile/verify-email")) {
        const QString code = b.requiredString("code").trimmed();
        if (me.pendingEmail.isEmpty() || me.emailCodeHash.isEmpty())
            throw HttpError{400, QStringLiteral("No pending email")};
        if (me.emailCodeTries >= 5 || me.emailCodeExpires < nowText())
            throw HttpError{400, QStringLiteral("Code expired")};
        if (secretHash(code) != me.emailCodeHash) {
            m_db.exec(QStringLiteral("UPDATE users SET email_code_tries = email_code_tries + 1 "
                                     "WHERE id = ?"),
                      {me.id});
            throw HttpError{400, QStringLiteral("Invalid code")};
        }
        if (!m_db.scalar(QStringLiteral("SELECT id FROM users WHERE lower(email) = lower(?) AND "
                                        "email_verified = 1 AND id <> ?"),
                         {me.pendingEmail, me.id})
                 .isNull())
            throw HttpError{409, QStringLiteral("Email already taken")};
        m_db.exec(QStringLiteral("UPDATE users SET email = pending_email, email_verified = 1, "
                                 "pending_email = NULL, email_code_hash = NULL, "
                                 "email_code_expires = NULL, email_code_tries = 0, updated_at = ? "
                                 "WHERE id = ?"),
                  {nowText(), me.id});
        return ok(_userJson(*_loadUser(me.id)));
    }

    if (path == QLatin1String("profile/send-password")) {
        if (!_hasRealEmail(me)) {
            if (!me.pendingEmail.isEmpty())
                throw HttpError{400, QStringLiteral("Email not verified")};
            throw HttpError{400, QStringLiteral("No verified email")};
        }
        const QString key = QStringLiteral("password:") + me.id;
        if (m_mailThrottle.blocked(key, now()))
            throw kTooMany;
        m_mailThrottle.recordFailure(key, now());
        const QString password = randomPassword();
        _mail(me.email, QStringLiteral("Your new Karvo password"),
              QStringLiteral("Your new password: %1").arg(password));
        m_db.exec(QStringLiteral("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?"),
                  {hashPassword(password), nowText(), me.id});
        return ok(success("message", QStringLiteral("New password sent")));
    }

    if (path == QLatin1String("profile/change-password")) {
        const QString oldPassword = b.requiredString("oldPassword");
        const QString newPassword = b.requiredString("newPassword");
        if (me.passwordHash.isEmpty())
            throw HttpError{400, QStringLiteral("No password set")};
        const QString key = me.username.toLower();
        if (m_loginThrottle.blocked(key, now()))
            throw kTooMany;
        if (!verifyPassword(oldPassword, me.passwordHash)) {
            m_loginThrottle.recordFailure(key, now());
            throw HttpError{400, QStringLiteral("Wrong old password")};
        }
        if (newPassword.size() < 6)
            throw HttpError{400, QStringLiteral("Password must be at least 6 characters")};
        if (newPassword.size() > 1024)
            throw HttpError{400, QStringLiteral("Password is too long")};
        const QString current = secretHash(QString::fromLatin1(r.authorization.mid(7).trimmed()));
        Transaction tx(m_db);
        m_db.exec(QStringLiteral("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?"),
                  {hashPassword(newPassword), nowText(), me.id});
        // Other sessions may belong to whoever knew the old password.
        m_db.exec(QStringLiteral("DELETE FROM sessions WHERE user_id = ? AND token_hash <> ?"),
                  {me.id, current});
        tx.commit();
        return ok(success());
    }

    if (path == QLatin1String("profile/delete-account")) {
        const QString scheduled = isoText(now().addDays(90));
        m_db.exec(QStringLiteral("UPDATE users SET deleted_at = ?, delete_scheduled_at = ?, "
                                 "updated_at = ? WHERE id = ?"),
                  {nowText(), scheduled, nowText(), me.id});
        return ok(success("delete_scheduled_at", scheduled));
    }

    if (path == QLatin1String("profile/restore-account")) {
        m_db.exec(QStringLiteral("UPDATE users SET deleted_at = NULL, delete_scheduled_at = NULL, "
                                 "updated_at = ? WHERE id = ?"),
                  {nowText(), me.id});
        return ok(success());
    }

    if (path == QLatin1String("profile/telegram-link")) {
        const QString token = newSessionToken();
        m_db.exec(QStringLiteral("DELETE FROM telegram_links WHERE expires_at < ?"), {nowText()});
        m_db.exec(QStringLiteral("INSERT INTO telegram_links(token_hash, user_id, expires_at) "
                                 "VALUES(?,?,?)"),
                  {secretHash(token), me.id, isoText(now().addSecs(60 * 60))});
        JsonWriter w;
        w.beginObject().key("token").string(token).endObject();
        return ok(w.take());
    }

    if (m == "DELETE" && path == QLatin1String("profile/telegram")) {
        m_db.exec(
            QStringLiteral("UPDATE users SET telegram_chat_id = NULL, telegram_username = NULL, "
                           "updated_at = ? WHERE id = ?"),
            {nowText(), me.id});
        return ok(success());
    }
    throw kNotFound;
}

} // namespace karvo::server
