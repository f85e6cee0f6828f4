/*
 * Builds the row widget for one trashed task and keeps it in step with the theme. The constructor
 * lays out the circle with its bin icon, a one-line title and a deletion line, then the restore
 * and delete buttons; each button emits a signal with the id of the task last given to setTask.
 * setTask fills the texts and accessible names. _applyTheme recomputes the style from the theme
 * and reapplies colours and fonts, and runs again on every Theme::changed.
 */
#include "screens/trash/trash_row.h"

#include "components/ui/label_style.h"
#include "components/ui/accessible_text.h"
#include "components/ui/app_button.h"
#include "components/ui/clamped_text.h"
#include "components/ui/icon.h"
#include "screens/trash/trash_texts.h"
#include "theme/theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace karvo {

// Only the colours come from the theme; sizes, padding and opacity keep the struct's defaults. The
// background and the circle take the same neutral fill.
TrashRowStyle TrashRowStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    TrashRowStyle s;
    s.background = c.neutralFill;
    s.circle = c.neutralFill;
    s.icon = c.textSecondary;
    s.title = c.text;
    s.subtitle = c.textSecondary;
    s.danger = c.danger;
    return s;
}

namespace {

// The round backdrop of the bin icon.
class Circle : public QWidget {
public:
    Circle(const TrashRowStyle &style, QWidget *parent) : QWidget(parent), _style(style)
    {
        setFixedSize(style.circleSize, style.circleSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_style.circle);
        p.drawEllipse(rect());
    }

private:
    // A reference to the owning row's _style, not a copy: after _applyTheme replaces that style,
    // the next paint uses the new circle colour. It stays valid because the circle is a child of
    // the row and dies with it.
    const TrashRowStyle &_style;
};

} // namespace

TrashRow::TrashRow(const Theme &theme, QWidget *parent)
    : RoundedPanel(parent), _theme(theme), _style(TrashRowStyle::fromTheme(theme))
{
    auto *row = new QHBoxLayout(this);
    // The right padding is half the others: 12 on the left, 6 on the right.
    row->setContentsMargins(_style.padding, _style.padding, _style.padding / 2, _style.padding);
    row->setSpacing(_style.gap);
    _circle = new Circle(_style, this);
    auto *circleLayout = new QHBoxLayout(_circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    _icon = new Icon(QStringLiteral("delete_outline"), _style.iconSize, theme, _circle);
    circleLayout->addWidget(_icon, 0, Qt::AlignCenter);
    row->addWidget(_circle, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(_style.lineGap);
    _title = new ClampedText(this);
    _title->setMaxLines(1);
    // The Ignored horizontal policy lets the title shrink below its text width, so the clamp ends
    // it with an ellipsis instead of widening the row; the deleted label does the same.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(_title);
    _deleted = new QLabel(this);
    _deleted->setTextFormat(Qt::PlainText);
    _deleted->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(_deleted);
    row->addLayout(texts, 1);

    _restore = new AppButton(AppButton::Kind::text, QString(), theme, this);
    // _task is read at click time, so the id is that of the latest setTask.
    connect(_restore, &QAbstractButton::clicked, this,
            [this] { Q_EMIT restoreRequested(_task.id); });
    row->addWidget(_restore, 0, Qt::AlignVCenter);
    _delete = new IconButton(QStringLiteral("close"), QString(), theme, this);
    // Starts from the theme's usual icon button style and replaces only the colour, with the
    // danger colour.
    _delete->setStyleFunction([](const Theme &t) {
        IconButtonStyle s = IconButtonStyle::fromTheme(t);
        s.color = t.colors().danger;
        return s;
    });
    connect(_delete, &QAbstractButton::clicked, this, [this] { Q_EMIT deleteRequested(_task.id); });
    row->addWidget(_delete, 0, Qt::AlignVCenter);

    // The whole row, buttons included, is drawn at 75% opacity to mark the task as deleted.
    auto *dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(_style.opacity);
    setGraphicsEffect(dim);
    // Called once here so the widgets have colours and fonts before any theme change.
    _applyTheme();
    connect(&theme, &Theme::changed, this, &TrashRow::_applyTheme);
}

void TrashRow::setTask(const Task &task, const QString &deletedText, UiLanguage language)
{
    _task = task;
    const TrashTexts &texts = TrashTexts::of(language);
    // "Buy milk" with number 42 gives "Buy milk #42". The same string is the row's accessible name
    // and fills the %1 of both button names.
    const QString title = task.title + QStringLiteral(" #") + QString::number(task.taskNumber);
    _title->setText(title);
    _deleted->setText(deletedText);
    // An empty deletedText hides the line, so the title stands alone.
    _deleted->setVisible(!deletedText.isEmpty());
    // Every row has the same two buttons: their names say which task they act on. Names are
    // set only when they change (each one is an event for the accessibility bridge).
    if (_restore->text() != texts.restore)
        _restore->setText(texts.restore);
    const QString restoreName = texts.restoreTask.arg(title);
    if (_restore->accessibleName() != restoreName)
        _restore->setAccessibleName(restoreName);
    const QString deleteName = texts.deletePermanently.arg(title);
    if (_delete->toolTip() != deleteName)
        _delete->setToolTipText(deleteName);
    if (accessibleName() != title)
        setAccessibleName(title);
}

void TrashRow::_applyTheme()
{
    _style = TrashRowStyle::fromTheme(_theme);
    _icon->setColor(_style.icon);
    // Weight 500, struck through, marks the title as deleted.
    QFont title = _theme.font(_style.titleSize, 500);
    title.setStrikeOut(true);
    _title->setTextFont(title);
    _title->setColor(_style.title);
    setLabelStyle(_deleted, _theme.font(_style.subtitleSize), _style.subtitle);
    setFill(_style.background);
    setRadius(_style.radius);
}

} // namespace karvo
