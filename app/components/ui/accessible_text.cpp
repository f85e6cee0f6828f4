/*
 * Sets a widget's accessible name or description only when the text differs from the current one,
 * counting each real set in one file-level counter that accessibleTextSets reads.
 */
#include "components/ui/accessible_text.h"

#include <QWidget>

namespace karvo {

namespace {
int s_sets = 0; // GUI thread only
} // namespace

void setAccessibleNameIfChanged(QWidget *widget, const QString &name)
{
    if (widget->accessibleName() == name)
        return;
    widget->setAccessibleName(name);
    ++s_sets;
}

void setAccessibleDescriptionIfChanged(QWidget *widget, const QString &description)
{
    if (widget->accessibleDescription() == description)
        return;
    widget->setAccessibleDescription(description);
    ++s_sets;
}

int accessibleTextSets()
{
    return s_sets;
}

} // namespace karvo
