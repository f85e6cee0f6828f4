/*
 * Shows content in a rounded panel over a scrim covering its window, either as a centred dialog or
 * as a bottom sheet, and keeps keyboard focus inside the topmost open modal. open records the
 * focus to restore, registers the modal in a process-wide list and focuses its first tab stop;
 * _finish hands the result to the relay through a queued call, returns focus, hides the modal and
 * emits finished. The panel is placed again through panelGeometry when the window resizes, when
 * the content requests a layout or when the on-screen keyboard moves. Escape and scrim clicks go
 * through requestDismiss, which can ask before discarding typed input.
 */
#include "components/ui/adaptive_modal.h"

#include "components/ui/confirm_dialog.h"
#include "components/ui/ui_language.h"
#include "theme/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace karvo {

namespace {

// The rounded panel; a bottom sheet rounds only its top corners.
class ModalPanel : public QWidget {
public:
    ModalPanel(QWidget *parent, const ModalStyle *style, bool bottomSheet)
        : QWidget(parent), _style(style), _bottomSheet(bottomSheet)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = _style->radius;
        QRectF box = rect();
        // The box grows by the radius below the widget, so the lower rounded corners fall outside
        // it; the clip to rect() then gives a square bottom edge.
        if (_bottomSheet)
            box.adjust(0, 0, 0, r); // push the lower corners out of sight
        QPainterPath path;
        path.addRoundedRect(box, r, r);
        p.setClipRect(rect());
        p.fillPath(path, _style->background);
    }

private:
    const ModalStyle *_style;
    bool _bottomSheet;
};

// The panel as assistive technology sees it: a modal dialog named by the modal's options.
class ModalPanelAccessible : public QAccessibleWidget {
public:
    // Reported with the dialog role and, through state(), as modal.
    explicit ModalPanelAccessible(QWidget *panel) : QAccessibleWidget(panel, QAccessible::Dialog) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.modal = true;
        return s;
    }
};

// Returns null for every other object, so other widgets keep their default accessible interfaces.
QAccessibleInterface *modalPanelAccessible(const QString &, QObject *object)
{
    // ModalPanel has no meta-object of its own, so match the object rather than the class name.
    if (auto *panel = dynamic_cast<ModalPanel *>(object))
        return new ModalPanelAccessible(panel);
    return nullptr;
}

// The open modals in the order they opened; the last one of a window holds its focus.
QList<QPointer<AdaptiveModal>> &openModals()
{
    // Process-wide; a destroyed modal's guarded pointer turns null here.
    static QList<QPointer<AdaptiveModal>> modals;
    return modals;
}

AdaptiveModal *topmostModal(const QWidget *window)
{
    QList<QPointer<AdaptiveModal>> &modals = openModals();
    // Entries of destroyed modals are pruned first, so data() below is never null.
    modals.removeAll(QPointer<AdaptiveModal>());
    for (auto it = modals.crbegin(); it != modals.crend(); ++it) {
        AdaptiveModal *m = it->data();
        // Searched newest first, skipping finished modals and those over other windows.
        if (!m->isFinished() && m->window() == window)
            return m;
    }
    return nullptr;
}

bool isInside(const QWidget *container, const QWidget *widget)
{
    return widget && (widget == container || container->isAncestorOf(widget));
}

} // namespace

ModalStyle ModalStyle::fromTheme(const Theme &theme)
{
    ModalStyle s;
    s.scrim = theme.colors().scrim;
    s.background = theme.colors().surface();
    return s;
}

void ModalRelay::finish()
{
    // Emits done at most once, however many times finish is queued.
    if (isDone)
        return;
    isDone = true;
    Q_EMIT done();
}

AdaptiveModal::AdaptiveModal(QWidget *window, const Theme &theme, ModalOptions options)
    : QWidget(window), _theme(theme), _options(std::move(options)),
      _style(ModalStyle::fromTheme(theme))
{
    // The factory is installed once per process, on the first modal built.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(modalPanelAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);

    _panel = new ModalPanel(this, &_style, _options.bottomSheet);
    _panelLayout = new QVBoxLayout(_panel);
    _panelLayout->setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleTitle(_options.accessibleName);
    // Watching the window lets eventFilter place the panel again on every resize.
    window->installEventFilter(this);
    connect(&theme, &Theme::changed, this, &AdaptiveModal::_applyTheme);
    connect(qApp, &QApplication::focusChanged, this, &AdaptiveModal::_keepFocusInside);
    connect(QGuiApplication::inputMethod(), &QInputMethod::keyboardRectangleChanged, this,
            &AdaptiveModal::_place);
    hide();
}

AdaptiveModal::~AdaptiveModal()
{
    openModals().removeAll(QPointer<AdaptiveModal>(this));
    // Gone with its window before anyone closed it: the awaiting side gets "no result",
    // later, from the event loop rather than from inside this destructor.
    if (!_finished && _relay)
        QMetaObject::invokeMethod(_relay.data(), &ModalRelay::finish, Qt::QueuedConnection);
}

// The old content is deleted later rather than at once; the new one is filtered so its layout
// requests place the panel again.
void AdaptiveModal::setContent(QWidget *content)
{
    if (_content)
        _content->deleteLater();
    _content = content;
    if (content) {
        content->setParent(_panel);
        content->installEventFilter(this);
        _panelLayout->addWidget(content);
    }
    _place();
}

void AdaptiveModal::setRelay(ModalRelay *relay)
{
    _relay = relay;
}

void AdaptiveModal::setAccessibleTitle(const QString &title)
{
    _options.accessibleName = title;
    setAccessibleName(title);
    _panel->setAccessibleName(title);
}

void AdaptiveModal::open()
{
    QWidget *before = window()->focusWidget();
    // Focus already inside this modal is not remembered, so nothing restores focus to a widget
    // that is being hidden.
    _focusBefore = isInside(this, before) ? nullptr : before;
    openModals().append(QPointer<AdaptiveModal>(this));
    _place();
    show();
    raise();
    _focusFirst();
    QAccessibleEvent started(_panel, QAccessible::DialogStart);
    QAccessible::updateAccessibility(&started);
}

void AdaptiveModal::_focusFirst()
{
    // Content with a focus proxy takes the focus itself and lets the proxy forward it.
    if (_content && _content->focusProxy()) {
        _content->setFocus(Qt::PopupFocusReason);
        return;
    }
    const QList<QWidget *> stops = _tabStops();
    if (!stops.isEmpty())
        stops.first()->setFocus(Qt::PopupFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
}

QList<QWidget *> AdaptiveModal::_tabStops() const
{
    QList<QWidget *> stops;
    // The focus chain is a ring over the whole window; the panel's widgets follow the panel.
    for (QWidget *w = _panel->nextInFocusChain(); w && w != _panel; w = w->nextInFocusChain()) {
        if (!_panel->isAncestorOf(w))
            continue;
        const bool tabStop = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        // Widgets with a focus proxy are left out, so a proxied pair counts as one stop.
        if (tabStop && !w->focusProxy() && w->isVisible() && w->isEnabled())
            stops.append(w);
    }
    return stops;
}

bool AdaptiveModal::focusNextPrevChild(bool next)
{
    // A finished or hidden modal leaves Tab to Qt's default handling.
    if (_finished || !isVisible())
        return QWidget::focusNextPrevChild(next);
    const QList<QWidget *> stops = _tabStops();
    if (stops.isEmpty()) {
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    const qsizetype n = stops.size();
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    // Wraps around: with 3 stops, Tab from index 2 goes to 0 and Shift+Tab from 0 goes to (0+2)%3
    // = 2; from a focus outside the stops, Tab goes to the first and Shift+Tab to the last.
    const qsizetype target = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    stops.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool AdaptiveModal::_isTopmost() const
{
    return topmostModal(window()) == this;
}

void AdaptiveModal::_keepFocusInside(QWidget *old, QWidget *now)
{
    // Acts only for the topmost open modal of the same window, and only when focus moved outside
    // it.
    if (_finished || !isVisible() || !now || now->window() != window() || isInside(this, now) ||
        !_isTopmost())
        return;
    // A widget under the scrim took the focus (a shortcut, a timer, code): take it back.
    if (isInside(_panel, old) && old->isVisible() && old->isEnabled())
        old->setFocus(Qt::PopupFocusReason);
    else
        _focusFirst();
}

void AdaptiveModal::_returnFocus()
{
    // Leaves the open list first, so topmostModal below finds the modal underneath.
    openModals().removeAll(QPointer<AdaptiveModal>(this));
    // Only a focus that is still ours goes back: it may have moved on to another window.
    if (!isInside(this, window()->focusWidget()))
        return;
    AdaptiveModal *below = topmostModal(window());
    QWidget *back = _focusBefore.data();
    // The saved widget is used only while visible and enabled, and, with another modal still open,
    // only if it lies in that modal's panel; otherwise the lower modal focuses its first stop.
    const bool usable =
        back && back->isVisible() && back->isEnabled() && (!below || isInside(below->_panel, back));
    if (usable)
        back->setFocus(Qt::PopupFocusReason);
    else if (below)
        below->_focusFirst();
}

void AdaptiveModal::setDismissGuard(std::function<bool()> hasUnsavedInput)
{
    _dismissGuard = std::move(hasUnsavedInput);
}

void AdaptiveModal::requestDismiss()
{
    // A second request while the discard question is open is ignored.
    if (_finished || _askingToDiscard)
        return;
    if (_dismissGuard && _dismissGuard()) {
        _askToDiscard();
        return;
    }
    dismiss();
}

QCoro::Task<void> AdaptiveModal::_askToDiscard()
{
    // The modal may be destroyed while the question is awaited; the guarded pointer tells.
    QPointer<AdaptiveModal> self(this);
    _askingToDiscard = true;
    const UiLanguage language = uiLanguageOf(this);
    const bool russian = language == UiLanguage::russian;
    ConfirmDialogTexts texts;
    texts.title = russian ? QStringLiteral("Отбросить введённое?")
                          : QStringLiteral("Discard what you typed?");
    texts.cancelLabel =
        russian ? QStringLiteral("Продолжить редактирование") : QStringLiteral("Keep editing");
    texts.confirmLabel = russian ? QStringLiteral("Отбросить") : QStringLiteral("Discard");
    texts.destructive = true;
    bool discard = false;
    // An exception from the dialog counts as "keep editing".
    try {
        discard = co_await showConfirmDialog(parentWidget(), _theme, texts, language);
    } catch (...) {
        discard = false; // keep what was typed
    }
    if (!self)
        co_return;
    // Cleared only while the modal still exists, so a later Escape can ask again.
    _askingToDiscard = false;
    if (discard)
        dismiss();
}

void AdaptiveModal::_finish(std::any value)
{
    if (_finished)
        return;
    _finished = true;
    if (_relay) {
        // An empty std::any marks "no result" for the awaiting side.
        _relay->hasValue = value.has_value();
        _relay->value = std::move(value);
        // Queued, so the awaiting side resumes from the event loop, not from inside _finish.
        QMetaObject::invokeMethod(_relay.data(), &ModalRelay::finish, Qt::QueuedConnection);
    }
    // Before hiding: a hidden focus widget would hand the focus to the next one in the chain.
    _returnFocus();
    QAccessibleEvent ended(_panel, QAccessible::DialogEnd);
    QAccessible::updateAccessibility(&ended);
    hide();
    Q_EMIT finished();
}

QRect AdaptiveModal::panelGeometry(QSize window, int preferredHeight, const ModalOptions &options,
                                   int margin, int keyboardHeight)
{
    // The room the panel may take at all: above the keyboard for a sheet, inside the margins
    // for a dialog.
    const int room = options.bottomSheet ? std::max(0, window.height() - keyboardHeight)
                                         : std::max(0, window.height() - 2 * margin);
    int maxHeight = int(window.height() * options.maxHeightFactor);
    if (options.maxHeight > 0)
        maxHeight = std::min(maxHeight, options.maxHeight);
    // A negative preferred height clamps to 0.
    int height = std::clamp(preferredHeight, 0, maxHeight);
    // The minimum wins over the factor, never over the room.
    height = std::min(std::max(height, options.minHeight), room);
    // A sheet takes the full window width up to maxWidth, with no margin, and its bottom edge
    // rests on the top of the room, just above the keyboard.
    if (options.bottomSheet) {
        const int width = std::min(window.width(), options.maxWidth);
        return {(window.width() - width) / 2, room - height, width, height};
    }
    // A dialog keeps the margin on both sides and is centred in both directions; a window narrower
    // than two margins gives width 0.
    const int width = std::max(0, std::min(options.maxWidth, window.width() - 2 * margin));
    return {(window.width() - width) / 2, (window.height() - height) / 2, width, height};
}

int AdaptiveModal::_keyboardHeight() const
{
    const QInputMethod *input = QGuiApplication::inputMethod();
    const QWidget *window = parentWidget();
    // No parent window or no visible input panel means no keyboard height.
    if (!window || !input->isVisible())
        return 0;
    const QRectF keyboard = input->keyboardRectangle();
    if (keyboard.isEmpty())
        return 0;
    // In the coordinates of the focus window, which is the one this modal covers.
    return std::clamp(window->height() - int(keyboard.top()), 0, window->height());
}

void AdaptiveModal::_place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    setGeometry(window->rect());
    // The width does not depend on the height, so it is taken first with a preferred height of 0
    // and used for the content's heightForWidth.
    const int width = panelGeometry(window->size(), 0, _options, _style.margin).width();
    int preferred = 0;
    if (_content) {
        preferred = _content->hasHeightForWidth() ? _content->heightForWidth(width)
                                                  : _content->sizeHint().height();
        // Never below the content's minimum size hint or minimum height.
        preferred =
            std::max({preferred, _content->minimumSizeHint().height(), _content->minimumHeight()});
    }
    _panel->setGeometry(
        panelGeometry(window->size(), preferred, _options, _style.margin, _keyboardHeight()));
}

void AdaptiveModal::_applyTheme()
{
    _style = ModalStyle::fromTheme(_theme);
    update();
    _panel->update();
}

bool AdaptiveModal::eventFilter(QObject *watched, QEvent *event)
{
    // Watched events are never consumed; they go on to their targets.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    if (watched == _content && event->type() == QEvent::LayoutRequest)
        _place();
    return QWidget::eventFilter(watched, event);
}

void AdaptiveModal::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The scrim fills the whole window-sized modal; the panel paints itself on top.
    p.fillRect(rect(), _style.scrim);
}

void AdaptiveModal::mousePressEvent(QMouseEvent *event)
{
    // Only presses outside the panel's rectangle dismiss, and only when the options allow it.
    if (_options.dismissOnScrim && !_panel->geometry().contains(event->position().toPoint()))
        requestDismiss();
}

void AdaptiveModal::keyPressEvent(QKeyEvent *event)
{
    // Escape dismisses through the same guard as a scrim click; other keys go to QWidget.
    if (event->key() == Qt::Key_Escape) {
        requestDismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace karvo
