/*
 * Pins down the generated avatar at several levels. The checks cover the seed hash and the
 * xorshift generator bit for bit, and the order in which one blob consumes draws. The figure's
 * path structure and how it scales with size are also checked. Whole renders are checked for
 * left-right symmetry, for staying inside the circle, for depending on the seed alone, and for
 * their colours in light and dark appearance. The helpers in the anonymous namespace render a seed
 * into a transparent image and measure its pixels, and the tests compare those measurements rather
 * than stored reference images.
 */
#include "components/rorschach_avatar.h"
#include "theme/theme.h"
#include "view_env.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace karvo;
using namespace karvo::test;

namespace {

using Prng = RorschachPainter::Prng;

QImage render(const QString &seed, int size, bool isDark)
{
    const RorschachStyle style = RorschachStyle::forAppearance(isDark);
    // A transparent premultiplied image makes every undrawn pixel alpha 0, which the
    // outside-the-circle test relies on.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    RorschachPainter(seed, style.background, style.ink).paint(canvas, QSizeF(size, size));
    // The painter is ended before the image is returned, so all drawing has been flushed into it.
    canvas.end();
    return image;
}

// The pixels that differ from the circle's background: where the ink lies.
QList<QPoint> inkedPixels(const QImage &image, const QColor &background)
{
    // Points are collected in row-major order, so two lists compare equal only when the same
    // pixels are inked.
    QList<QPoint> found;
    const QRgb plain = background.rgba();
    // For a 72 px image r is 36; pixel (0, 36) has its centre 35.5 from the middle, beyond 34.5,
    // and is skipped as rim.
    const int r = image.width() / 2;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only pixels well inside the circle: its antialiased rim is not ink.
            if (std::hypot(x + 0.5 - r, y + 0.5 - r) > r - 1.5)
                continue;
            // Any exact mismatch with the background counts, including antialiased blends of ink
            // and background.
            if (image.pixel(x, y) != plain)
                found.append({x, y});
        }
    }
    return found;
}

int channelDistance(QRgb a, QRgb b)
{
    // The largest difference over the four channels: (10, 20, 30, 255) against (12, 20, 27, 255)
    // gives 3.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// A pixel on an outline: some pixel around it has another colour.
bool isEdge(const QImage &image, int x, int y)
{
    // The 3×3 neighbourhood includes the pixel itself, which never differs, and neighbours off the
    // image are skipped, so a border pixel is still checked against the rest.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (image.rect().contains(p) && image.pixel(p) != image.pixel(x, y))
                return true;
        }
    }
    return false;
}

bool hasPixelNear(const QImage &image, const QColor &wanted, int tolerance)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only fully opaque pixels count, and the tolerance applies to each colour channel
            // inclusively; callers pass an unpremultiplied image so pixelColor gives plain values.
            if (c.alpha() == 255 && std::abs(c.red() - wanted.red()) <= tolerance &&
                std::abs(c.green() - wanted.green()) <= tolerance &&
                std::abs(c.blue() - wanted.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

} // namespace

// The generated avatar: its seed hash and generator, the figure's geometry and symmetry, and
// its colours in both appearances.
class TestRorschachAvatar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hashIsFnv1aOverUtf16_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("hash");
        // The published FNV-1a test value, the offset basis for no input, and code units past
        // Latin-1 hashed whole (Cyrillic, CJK, a surrogate pair as two units).
        QTest::newRow("abc") << QStringLiteral("abc") << quint32(0x1A47E90B);
        // A null QString hashes like an empty one: no units are mixed in.
        QTest::newRow("empty") << QString() << quint32(0x811C9DC5);
        QTest::newRow("a") << QStringLiteral("a") << quint32(0xE40C292C);
        QTest::newRow("cyrillic") << QStringLiteral(u"Ж") << quint32(0x13062729);
        QTest::newRow("cjk") << QStringLiteral(u"中") << quint32(0x28619638);
        QTest::newRow("surrogates") << QStringLiteral(u"😀") << quint32(0xCB31C4B8);
    }
    void hashIsFnv1aOverUtf16()
    {
        QFETCH(QString, text);
        QFETCH(quint32, hash);
        // Each row's text is hashed by UTF-16 code unit and must match the expected value exactly.
        QCOMPARE(RorschachPainter::_hash(text), hash);
    }

    void generatorIsXorshift32()
    {
        // The first output from the hash of "abc" pins the shift-and-xor sequence itself.
        Prng prng(RorschachPainter::_hash(QStringLiteral("abc")));
        QCOMPARE(prng._next(), quint32(0x0BB9ADB8));

        // A zero state would stay zero: it starts as 1.
        Prng zero(0);
        Prng one(1);
        // Seeds 0 and 1 give the same first output, which shows a zero seed is replaced by 1.
        QCOMPARE(zero._next(), quint32(0x00042021));
        QCOMPARE(one._next(), quint32(0x00042021));
    }

    void realsAndSmallIntegersComeFromTheSameDraw()
    {
        Prng raw(12345);
        Prng real(12345);
        Prng small(12345);
        // The three generators share a seed and each draws once per round, so they stay in step
        // for all 50 rounds.
        for (int i = 0; i < 50; ++i) {
            const quint32 value = raw._next();
            // next() divides the raw draw by 2^32 − 1, so it lies in [0, 1] with both ends
            // reachable.
            QCOMPARE(real.next(), double(value) / 4294967295.0);
            // nextInt() is the draw modulo 3, so it is 0, 1 or 2.
            QCOMPARE(small.nextInt(), int(value % 3));
        }
        // Even the largest seed yields a real that is not negative.
        QVERIFY(Prng(0xFFFFFFFFu).next() >= 0.0);
    }

    void figureHasTwoToFourClosedBlobsOfSixtyFourSegments_data()
    {
        QTest::addColumn<QString>("seed");
        // The seeds include an empty string and a long id, so the 2-to-4 count holds beyond short
        // text.
        for (const char *seed : {"abc", "", "user-1", "7f3e2c1a-0b9d-4e8f-a6c5-1d2e3f4a5b6c"})
            QTest::newRow(seed) << QString::fromUtf8(seed);
    }
    void figureHasTwoToFourClosedBlobsOfSixtyFourSegments()
    {
        QFETCH(QString, seed);
        Prng prng(RorschachPainter::_hash(seed));
        // The arguments are half the size, as figureScalesWithTheSize pairs 16 with 32 px and 36
        // with 72 px.
        const QList<QPainterPath> paths = RorschachPainter::_generatePaths(prng, 36, 36, 36);
        QVERIFY(paths.size() >= 2 && paths.size() <= 4);
        for (const QPainterPath &path : paths) {
            // Qt keeps a quadratic segment as a cubic one: three elements each.
            int curves = 0;
            // Each quadratic stored as a cubic is one CurveToElement plus two CurveToDataElements,
            // so counting only CurveToElement counts segments.
            for (int i = 0; i < path.elementCount(); ++i)
                curves += path.elementAt(i).type == QPainterPath::CurveToElement;
            QCOMPARE(curves, 64);
            QCOMPARE(path.elementAt(0).type, QPainterPath::MoveToElement);
            const QPainterPath::Element last = path.elementAt(path.elementCount() - 1);
            // The last point equals the MoveTo point, so each blob is closed.
            QCOMPARE(QPointF(last), QPointF(path.elementAt(0)));
        }
    }

    void blobFollowsItsDrawsInOrder()
    {
        // Three harmonics (nextInt 0 → k = 3), then three amplitudes, then three phases:
        // replay the draws by hand and compare the first point and the first control point.
        const quint32 seed = 0xC0FFEEu;
        Prng replay(seed);
        // nextInt gives 0 to 2, so a blob has 3 to 5 harmonics.
        const int k = replay.nextInt() + 3;
        QList<double> a(k), phi(k);
        for (int i = 0; i < k; ++i)
            a[i] = 10 * (replay.next() * 0.22 + 0.08);
        for (int i = 0; i < k; ++i)
            phi[i] = replay.next() * 2 * std::numbers::pi;
        auto pointAt = [&](int j) {
            // Point j sits at angle j/64 of a full turn, matching the 64 segments.
            const double theta = j / 64.0 * 2 * std::numbers::pi;
            double rho = 10;
            for (int i = 0; i < k; ++i)
                rho += a[i] * std::cos((i + 2) * theta + phi[i]);
            // The clamp keeps the radius between 1.5 and 19 whatever the amplitudes add up to.
            rho = std::clamp(rho, 1.5, 19.0);
            return QPointF(50 + std::cos(theta) * rho, 40 + std::sin(theta) * rho);
        };

        Prng prng(seed);
        const QPainterPath blob = RorschachPainter::_blob(prng, 50, 40, 10);
        QCOMPARE(QPointF(blob.elementAt(0)), pointAt(0));
        // The second segment: from the midpoint of P0 and P1 with control point P1 to the
        // midpoint of P1 and P2 (kept as a cubic: its end is the fourth element after it).
        const QPointF end = blob.elementAt(6);
        const QPointF expected = (pointAt(1) + pointAt(2)) / 2;
        QVERIFY(std::abs(end.x() - expected.x()) < 1e-9 && std::abs(end.y() - expected.y()) < 1e-9);
        // The generator moved on by exactly 1 + 2k draws.
        QCOMPARE(prng._next(), replay._next());
    }

    void figureScalesWithTheSize()
    {
        Prng small(RorschachPainter::_hash(QStringLiteral("user-1")));
        Prng large(RorschachPainter::_hash(QStringLiteral("user-1")));
        // The same seed gives the same draws, so the only difference between the two figures is
        // their size.
        const QList<QPainterPath> at32 = RorschachPainter::_generatePaths(small, 16, 16, 16);
        const QList<QPainterPath> at72 = RorschachPainter::_generatePaths(large, 36, 36, 36);
        QCOMPARE(at32.size(), at72.size());
        for (int p = 0; p < at32.size(); ++p) {
            QCOMPARE(at32[p].elementCount(), at72[p].elementCount());
            for (int i = 0; i < at32[p].elementCount(); ++i) {
                // 72/32 is 2.25, the same ratio as 36/16, so every element of the small figure
                // times 2.25 must equal the large one within 1e-9.
                const QPointF scaled = QPointF(at32[p].elementAt(i)) * (72.0 / 32.0);
                const QPointF big = at72[p].elementAt(i);
                QVERIFY(std::abs(scaled.x() - big.x()) < 1e-9);
                QVERIFY(std::abs(scaled.y() - big.y()) < 1e-9);
            }
        }
    }

    void halvesAreMirrorImages_data()
    {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("isDark");
        // Size 33 is odd, so its centre column has no partner and the loop below, running to 16,
        // leaves it out.
        for (int size : {32, 72, 33}) {
            for (bool dark : {false, true}) {
                for (const char *seed : {"abc", "user-1", "Ж"}) {
                    QTest::addRow("%s-%d-%s", seed, size, dark ? "dark" : "light")
                        << QString::fromUtf8(seed) << size << dark;
                }
            }
        }
    }
    void halvesAreMirrorImages()
    {
        QFETCH(QString, seed);
        QFETCH(int, size);
        QFETCH(bool, isDark);
        const QImage image = render(seed, size, isDark);
        // Qt's antialiasing rounds coverage and blending to 8 bits in drawing order, so an edge
        // pixel may differ from its mirror image by a few levels; the rest is identical.
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size / 2; ++x) {
                const QRgb left = image.pixel(x, y);
                // Column x mirrors column size − 1 − x; at 32 px column 0 pairs with column 31.
                const QRgb right = image.pixel(size - 1 - x, y);
                if (left == right)
                    continue;
                const QString where = QStringLiteral("(%1, %2)").arg(x).arg(y);
                QVERIFY2(channelDistance(left, right) <= 3, qPrintable(where));
                // A mismatch is allowed only when it is at most 3 levels and both mirrored pixels
                // lie on an outline.
                QVERIFY2(isEdge(image, x, y) && isEdge(image, size - 1 - x, y), qPrintable(where));
            }
        }
    }

    void nothingIsDrawnOutsideTheCircle()
    {
        for (int size : {32, 72}) {
            const QImage image = render(QStringLiteral("abc"), size, false);
            const double r = size / 2.0;
            int outside = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    // The extra pixel beyond the radius leaves room for the antialiased rim.
                    if (std::hypot(x + 0.5 - r, y + 0.5 - r) > r + 1)
                        outside += qAlpha(image.pixel(x, y)) != 0;
                }
            }
            QCOMPARE(outside, 0);
            // The corners are well outside; the centre row is covered.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
        }
    }

    void sameSeedSameImageOtherSeedOtherImage()
    {
        const QImage first = render(QStringLiteral("user-1"), 72, false);
        // QImage equality compares pixels, so the same seed must draw the same image twice.
        QCOMPARE(render(QStringLiteral("user-1"), 72, false), first);
        // A reversed seed and an empty one must both differ from the first image, as must other
        // short seeds.
        for (const char *other : {"user-2", "1-resu", "", "abc"})
            QVERIFY2(render(QString::fromUtf8(other), 72, false) != first, other);
    }

    void sameFigureInBothAppearances()
    {
        for (const char *seed : {"abc", "user-1"}) {
            const QList<QPoint> light =
                inkedPixels(render(QString::fromUtf8(seed), 72, false),
                            RorschachStyle::forAppearance(false).background);
            const QList<QPoint> dark = inkedPixels(render(QString::fromUtf8(seed), 72, true),
                                                   RorschachStyle::forAppearance(true).background);
            QVERIFY(!light.isEmpty());
            // The same inked positions in both appearances show that colour choice does not change
            // the figure.
            QCOMPARE(light, dark);
        }
    }

    void coloursFollowTheAppearance_data()
    {
        QTest::addColumn<bool>("isDark");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("light") << false << QColor(0xF0, 0xF3, 0xF4) << QColor(0x1C, 0x2A, 0x2E);
        QTest::newRow("dark") << true << QColor(0x25, 0x25, 0x35) << QColor(0xE8, 0xE8, 0xED);
    }
    void coloursFollowTheAppearance()
    {
        QFETCH(bool, isDark);
        QFETCH(QColor, background);
        QFETCH(QColor, ink);

        Theme theme(isDark);
        RorschachAvatar avatar(QStringLiteral("abc"), 72, theme);
        QCOMPARE(avatar.painter().background(), background);
        QCOMPARE(avatar.painter().ink(), ink);
        QCOMPARE(avatar.size(), QSize(72, 72));

        // On screen: the plain background, and ink at 78 % over it where one blob lies.
        const QImage image = avatar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(hasPixelNear(image, background, 0));
        // In light appearance the red channel is 28 × 0.78 + 240 × 0.22 = 74.64, rounded to 75; a
        // tolerance of 1 absorbs rounding in the blend.
        const QColor laid(qRound(ink.red() * 0.78 + background.red() * 0.22),
                          qRound(ink.green() * 0.78 + background.green() * 0.22),
                          qRound(ink.blue() * 0.78 + background.blue() * 0.22));
        QVERIFY(hasPixelNear(image, laid, 1));
    }

    void repaintsOnlyWhenTheFigureChanges()
    {
        const RorschachPainter base(QStringLiteral("a"), Qt::white, Qt::black);
        // shouldRepaint is false only when seed, background and ink all match; changing any one of
        // the three turns it true.
        QVERIFY(!RorschachPainter(QStringLiteral("a"), Qt::white, Qt::black).shouldRepaint(base));
        QVERIFY(RorschachPainter(QStringLiteral("b"), Qt::white, Qt::black).shouldRepaint(base));
        QVERIFY(RorschachPainter(QStringLiteral("a"), Qt::gray, Qt::black).shouldRepaint(base));
        QVERIFY(RorschachPainter(QStringLiteral("a"), Qt::white, Qt::gray).shouldRepaint(base));

        // A theme change gives the avatar the other appearance's colours.
        Theme theme(false);
        RorschachAvatar avatar(QStringLiteral("abc"), 32, theme);
        // The avatar follows the theme change without being rebuilt.
        theme.setDark(true);
        QCOMPARE(avatar.painter().background(), RorschachStyle::forAppearance(true).background);
        QCOMPARE(avatar.painter().ink(), RorschachStyle::forAppearance(true).ink);
    }

    void screenshots()
    {
        const QString dir = screenshotDir();
        // The test is skipped rather than failed when no screenshot directory is configured.
        if (dir.isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        for (bool dark : {false, true}) {
            Theme theme(dark);
            QWidget row;
            row.setAutoFillBackground(true);
            QPalette pal = row.palette();
            // The row takes the theme's window colour, so the avatars are shot against the app's
            // own background.
            pal.setColor(QPalette::Window, theme.colors().windowBackground);
            row.setPalette(pal);
            // The layout and the avatars added to it are owned by the row, so they go with it at
            // the end of each pass.
            auto *layout = new QHBoxLayout(&row);
            for (int size : {32, 72}) {
                for (const char *seed : {"abc", "user-1", "", "Ж", "42"})
                    layout->addWidget(new RorschachAvatar(QString::fromUtf8(seed), size, theme));
            }
            // adjustSize fits the row to its avatars before it is grabbed.
            row.adjustSize();
            row.grab().save(dir +
                            QStringLiteral("/rorschach_avatar_%1.png")
                                .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
};

QTEST_MAIN(TestRorschachAvatar)
#include "test_rorschach_avatar.moc"
