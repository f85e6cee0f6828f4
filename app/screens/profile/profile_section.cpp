/*
 * Gives every profile section the texts of its current UI language, and shows snackbar messages in
 * the page's theme.
 */
#include "screens/profile/profile_section.h"

#include "components/ui/snackbar.h"
#include "screens/profile/profile_texts.h"

namespace karvo {

ProfileSection::ProfileSection(const ViewEnv &env, QWidget *parent) : QWidget(parent), _env(env) {}

const ProfileTexts &ProfileSection::_texts() const
{
    return ProfileTexts::of(uiLanguageOf(this));
}

void ProfileSection::_showMessage(const QString &text)
{
    Snackbar::showMessage(this, text, _env.theme);
}

} // namespace karvo
