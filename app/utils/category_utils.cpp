/*
 * Defines the twelve category presets once, each with its key, Material icon name, colours from
 * the shared category palette and, for four of them, the names that count as untouched. Lookups
 * scan the presets by exact key. An unknown or absent key falls back to circle_outlined for the
 * icon and to the first preset's colours, and those colours also feed the JSON colour fields. For
 * untouched categories, the displayed name comes from the preset in the current language.
 */
#include "utils/category_utils.h"

#include "common/category_palette.h"

namespace karvo {
namespace {

QColor hexColor(std::string_view hex)
{
    // The size is passed explicitly because a string_view need not be null-terminated.
    return QColor(QLatin1String(hex.data(), qsizetype(hex.size())));
}

// The colours come from the table the server shares; the rest is the app's own.
CategoryColors colors(const char *key)
{
    const CategoryPalette &p = categoryPalette(key);
    return {hexColor(p.bg), hexColor(p.icon), hexColor(p.title), hexColor(p.sub)};
}

// The list order is the settings screen's order, and "work" must stay first because
// categoryPresetColors falls back to the first entry. study lists two Russian names so that both
// count as untouched.
QList<CategoryPreset> makePresets()
{
    // clang-format off
    return {
        {"work", "work_outline", colors("work"), {"Работа", "Work"}, "Work", "Работа"},
        {"personal", "person_outline", colors("personal"), {"Личное", "Personal"}, "Personal",
         "Личное"},
        {"home", "home_outlined", colors("home"), {"Дом", "Home"}, "Home", "Дом"},
        {"study", "menu_book_outlined", colors("study"), {"Обучение", "Study", "Учёба"}, "Study",
         "Учёба"},
        {"health", "favorite_border", colors("health"), {}, {}, {}},
        {"finance", "account_balance_wallet_outlined", colors("finance"), {}, {}, {}},
        {"travel", "flight_outlined", colors("travel"), {}, {}, {}},
        {"food", "restaurant_outlined", colors("food"), {}, {}, {}},
        {"sport", "fitness_center_outlined", colors("sport"), {}, {}, {}},
        {"music", "music_note_outlined", colors("music"), {}, {}, {}},
        {"shopping", "shopping_bag_outlined", colors("shopping"), {}, {}, {}},
        {"code", "code", colors("code"), {}, {}, {}},
    };
    // clang-format on
}

const QString kFallbackIcon = QStringLiteral("circle_outlined");

} // namespace

const QList<CategoryPreset> &categoryPresets()
{
    // Built on the first call and never changed afterwards, so the pointers that
    // findCategoryPreset returns stay valid for the whole process.
    static const QList<CategoryPreset> presets = makePresets();
    return presets;
}

QStringList categoryPresetKeys()
{
    QStringList keys;
    for (const CategoryPreset &preset : categoryPresets())
        keys.append(preset.key);
    return keys;
}

const CategoryPreset *findCategoryPreset(const std::optional<QString> &iconKey)
{
    if (!iconKey)
        return nullptr;
    // Scans the twelve presets in order; the first preset whose key matches wins.
    for (const CategoryPreset &preset : categoryPresets()) {
        if (preset.key == *iconKey)
            return &preset;
    }
    return nullptr;
}

QString categoryIcon(const std::optional<QString> &iconKey)
{
    const CategoryPreset *preset = findCategoryPreset(iconKey);
    return preset ? preset->icon : kFallbackIcon;
}

CategoryColors categoryPresetColors(const std::optional<QString> &iconKey)
{
    // Unknown keys share the colours of "work", the first preset.
    const CategoryPreset *preset = findCategoryPreset(iconKey);
    return preset ? preset->colors : categoryPresets().constFirst().colors;
}

QJsonObject categoryColorsForIcon(const std::optional<QString> &iconKey)
{
    const CategoryColors c = categoryPresetColors(iconKey);
    return {
        {QStringLiteral("color_bg"), TaskCategory::_colorToHex(c.bg)},
        {QStringLiteral("color_icon"), TaskCategory::_colorToHex(c.icon)},
        {QStringLiteral("color_title"), TaskCategory::_colorToHex(c.title)},
        {QStringLiteral("color_sub"), TaskCategory::_colorToHex(c.sub)},
    };
}

QString resolveCatName(const TaskCategory *category, const AppLocalizations &l10n)
{
    if (!category)
        return {};
    const CategoryPreset *preset = findCategoryPreset(category->iconName);
    // Presets without defaultNames have an empty list, so only the first four can be translated.
    // For example, a category with icon "study" named "Обучение" shows "Study" when the language
    // is not Russian.
    if (preset && preset->defaultNames.contains(category->name))
        return l10n.isRussian() ? preset->nameRu : preset->nameEn;
    return category->name;
}

} // namespace karvo
