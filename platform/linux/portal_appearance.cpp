#include "portal_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace karvo {
namespace {
constexpr auto kService = "org.freedesktop.portal.Desktop";
constexpr auto kPath = "/org/freedesktop/portal/desktop";
constexpr auto kInterface = "org.freedesktop.portal.Settings";
constexpr auto kNamespace = "org.freedesktop.appearance";
constexpr auto kKey = "color-scheme";
} // namespace

struct PortalAppearance::Listeners {
    std::list<std::function<void()>> fns;
};

namespace {
class ListenerSubscription final : public Subscription {
public:
    ListenerSubscription(std::weak_ptr<void> owner, std::list<std::function<void()>> *list,
                         std::list<std::function<void()>>::iterator it)
        : m_owner(std::move(owner)), m_list(list), m_it(it)
    {
    }
    ~ListenerSubscription() override
    {
        if (!m_owner.expired())
            m_list->erase(m_it);
    }

private:
    std::weak_ptr<void> m_owner;
    std::list<std::function<void()>> *m_list;
    std::list<std::function<void()>>::iterator m_it;
};

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant v)
{
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}
} // namespace

PortalAppearance::PortalAppearance(QObject *parent)
    : QObject(parent), m_listeners(std::make_shared<Listeners>())
{
    m_dark = paletteIsDark();
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                QString::fromLatin1(kInterface), QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QString::fromLatin1(kInterface), QStringLiteral("Read"));
    read << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                QDBusPendingReply<QVariant> reply = *w;
                if (reply.isError())
                    return;
                setDark(colorSchemeIsDark(unwrap(reply.value())));
            });
}

PortalAppearance::~PortalAppearance() = default;

bool PortalAppearance::colorSchemeIsDark(const QVariant &value)
{
    const QVariant v = unwrap(value);
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    return ok && scheme == 1;
}

std::unique_ptr<Subscription> PortalAppearance::subscribe(std::function<void()> fn)
{
    auto &list = m_listeners->fns;
    list.push_back(std::move(fn));
    return std::make_unique<ListenerSubscription>(std::weak_ptr<void>(m_listeners), &list,
                                                  std::prev(list.end()));
}

void PortalAppearance::onSettingChanged(const QString &ns, const QString &key,
                                        const QDBusVariant &value)
{
    if (ns != QLatin1String(kNamespace) || key != QLatin1String(kKey))
        return;
    setDark(colorSchemeIsDark(value.variant()));
}

void PortalAppearance::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    // Copy: a listener may unsubscribe while being called.
    const auto fns = m_listeners->fns;
    for (const auto &fn : fns)
        fn();
}

bool PortalAppearance::paletteIsDark() const
{
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace karvo
