#pragma once

#include "l10n/app_localizations.h"
#include "models/category.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace karvo {

// One of the twelve category presets. Key comparisons are exact and case-sensitive.
struct CategoryPreset {
    QString key;              // "work", "personal", …
    QString icon;             // Material Icons name, e.g. "work_outline"
    CategoryColors colors;    // bg, icon, title, sub
    QStringList defaultNames; // names that count as untouched (only the first four presets)
    QString nameEn;           // display name of an untouched category, English
    QString nameRu;           // … and Russian
};

// The twelve presets, in the order the settings screen shows them.
const QList<CategoryPreset> &categoryPresets();
// Their keys: "work", "personal", "home", "study", "health", "finance", "travel", "food",
// "sport", "music", "shopping", "code".
QStringList categoryPresetKeys();
// The preset of a key, or nullptr for any other key or none.
const CategoryPreset *findCategoryPreset(const std::optional<QString> &iconKey);

// The Material icon name of a key; "circle_outlined" for any other key or none.
QString categoryIcon(const std::optional<QString> &iconKey);
// {"color_bg", "color_icon", "color_title", "color_sub"} → colour texts ("#RRGGBB") of the
// key, ready for a category's JSON body; the colours of "work" for any other key or none.
QJsonObject categoryColorsForIcon(const std::optional<QString> &iconKey);
// The same colours as QColors, for views.
CategoryColors categoryPresetColors(const std::optional<QString> &iconKey);

// The name to show for a category: an untouched work/personal/home/study category gets
// its name in the current language; every other name is shown as stored. Empty for none.
QString resolveCatName(const TaskCategory *category, const AppLocalizations &l10n);

} // namespace karvo
