#pragma once

#include <span>
#include <string_view>

namespace karvo {

// The colours of one category preset, as "#RRGGBB" texts: background, icon, title and
// subtitle. The one table both the app and the server read.
struct CategoryPalette {
    std::string_view key;
    std::string_view bg, icon, title, sub;
};

// The twelve presets in the order the settings screen shows them; "work" comes first.
std::span<const CategoryPalette> categoryPalettes();
// The colours of a preset key; those of "work" for any other key.
const CategoryPalette &categoryPalette(std::string_view key);

} // namespace karvo
