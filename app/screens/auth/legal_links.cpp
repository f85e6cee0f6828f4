/*
 * Places the two legal links and the dot by hand rather than with a layout. _place sets the
 * children's geometry from their size hints, either on one centred row or stacked. sizeHint,
 * minimumSizeHint and heightForWidth describe the same two arrangements to the parent layout.
 * _place runs again after each change of texts, theme, size or a child's layout, so the children
 * follow.
 */
#include "screens/auth/legal_links.h"

#include "components/ui/app_button.h"
#include "screens/auth/login_style.h"
#include "screens/auth/login_texts.h"
#include "theme/theme.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace karvo {

namespace {

// The text-button style made compact, 24 px high with 2 px side padding, in the theme's link
// colour and the login link size.
ButtonStyle linkStyle(const Theme &theme)
{
    ButtonStyle s = ButtonStyle::text(theme);
    s.height = 24;
    s.horizontalPadding = 2;
    s.radius = 6;
    s.fontSize = kLoginStyle.linkSize;
    s.foreground = theme.colors().link;
    return s;
}

} // namespace

LegalLinks::LegalLinks(const Theme &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width the parent asks heightForWidth and leaves room for the stacked
    // arrangement when the row does not fit.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    _privacyLink = new AppButton(AppButton::Kind::text, QString(), theme, this);
    _privacyLink->setObjectName(QStringLiteral("privacyLink"));
    _privacyLink->setStyleFunction(linkStyle);
    connect(_privacyLink, &AppButton::clicked, this, &LegalLinks::privacyRequested);
    // The spaces around the dot are part of its label, so its size hint also gives the gap between
    // the links.
    _separator = new QLabel(QStringLiteral("  •  "), this);
    _termsLink = new AppButton(AppButton::Kind::text, QString(), theme, this);
    _termsLink->setObjectName(QStringLiteral("termsLink"));
    _termsLink->setStyleFunction(linkStyle);
    connect(_termsLink, &AppButton::clicked, this, &LegalLinks::termsRequested);

    // Only the separator is restyled on a theme change; the links get their look through
    // linkStyle.
    connect(&theme, &Theme::changed, this, &LegalLinks::_applyTheme);
    _applyTheme();
}

void LegalLinks::setTexts(const LoginTexts &texts)
{
    _privacyLink->setText(texts.privacyPolicy);
    _termsLink->setText(texts.termsOfUse);
    // New texts change the hints: updateGeometry tells the parent layout and _place moves the
    // children at once.
    updateGeometry();
    _place();
}

void LegalLinks::_applyTheme()
{
    setLabelStyle(_separator, _theme.font(kLoginStyle.linkSize), _theme.colors().textSecondary);
    updateGeometry();
    _place();
}

int LegalLinks::_rowWidth() const
{
    return _privacyLink->sizeHint().width() + _separator->sizeHint().width() +
           _termsLink->sizeHint().width();
}

int LegalLinks::_rowHeight() const
{
    return std::max({_privacyLink->sizeHint().height(), _separator->sizeHint().height(),
                     _termsLink->sizeHint().height()});
}

// A row exactly as wide as the widget still counts as fitting.
bool LegalLinks::_fitsOneRow(int width) const
{
    return _rowWidth() <= width;
}

QSize LegalLinks::sizeHint() const
{
    return {_rowWidth(), _rowHeight()};
}

QSize LegalLinks::minimumSizeHint() const
{
    // The wider link alone is the narrowest arrangement the stacked form can reach.
    return {std::max(_privacyLink->sizeHint().width(), _termsLink->sizeHint().width()),
            _rowHeight()};
}

int LegalLinks::heightForWidth(int width) const
{
    if (_fitsOneRow(width))
        return _rowHeight();
    // The hidden separator adds nothing to the stacked height.
    return _privacyLink->sizeHint().height() + _termsLink->sizeHint().height();
}

void LegalLinks::_place()
{
    const int w = width();
    if (_fitsOneRow(w)) {
        const int h = _rowHeight();
        // The +1 puts the odd spare pixel on the left. Example: width 300, row 251 gives x = (49 +
        // 1) / 2 = 25.
        int x = (w - _rowWidth() + 1) / 2;
        for (QWidget *child :
             {static_cast<QWidget *>(_privacyLink), static_cast<QWidget *>(_separator),
              static_cast<QWidget *>(_termsLink)}) {
            const int cw = child->sizeHint().width();
            // Every child gets the full row height, so texts of different heights share one row.
            child->setGeometry(x, 0, cw, h);
            x += cw;
        }
        _separator->show();
        return;
    }
    _separator->hide();
    int y = 0;
    for (AppButton *link : {_privacyLink, _termsLink}) {
        const QSize hint = link->sizeHint();
        // A link wider than the widget is clipped to its width and starts at x = 0.
        const int cw = std::min(hint.width(), w);
        link->setGeometry((w - cw) / 2, y, cw, hint.height());
        y += hint.height();
    }
}

bool LegalLinks::event(QEvent *event)
{
    // A link's text changed its size.
    if (event->type() == QEvent::LayoutRequest) {
        // updateGeometry passes the request on to the parent and _place repositions now; the base
        // handler still runs below.
        updateGeometry();
        _place();
    }
    return QWidget::event(event);
}

void LegalLinks::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Runs after the base handler, so width() already holds the new size.
    _place();
}

} // namespace karvo
