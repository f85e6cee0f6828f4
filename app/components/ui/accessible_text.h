#pragma once

#include <QString>

class QWidget;

namespace karvo {

// Qt 6.4 sends an accessibility event for every accessible name or description set, even
// when the text is the same, and an attached assistive client answers each one with
// queries. Views that refresh their texts on every rebuild set them through these, which
// do nothing when the text is already the widget's.
void setAccessibleNameIfChanged(QWidget *widget, const QString &name);
void setAccessibleDescriptionIfChanged(QWidget *widget, const QString &description);
// How many names and descriptions these two have set (changed) since the start: tests hold
// an idle screen to setting none.
int accessibleTextSets();

} // namespace karvo
