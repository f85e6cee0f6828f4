#include "components/ui/adaptive_modal.h"

#include "theme/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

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

} // namespace

ModalStyle ModalStyle::fromTheme(const Theme &theme)
{
    ModalStyle s;
    s.scrim = QColor(0, 0, 0, theme.isDark() ? 140 : 90);
    s.background = theme.colors().surface();
    return s;
}

void ModalRelay::finish()
{
    if (isDone)
        return;
    isDone = true;
    Q_EMIT done();
}

AdaptiveModal::AdaptiveModal(QWidget *window, const Theme &theme, ModalOptions options)
    : QWidget(window), _theme(theme), _options(std::move(options)),
      _style(ModalStyle::fromTheme(theme))
{
    _panel = new ModalPanel(this, &_style, _options.bottomSheet);
    _panelLayout = new QVBoxLayout(_panel);
    _panelLayout->setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(_options.accessibleName);
    _panel->setAccessibleName(_options.accessibleName);
    window->installEventFilter(this);
    connect(&theme, &Theme::changed, this, &AdaptiveModal::_applyTheme);
    hide();
}

AdaptiveModal::~AdaptiveModal()
{
    // Gone with its window before anyone closed it: the awaiting side gets "no result",
    // later, from the event loop rather than from inside this destructor.
    if (!_finished && _relay)
        QMetaObject::invokeMethod(_relay.data(), &ModalRelay::finish, Qt::QueuedConnection);
}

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

void AdaptiveModal::open()
{
    _place();
    show();
    raise();
    if (_content)
        _content->setFocus(Qt::PopupFocusReason);
    if (!_content || !_content->focusWidget())
        setFocus(Qt::PopupFocusReason);
}

void AdaptiveModal::_finish(std::any value)
{
    if (_finished)
        return;
    _finished = true;
    if (_relay) {
        _relay->hasValue = value.has_value();
        _relay->value = std::move(value);
        QMetaObject::invokeMethod(_relay.data(), &ModalRelay::finish, Qt::QueuedConnection);
    }
    hide();
    Q_EMIT finished();
}

QRect AdaptiveModal::panelGeometry(QSize window, int preferredHeight, const ModalOptions &options,
                                   int margin)
{
    const int maxHeight = int(window.height() * options.maxHeightFactor);
    const int height = std::clamp(preferredHeight, 0, maxHeight);
    if (options.bottomSheet) {
        const int width = std::min(window.width(), options.maxWidth);
        return {(window.width() - width) / 2, window.height() - height, width, height};
    }
    const int width = std::max(0, std::min(options.maxWidth, window.width() - 2 * margin));
    return {(window.width() - width) / 2, (window.height() - height) / 2, width, height};
}

void AdaptiveModal::_place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    setGeometry(window->rect());
    const int width = panelGeometry(window->size(), 0, _options, _style.margin).width();
    int preferred = 0;
    if (_content) {
        preferred = _content->hasHeightForWidth() ? _content->heightForWidth(width)
                                                  : _content->sizeHint().height();
        preferred =
            std::max({preferred, _content->minimumSizeHint().height(), _content->minimumHeight()});
    }
    _panel->setGeometry(panelGeometry(window->size(), preferred, _options, _style.margin));
}

void AdaptiveModal::_applyTheme()
{
    _style = ModalStyle::fromTheme(_theme);
    update();
    _panel->update();
}

bool AdaptiveModal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    if (watched == _content && event->type() == QEvent::LayoutRequest)
        _place();
    return QWidget::eventFilter(watched, event);
}

void AdaptiveModal::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _style.scrim);
}

void AdaptiveModal::mousePressEvent(QMouseEvent *event)
{
    if (_options.dismissOnScrim && !_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void AdaptiveModal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace karvo
