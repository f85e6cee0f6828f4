#pragma once

// A home-screen section on its own: the state objects against the scriptable loopback server,
// a window in a language, size and theme, and helpers for the section's dialogs.
#include "components/ui/adaptive_modal.h"
#include "components/ui/app_button.h"
#include "shell/routes.h"
#include "theme/theme.h"
#include "view_env.h"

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
        return ViewEnv{shell->context(),    theme,  shell->tray, &shell->links,
                       QStringLiteral("k"), nullptr};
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

inline QByteArray jsonArray(const QList<QJsonObject> &objects)
{
    QJsonArray array;
    for (const QJsonObject &o : objects)
        array.append(o);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace karvo::test
