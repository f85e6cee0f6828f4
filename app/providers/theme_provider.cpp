/*
 * Holds the appearance settings. The constructor reads the theme mode, text size and menu side
 * from the local store; each setter updates memory, emits changed() and then starts a save without
 * waiting. The dark flag and text scale are static members that views read directly, so
 * _syncIsDark runs after every change of mode or system appearance.
 */
#include "providers/theme_provider.h"

#include "platform/appearance.h"
#include "providers/fire_and_forget.h"
#include "services/store/storage_service.h"
#include "theme/theme.h"

namespace karvo {

ThemeProvider::ThemeProvider(StorageService &storage, AppearanceService *appearance,
                             QObject *parent)
    : QObject(parent), m_storage(storage), m_appearance(appearance)
{
    // A missing value reads as an empty string, which is neither "light", "dark" nor "right".
    const auto read = [&storage](const char *key) {
        return storage.readAuthText(QString::fromLatin1(key)).value_or(QString());
    };
    m_themeMode = themePreferenceFromString(read(StorageService::kThemeMode));
    // Must follow the mode read, since the flag is derived from m_themeMode.
    _syncIsDark();
    s_textScale = textScaleForKey(read(StorageService::kFontScale));
    m_menuOnRight = read(StorageService::kMenuSide) == u"right";

    if (m_appearance) {
        // Held in a member so that it lives as long as this provider.
        m_appearanceSubscription =
            m_appearance->subscribe([this] { _onSystemAppearanceChanged(); });
    }
}

ThemeProvider::~ThemeProvider() = default;

ThemePreference ThemeProvider::themePreferenceFromString(const QString &text)
{
    if (text == u"light")
        return ThemePreference::light;
    if (text == u"dark")
        return ThemePreference::dark;
    // Any other text, empty included, means following the system.
    return ThemePreference::system;
}

QString ThemeProvider::themePreferenceToString(ThemePreference mode)
{
    switch (mode) {
    case ThemePreference::light:
        return QStringLiteral("light");
    case ThemePreference::dark:
        return QStringLiteral("dark");
    case ThemePreference::system:
        break;
    }
    return QStringLiteral("system");
}

void ThemeProvider::_syncIsDark()
{
    switch (m_themeMode) {
    case ThemePreference::dark:
        s_isDark = true;
        break;
    case ThemePreference::light:
        s_isDark = false;
        break;
    case ThemePreference::system:
        // Without an appearance service the system counts as light.
        s_isDark = m_appearance && m_appearance->isDark();
        break;
    }
}

void ThemeProvider::_onSystemAppearanceChanged()
{
    // An explicit light or dark choice ignores system changes and emits nothing.
    if (m_themeMode != ThemePreference::system)
        return;
    _syncIsDark();
    Q_EMIT changed();
}

void ThemeProvider::setThemeMode(ThemePreference mode)
{
    m_themeMode = mode;
    _syncIsDark();
    Q_EMIT changed();
    fireAndForget(m_storage.saveThemeMode(themePreferenceToString(mode)));
}

void ThemeProvider::setFontScale(QString key)
{
    s_textScale = textScaleForKey(key);
    Q_EMIT changed();
    fireAndForget(m_storage.saveFontScale(std::move(key)));
}

void ThemeProvider::setMenuSide(bool onRight)
{
    m_menuOnRight = onRight;
    Q_EMIT changed();
    fireAndForget(
        m_storage.saveMenuSide(onRight ? QStringLiteral("right") : QStringLiteral("left")));
}

} // namespace karvo
