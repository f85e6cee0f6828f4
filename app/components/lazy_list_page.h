#pragma once

#include "components/lazy_list.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace karvo {

class Icon;
class ProgressRing;
class ScrollArea;
class Theme;

// The body of a list section: a bar for the section's own controls at the top, then one of
// three pages: the rows (a LazyList in a scroll area), a centred empty state (icon and text)
// or a centred progress indicator. Pages are switched by visibility.
class LazyListPage : public QWidget {
    Q_OBJECT
public:
    enum class Mode { list, empty, spinner };

    static constexpr int kEmptyIconSize = 64;
    static constexpr int kEmptyGap = 16;
    static constexpr double kEmptyTextSize = 16;

    LazyListPage(const Theme &theme, LazyList::Create create, LazyList::Bind bind,
                 QWidget *parent = nullptr);

    // Above the pages; empty and without height until the section adds to it.
    QVBoxLayout *topBar() const { return _topBar; }
    LazyList *list() const { return _list; }
    ScrollArea *scrollArea() const { return _scroll; }
    Icon *emptyIcon() const { return _emptyIcon; }
    QLabel *emptyText() const { return _emptyText; }
    ProgressRing *spinner() const { return _spinner; }

    void setEmptyState(const QString &iconName, const QColor &iconColor, const QString &text);
    void setMode(Mode mode);
    Mode mode() const { return _mode; }

private:
    void _applyTheme();

    const Theme &_theme;
    Mode _mode = Mode::list;
    QVBoxLayout *_topBar = nullptr;
    ScrollArea *_scroll = nullptr;
    LazyList *_list = nullptr;
    QWidget *_emptyBox = nullptr;
    Icon *_emptyIcon = nullptr;
    QLabel *_emptyText = nullptr;
    QWidget *_spinnerBox = nullptr;
    ProgressRing *_spinner = nullptr;
};

} // namespace karvo
