#pragma once

#include "components/ui/ui_language.h"

#include <QAbstractButton>
#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace karvo {

class AdaptiveModal;
class AppButton;
class KeyboardFocus;
class RoundedInput;
class Theme;

// A round option of the category dialog: an icon option (44 px, accent fill when chosen) or
// a colour swatch (32 px, the preset's background, a ring and a check mark when chosen). Its
// accessible name is its tooltip; its checked state is whether it is the chosen one.
class CircleOption : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { icon, swatch };
    CircleOption(Kind kind, QString key, const QString &toolTip, const Theme &theme,
                 QWidget *parent = nullptr);

    const QString &key() const { return _key; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}

private:
    Kind _kind;
    QString _key;
    const Theme &_theme;
    KeyboardFocus *_focus;
};

// What the category dialog closes with.
struct CategoryDialogResult {
    enum class Action { save, remove };
    Action action = Action::save;
    QString name; // trimmed, never empty for save
    QString iconName;
    QString colorKey;
};

// The body of the add and edit dialogs: name, twelve icon options, twelve colour swatches,
// then "Create" (add) or "Save" and "Delete" (edit). In the add dialog choosing an icon also
// chooses its colour; in the edit dialog it changes only the icon.
class CategoryDialog : public QWidget {
    Q_OBJECT
public:
    enum class Mode { add, edit };

    CategoryDialog(Mode mode, const QString &name, QString iconName, QString colorKey,
                   UiLanguage language, const Theme &theme, AdaptiveModal &modal);

    Mode mode() const { return _mode; }
    const QString &iconName() const { return _iconName; }
    const QString &colorKey() const { return _colorKey; }
    RoundedInput *nameInput() const { return _name; }
    CircleOption *iconOption(const QString &key) const;
    CircleOption *swatch(const QString &key) const;
    AppButton *submitButton() const { return _submitButton; }
    AppButton *deleteButton() const { return _delete; }

    void chooseIcon(const QString &key);
    void chooseColor(const QString &key);

    // Opens the dialog over the window of context.
    static QCoro::Task<std::optional<CategoryDialogResult>> show(QWidget *context,
                                                                 const Theme &theme, Mode mode,
                                                                 QString name, QString iconName,
                                                                 QString colorKey);

private:
    void _submit();
    void _sync();

    Mode _mode;
    AdaptiveModal &_modal;
    QString _iconName;
    QString _colorKey;
    RoundedInput *_name;
    QList<CircleOption *> _icons;
    QList<CircleOption *> _swatches;
    AppButton *_submitButton;
    AppButton *_delete = nullptr;
};

} // namespace karvo
