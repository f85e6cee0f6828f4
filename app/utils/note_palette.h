#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

namespace karvo {

// The five pastel colours a note may carry, in the order the note views offer them: green,
// blue, orange, purple, yellow. A note's colour text is one of these exactly; any other
// value, or none, means that the note has no colour.
struct NotePalette {
    static const QStringList &colors();
    static bool contains(const QString &color);
    // The background of a palette colour; invalid for any other text.
    static QColor background(const QString &color);
};

} // namespace karvo
