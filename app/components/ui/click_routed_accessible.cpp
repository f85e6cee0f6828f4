/*
 * Keeps one accessibility factory installed for the process. The factory gives its own interface
 * only to buttons carrying the kProperty marker and returns null for every other object, so Qt's
 * usual interfaces apply to them. That interface reports role, state and name as Qt does for
 * buttons, and turns both "Press" and "Toggle" into click(). The marker is read only when the
 * factory is asked, so it must be set before the first request.
 */
#include "components/ui/click_routed_accessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QVariant>

namespace karvo {

namespace {

constexpr char kProperty[] = "karvoClickRoutedAccessible";

class ClickRoutedButtonAccessible : public QAccessibleWidget {
public:
    explicit ClickRoutedButtonAccessible(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QAccessible::Role role() const override
    {
        // The roles Qt gives these buttons.
        if (!_button()->isCheckable())
            return QAccessible::Button;
        // A checkable button in an auto-exclusive group reads as a radio button, and any other
        // checkable one as a check box.
        return _button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QAbstractButton *b = _button();
        s.checkable = b->isCheckable();
        s.checked = b->isChecked();
        s.pressed = b->isDown();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = _button()->text().remove(QLatin1Char('&'));
        return text;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (_button()->isEnabled())
            names << (_button()->isCheckable() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        // Both names click, whichever one was listed; a disabled button ignores them.
        if (name == pressAction() || name == toggleAction()) {
            if (_button()->isEnabled())
                _button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton *_button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *clickRoutedAccessible(const QString &, QObject *object)
{
    if (auto *button = qobject_cast<QAbstractButton *>(object);
        button && button->property(kProperty).toBool())
        return new ClickRoutedButtonAccessible(button);
    return nullptr;
}

} // namespace

void routeAccessibleActionsToClick(QAbstractButton *button)
{
    // The static's initializer runs once, so the factory is installed a single time however many
    // buttons pass through.
    static const bool installed = [] {
        QAccessible::installFactory(clickRoutedAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    button->setProperty(kProperty, true);
}

} // namespace karvo
