/*
 * Stacks the note above the legal links with the login column spacing. setTexts passes the same
 * texts on to the links, and the note's font and colour are set again on every theme change.
 */
#include "screens/auth/login_footer.h"

#include "screens/auth/legal_links.h"
#include "screens/auth/login_style.h"
#include "screens/auth/login_texts.h"
#include "theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace karvo {

LoginFooter::LoginFooter(const Theme &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLoginStyle.columnSpacing);
    _note = makeLoginLabel(this);
    _note->setObjectName(QStringLiteral("note"));
    column->addWidget(_note);
    _links = new LegalLinks(theme, this);
    column->addWidget(_links);

    connect(&theme, &Theme::changed, this, &LoginFooter::_applyTheme);
    _applyTheme();
}

void LoginFooter::setTexts(const LoginTexts &texts)
{
    _note->setText(texts.note);
    _links->setTexts(texts);
}

void LoginFooter::_applyTheme()
{
    setLabelStyle(_note, _theme.font(kLoginStyle.noteSize), _theme.colors().textSecondary);
}

} // namespace karvo
