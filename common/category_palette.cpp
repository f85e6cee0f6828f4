/*
 * Holds the fixed table of twelve category presets and answers lookups by key with a linear scan,
 * falling back to the first entry when no key matches. The table has static storage, so the span
 * and the references handed out stay valid for the whole run.
 */
#include "category_palette.h"

#include <array>

namespace karvo {

namespace {

constexpr std::array<CategoryPalette, 12> kPalettes{{
    {"work", "#DFF3F0", "#CDEBE6", "#0E4B47", "#4F7F7A"},
    {"personal", "#E3EFFC", "#D6E6F8", "#1E4F8A", "#5C7EA6"},
    {"home", "#FBE9D9", "#F6DCC4", "#9A5B1B", "#B07A45"},
    {"study", "#F0E5F6", "#E4D4EE", "#6B2D8B", "#8E5DA8"},
    {"health", "#FCE4EC", "#F8BBD0", "#880E4F", "#AD1457"},
    {"finance", "#E8F5E9", "#C8E6C9", "#1B5E20", "#388E3C"},
    {"travel", "#E1F5FE", "#B3E5FC", "#01579B", "#0277BD"},
    {"food", "#FFF3E0", "#FFE0B2", "#E65100", "#EF6C00"},
    {"sport", "#E0F2F1", "#B2DFDB", "#004D40", "#00695C"},
    {"music", "#E8EAF6", "#C5CAE9", "#1A237E", "#283593"},
    {"shopping", "#FBE9E7", "#FFCCBC", "#BF360C", "#D84315"},
    {"code", "#ECEFF1", "#CFD8DC", "#263238", "#455A64"},
}};

} // namespace

std::span<const CategoryPalette> categoryPalettes()
{
    return kPalettes;
}

const CategoryPalette &categoryPalette(std::string_view key)
{
    for (const CategoryPalette &p : kPalettes) {
        if (p.key == key)
            return p;
    }
    // Any key not found in the table gets the first entry, "work".
    return kPalettes.front();
}

} // namespace karvo
