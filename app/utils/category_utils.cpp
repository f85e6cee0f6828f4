#include "utils/category_utils.h"

namespace karvo {
namespace {

CategoryColors colors(const char *bg, const char *icon, const char *title, const char *sub)
{
    return {QColor(QLatin1String(bg)), QColor(QLatin1String(icon)), QColor(QLatin1String(title)),
            QColor(QLatin1String(sub))};
}

QList<CategoryPreset> makePresets()
{
    // clang-format off
    return {
        {"work", "work_outline", colors("#DFF3F0", "#CDEBE6", "#0E4B47", "#4F7F7A"),
         {"Работа", "Work"}, "Work", "Работа"},
        {"personal", "person_outline", colors("#E3EFFC", "#D6E6F8", "#1E4F8A", "#5C7EA6"),
         {"Личное", "Personal"}, "Personal", "Личное"},
        {"home", "home_outlined", colors("#FBE9D9", "#F6DCC4", "#9A5B1B", "#B07A45"),
         {"Дом", "Home"}, "Home", "Дом"},
        {"study", "menu_book_outlined", colors("#F0E5F6", "#E4D4EE", "#6B2D8B", "#8E5DA8"),
         {"Обучение", "Study", "Учёба"}, "Study", "Учёба"},
        {"health", "favorite_border", colors("#FCE4EC", "#F8BBD0", "#880E4F", "#AD1457"), {}, {}, {}},
        {"finance", "account_balance_wallet_outlined",
         colors("#E8F5E9", "#C8E6C9", "#1B5E20", "#388E3C"), {}, {}, {}},
        {"travel", "flight_outlined", colors("#E1F5FE", "#B3E5FC", "#01579B", "#0277BD"), {}, {}, {}},
        {"food", "restaurant_outlined", colors("#FFF3E0", "#FFE0B2", "#E65100", "#EF6C00"), {}, {}, {}},
        {"sport", "fitness_center_outlined", colors("#E0F2F1", "#B2DFDB", "#004D40", "#00695C"),
         {}, {}, {}},
        {"music", "music_note_outlined", colors("#E8EAF6", "#C5CAE9", "#1A237E", "#283593"),
         {}, {}, {}},
        {"shopping", "shopping_bag_outlined", colors("#FBE9E7", "#FFCCBC", "#BF360C", "#D84315"),
         {}, {}, {}},
        {"code", "code", colors("#ECEFF1", "#CFD8DC", "#263238", "#455A64"), {}, {}, {}},
    };
    // clang-format on
}

const QString kFallbackIcon = QStringLiteral("circle_outlined");

} // namespace

const QList<CategoryPreset> &categoryPresets()
{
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
    if (preset && preset->defaultNames.contains(category->name))
        return l10n.isRussian() ? preset->nameRu : preset->nameEn;
    return category->name;
}

} // namespace karvo
