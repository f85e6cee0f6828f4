#include "system_tray_icon.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <stdexcept>

namespace karvo {

SystemTrayIcon::SystemTrayIcon(QObject *parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()),
      m_icon(std::make_unique<QSystemTrayIcon>())
{
    m_menu->setAccessibleName(QStringLiteral(u"Карво"));
    m_icon->setContextMenu(m_menu.get());
    // The right button opens the context menu by itself; the left one does here too.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    m_menu->popup(QCursor::pos());
            });
}

SystemTrayIcon::~SystemTrayIcon()
{
    m_icon->setContextMenu(nullptr);
}

bool SystemTrayIcon::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::setIcon(const QString &imagePath, bool isTemplate)
{
    const QImage image(imagePath);
    if (image.isNull())
        throw std::runtime_error("cannot load the tray icon " + imagePath.toStdString());
    if (!isTemplate) {
        m_icon->setIcon(QIcon(QPixmap::fromImage(image)));
        return;
    }
    // A template is a shape only. Panels here do not recolour it to their own text colour,
    // and a fixed colour vanishes on light or dark panels, so the shape is drawn in white
    // on the app's teal tile, which shows on both.
    const QSize size = image.size();
    QImage glyph(size, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::white);
    {
        QPainter p(&glyph);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, image);
    }
    QImage tile(size, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x17, 0x6E, 0x66));
        const qreal radius = size.width() * 0.22;
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
        p.drawImage(0, 0, glyph);
    }
    m_icon->setIcon(QIcon(QPixmap::fromImage(tile)));
}

void SystemTrayIcon::setToolTip(const QString &text)
{
    m_icon->setToolTip(text);
}

void SystemTrayIcon::setMenu(const QList<TrayMenuItem> &items)
{
    m_menu->clear();
    for (const TrayMenuItem &item : items) {
        if (item.kind == TrayMenuItem::Kind::separator) {
            m_menu->addSeparator();
            continue;
        }
        // A menu reads "&" as the mark of a shortcut letter: a title keeps its own.
        QAction *action =
            m_menu->addAction(QString(item.label).replace(u'&', QStringLiteral("&&")));
        action->setEnabled(!item.disabled);
        action->setObjectName(item.key);
        // Screen readers read the text without the layout spaces.
        action->setToolTip(item.label.trimmed());
        const QString key = item.key;
        connect(action, &QAction::triggered, this, [this, key] { m_clicks.call(key); });
    }
}

void SystemTrayIcon::show()
{
    m_icon->show();
}

std::unique_ptr<Subscription> SystemTrayIcon::subscribeClicks(std::function<void(QString)> fn)
{
    return m_clicks.add(std::move(fn));
}

} // namespace karvo
