#pragma once

#include "theme/tokens.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

namespace karvo {

class KeyboardFocus;
class Theme;

struct ProfileFooterStyle {
    int padding = 10;
    int radius = radius::card;
    int avatarSize = 32;
    int avatarIconSize = 16;
    int gap = 10;
    int chevronSize = 16;
    double nameSize = 12;
    double subtitleSize = 10;
    QColor fill;
    QColor avatarFill;
    QColor text;
    QColor grey;
    QColor pressed;

    static ProfileFooterStyle fromTheme(const Theme &theme);
};

// The signed-in user at the foot of the side menu: avatar, name and subtitle on one line
// each, and a chevron; a click opens the profile.
class ProfileFooter : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProfileFooter(const Theme &theme, QWidget *parent = nullptr);

    void setUser(const QString &name, const QString &subtitle, std::optional<QString> avatarSeed);
    QString name() const { return _name; }
    QString subtitle() const { return _subtitle; }

    QSize sizeHint() const override;

    // The generated avatar, when the user has a seed.
    QWidget *avatar() const { return _avatar; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _applyTheme();

    const Theme &_theme;
    ProfileFooterStyle _style;
    QString _name;
    QString _subtitle;
    std::optional<QString> _avatarSeed;
    QWidget *_avatar = nullptr;
    KeyboardFocus *_focus;
};

} // namespace karvo
