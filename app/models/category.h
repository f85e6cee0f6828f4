#pragma once

#include "models/parse_error.h"
#include "utils/ordered_json.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace karvo {

// The four colours of a category, always used together.
struct CategoryColors {
    QColor bg;    // card and chip background
    QColor icon;  // background of the icon badge
    QColor title; // title text and icon
    QColor sub;   // secondary text

    bool operator==(const CategoryColors &) const = default;
};

struct TaskCategory {
    QString id;
    QString userId;
    QString name; // as stored on the server; display it with resolveCatName()
    QColor colorBg;
    QColor colorIcon;
    QColor colorTitle;
    QColor colorSub;
    std::optional<QString> iconName; // a preset key (category_utils.h) or anything else
    int sortOrder = 0;
    QDateTime createdAt;

    CategoryColors colors() const { return {colorBg, colorIcon, colorTitle, colorSub}; }

    // Throws ParseError naming the key at fault.
    static TaskCategory fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    OrderedJson toOrderedJson() const;
    QByteArray toJsonBytes() const { return toOrderedJson().toJsonBytes(); }

    // "#RRGGBB" (opaque) or "#AARRGGBB"; throws ParseError for text that is not hexadecimal.
    static QColor _hexToColor(const QString &text);
    // "#RRGGBB", uppercase; alpha is not written.
    static QString _colorToHex(const QColor &color);
};

} // namespace karvo
