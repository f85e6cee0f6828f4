#pragma once

#include "screens/profile/profile_section.h"

#include <QPointer>

class QLabel;
class QVBoxLayout;

namespace karvo {

// The top of the page: the user's avatar (a placeholder while no user is loaded), name and
// kind of account.
class ProfileHeader : public ProfileSection {
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 72;

    ProfileHeader(const ViewEnv &env, QWidget *parent);

    void apply() override;
    void setTexts(const ProfileTexts &) override {}

private:
    QVBoxLayout *_avatarSlot = nullptr;
    QPointer<QWidget> _avatar;
    QString _avatarSeed;
    QLabel *_name = nullptr;
    QLabel *_kind = nullptr;
};

} // namespace karvo
