/*
 * The top of the profile page: avatar, display name and kind of account. apply() reads the current
 * user each time. It replaces the avatar widget only when the user id changes, and fills the name
 * and kind lines with the page texts. setTexts does nothing because apply() reads the texts itself
 * through _texts().
 */
#include "screens/profile/profile_header.h"

#include "components/rorschach_avatar.h"
#include "components/ui/material_icons.h"
#include "providers/auth_provider.h"
#include "screens/profile/profile_kit.h"
#include "screens/profile/profile_texts.h"
#include "theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace karvo {

namespace {

// The placeholder takes its size from the header's constant, so both avatar kinds have the same
// size.
constexpr int kAvatarSize = ProfileHeader::kAvatarSize;

// The avatar while no user is loaded: a grey circle with a person icon.
class AvatarPlaceholder : public QWidget {
public:
    AvatarPlaceholder(const Theme &theme, QWidget *parent) : QWidget(parent), _theme(theme)
    {
        setFixedSize(kAvatarSize, kAvatarSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_theme.colors().divider);
        p.drawEllipse(QRectF(rect()));
        // The glyph font is half the avatar size, 36 for the 72-pixel avatar.
        p.setFont(MaterialIcons::font(kAvatarSize / 2));
        p.setPen(_theme.colors().textSecondary);
        p.drawText(rect(), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("person")));
    }

private:
    const Theme &_theme;
};

} // namespace

ProfileHeader::ProfileHeader(const ViewEnv &env, QWidget *parent) : ProfileSection(env, parent)
{
    setObjectName(QStringLiteral("profileHeader"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // A layout used as a slot, so apply() can add a new avatar widget to it.
    _avatarSlot = new QVBoxLayout;
    _avatarSlot->setAlignment(Qt::AlignHCenter);
    column->addLayout(_avatarSlot);
    _name = makeProfileLine(this, "nameLabel", 18, ProfileLineLook::title);
    _name->setAlignment(Qt::AlignHCenter);
    column->addWidget(_name);
    _kind = makeProfileLine(this, "kindLabel", 13);
    _kind->setAlignment(Qt::AlignHCenter);
    column->addWidget(_kind);
}

void ProfileHeader::apply()
{
    const ProfileTexts &t = _texts();
    const std::optional<User> &user = _env.context.auth.currentUser();

    // The user's figure, or the placeholder while none is loaded.
    const QString seed = user ? user->id : QString();
    // Rebuilds on the first call or when the id changes. For example, apply() with no user makes
    // the placeholder; when user "u1" loads, the placeholder goes and a RorschachAvatar for "u1"
    // takes its place; later calls with "u1" keep it.
    if (!_avatar || seed != _avatarSeed) {
        // Deletion is deferred. _avatar is a QPointer, so it does not keep pointing at a deleted
        // widget.
        if (_avatar)
            _avatar->deleteLater();
        _avatarSeed = seed;
        if (user)
            _avatar = new RorschachAvatar(user->id, kAvatarSize, _env.theme, this);
        else
            _avatar = new AvatarPlaceholder(_env.theme, this);
        _avatar->setObjectName(QStringLiteral("avatar"));
        _avatarSlot->addWidget(_avatar, 0, Qt::AlignHCenter);
    }

    // Preference: a non-empty name, else a non-empty username, else the generic profile text.
    QString name = t.profile;
    if (user && user->name && !user->name->isEmpty())
        name = *user->name;
    else if (user && user->username && !user->username->isEmpty())
        name = *user->username;
    _name->setText(name);
    const bool anonymous = user && user->isAnonymous();
    // Anonymous users get the "without registration" text and credential accounts the registered
    // one. Any other loaded user, and also no user at all, gets the appleId text.
    _kind->setText(anonymous                       ? t.withoutRegistration
                   : user && user->isCredentials() ? t.registered
                                                   : t.appleId);
}

} // namespace karvo
