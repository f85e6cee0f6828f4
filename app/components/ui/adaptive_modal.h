#pragma once

#include "theme/tokens.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <any>
#include <functional>

class QVBoxLayout;

namespace karvo {

class Theme;

struct ModalOptions {
    bool bottomSheet = false; // anchored to the bottom edge, top corners rounded
    int maxWidth = 520;
    double maxHeightFactor = 0.85; // of the window's height
    int maxHeight = 0;             // a fixed upper bound besides the factor; 0: none
    int minHeight = 0;             // kept while the window has room for it
    bool dismissOnScrim = true;    // a click outside the panel closes it without result
    QString accessibleName;        // the dialog's name for assistive technology
};

struct ModalStyle {
    int radius = radius::sheet;
    int margin = spacing::l; // between a centred dialog and the window's edges
    QColor scrim;
    QColor background;

    static ModalStyle fromTheme(const Theme &theme);
};

// Carries a modal's outcome to the coroutine awaiting it. It lives in that coroutine's
// frame, so it outlives the wait even when the modal goes away with its window.
class ModalRelay : public QObject {
    Q_OBJECT
public:
    std::any value;
    bool hasValue = false;
    bool isDone = false;

    void finish();

Q_SIGNALS:
    void done();
};

// A modal panel over the window: a dimmed scrim covering the window and a rounded panel
// holding the content, centred (at most maxWidth wide and maxHeightFactor of the window
// high) or as a bottom sheet. Escape or a click on the scrim closes it without a result.
//
// While it is the topmost open modal of its window it keeps the keyboard focus: Tab and
// Shift+Tab go round the panel's controls in focus-chain order, and a widget under the
// scrim that takes the focus some other way hands it back. Closing returns the focus to the
// widget that had it before (or into the modal below, when that widget is gone). The panel
// is a modal dialog to assistive technology, named by `ModalOptions::accessibleName`.
class AdaptiveModal : public QWidget {
    Q_OBJECT
public:
    AdaptiveModal(QWidget *window, const Theme &theme, ModalOptions options = {});
    ~AdaptiveModal() override;

    void setContent(QWidget *content);
    QWidget *content() const { return _content; }
    QWidget *panel() const { return _panel; }
    const ModalOptions &options() const { return _options; }

    void setRelay(ModalRelay *relay);
    // Shows the modal and moves the focus into it: to the content's focus proxy when it has
    // one, else to the first control of the panel.
    void open();
    // The dialog's accessible name (a sheet whose title changes with the language).
    void setAccessibleTitle(const QString &title);

    template <typename Result> void closeWith(Result value) { _finish(std::any(std::move(value))); }
    void dismiss() { _finish(std::any()); }
    // Closes without a result as Escape, a click on the scrim and a close button do: when
    // the guard says the content holds unsaved input, first asks whether to discard it
    // ("Discard" / "Keep editing") and stays open unless the user discards.
    void requestDismiss();
    void setDismissGuard(std::function<bool()> hasUnsavedInput);
    // Whether the discard question is showing now.
    bool isAskingToDiscard() const { return _askingToDiscard; }
    bool isFinished() const { return _finished; }

    // Panel geometry for a window size and the content's preferred height. A bottom sheet
    // sits on top of `keyboardHeight` (an on-screen keyboard covering the window's bottom).
    static QRect panelGeometry(QSize window, int preferredHeight, const ModalOptions &options,
                               int margin = 16, int keyboardHeight = 0);

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void _finish(std::any value);
    QCoro::Task<void> _askToDiscard();
    void _place();
    void _applyTheme();
    // The panel's controls that Tab stops at, in focus-chain order.
    QList<QWidget *> _tabStops() const;
    void _focusFirst();
    bool _isTopmost() const;
    void _keepFocusInside(QWidget *old, QWidget *now);
    void _returnFocus();
    int _keyboardHeight() const;

    const Theme &_theme;
    ModalOptions _options;
    ModalStyle _style;
    QWidget *_panel;
    QVBoxLayout *_panelLayout;
    QWidget *_content = nullptr;
    QPointer<ModalRelay> _relay;
    QPointer<QWidget> _focusBefore;
    bool _finished = false;
    std::function<bool()> _dismissGuard;
    bool _askingToDiscard = false;
};

} // namespace karvo
