#pragma once

#include "components/ui/rounded_panel.h"
#include "theme/tokens.h"

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace karvo {

class Theme;

struct SectionCardStyle {
    int radius = radius::large;
    int dividerInset = spacing::l;
    double titleSize = 13;
    int titleWeight = 600;
    int titleBottomGap = spacing::s;
    QColor background;
    QColor title;

    static SectionCardStyle fromTheme(const Theme &theme);
};

// The small grey heading above a group of settings or account details.
class SectionTitle : public QLabel {
    Q_OBJECT
public:
    SectionTitle(const QString &text, const Theme &theme, QWidget *parent = nullptr);

private:
    void _applyTheme();

    const Theme &_theme;
};

// A rounded card holding rows one below the other, with a 1-px line inset on both sides
// between consecutive rows.
class SectionCard : public RoundedPanel {
    Q_OBJECT
public:
    explicit SectionCard(const Theme &theme, QWidget *parent = nullptr);

    // Appends a row (a divider first when the card already has rows).
    void addRow(QWidget *row);
    // Removes and deletes every row and divider.
    void clearRows();
    int rowCount() const { return _rows; }

private:
    void _applyTheme();

    const Theme &_theme;
    QVBoxLayout *_column;
    int _rows = 0;
};

// A section: its title above its card.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    SettingsSection(const QString &title, const Theme &theme, QWidget *parent = nullptr);

    SectionTitle *title() const { return _title; }
    SectionCard *card() const { return _card; }

private:
    SectionTitle *_title;
    SectionCard *_card;
};

} // namespace karvo
