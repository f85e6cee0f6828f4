#pragma once

#include <QWidget>

class QLabel;

namespace karvo {

class AppButton;
class Theme;
struct LoginTexts;

// "Privacy Policy  •  Terms of Use" on one centred row; where the row does not fit, the two
// links stand centred one above the other and the dot goes.
class LegalLinks : public QWidget {
    Q_OBJECT
public:
    explicit LegalLinks(const Theme &theme, QWidget *parent = nullptr);

    void setTexts(const LoginTexts &texts);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void privacyRequested();
    void termsRequested();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _applyTheme();
    bool _fitsOneRow(int width) const;
    int _rowWidth() const;
    int _rowHeight() const;
    void _place();

    const Theme &_theme;
    AppButton *_privacyLink = nullptr;
    QLabel *_separator = nullptr;
    AppButton *_termsLink = nullptr;
};

} // namespace karvo
