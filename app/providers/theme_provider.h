#pragma once

#include "platform/subscription.h"

#include <QObject>
#include <QString>

#include <memory>

namespace karvo {

class AppearanceService;
class StorageService;

enum class ThemePreference { system, light, dark };

// The appearance, the text size and the side of the side menu, kept in the local store
// and read back at construction. Saves are started without waiting; a failed save keeps
// the value in memory.
class ThemeProvider : public QObject {
    Q_OBJECT
public:
    // appearance may be null: the system appearance then counts as light.
    ThemeProvider(StorageService &storage, AppearanceService *appearance,
                  QObject *parent = nullptr);
    ~ThemeProvider() override;

    ThemePreference themeMode() const { return m_themeMode; }
    bool menuOnRight() const { return m_menuOnRight; }

    // Process-wide values every view reads while it builds: the factor of the text-size
    // rule (textScaleForKey in theme/theme.h) and whether the dark palette is in effect.
    static double textScale() { return s_textScale; }
    static bool isDark() { return s_isDark; }

    void setThemeMode(ThemePreference mode);
    // "small", "medium" or "large"; any other key is the medium size.
    void setFontScale(QString key);
    void setMenuSide(bool onRight);

    void _syncIsDark();

    static ThemePreference themePreferenceFromString(const QString &text);
    static QString themePreferenceToString(ThemePreference mode);

Q_SIGNALS:
    void changed();

private:
    void _onSystemAppearanceChanged();

    StorageService &m_storage;
    AppearanceService *m_appearance;
    std::unique_ptr<Subscription> m_appearanceSubscription;
    ThemePreference m_themeMode = ThemePreference::system;
    bool m_menuOnRight = false;

    static inline double s_textScale = 1.0;
    static inline bool s_isDark = false;
};

} // namespace karvo
