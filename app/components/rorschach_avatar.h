#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

namespace karvo {

class Theme;

// Colours of the generated avatar in one appearance. They are the avatar's own fixed values,
// not roles of the theme's scheme: the figure must look the same on every device.
struct RorschachStyle {
    QColor background;
    QColor ink;
    // The ink is laid on at this opacity.
    static constexpr double kInkOpacity = 0.78;

    static RorschachStyle forAppearance(bool isDark);
    static RorschachStyle fromTheme(const Theme &theme);
};

// Draws the ink-blot figure of a seed text: a filled circle, blobs on its left half and
// their mirror image on the right half, clipped to the circle. Every number of the figure
// comes from one generator seeded with the text's hash, drawn in a fixed order, so the same
// seed gives the same figure at any size and on any device.
class RorschachPainter {
public:
    // A 32-bit xorshift generator (shifts 13, 17, 5) on one state word; a zero seed is
    // taken as 1, since xorshift would stay at zero for ever.
    class Prng {
    public:
        explicit Prng(quint32 seed) : _state(seed == 0 ? 1u : seed) {}

        quint32 _next();
        // _next() / (2^32 − 1): 0.0 to 1.0, both included.
        double next();
        // _next() mod 3.
        int nextInt();

    private:
        quint32 _state;
    };

    RorschachPainter(QString seed, QColor background, QColor ink);

    const QString &seed() const { return _seed; }
    const QColor &background() const { return _background; }
    const QColor &ink() const { return _ink; }

    // Paints the figure into the box (0, 0, size.width(), size.height()) of the canvas.
    void paint(QPainter &canvas, QSizeF size) const;
    // True when this painter draws something else than `old`.
    bool shouldRepaint(const RorschachPainter &old) const;

    // 32-bit FNV-1a over the text's UTF-16 code units; 0 becomes 1.
    static quint32 _hash(const QString &text);
    // The closed paths of the figure's left half: the main blob, then one to three more.
    static QList<QPainterPath> _generatePaths(Prng &prng, double cx, double cy, double r);
    // One wobbly closed curve of base radius rho0 around (cx, cy).
    static QPainterPath _blob(Prng &prng, double cx, double cy, double rho0);

private:
    QString _seed;
    QColor _background;
    QColor _ink;
};

// The account's generated picture: a circle of `size` × `size` logical pixels whose
// ink-blot figure is fully determined by `seed` (the user's id). Its colours follow the
// appearance in effect; it repaints only when the painter would draw something else.
class RorschachAvatar : public QWidget {
    Q_OBJECT
public:
    RorschachAvatar(QString seed, int size, const Theme &theme, QWidget *parent = nullptr);

    const QString &seed() const { return _painter.seed(); }
    int avatarSize() const { return _size; }
    const RorschachPainter &painter() const { return _painter; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyTheme();

    const Theme &_theme;
    int _size;
    RorschachPainter _painter;
};

} // namespace karvo
