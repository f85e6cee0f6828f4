#include "components/ui/button_accessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

namespace karvo {

namespace {

// What Qt's own button interface tells (role, checked state, name from the text), with the
// actions routed through click().
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QAbstractButton *button) : QAccessibleWidget(button)
    {
        addControllingSignal(button->isCheckable() ? QStringLiteral("toggled(bool)")
                                                   : QStringLiteral("clicked()"));
    }

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QAccessible::Role role() const override
    {
        const QAbstractButton *b = button();
        if (!b->isCheckable())
            return QAccessible::Button;
        return b->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QAbstractButton *b = button();
        if (b->isCheckable())
            s.checkable = true;
        if (b->isChecked())
            s.checked = true;
        if (b->isDown())
            s.pressed = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = button()->text();
            text.remove(QLatin1Char('&'));
        }
        return text;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << (button()->isCheckable() ? toggleAction() : pressAction());
        names << QAccessibleWidget::actionNames();
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() || actionName == toggleAction()) {
            // click() does nothing on a disabled button, as a mouse click.
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *buttonAccessibleFactory(const QString &className, QObject *object)
{
    // Asked for the most derived class first: answer only there, and only for our own
    // buttons; Qt's buttons keep Qt's interface.
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (!button || !className.startsWith(QLatin1String("karvo::")) ||
        className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    return new ButtonAccessible(button);
}

} // namespace

void installButtonAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(buttonAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace karvo
