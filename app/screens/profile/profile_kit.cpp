/*
 * Factories that give the profile sections' labels, inputs and buttons their standard setup, plus
 * RoundedBox, a widget filled by a theme-dependent function. makeProfileLine stores only a nominal
 * font size and a look as dynamic properties. applyProfileLineStyles later finds each label under
 * a root that carries the size property and sets its font and colour from the theme, so one pass
 * can restyle every such line at once.
 */
#include "screens/profile/profile_kit.h"

#include "components/ui/app_button.h"
#include "components/ui/rounded_input.h"
#include "theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace karvo {

QLabel *makeProfileLine(QWidget *parent, const char *name, double size, ProfileLineLook look)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    // These properties are the only link to the styling pass; applyProfileLineStyles looks for
    // them by name.
    label->setProperty("nominalSize", size);
    label->setProperty("look", int(look));
    return label;
}

void applyProfileLineStyles(QWidget *root, const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    for (QLabel *label : root->findChildren<QLabel *>()) {
        const QVariant size = label->property("nominalSize");
        // Labels without nominalSize, such as those not made by makeProfileLine, are left
        // untouched.
        if (!size.isValid())
            continue;
        // Only title is bold (700). Error uses the danger colour and secondary uses textSecondary;
        // any other look, title included, gets the main text colour.
        const auto look = ProfileLineLook(label->property("look").toInt());
        const bool error = look == ProfileLineLook::error;
        const bool secondary = look == ProfileLineLook::secondary;
        const bool bold = look == ProfileLineLook::title;
        label->setFont(theme.font(size.toDouble(), bold ? 700 : 400));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, error ? c.danger : secondary ? c.textSecondary : c.text);
        label->setPalette(p);
    }
}

RoundedInput *makeProfileInput(const Theme &theme, QWidget *parent, const char *name,
                               const QString &iconName)
{
    auto *input = new RoundedInput(QString(), QString(), iconName, theme, parent);
    input->setObjectName(QString::fromLatin1(name));
    return input;
}

RoundedInput *makeProfilePasswordInput(const Theme &theme, QWidget *parent, const char *name)
{
    // Password inputs have no icon; they can toggle obscuring and start obscured.
    RoundedInput *input = makeProfileInput(theme, parent, name, QString());
    input->setObscurable(true);
    input->setObscured(true);
    return input;
}

AppButton *makeProfileTextButton(const Theme &theme, QWidget *parent, const char *name,
                                 const QString &iconName)
{
    auto *button = new AppButton(AppButton::Kind::text, QString(), theme, parent);
    button->setObjectName(QString::fromLatin1(name));
    // An empty icon name leaves the button without an icon.
    if (!iconName.isEmpty())
        button->setIconName(iconName);
    return button;
}

AppButton *makeProfileFilledButton(const Theme &theme, QWidget *parent, const char *name,
                                   int height)
{
    auto *button = new AppButton(AppButton::Kind::filled, QString(), theme, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setHeight(height);
    return button;
}

RoundedBox::RoundedBox(const Theme &theme, Fill fill, QWidget *parent)
    : QWidget(parent), _theme(theme), _fill(fill)
{
}

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius::card, radius::card);
    // The fill function runs on every paint, so the colour follows the theme's current colours.
    p.fillPath(path, _fill(_theme));
}

} // namespace karvo
