/*
 * Registers one global shortcut through the desktop portal's GlobalShortcuts interface and
 * forwards its activations to a callback. Each portal method answers in two steps: the call
 * returns at once, and the result comes later as the Response signal of a Request object, which
 * _request waits for. registerHotKey drops any earlier session, opens a new one with
 * CreateSession, binds the single shortcut with BindShortcuts, and only then stores the callback.
 * _onActivated calls it for Activated signals matching the current session and shortcut id, and
 * _closeSession clears both.
 */
#include "portal_hot_key_service.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QKeySequence>
#include <QPointer>
#include <QRandomGenerator>
#include <QCoroDBus>
#include <QCoroSignal>

#include <chrono>
#include <stdexcept>

namespace karvo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Timeout for the method call itself; the Response signal's wait has its own, passed to _request.
constexpr int kCallTimeoutMs = 10'000;
constexpr int kCreateTimeoutMs = 10'000;
// Binding may put a dialog in front of the user.
constexpr int kBindTimeoutMs = 5 * 60'000;

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Marshals a shortcut as the D-Bus structure (sa{sv}).
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// Request and session handles end in a token the caller chooses; it must be a valid object
// path element.
QString freshToken()
{
    // 64 random bits as 16 zero-padded hex digits, e.g. karvo_00000000000000ff.
    return QStringLiteral("karvo_%1")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// Keeps ASCII letters, digits and underscores and turns every other character into '_', e.g.
// "karvo_ab-12" becomes "karvo_ab_12"; an empty result gets a random token.
QString pathElement(QString text)
{
    for (QChar &c : text) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            c = u'_';
    }
    return text.isEmpty() ? freshToken() : text;
}

// The portal's answer to one request, delivered as the Request object's Response signal.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    // Any non-zero code makes _request fail; this value stays until a Response arrives.
    uint code = 2;
    QVariantMap results;
    bool received = false;

public Q_SLOTS:
    // Response arguments are the code and a results map; shorter messages are ignored and leave
    // received false.
    void onResponse(const QDBusMessage &message)
    {
        const QList<QVariant> args = message.arguments();
        if (args.size() < 2)
            return;
        code = args.at(0).toUInt();
        results = qdbus_cast<QVariantMap>(args.at(1));
        received = true;
        Q_EMIT responded();
    }

Q_SIGNALS:
    void responded();
};

} // namespace

} // namespace karvo

// Lets QVariant hold the struct, which the BindShortcuts arguments need.
Q_DECLARE_METATYPE(karvo::PortalShortcut)

namespace karvo {

// The struct and its list must be registered with Qt D-Bus before they can be marshalled.
PortalHotKeyService::PortalHotKeyService(QDBusConnection bus, QObject *parent)
    : QObject(parent), _bus(std::move(bus))
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

PortalHotKeyService::~PortalHotKeyService()
{
    _closeSession();
}

// Builds the preferred_trigger string, modifiers in a fixed order then the key: Ctrl+Alt+K gives
// "CTRL+ALT+k" and Alt+Space gives "ALT+space".
QString PortalHotKeyService::triggerText(const HotKey &hotKey)
{
    QStringList parts;
    if (hotKey.modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (hotKey.modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (hotKey.modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (hotKey.modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    // Key names follow the keysym names: lower-case letters, "space", "Return", "F1".
    QString key = QKeySequence(hotKey.key).toString(QKeySequence::PortableText);
    if (key.size() == 1)
        key = key.toLower();
    else if (hotKey.key == Qt::Key_Space)
        key = QStringLiteral("space");
    parts << key;
    return parts.join(u'+');
}

QCoro::Task<void> PortalHotKeyService::unregisterAll()
{
    _closeSession();
    co_return;
}

// The callback is cleared even when there is no session, so no Activated signal reaches a handler
// after unregistering.
void PortalHotKeyService::_closeSession()
{
    _onKeyDown = nullptr;
    if (_session.isEmpty())
        return;
    // Fire and forget: a session also ends when the connection does.
    _bus.call(QDBusMessage::createMethodCall(kService, _session, kSessionInterface,
                                             QStringLiteral("Close")),
              QDBus::NoBlock);
    _session.clear();
}

// Calls a portal method and returns its Response results. Throws when the call is refused, no
// Response arrives within timeoutMs, the code is non-zero, or this object is destroyed meanwhile.
QCoro::Task<QVariantMap> PortalHotKeyService::_request(QString method, QList<QVariant> arguments,
                                                       QString token, int timeoutMs)
{
    QPointer<PortalHotKeyService> self(this);
    // Listen on the request's path before calling, so a quick answer is not missed. Every
    // version of this interface names the path after the handle_token we pass.
    QString sender = _bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    const QString requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    PortalResponse response;
    if (!_bus.connect(kService, requestPath, kRequestInterface, QStringLiteral("Response"),
                      &response, SLOT(onResponse(QDBusMessage))))
        throw std::runtime_error("cannot listen to the desktop portal's answers");

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply =
        co_await qCoro(QDBusPendingCall(_bus.asyncCall(call, kCallTimeoutMs))).waitForFinished();
    if (!self)
        throw std::runtime_error("the hot key service went away");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        _bus.disconnect(kService, requestPath, kRequestInterface, QStringLiteral("Response"),
                        &response, SLOT(onResponse(QDBusMessage)));
        throw std::runtime_error("the desktop portal refused " + method.toStdString() + ": " +
                                 reply.errorMessage().toStdString());
    }
    // A Response may already have arrived while the call's reply was awaited; only otherwise is
    // the signal awaited, for up to timeoutMs.
    if (!response.received)
        co_await qCoro(&response, &PortalResponse::responded, std::chrono::milliseconds(timeoutMs));
    if (!self)
        throw std::runtime_error("the hot key service went away");
    _bus.disconnect(kService, requestPath, kRequestInterface, QStringLiteral("Response"), &response,
                    SLOT(onResponse(QDBusMessage)));
    if (!response.received)
        throw std::runtime_error("the desktop portal did not answer " + method.toStdString());
    if (response.code != 0)
        throw std::runtime_error("the desktop portal declined " + method.toStdString());
    co_return response.results;
}

// Replaces any earlier registration: the old session is closed and its callback dropped before the
// new one is requested, so a failure leaves no shortcut registered.
QCoro::Task<void> PortalHotKeyService::registerHotKey(HotKey hotKey,
                                                      std::function<void()> onKeyDown)
{
    QPointer<PortalHotKeyService> self(this);
    _closeSession();
    // Activated is connected once per object and kept across sessions; _onActivated filters by
    // session.
    if (!_activatedConnected) {
        _activatedConnected = _bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"),
                                           this, SLOT(_onActivated(QDBusMessage)));
        if (!_activatedConnected)
            throw std::runtime_error("cannot listen to the desktop portal's shortcuts");
    }

    const QString createToken = freshToken();
    QVariantMap createOptions;
    createOptions.insert(QStringLiteral("handle_token"), createToken);
    // The session token derives from the hot key's identifier, made into a valid path element.
    createOptions.insert(QStringLiteral("session_handle_token"),
                         pathElement(QStringLiteral("karvo_") + hotKey.identifier));
    // Lists built apart from the co_await: GCC 12 cannot keep an initializer list's array
    // in a coroutine frame.
    QList<QVariant> createArguments;
    createArguments << createOptions;
    const QVariantMap created = co_await _request(QStringLiteral("CreateSession"), createArguments,
                                                  createToken, kCreateTimeoutMs);
    if (!self)
        co_return;
    // The handle may come as an object path or as a plain string.
    const QVariant handle = created.value(QStringLiteral("session_handle"));
    const QString session = handle.canConvert<QDBusObjectPath>()
                                ? handle.value<QDBusObjectPath>().path()
                                : handle.toString();
    if (session.isEmpty())
        throw std::runtime_error("the desktop portal opened no shortcut session");
    // Stored before binding so that a failed bind can close this session.
    _session = session;

    PortalShortcut shortcut;
    shortcut.id = QString::fromLatin1(kShortcutId);
    shortcut.properties.insert(QStringLiteral("description"), QStringLiteral("Quick add"));
    shortcut.properties.insert(QStringLiteral("preferred_trigger"), triggerText(hotKey));
    const QString bindToken = freshToken();
    QVariantMap bindOptions;
    bindOptions.insert(QStringLiteral("handle_token"), bindToken);
    QList<PortalShortcut> shortcuts;
    shortcuts << shortcut;
    QList<QVariant> bindArguments;
    bindArguments << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcuts)
                  << QString() << bindOptions;
    try {
        co_await _request(QStringLiteral("BindShortcuts"), bindArguments, bindToken,
                          kBindTimeoutMs);
    } catch (...) {
        if (self)
            _closeSession();
        throw;
    }
    // Another register or unregister ran during the bind and replaced or closed this session, so
    // its callback must not be installed.
    if (!self || _session != session)
        co_return;
    _onKeyDown = std::move(onKeyDown);
}

// Arguments start with the session handle and the shortcut id; signals for other sessions or
// shortcuts are dropped.
void PortalHotKeyService::_onActivated(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || !_onKeyDown || _session.isEmpty())
        return;
    if (args.at(0).value<QDBusObjectPath>().path() != _session ||
        args.at(1).toString() != QLatin1String(kShortcutId))
        return;
    // Copied: the handler may unregister, which clears the member.
    const std::function<void()> onKeyDown = _onKeyDown;
    onKeyDown();
}

} // namespace karvo

#include "portal_hot_key_service.moc"
