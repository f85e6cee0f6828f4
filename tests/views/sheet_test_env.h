#pragma once

// Helpers of the task sheet tests: a window to open the sheets over, the steps a user takes
// in a sheet, and a check of the Tab order.
#include "components/category_chip.h"
#include "components/sheets/checklist_editor.h"
#include "components/sheets/description_edit.h"
#include "components/sheets/picker_button.h"
#include "components/sheets/sheet_line_edit.h"
#include "components/sheets/sheet_toggle.h"
#include "components/sheets/task_form.h"
#include "components/ui/adaptive_modal.h"
#include "components/ui/app_button.h"
#include "components/ui/app_chip.h"
#include "components/ui/icon.h"
#include "run_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

namespace karvo::test {

// Clicks a button the way a user would: only when it is shown and enabled.
inline bool clickShown(QAbstractButton *button)
{
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// A main window of the given size in English or Russian.
inline std::unique_ptr<QWidget> makeWindow(int width, int height, bool russian)
{
    auto window = std::make_unique<QWidget>();
    window->setLocale(QLocale(russian ? QLocale::Russian : QLocale::English));
    window->resize(width, height);
    window->setAutoFillBackground(true);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// The modal open over the window, if any.
inline AdaptiveModal *openModalOf(QWidget *window)
{
    const auto modals = window->findChildren<AdaptiveModal *>();
    for (auto it = modals.rbegin(); it != modals.rend(); ++it) {
        if (!(*it)->isFinished())
            return *it;
    }
    return nullptr;
}

template <typename T> T *openContent(QWidget *window)
{
    AdaptiveModal *modal = openModalOf(window);
    return modal ? qobject_cast<T *>(modal->content()) : nullptr;
}

// One step of a user in a sheet, written as "action:argument":
//   title:TEXT  desc:TEXT  item:TEXT (typed into the new-item input, then Enter)
//   typed:TEXT (typed into the new-item input and left there)
//   itemArrow:TEXT (typed, then the arrow)  edit:N:TEXT (retypes item N's text)
//   tick:N  remove:N  checklist (the toggle)  category:N  status:N  important  repeat
//   rule:N
inline bool applyStep(TaskForm *form, const QString &step)
{
    // Let the layout catch up with the previous step, as it does between a user's clicks.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QString action = step.section(QLatin1Char(':'), 0, 0);
    const QString arg = step.section(QLatin1Char(':'), 1);
    const auto click = [](QAbstractButton *b) { return clickShown(b); };
    ChecklistEditor *list = form->checklistEditor();
    if (action == u"title") {
        form->titleInput()->clear();
        QTest::keyClicks(form->titleInput(), arg);
        return true;
    }
    if (action == u"desc") {
        form->descriptionInput()->clear();
        form->descriptionInput()->setFocus();
        const QStringList lines = arg.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(form->descriptionInput(), Qt::Key_Return);
            QTest::keyClicks(form->descriptionInput(), lines.at(i));
        }
        return true;
    }
    if (action == u"item" || action == u"itemArrow" || action == u"typed") {
        if (!list->newItemInput()->isVisible())
            return false;
        QTest::keyClicks(list->newItemInput(), arg);
        if (action == u"typed")
            return true;
        if (action == u"item") {
            QTest::keyClick(list->newItemInput(), Qt::Key_Return);
            return true;
        }
        return click(list->addButton());
    }
    if (action == u"edit") {
        const int row = arg.section(QLatin1Char(':'), 0, 0).toInt();
        QLineEdit *input = list->itemInput(row);
        if (!input || !input->isVisible())
            return false;
        input->selectAll();
        QTest::keyClicks(input, arg.section(QLatin1Char(':'), 1));
        return true;
    }
    if (action == u"tick")
        return click(list->tickButton(arg.toInt()));
    if (action == u"remove")
        return click(list->removeButton(arg.toInt()));
    if (action == u"checklist")
        return click(form->checklistToggle());
    if (action == u"category")
        return click(form->categoryChips().value(arg.toInt()));
    if (action == u"status")
        return click(form->statusChips().value(arg.toInt()));
    if (action == u"important")
        return click(form->importantToggle());
    if (action == u"repeat")
        return click(form->repeatToggle());
    if (action == u"rule")
        return click(form->ruleChips().value(arg.toInt()));
    return false;
}

// The controls Tab reaches from the first one, in the order it reaches them, until it
// comes back round (only shown ones: Tab skips hidden controls).
inline QList<QWidget *> tabChain(QWidget *first, QWidget *within)
{
    QList<QWidget *> chain;
    QWidget *w = first;
    for (int guard = 0; guard < 500; ++guard) {
        if (w->isVisibleTo(within) && (w->focusPolicy() & Qt::TabFocus) &&
            within->isAncestorOf(w) && !chain.contains(w))
            chain.append(w);
        w = w->nextInFocusChain();
        if (w == first)
            break;
    }
    return chain;
}

// Visual reading order: each control lies below the previous one, or on its row to the
// right of it.
inline bool inReadingOrder(const QList<QWidget *> &controls, QString *fault)
{
    for (int i = 1; i < controls.size(); ++i) {
        const QRect a(controls.at(i - 1)->mapToGlobal(QPoint(0, 0)), controls.at(i - 1)->size());
        const QRect b(controls.at(i)->mapToGlobal(QPoint(0, 0)), controls.at(i)->size());
        const bool sameRow = b.top() < a.bottom() && a.top() < b.bottom();
        const bool ok = sameRow ? b.left() >= a.right() : b.top() >= a.top();
        if (!ok) {
            *fault = controls.at(i - 1)->objectName() + QStringLiteral(" before ") +
                     controls.at(i)->objectName() + QStringLiteral(" / ") +
                     controls.at(i)->accessibleName();
            return false;
        }
    }
    return true;
}

// Every control of the sheet (buttons, inputs) with an empty accessible name.
inline QStringList unnamedControls(QWidget *sheet)
{
    QStringList unnamed;
    for (QAbstractButton *b : sheet->findChildren<QAbstractButton *>()) {
        if (b->accessibleName().isEmpty())
            unnamed.append(QString::fromLatin1(b->metaObject()->className()) + u' ' +
                           b->objectName());
    }
    for (QLineEdit *e : sheet->findChildren<QLineEdit *>()) {
        if (e->accessibleName().isEmpty())
            unnamed.append(QStringLiteral("QLineEdit ") + e->objectName());
    }
    for (QPlainTextEdit *e : sheet->findChildren<QPlainTextEdit *>()) {
        if (e->accessibleName().isEmpty())
            unnamed.append(QStringLiteral("QPlainTextEdit ") + e->objectName());
    }
    return unnamed;
}

inline QString screenshotPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return {};
    QDir().mkpath(dir);
    return dir + u'/' + name + QStringLiteral(".png");
}

} // namespace karvo::test
