#pragma once

#include <QWidget>

class QLabel;

namespace karvo {

class Theme;

// A read-only card: a small label above a value.
class ProfileField : public QWidget {
    Q_OBJECT
public:
    ProfileField(const Theme &theme, QWidget *parent = nullptr);
    void set(const QString &label, const QString &value);
    QString value() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyTheme();

    const Theme &_theme;
    QLabel *_label;
    QLabel *_value;
};

} // namespace karvo
