/*
 * Builds the e-mail confirmation step: an envelope icon, a title, a sentence naming the address, a
 * code field, Verify, Resend and Back, and an error line at the bottom. The page only emits
 * verifyRequested, resendRequested and backRequested; it does no checking or sending itself. The
 * sentence needs both a text set and an address, which may arrive in either order; each setter
 * rebuilds it.
 */
#include "screens/auth/verification_page.h"

#include "components/ui/app_button.h"
#include "components/ui/icon.h"
#include "components/ui/rounded_input.h"
#include "screens/auth/login_style.h"
#include "screens/auth/login_texts.h"
#include "theme/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace karvo {

VerificationPage::VerificationPage(const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme)
{
    setObjectName(QStringLiteral("verificationPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLoginStyle.columnSpacing);
    _createHeader(column);
    _createActions(column);
    _errorLine = makeErrorLine(this);
    _errorLine->setObjectName(QStringLiteral("verificationErrorLine"));
    column->addWidget(_errorLine);

    connect(&theme, &Theme::changed, this, &VerificationPage::_applyTheme);
    _applyTheme();
}

void VerificationPage::_createHeader(QVBoxLayout *column)
{
    _envelope = new Icon(QStringLiteral("mark_email_read_outlined"), kLoginStyle.envelopeSize,
                         _theme, this);
    column->addWidget(_envelope, 0, Qt::AlignHCenter);
    _title = makeLoginLabel(this);
    column->addWidget(_title);
    _sentence = makeLoginLabel(this);
    _sentence->setObjectName(QStringLiteral("verificationText"));
    column->addWidget(_sentence);
    // Adds 8 more pixels between the sentence and the code field, on top of the column spacing.
    column->addSpacing(8);
}

void VerificationPage::_createActions(QVBoxLayout *column)
{
    _codeController =
        new RoundedInput(QString(), QString(), QStringLiteral("pin_outlined"), _theme, this);
    _codeController->setObjectName(QStringLiteral("codeField"));
    // This is only a hint to on-screen keyboards and input methods; the field still accepts any
    // characters.
    _codeController->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(_codeController, &RoundedInput::submitted, this, &VerificationPage::verifyRequested);
    column->addWidget(_codeController);

    _verifyButton = new AppButton(AppButton::Kind::filled, QString(), _theme, this);
    _verifyButton->setObjectName(QStringLiteral("verifyButton"));
    _verifyButton->setHeight(kLoginStyle.submitHeight);
    connect(_verifyButton, &AppButton::clicked, this, &VerificationPage::verifyRequested);
    column->addWidget(_verifyButton);

    auto *links = new QWidget(this);
    auto *linksLayout = new QVBoxLayout(links);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    linksLayout->setSpacing(2);
    // Resend and Back sit in their own box with 2-pixel spacing, so the two links stay closer
    // together than the page's column spacing.
    _resendButton = new AppButton(AppButton::Kind::text, QString(), _theme, links);
    _resendButton->setObjectName(QStringLiteral("resendButton"));
    connect(_resendButton, &AppButton::clicked, this, &VerificationPage::resendRequested);
    linksLayout->addWidget(_resendButton, 0, Qt::AlignHCenter);
    _backButton = new AppButton(AppButton::Kind::text, QString(), _theme, links);
    _backButton->setObjectName(QStringLiteral("verificationBackButton"));
    connect(_backButton, &AppButton::clicked, this, &VerificationPage::backRequested);
    linksLayout->addWidget(_backButton, 0, Qt::AlignHCenter);
    column->addWidget(links);
}

void VerificationPage::setTexts(const LoginTexts &texts)
{
    // Only a pointer is kept, so the set passed in must outlive the page or be replaced by a later
    // setTexts; the static sets from LoginTexts::of meet this.
    _texts = &texts;
    // The title reuses the form's Email label text.
    _title->setText(texts.email);
    _codeController->setLabel(texts.code);
    _codeController->setHint(texts.codeHint);
    _verifyButton->setText(texts.verify);
    _resendButton->setText(texts.resend);
    _backButton->setText(texts.back);
    _applySentence();
}

void VerificationPage::setAddress(const QString &address)
{
    _address = address;
    _applySentence();
}

void VerificationPage::setBusy(bool busy)
{
    _verifyButton->setBusy(busy);
    // While busy, Verify shows its busy state and Resend is disabled for the same span.
    _resendButton->setDisabledByState(busy);
}

void VerificationPage::_applySentence()
{
    // Before the first setTexts there is no set to build from, and the sentence stays empty. After
    // it, an empty address still gives the sentence with nothing between its two pieces.
    if (_texts)
        _sentence->setText(_texts->codeSentSentence(_address));
}

void VerificationPage::_applyTheme()
{
    const ThemeColors &c = _theme.colors();
    setLabelStyle(_title, _theme.font(kLoginStyle.verifyTitleSize, 700), c.text);
    setLabelStyle(_sentence, _theme.font(kLoginStyle.verifyTextSize), c.text);
    styleErrorLine(_errorLine, _theme);
    // The envelope takes the accent colour and is recoloured on each theme change, like the
    // labels.
    _envelope->setColor(c.accent);
}

} // namespace karvo
