// Sign-in, registration, the account record and the profile operations.
#include "api.h"

#include "json_writer.h"
#include "mailer.h"
#include "passwords.h"
#include "ws_hub.h"

#include <QRegularExpression>

#include <algorithm>

namespace karvo::server {

namespace {

// Every handler here that succeeds answers through this, so status 200 and no gzip copy, which is
// left empty.
ApiResponse ok(QByteArray body)
{
    return {200, std::move(body)};
}

// Builds {"success":true}, and when extraKey is given adds that one key with extraValue as a
// string, e.g. success("message", "New password sent").
QByteArray success(const char *extraKey = nullptr, const QString &extraValue = {})
{
    JsonWriter w;
    w.beginObject().key("success").boolean(true);
    if (extraKey)
        w.key(extraKey).string(extraValue);
    w.endObject();
    return w.take();
}

// One shared 429 answer, thrown whenever a per-key or per-address budget is spent.
const HttpError kTooMany{429, QStringLiteral("Too many attempts, try again later")};

// Verifying against a fixed hash keeps an unknown username as slow as a wrong password.
const QString &dummyHash()
{
    // Hashed once, on first use, and kept for the life of the process, so only the first
    // unknown-username sign-in pays for hashing it.
    static const QString h = hashPassword(QStringLiteral("karvo-timing-equaliser"));
    return h;
}

} // namespace

// Checks run in a fixed order: the username-and-address budget, then the account-wide backoff
// (skipped for an address the account used before), then the per-address sign-in budget, and only
// then any hashing. Every path but success throws, so the budgets keep the counts recorded before
// the hash check.
QCoro::Task<ApiResponse> Api::_login(Call c)
{
    const RequestBody &b = c.body;
    const QString username = b.requiredString("username");
    const QString password = b.requiredString("password");
    // Budgets are keyed on the trimmed, lowercased name, so "Bob " and "bob" share one count; the
    // record itself is looked up with the trimmed name only.
    const QString name = username.trimmed().toLower();
    const QString address = _addressKey(c.request.peer);
    const QString key = name + QLatin1Char('|') + address;
    if (m_loginThrottle.blocked(key, now()))
        throw kTooMany;
    // Guesses from many addresses wear down the account's own budget; an address the
    // account signed in from before keeps its way in with the right password.
    const bool knownAddress = m_knownAddresses.value(name).contains(address);
    if (!knownAddress && m_accountBackoff.blocked(name, now()))
        throw kTooMany;
    _spend(m_signInsByAddress, c.request);
    const auto user = _loadUserByUsername(username.trimmed());
    // Counted before the check, so that guesses sent side by side cannot outrun the
    // budgets; a success takes its count back.
    m_loginThrottle.recordFailure(key, now());
    m_accountBackoff.recordFailure(name, now());
    const bool hasPassword = user && !user->passwordHash.isEmpty();
    // With no such user, or a user without a password, the dummy hash is still verified so the
    // answer takes as long, and the next line forces the result to false.
    bool good =
        co_await m_passwords.verify(password, hasPassword ? user->passwordHash : dummyHash());
    good = good && hasPassword;
    bool viaReset = false;
    // A mailed password from a reset counts only while its stored expiry text is not earlier than
    // nowText(), and only if the normal password failed.
    if (!good && user && !user->resetPasswordHash.isEmpty() && user->resetExpires >= nowText())
        viaReset = co_await m_passwords.verify(password, user->resetPasswordHash);
    if (!good && !viaReset)
        throw HttpError{401, QStringLiteral("Invalid username or password")};
    m_loginThrottle.forgive(key);
    m_accountBackoff.forgive(name);
    // Keeps the account's recent sign-in addresses, most recent first: the address moves to the
    // front and a ninth one drops the oldest, so at most 8 are kept.
    QStringList &known = m_knownAddresses[name];
    known.removeAll(address);
    known.prepend(address);
    if (known.size() > 8)
        known.removeLast();
    // Bounds memory by dropping every entry at once; after that no account has a known address
    // until its next good sign-in.
    if (m_knownAddresses.size() > 100000)
        m_knownAddresses.clear();
    // The record is read again after the awaits, since the account may have changed or gone while
    // the hashing ran; a vanished account answers like a wrong password.
    const auto current = _loadUser(user->id);
    if (!current)
        throw HttpError{401, QStringLiteral("Invalid username or password")};
    if (viaReset)
        _usePendingReset(*current);
    // The new session is made after _usePendingReset has ended every older one, so the client
    // signing in keeps its way in.
    co_return ok(_authResult(user->id, _createSession(user->id)));
}

// A username is checked as free both before and after hashing, because another request may take it
// while this one waits on the password workers.
QCoro::Task<ApiResponse> Api::_register(Call c)
{
    const QString username = c.body.requiredString("username").trimmed();
    const QString password = c.body.requiredString("password");
    _validateCredentials(username, password);
    // A taken name costs the budget too: otherwise names could be probed without limit.
    _spend(m_accountsByAddress, c.request);
    if (_loadUserByUsername(username))
        throw HttpError{409, QStringLiteral("Username already taken")};
    const QString hash = co_await m_passwords.hash(password);
    if (_loadUserByUsername(username))
        throw HttpError{409, QStringLiteral("Username already taken")};
    const QString id = _createAccount(QStringLiteral("credentials"), QString(), username, hash);
    co_return ok(_authResult(id, _createSession(id)));
}

// One account per device id: a known id signs in to it, and an unknown one makes a new anonymous
// account with no username or password.
ApiResponse Api::_anonymous(const Call &c)
{
    const QString deviceId = c.body.requiredString("deviceId").trimmed();
    // Example: an id of 0 or 201 characters after trimming answers 400.
    if (deviceId.isEmpty() || deviceId.size() > 200)
        throw HttpError{400, QStringLiteral("Invalid deviceId")};
    _spend(m_signInsByAddress, c.request);
    QString id = m_db.scalar(QStringLiteral("SELECT id FROM users WHERE device_id = ?"), {deviceId})
                     .toString();
    if (id.isEmpty()) {
        // Only a new account spends the account-creation budget; signing in to an existing one
        // spends just the sign-in budget above.
        _spend(m_accountsByAddress, c.request);
        id = _createAccount(QStringLiteral("anonymous"), deviceId, QString(), QString());
    }
    return ok(_authResult(id, _createSession(id)));
}

// The per-address budget is spent before the lookup, so probing for usernames through 404 answers
// is limited too.
QCoro::Task<ApiResponse> Api::_forgotPassword(Call c)
{
    const QString username = c.body.requiredString("username").trimmed();
    c.body.string("lang", true);
    _spend(m_resetsByAddress, c.request);
    const auto user = _loadUserByUsername(username);
    if (!user)
        throw HttpError{404, QStringLiteral("User not found")};
    if (!_hasRealEmail(*user))
        throw HttpError{400, QStringLiteral("No verified email")};
    // The per-account budget is checked only once the account is known to exist and to have a
    // verified address.
    if (m_resetsByAccount.blocked(user->id, now()))
        throw kTooMany;
    m_resetsByAccount.recordFailure(user->id, now());
    // Whoever asked may not be the owner: the old password and every session stay valid
    // until the mailed password is first used.
    const QString password = randomPassword();
    const QString hash = co_await m_passwords.hash(password);
    // Stored only as the pending reset with a 24-hour expiry; _login accepts it until then, and
    // _usePendingReset moves it into place on first use.
    m_db.exec(QStringLiteral("UPDATE users SET reset_password_hash = ?, reset_expires = ? "
                             "WHERE id = ?"),
              {hash, isoText(now().addSecs(24 * 60 * 60)), user->id});
    // The mail goes out only once the password is stored; should it fail, it is forgotten.
    if (!m_mailer.send(
            Mail{now(), user->email, QStringLiteral("Your new Karvo password"),
                 QStringLiteral("Your new password for %1: %2").arg(user->username, password)})) {
        // Clears the pending reset so a password no one received cannot be used.
        m_db.exec(QStringLiteral("UPDATE users SET reset_password_hash = NULL, "
                                 "reset_expires = NULL WHERE id = ?"),
                  {user->id});
        throw HttpError{502, QStringLiteral("Failed to send")};
    }
    co_return ok(success("message", QStringLiteral("New password sent")));
}

// In one transaction the pending hash becomes the password and the pending fields are cleared, and
// every session of the account ends, since keepSession is empty.
void Api::_usePendingReset(const UserRow &user)
{
    _endSessions(user.id, QString(), [&] {
        m_db.exec(QStringLiteral("UPDATE users SET password_hash = reset_password_hash, "
                                 "reset_password_hash = NULL, reset_expires = NULL, "
                                 "updated_at = ? WHERE id = ?"),
                  {nowText(), user.id});
    });
    _dropCachedList(user.id);
}

// Unlike _usePendingReset, the new hash is written at once and replaces the old password before
// the mail is sent.
void Api::_resetPassword(const UserRow &user, const QString &keepSession, const QString &mailText,
                         const QString &password, const QString &passwordHash)
{
    const QStringList ended = _endSessions(user.id, keepSession, [&] {
        m_db.exec(QStringLiteral("UPDATE users SET password_hash = ?, reset_password_hash = NULL, "
                                 "reset_expires = NULL, updated_at = ? WHERE id = ?"),
                  {passwordHash, nowText(), user.id});
    });
    // The mail goes out only once the new password is stored. Should it fail, the old
    // password works again; the ended sessions stay ended.
    if (!m_mailer.send(Mail{now(), user.email, QStringLiteral("Your new Karvo password"),
                            mailText.arg(password)})) {
        // Puts the old hash back, or NULL when the account had none; the cleared pending-reset
        // fields stay cleared.
        m_db.exec(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"),
                  {user.passwordHash.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                               : QVariant(user.passwordHash),
                   user.id});
        throw HttpError{502, QStringLiteral("Failed to send")};
    }
}

// The caller's update runs first inside the same transaction, so the new password and the ended
// sessions are committed together.
QStringList Api::_endSessions(const QString &userId, const QString &keepSession,
                              const std::function<void()> &alsoInTransaction)
{
    QStringList ended;
    Transaction tx(m_db);
    if (alsoInTransaction)
        alsoInTransaction();
    QSqlQuery &q = m_db.exec(
        QStringLiteral("SELECT token_hash FROM sessions WHERE user_id = ? AND token_hash IS NOT ?"),
        {userId, keepSession});
    while (q.next())
        ended.append(q.value(0).toString());
    // Releases the SELECT's result before the DELETE runs on the same connection.
    q.finish();
    // "IS NOT" also matches rows where either side is NULL, so every session except the one whose
    // hash equals keepSession is removed.
    m_db.exec(QStringLiteral("DELETE FROM sessions WHERE user_id = ? AND token_hash IS NOT ?"),
              {userId, keepSession});
    tx.commit();
    // Their live connections end with them, at once.
    m_hub.closeSessions(ended);
    return ended;
}

ApiResponse Api::_getMe(const Call &c)
{
    return ok(_userJson(c.me));
}

// Accepts an offset in minutes, either as a string or as a whole JSON number, within plus or minus
// 1440. Example: "330" and 330 give 330; 5.5, "abc" and 1500 answer 400.
ApiResponse Api::_updateTimezone(const Call &c)
{
    const QJsonValue v = c.body.object().value(QLatin1String("timezone"));
    bool good = false;
    qint64 minutes = 0;
    if (v.isString())
        minutes = v.toString().trimmed().toLongLong(&good);
    else if (v.isDouble() && v.toDouble() == double(qint64(v.toDouble())))
        minutes = qint64(v.toDouble()), good = true;
    if (!good || minutes < -24 * 60 || minutes > 24 * 60)
        throw HttpError{400, QStringLiteral("Invalid timezone")};
    m_db.exec(QStringLiteral("UPDATE users SET timezone_offset = ? WHERE id = ?"),
              {minutes, c.me.id});
    return ok(success());
}

// Turns an anonymous account into a username-and-password one. Only an anonymous account without a
// username qualifies, and the state is checked again after hashing, since a parallel call could
// have set a login meanwhile.
QCoro::Task<ApiResponse> Api::_setCredentials(Call c)
{
    const QString username = c.body.requiredString("username").trimmed();
    const QString password = c.body.requiredString("password");
    if (c.me.authProvider != QLatin1String("anonymous") || !c.me.username.isEmpty())
        throw HttpError{400, QStringLiteral("Account already has a login")};
    _validateCredentials(username, password);
    if (_loadUserByUsername(username))
        throw HttpError{409, QStringLiteral("Username already taken")};
    if (m_passwordChanges.blocked(c.me.id, now()))
        throw kTooMany;
    // Counted before hashing, so repeated calls cannot keep the workers busy beyond the account's
    // budget.
    m_passwordChanges.recordFailure(c.me.id, now());
    const QString hash = co_await m_passwords.hash(password);
    const auto current = _loadUser(c.me.id);
    if (!current || !current->username.isEmpty())
        throw HttpError{400, QStringLiteral("Account already has a login")};
    if (_loadUserByUsername(username))
        throw HttpError{409, QStringLiteral("Username already taken")};
    // The device id stops signing in to this account: it now needs the password.
    m_db.exec(QStringLiteral("UPDATE users SET auth_provider = 'credentials', username = ?, "
                             "password_hash = ?, device_id = NULL, updated_at = ? WHERE id = ?"),
              {username, hash, nowText(), c.me.id});
    // The record is read back so the answer shows the new username and provider.
    co_return ok(_userJson(*_loadUser(c.me.id)));
}

ApiResponse Api::_setEmail(const Call &c)
{
    const UserRow &me = c.me;
    const QString email = c.body.requiredString("email").trimmed();
    c.body.string("lang", true);
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    // Control and format characters (terminal escapes, direction overrides) never belong in
    // an address: it is shown, printed and written to the outbox.
    const bool hasControl = std::any_of(email.cbegin(), email.cend(), [](QChar ch) {
        return ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format;
    });
    // Addresses ending in the placeholder suffix are refused in any letter case.
    if (email.size() > 254 || hasControl || !re.match(email).hasMatch() ||
        email.toLower().endsWith(kPlaceholderSuffix))
        throw HttpError{400, QStringLiteral("Invalid email")};
    // Only verified addresses of other accounts conflict; an address merely pending elsewhere does
    // not.
    if (!m_db.scalar(QStringLiteral("SELECT id FROM users WHERE lower(email) = lower(?) AND "
                                    "email_verified = 1 AND id <> ?"),
                     {email, me.id})
             .isNull())
        throw HttpError{409, QStringLiteral("Email already taken")};
    const QString key = QStringLiteral("email:") + me.id;
    if (m_mailThrottle.blocked(key, now()))
        throw kTooMany;
    // Keyed "email:" plus the account id, separate from the "password:" budget of _sendPassword,
    // though both live in the same throttle.
    m_mailThrottle.recordFailure(key, now());
    const QString code = randomDigits(6);
    // Only the hash of the 6-digit code is stored; a new code resets the tries to 0 and expires 15
    // minutes later.
    m_db.exec(QStringLiteral("UPDATE users SET pending_email = ?, email_code_hash = ?, "
                             "email_code_expires = ?, email_code_tries = 0, updated_at = ? "
                             "WHERE id = ?"),
              {email, secretHash(code), isoText(now().addSecs(15 * 60)), nowText(), me.id});
    _mail(email, QStringLiteral("Karvo verification code"),
          QStringLiteral("Your verification code: %1\nIt is valid for 15 minutes.").arg(code));
    return ok(success());
}

ApiResponse Api::_verifyEmail(const Call &c)
{
    const UserRow &me = c.me;
    const QString code = c.body.requiredString("code").trimmed();
    if (me.pendingEmail.isEmpty() || me.emailCodeHash.isEmpty())
        throw HttpError{400, QStringLiteral("No pending email")};
    // Five wrong codes make the code unusable until a new one is asked for through _setEmail.
    if (me.emailCodeTries >= 5 || me.emailCodeExpires < nowText())
        throw HttpError{400, QStringLiteral("Code expired")};
    if (secretHash(code) != me.emailCodeHash) {
        m_db.exec(QStringLiteral("UPDATE users SET email_code_tries = email_code_tries + 1 "
                                 "WHERE id = ?"),
                  {me.id});
        throw HttpError{400, QStringLiteral("Invalid code")};
    }
    // Checked again because another account may have verified the same address after the code was
    // sent.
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

QCoro::Task<ApiResponse> Api::_sendPassword(Call c)
{
    const UserRow &me = c.me;
    // Tells an address still awaiting its code apart from having no address at all.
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
    const QString hash = co_await m_passwords.hash(password);
    const auto current = _loadUser(me.id);
    if (!current)
        throw HttpError{401, QStringLiteral("Invalid username or password")};
    // The asking session stays; any other may belong to whoever knew the old password.
    _resetPassword(*current, _sessionHash(c.request), QStringLiteral("Your new password: %1"),
                   password, hash);
    co_return ok(success("message", QStringLiteral("New password sent")));
}

QCoro::Task<ApiResponse> Api::_changePassword(Call c)
{
    const UserRow &me = c.me;
    const QString oldPassword = c.body.requiredString("oldPassword");
    const QString newPassword = c.body.requiredString("newPassword");
    // Accounts without a password, such as anonymous ones, cannot change it here.
    if (me.passwordHash.isEmpty())
        throw HttpError{400, QStringLiteral("No password set")};
    const QString key = me.username.toLower() + QLatin1Char('|') + _addressKey(c.request.peer);
    if (m_loginThrottle.blocked(key, now()))
        throw kTooMany;
    // Each change costs two hashings, right password or wrong: the account has a budget.
    if (m_passwordChanges.blocked(me.id, now()))
        throw kTooMany;
    m_passwordChanges.recordFailure(me.id, now());
    // Recorded before the verify, as in _login; only a correct old password takes back the
    // username-and-address count, while the per-account change budget stays spent.
    m_loginThrottle.recordFailure(key, now());
    if (!co_await m_passwords.verify(oldPassword, me.passwordHash))
        throw HttpError{400, QStringLiteral("Wrong old password")};
    m_loginThrottle.forgive(key);
    // Length is checked only after the old password proved right: 6 to 1024 characters.
    if (newPassword.size() < 6)
        throw HttpError{400, QStringLiteral("Password must be at least 6 characters")};
    if (newPassword.size() > 1024)
        throw HttpError{400, QStringLiteral("Password is too long")};
    const QString hash = co_await m_passwords.hash(newPassword);
    // Other sessions may belong to whoever knew the old password.
    _endSessions(me.id, _sessionHash(c.request), [&] {
        m_db.exec(QStringLiteral("UPDATE users SET password_hash = ?, reset_password_hash = NULL, "
                                 "reset_expires = NULL, updated_at = ? WHERE id = ?"),
                  {hash, nowText(), me.id});
    });
    co_return ok(success());
}

// Only marks the account: the deletion date is 90 days ahead, and sweepDeletedAccounts removes it
// once that date has passed, unless _restoreAccount clears both fields first.
ApiResponse Api::_deleteAccount(const Call &c)
{
    const QString scheduled = isoText(now().addDays(90));
    m_db.exec(QStringLiteral("UPDATE users SET deleted_at = ?, delete_scheduled_at = ?, "
                             "updated_at = ? WHERE id = ?"),
              {nowText(), scheduled, nowText(), c.me.id});
    return ok(success("delete_scheduled_at", scheduled));
}

ApiResponse Api::_restoreAccount(const Call &c)
{
    m_db.exec(QStringLiteral("UPDATE users SET deleted_at = NULL, delete_scheduled_at = NULL, "
                             "updated_at = ? WHERE id = ?"),
              {nowText(), c.me.id});
    return ok(success());
}

ApiResponse Api::_createTelegramLink(const Call &c)
{
    // The plain token goes only to the caller; the table keeps its hash, so linkTelegram must hash
    // what the bot receives to find the row.
    const QString token = newSessionToken();
    // Expired links of every account are removed first, before the new one-hour link is added.
    m_db.exec(QStringLiteral("DELETE FROM telegram_links WHERE expires_at < ?"), {nowText()});
    m_db.exec(QStringLiteral("INSERT INTO telegram_links(token_hash, user_id, expires_at) "
                             "VALUES(?,?,?)"),
              {secretHash(token), c.me.id, isoText(now().addSecs(60 * 60))});
    JsonWriter w;
    w.beginObject().key("token").string(token).endObject();
    return ok(w.take());
}

// Clears the chat and its username; the linked chat's own state is not touched here.
ApiResponse Api::_unlinkTelegram(const Call &c)
{
    m_db.exec(QStringLiteral("UPDATE users SET telegram_chat_id = NULL, telegram_username = NULL, "
                             "updated_at = ? WHERE id = ?"),
              {nowText(), c.me.id});
    return ok(success());
}

} // namespace karvo::server
