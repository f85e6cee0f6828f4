#pragma once

#include "components/ui/rounded_panel.h"
#include "components/ui/ui_language.h"
#include "theme/tokens.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QString>
#include <QStringList>

class QFont;

namespace karvo {

class KeyboardFocus;
class Theme;

// Every text of the suggestion thread dialog in one language.
struct SuggestionThreadTexts {
    QString replies;   // the title while no thread is open
    QString noReplies; // an empty list or thread
    QString replyHint; // hint of the reply field
    QString back;      // accessible names of the icon buttons
    QString close;
    QString send;
    QString dialogName; // accessible name of the dialog
    // Above each run of replies from one side: the viewer's own, or the other side's.
    QString you;
    QString administrator;
    QString user;

    static const SuggestionThreadTexts &of(UiLanguage language);
};

// Sizes (logical pixels; font sizes nominal) and colour roles of the dialog.
struct SuggestionThreadStyle {
    int maxWidth = 500;
    int maxHeight = 600;
    int windowInset = 24; // between the dialog and the window's edges
    int headerPadding = 8;
    int headerSpacing = 4;
    int bodyPadding = 16;
    int cardSpacing = 8;
    int cardRadius = radius::medium;
    int cardPadding = 14;
    int cardLineGap = 4;
    int bodyLines = 2;
    int bubbleMaxWidth = 320;
    int bubbleRadius = radius::card;
    int bubblePaddingH = 12;
    int bubblePaddingV = 8;
    int bubbleSpacing = 8;
    int bubbleTimeGap = 4;
    int inputPadding = 12;
    int inputHeight = 48;
    int sendRingDiameter = 18;
    int scrollMs = 200;
    double titleSize = 16;
    double cardTitleSize = 14;
    double cardBodySize = 13;
    double replySize = 14;
    double timeSize = 10;
    double sideNameSize = 11;
    int sideNameGap = 2; // between a side's name and its first bubble
    double emptySize = 14;
    double ownTint = 0.12; // of the accent colour, under the viewer's own replies
    double pressedTint = 0.08;

    QColor text;
    QColor secondary;
    QColor accent;
    QColor card; // the other side's replies and the suggestion cards
    QColor cardPressed;
    QColor ownBubble;
    QColor divider;

    static SuggestionThreadStyle fromTheme(const Theme &theme);
};

inline constexpr int kSuggestionTitleWeight = 600;

// The lines of `text` wrapped at `width`, at most `maxLines` of them (0: no limit); when the
// text needs more, the last line kept ends with an ellipsis.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines);

// A one-line label that cuts its text with an ellipsis to the width it gets.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return _fullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _elide();

    QString _fullText;
};

// One suggestion of the list: its title and, when it has one, its body cut to two lines.
// A button: a click, Space, Return or Enter opens the thread.
class SuggestionCard : public QAbstractButton {
    Q_OBJECT
public:
    SuggestionCard(QString title, QString body, const Theme &theme, QWidget *parent = nullptr);

    const QString &title() const { return _title; }
    const QString &body() const { return _body; }
    // The body lines shown at a width: at most two, the second cut with an ellipsis.
    QStringList bodyLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyTheme();
    QStringList _titleLines(int textWidth) const;
    QStringList _bodyLines(int textWidth) const;

    const Theme &_theme;
    QString _title;
    QString _body;
    SuggestionThreadStyle _style;
    KeyboardFocus *_focus;
};

// One reply: its text and, below it, the time it was written, on the viewer's tint (own
// replies) or on the card colour (the other side's).
class ReplyBubble : public RoundedPanel {
    Q_OBJECT
public:
    ReplyBubble(const QString &text, const QString &time, bool own, const Theme &theme,
                QWidget *parent = nullptr);

    bool isOwn() const { return _own; }
    QLabel *textLabel() const { return _text; }
    QLabel *timeLabel() const { return _time; }

    // As wide as the longest line of the text needs, up to the bubble's maximum width.
    QSize sizeHint() const override;

private:
    void _applyTheme();

    const Theme &_theme;
    bool _own;
    SuggestionThreadStyle _style;
    QLabel *_text;
    QLabel *_time;
};

} // namespace karvo
