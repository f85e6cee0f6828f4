#pragma once

// A home-screen section on its own: the state objects against the scriptable loopback server,
// a window in a language, size and theme, and helpers for the section's dialogs.
#include "components/lazy_list.h"
#include "components/ui/adaptive_modal.h"
#include "components/ui/app_button.h"
#include "shell/routes.h"
#include "theme/theme.h"
#include "view_env.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

namespace karvo::test {

struct SectionEnv {
    std::unique_ptr<ShellEnv> shell;
    std::unique_ptr<QWidget> window;
    Theme theme;

    bool start()
    {
        shell = std::make_unique<ShellEnv>();
        if (!shell->start())
            return false;
        reply("GET", "/api/categories", "[]");
        return true;
    }

    void reply(const QByteArray &method, const QString &path, const QByteArray &body)
    {
        shell->env.reply(method, path, body);
    }

    int requestCount(const QByteArray &method, const QString &path) const
    {
        return int(shell->env.requestsTo(method, path).size());
    }

    ViewEnv viewEnv()
    {
        return ViewEnv{shell->context(), theme, shell->tray, &shell->links, QStringLiteral("k")};
    }

    // Shows the section made by build in a window of the given size.
    template <typename Screen>
    Screen *show(int width = 420, int height = 700, bool russian = false, bool dark = false)
    {
        theme.setDark(dark);
        window = std::make_unique<QWidget>();
        window->setLocale(QLocale(russian ? QLocale::Russian : QLocale::English));
        window->setPalette(paletteFor(theme.colors()));
        window->setAutoFillBackground(true);
        window->resize(width, height);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *screen = new Screen(viewEnv(), window.get());
        column->addWidget(screen);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return screen;
    }

    // Saves the window as name.png when screenshots are wanted.
    void screenshot(const QString &name)
    {
        const QString dir = screenshotDir();
        if (dir.isEmpty() || !window)
            return;
        QApplication::processEvents();
        window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    AdaptiveModal *openModal() const
    {
        if (!window)
            return nullptr;
        const auto modals = window->findChildren<AdaptiveModal *>();
        for (auto it = modals.rbegin(); it != modals.rend(); ++it) {
            if (!(*it)->isFinished())
                return *it;
        }
        return nullptr;
    }

    // The button of the open dialog whose text is label.
    AppButton *dialogButton(const QString &label) const
    {
        AdaptiveModal *modal = openModal();
        if (!modal)
            return nullptr;
        for (AppButton *button : modal->findChildren<AppButton *>()) {
            if (button->text() == label)
                return button;
        }
        return nullptr;
    }

    // The texts of the labels of the open dialog.
    QStringList dialogTexts() const
    {
        QStringList texts;
        if (AdaptiveModal *modal = openModal()) {
            for (QLabel *label : modal->findChildren<QLabel *>())
                texts << label->text();
        }
        return texts;
    }

    ~SectionEnv()
    {
        window.reset();
        shell.reset();
    }
};

// The row of the list whose widget holds w, or -1.
inline int rowHolding(const LazyList *list, const QWidget *w)
{
    for (int row = 0; w && row < list->rows().size(); ++row) {
        if (QWidget *rowWidget = list->widgetFor(row);
            rowWidget && (rowWidget == w || rowWidget->isAncestorOf(w)))
            return row;
    }
    return -1;
}

// Presses key `presses` times on the focused widget and lists the rows the focus went
// through (-1 outside the list), a row met on consecutive presses once.
inline QList<int> rowsVisited(const LazyList *list, Qt::Key key, int presses,
                              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QList<int> rows;
    for (int i = 0; i < presses; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        QTest::keyClick(focus, key, modifiers);
        QTest::qWait(1); // the list lays out what a scroll brought into view
        const int row = rowHolding(list, QApplication::focusWidget());
        if (rows.isEmpty() || rows.last() != row)
            rows.append(row);
    }
    return rows;
}

// The rows as they come in the list's accessibility tree, shown rows only.
inline QList<int> accessibleRowOrder(const LazyList *list)
{
    QList<int> rows;
    QAccessibleInterface *iface =
        QAccessible::queryAccessibleInterface(const_cast<LazyList *>(list));
    for (int i = 0; iface && i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        auto *w = child ? qobject_cast<QWidget *>(child->object()) : nullptr;
        if (w && !child->state().invisible)
            rows.append(rowHolding(list, w));
    }
    return rows;
}

// first, first + 1, …, first + count - 1.
inline QList<int> consecutive(int first, int count)
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out.append(first + i);
    return out;
}

inline QByteArray jsonArray(const QList<QJsonObject> &objects)
{
    QJsonArray array;
    for (const QJsonObject &o : objects)
        array.append(o);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace karvo::test
