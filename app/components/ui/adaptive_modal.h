#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <any>

class QVBoxLayout;

namespace karvo {

class Theme;

struct ModalOptions {
    bool bottomSheet = false; // anchored to the bottom edge, top corners rounded
    int maxWidth = 520;
    double maxHeightFactor = 0.85; // of the window's height
    bool dismissOnScrim = true;    // a click outside the panel closes it without result
    QString accessibleName;
};

struct ModalStyle {
    int radius = 24;
    int margin = 16; // between a centred dialog and the window's edges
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
    // Shows the modal and moves the focus into it.
    void open();

    template <typename Result> void closeWith(Result value) { _finish(std::any(std::move(value))); }
    void dismiss() { _finish(std::any()); }
    bool isFinished() const { return _finished; }

    // Panel geometry for a window size and the content's preferred height.
    static QRect panelGeometry(QSize window, int preferredHeight, const ModalOptions &options,
                               int margin = 16);

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _finish(std::any value);
    void _place();
    void _applyTheme();

    const Theme &_theme;
    ModalOptions _options;
    ModalStyle _style;
    QWidget *_panel;
    QVBoxLayout *_panelLayout;
    QWidget *_content = nullptr;
    QPointer<ModalRelay> _relay;
    bool _finished = false;
};

} // namespace karvo
