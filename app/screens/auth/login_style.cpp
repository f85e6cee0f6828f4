/*
 * Creates the word-wrapped plain-text labels of the login pages, including the error line, which
 * starts hidden, and styles that line in the theme's danger colour.
 */
#include "screens/auth/login_style.h"

#include "components/ui/label_style.h"
#include "theme/theme.h"

#include <QLabel>

namespace karvo {

QLabel *makeLoginLabel(QWidget *parent, Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    // Markup in a text is shown literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *makeErrorLine(QWidget *parent)
{
    QLabel *line = makeLoginLabel(parent);
    line->hide();
    return line;
}

void styleErrorLine(QLabel *line, const Theme &theme)
{
    setLabelStyle(line, theme.font(kLoginStyle.errorSize), theme.colors().danger);
}

} // namespace karvo
