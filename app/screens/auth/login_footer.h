#pragma once

#include <QWidget>

class QLabel;

namespace karvo {

class LegalLinks;
class Theme;
struct LoginTexts;

// The note under the form and the two legal links.
class LoginFooter : public QWidget {
    Q_OBJECT
public:
    explicit LoginFooter(const Theme &theme, QWidget *parent = nullptr);

    void setTexts(const LoginTexts &texts);
    LegalLinks *links() const { return _links; }

private:
    void _applyTheme();

    const Theme &_theme;
    QLabel *_note = nullptr;
    LegalLinks *_links = nullptr;
};

} // namespace karvo
