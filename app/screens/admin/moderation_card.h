#pragma once

#include "models/suggestion.h"
#include "screens/admin/suggestions_texts.h"
#include "theme/tokens.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QLabel;

namespace karvo {

class Badge;
class IconButton;
class KeyboardFocus;
class Theme;

// Sizes (logical pixels; font sizes nominal) and colours of a suggestion card.
struct ModerationCardStyle {
    int radius = radius::card;
    int padding = 14;
    int spacing = 12;
    int lineGap = 4;
    int metaGap = 8;
    int leadingSize = 28; // the new mark and the checkbox
    int leadingRadius = 7;
    int leadingIconSize = 18;
    int checkIconSize = 22;
    int buttonSpacing = 0;
    int badgeHeight = 16;
    int badgeMinWidth = 16;
    int badgePadding = 4;
    double badgeTextSize = 9;
    double titleSize = 15;
    double bodySize = 13;
    double metaSize = 11;
    double bannedSize = 10;
    int bannedHeight = 18;
    qreal bannedBorderWidth = 1;
    qreal newBorderWidth = 1.5;
    QColor background;
    QColor text;
    QColor secondary;
    QColor accent;
    QColor red;
    QColor green;
    QColor bannedBorder; // red at 30 %
    QColor newBorder;    // green at 40 %
    QColor bannedFill;   // under the "Banned" label

    static ModerationCardStyle fromTheme(const Theme &theme);
};

// The done checkbox of a suggestion. It keeps no state of its own: a click only emits
// `clicked`, and the screen sets the state that the server answered.
class DoneCheckBox : public QAbstractButton {
    Q_OBJECT
public:
    DoneCheckBox(const Theme &theme, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}

private:
    const Theme &_theme;
    KeyboardFocus *_focus;
};

// The green square that marks a suggestion no administrator has seen yet.
class NewMark : public QWidget {
    Q_OBJECT
public:
    NewMark(const Theme &theme, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &_theme;
};

// One suggestion in the administrators' inbox: the new mark or the done checkbox, the title
// and body (selectable), the author with the date and the "Banned" label, and the reply (with
// its unread count), ban and delete buttons. The card only asks; the screen acts and hands the
// answered suggestion back with setSuggestion.
class ModerationCard : public QWidget {
    Q_OBJECT
public:
    enum class Border { none, banned, fresh };

    ModerationCard(Suggestion suggestion, const Theme &theme, QWidget *parent = nullptr);

    void setSuggestion(Suggestion suggestion);
    const Suggestion &suggestion() const { return _suggestion; }

    // New: not read by an administrator and not done.
    static bool isNew(const Suggestion &suggestion);
    // The login, else the address, else "Anonymous".
    static QString authorText(const Suggestion &suggestion, const SuggestionsTexts &texts);
    // "author  •  dd.MM.yyyy" (the local date of creation).
    static QString metaText(const Suggestion &suggestion, const SuggestionsTexts &texts);

    Border border() const;
    DoneCheckBox *checkBox() const { return _checkBox; }
    NewMark *newMark() const { return _newMark; }
    QLabel *titleLabel() const { return _title; }
    QLabel *bodyLabel() const { return _body; }
    QLabel *metaLabel() const { return _meta; }
    Badge *bannedLabel() const { return _banned; }
    IconButton *replyButton() const { return _replyButton; }
    Badge *replyBadge() const { return _replyBadge; }
    IconButton *banButton() const { return _banButton; }
    IconButton *deleteButton() const { return _deleteButton; }
    const ModerationCardStyle &style() const { return _style; }

Q_SIGNALS:
    void toggleRequested(const QString &id);
    void banRequested(const Suggestion &suggestion);
    void deleteRequested(const QString &id);
    void threadRequested(const Suggestion &suggestion);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();
    void _setTexts();
    void _applyTheme();
    void _applySuggestion();
    void _placeReplyBadge();

    const Theme &_theme;
    Suggestion _suggestion;
    ModerationCardStyle _style;
    NewMark *_newMark = nullptr;
    DoneCheckBox *_checkBox = nullptr;
    QLabel *_title = nullptr;
    QLabel *_body = nullptr;
    QLabel *_meta = nullptr;
    Badge *_banned = nullptr;
    IconButton *_replyButton = nullptr;
    Badge *_replyBadge = nullptr;
    IconButton *_banButton = nullptr;
    IconButton *_deleteButton = nullptr;
};

} // namespace karvo
