/*
 * Builds a card with an explanation, a login field and a reset button in a padded column, and
 * paints the card itself. Return in the field and a click on the button both only emit
 * resetRequested. The panel sends no request and reads nothing from the field; the listener reads
 * the login through forgotUsernameController. Texts arrive through setTexts, and colours are
 * reapplied on each theme change.
 */
#include "screens/auth/recovery_panel.h"

#include "components/ui/app_button.h"
#include "components/ui/rounded_input.h"
#include "screens/auth/login_style.h"
#include "screens/auth/login_texts.h"
#include "theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace karvo {

RecoveryPanel::RecoveryPanel(const Theme &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    setObjectName(QStringLiteral("recoveryPanel"));
    auto *column = new QVBoxLayout(this);
    const int padding = kLoginStyle.recoveryPadding;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(kLoginStyle.fieldSpacing);

    _explanation = makeLoginLabel(this, Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(_explanation);

    _forgotUsernameController =
        new RoundedInput(QString(), QString(), QStringLiteral("person_outline"), theme, this);
    _forgotUsernameController->setObjectName(QStringLiteral("forgotUsernameField"));
    connect(_forgotUsernameController, &RoundedInput::submitted, this,
            &RecoveryPanel::resetRequested);
    column->addWidget(_forgotUsernameController);

    // Created without text; the button, and the field's label and hint, stay empty until setTexts
    // is called.
    _resetButton = new AppButton(AppButton::Kind::filled, QString(), theme, this);
    _resetButton->setObjectName(QStringLiteral("resetButton"));
    _resetButton->setHeight(kLoginStyle.resetHeight);
    connect(_resetButton, &AppButton::clicked, this, &RecoveryPanel::resetRequested);
    column->addWidget(_resetButton);

    // The panel keeps a reference to the theme, so the theme must outlive it.
    connect(&theme, &Theme::changed, this, &RecoveryPanel::_applyTheme);
    _applyTheme();
}

void RecoveryPanel::setTexts(const LoginTexts &texts)
{
    _explanation->setText(texts.recoveryExplanation);
    _forgotUsernameController->setLabel(texts.username);
    _forgotUsernameController->setHint(texts.usernameHint);
    _resetButton->setText(texts.resetPassword);
}

void RecoveryPanel::setBusy(bool busy)
{
    _resetButton->setBusy(busy);
}

void RecoveryPanel::_applyTheme()
{
    setLabelStyle(_explanation, _theme.font(kLoginStyle.recoveryTextSize), _theme.colors().text);
    update();
}

void RecoveryPanel::paintEvent(QPaintEvent *)
{
    // A rounded card with a hairline border.
    const ThemeColors &c = _theme.colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.divider, 1));
    p.setBrush(c.neutralFill);
    // Inset by half a pixel so the 1-pixel border falls on whole pixels and is not clipped at the
    // widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kLoginStyle.recoveryRadius,
                      kLoginStyle.recoveryRadius);
}

} // namespace karvo
