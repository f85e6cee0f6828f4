#include "components/ui/keyboard_context_menu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace karvo {

namespace {

class KeyboardContextMenu : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F10 ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier || key->isAutoRepeat())
            return false;
        QWidget *target = QApplication::focusWidget();
        // The key press reaches the application's filter once for each object it passes:
        // answer only the one meant for the focused control.
        if (!target || watched != target)
            return false;
        // A text control opens its menu at the text cursor; the others (whose cursor query
        // answers a made-up line down their middle) at their centre.
        const QRect cursor = target->testAttribute(Qt::WA_InputMethodEnabled)
                                 ? target->inputMethodQuery(Qt::ImCursorRectangle).toRect()
                                 : QRect();
        const QPoint pos = cursor.isValid() ? cursor.bottomLeft() : target->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, pos, target->mapToGlobal(pos),
                               key->modifiers());
        QApplication::sendEvent(target, &menu);
        return true;
    }
};

} // namespace

void installKeyboardContextMenu()
{
    static QPointer<KeyboardContextMenu> installed;
    if (installed || !QCoreApplication::instance())
        return;
    installed = new KeyboardContextMenu(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

} // namespace karvo
