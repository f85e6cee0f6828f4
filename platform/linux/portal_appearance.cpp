/*
 * Keeps m_dark in step with the desktop's colour-scheme preference and calls subscribers whenever
 * it flips. The constructor takes a first guess from the application palette, subscribes to
 * SettingChanged, then starts one unawaited read of the setting that may overwrite the guess;
 * later changes arrive through the signal. Both paths end in _setDark, which ignores repeats.
 */
#include "portal_appearance.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QCoroDBusPendingCall>

namespace karvo {
namespace {
constexpr auto kService = "org.freedesktop.portal.Desktop";
constexpr auto kPath = "/org/freedesktop/portal/desktop";
constexpr auto kInterface = "org.freedesktop.portal.Settings";
constexpr auto kNamespace = "org.freedesktop.appearance";
constexpr auto kKey = "color-scheme";
constexpr int kReadTimeoutMs = 2000;

// ReadOne, from version 2 of the Settings interface, answers the value in one variant; the
// older Read, which every version has, in two.
QDBusMessage settingsCall(const char *method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QString::fromLatin1(method));
    call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    return call;
}

// Read answers the value inside a variant inside the variant, ReadOne inside one; the loop peels
// every QDBusVariant layer.
QVariant unwrap(QVariant v)
{
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

// Dark when the window background is less light than its text, e.g. lightness 30 against 220.
bool paletteIsDark()
{
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

} // namespace

PortalAppearance::PortalAppearance(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
    m_dark = paletteIsDark();
    if (!m_bus.isConnected())
        return;
    // Connected before the first read, so that no switch between the two is missed.
    m_watching = m_bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                               QString::fromLatin1(kInterface), QStringLiteral("SettingChanged"),
                               this, SLOT(_onSettingChanged(QDBusMessage)));
    if (!m_watching)
        qWarning("karvo: cannot watch the desktop's colour scheme: %s",
                 qPrintable(m_bus.lastError().message()));
    // Not awaited: the constructor returns at once, and the reply is applied later by the
    // QPointer-guarded task.
    _readColorScheme();
}

PortalAppearance::~PortalAppearance() = default;

// Anything that does not convert to an unsigned integer counts as light.
bool PortalAppearance::colorSchemeIsDark(const QVariant &value)
{
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    return ok && scheme == 1;
}

std::unique_ptr<Subscription> PortalAppearance::subscribe(std::function<void()> fn)
{
    return m_listeners.add(std::move(fn));
}

QCoro::Task<void> PortalAppearance::_readColorScheme()
{
    // Started without being awaited: nothing may escape.
    try {
        QPointer<PortalAppearance> self(this);
        const QDBusPendingCall readOne = m_bus.asyncCall(settingsCall("ReadOne"), kReadTimeoutMs);
        QDBusMessage reply = co_await readOne;
        if (!self)
            co_return;
        // A portal with only version 1 of the interface rejects ReadOne as an unknown method; only
        // that error falls back to Read, and any other error keeps the palette's guess.
        if (reply.type() == QDBusMessage::ErrorMessage &&
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            const QDBusPendingCall read = m_bus.asyncCall(settingsCall("Read"), kReadTimeoutMs);
            reply = co_await read;
            if (!self)
                co_return;
        }
        // No portal, or no such setting: the palette's guess stays.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            co_return;
        _setDark(colorSchemeIsDark(reply.arguments().constFirst()));
    } catch (...) {
    }
}

// Signal arguments are namespace, key and value; changes to other settings are ignored.
void PortalAppearance::_onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 3 || args[0].toString() != QLatin1String(kNamespace) ||
        args[1].toString() != QLatin1String(kKey))
        return;
    _setDark(colorSchemeIsDark(args[2]));
}

// Listeners are called only on a real change, so a read that confirms the guess stays silent.
void PortalAppearance::_setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    m_listeners.call();
}

} // namespace karvo
