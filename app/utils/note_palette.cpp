/*
 * Holds the fixed note palette and checks a colour text against it by exact string match, so
 * letter case counts.
 */
#include "utils/note_palette.h"

namespace karvo {

const QStringList &NotePalette::colors()
{
    // Built once, on first use.
    static const QStringList palette{
        QStringLiteral("#E8F5E9"), QStringLiteral("#E3F2FD"), QStringLiteral("#FFF3E0"),
        QStringLiteral("#F3E5F5"), QStringLiteral("#FFFDE7"),
    };
    return palette;
}

bool NotePalette::contains(const QString &color)
{
    return colors().contains(color);
}

QColor NotePalette::background(const QString &color)
{
    return contains(color) ? QColor(color) : QColor();
}

} // namespace karvo
