/*
 * Builds every part of the main page in the constructor and afterwards only passes texts, mode and
 * busy state on to them. setTexts hands the same texts to the form, the recovery panel and the
 * footer, and keeps a pointer for _applyModeTexts. setMode chooses which parts are visible and
 * forwards the mode to the form. setBusy disables the two large buttons, forwards the state to the
 * form and the panel, and shows the progress ring. The order of the additions in the constructor
 * is the order on screen.
 */
#include "screens/auth/login_main_page.h"

#include "components/ui/app_button.h"
#include "components/ui/logo_view.h"
#include "components/ui/progress_ring.h"
#include "screens/auth/login_footer.h"
#include "screens/auth/login_style.h"
#include "screens/auth/login_texts.h"
#include "screens/auth/recovery_panel.h"
#include "theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace karvo {

LoginMainPage::LoginMainPage(const Theme &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    setObjectName(QStringLiteral("mainPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLoginStyle.columnSpacing);
    // The helpers add to the column in call order, so these calls fix the vertical order of the
    // page.
    _createHeader(column);
    _createButtons(column);

    _form = new CredentialsForm(theme, this);
    column->addWidget(_form);
    _recoveryPanel = new RecoveryPanel(theme, this);
    column->addWidget(_recoveryPanel);
    // 12 px of extra space before the footer, on top of the column spacing.
    column->addSpacing(12);
    _footer = new LoginFooter(theme, this);
    column->addWidget(_footer);
    _createStatus(column);

    connect(&theme, &Theme::changed, this, &LoginMainPage::_applyTheme);
    _applyTheme();
}

void LoginMainPage::_createHeader(QVBoxLayout *column)
{
    _logo = new LogoView(_theme, kLoginStyle.logoSize, kLoginStyle.logoRadius, this);
    _logo->setObjectName(QStringLiteral("logo"));
    column->addWidget(_logo, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    // Title and subtitle get their own block, so only 4 px separate them instead of the column
    // spacing.
    auto *titleBlock = new QWidget(this);
    auto *titleLayout = new QVBoxLayout(titleBlock);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(4);
    _title = makeLoginLabel(titleBlock);
    _subtitle = makeLoginLabel(titleBlock);
    titleLayout->addWidget(_title);
    titleLayout->addWidget(_subtitle);
    column->addWidget(titleBlock);
    column->addSpacing(20);
}

void LoginMainPage::_createButtons(QVBoxLayout *column)
{
    _startButton = new AppButton(AppButton::Kind::filled, QString(), _theme, this);
    _startButton->setObjectName(QStringLiteral("startButton"));
    _startButton->setHeight(kLoginStyle.primaryButtonHeight);
    connect(_startButton, &AppButton::clicked, this, &LoginMainPage::startRequested);
    column->addWidget(_startButton);

    _passwordButton = new AppButton(AppButton::Kind::outlined, QString(), _theme, this);
    _passwordButton->setObjectName(QStringLiteral("passwordButton"));
    _passwordButton->setIconName(QStringLiteral("lock_outline"));
    _passwordButton->setHeight(kLoginStyle.primaryButtonHeight);
    connect(_passwordButton, &AppButton::clicked, this, &LoginMainPage::passwordButtonClicked);
    column->addWidget(_passwordButton);

    _registerLink = new AppButton(AppButton::Kind::text, QString(), _theme, this);
    _registerLink->setObjectName(QStringLiteral("registerLink"));
    connect(_registerLink, &AppButton::clicked, this, &LoginMainPage::registrationRequested);
    column->addWidget(_registerLink, 0, Qt::AlignHCenter);
}

void LoginMainPage::_createStatus(QVBoxLayout *column)
{
    _errorLine = makeErrorLine(this);
    _errorLine->setObjectName(QStringLiteral("errorLine"));
    column->addWidget(_errorLine);

    _busyIndicator = new ProgressRing(_theme, this);
    _busyIndicator->setObjectName(QStringLiteral("busyIndicator"));
    // The ring starts from the theme's own style and overrides only its size and stroke, so it
    // keeps its size whatever the theme.
    _busyIndicator->setStyleFunction([](const Theme &theme) {
        ProgressRingStyle s = ProgressRingStyle::fromTheme(theme);
        s.diameter = kLoginStyle.busyDiameter;
        s.strokeWidth = 2;
        return s;
    });
    // Stays hidden until setBusy(true).
    _busyIndicator->hide();
    column->addWidget(_busyIndicator, 0, Qt::AlignHCenter);
}

void LoginMainPage::setTexts(const LoginTexts &texts)
{
    // Kept for _applyModeTexts on later setMode calls, so the texts must outlive this page.
    _texts = &texts;
    // The logo shows no text, so the product name is given as its accessible name.
    _logo->setAccessibleName(texts.productName);
    _title->setText(texts.productName);
    _subtitle->setText(texts.subtitle);
    _startButton->setText(texts.startWithoutRegistration);
    _registerLink->setText(texts.registerLink);
    _form->setTexts(texts);
    _recoveryPanel->setTexts(texts);
    _footer->setTexts(texts);
    _applyModeTexts();
}

void LoginMainPage::setMode(FormMode formMode, bool recoveryShown)
{
    _formMode = formMode;
    // While the registration form is open the link is hidden; the form's own back button leads to
    // sign-in.
    _registerLink->setVisible(formMode != FormMode::registration);
    // Hidden mode hides the whole form here, while the form itself only arranges its fields.
    _form->setVisible(formMode != FormMode::hidden);
    _form->setMode(formMode, recoveryShown);
    // Shown by its own flag only: it stays when the form is hidden.
    _recoveryPanel->setVisible(recoveryShown);
    _applyModeTexts();
}

void LoginMainPage::setBusy(bool busy)
{
    // Only the two large buttons are disabled; the register link stays usable while busy.
    _startButton->setDisabledByState(busy);
    _passwordButton->setDisabledByState(busy);
    _form->setBusy(busy);
    _recoveryPanel->setBusy(busy);
    _busyIndicator->setVisible(busy);
}

void LoginMainPage::_applyModeTexts()
{
    if (!_texts)
        return;
    // "Hide form" appears only in sign-in mode; both hidden and registration modes show "Sign in
    // with password".
    _passwordButton->setText(_formMode == FormMode::signIn ? _texts->hideForm
                                                           : _texts->signInWithPassword);
}

void LoginMainPage::_applyTheme()
{
    const ThemeColors &c = _theme.colors();
    // The title is drawn at weight 700; the subtitle uses the theme's default weight.
    setLabelStyle(_title, _theme.font(kLoginStyle.titleSize, 700), c.text);
    setLabelStyle(_subtitle, _theme.font(kLoginStyle.subtitleSize), c.textSecondary);
    styleErrorLine(_errorLine, _theme);
}

} // namespace karvo
