#pragma once

#include "components/ui/ui_language.h"

#include <QString>

namespace karvo {

// Every text of the settings screen in one language; `of` gives the English or the Russian
// set.
struct SettingsTexts {
    bool isRussian = false;
    QString appearance, light, dark, system;
    QString language, autoLanguage, rus, eng;
    QString textSize, small, medium, large;
    QString menuSide, left, right;
    QString categories, editCategory, addCategory, newCategory;
    QString name, icon, color, create, save, deleteLabel, close;
    QString notifications, before15, before30, before60, onDueDay, atExactTime;
    QString reminderRepeat, telegram;
    QString noRepeat, every5, every15, every30, everyHour;

    // The label of a repeat chip (0, 5, 15, 30, 60 minutes).
    QString repeatLabel(int minutes) const;
    // The name of a category preset ("work" … "code") in this language; the key itself for
    // an unknown one.
    QString presetName(const QString &key) const;
    // The accessible names of a preset's icon and colour options in the category dialogs.
    QString iconOptionName(const QString &key) const
    {
        return icon + QStringLiteral(": ") + presetName(key);
    }
    QString colorOptionName(const QString &key) const
    {
        return color + QStringLiteral(": ") + presetName(key);
    }

    static const SettingsTexts &of(UiLanguage language);
};

} // namespace karvo
