// Draws the built-in pictures of the windows: the three mode pictures, the menu
// title and the back button, in glossy blue letters.
//   make_artwork <assets folder>

#include "core/board.h"
#include "ui/appearance.h"

#include <QFont>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

using namespace mozaika;
using mozaika::ui::PanelColour;

namespace {

// Letters filled with a deep-blue gradient, a white gloss over their upper
// half, a dark outline and a soft shadow.
void drawGlossyText(QPainter &p, const QRectF &box, const QString &text, int pixelSize, bool light = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    path.translate(box.center() - bounds.center());
    const QRectF r = path.boundingRect();

    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path.translated(1.5, 1.5), QColor(0, 0, 40, 110));

    QLinearGradient body(r.topLeft(), r.bottomLeft());
    if (light) {
        body.setColorAt(0, QColor(255, 255, 255));
        body.setColorAt(0.55, QColor(205, 228, 255));
        body.setColorAt(1, QColor(150, 190, 250));
    } else {
        body.setColorAt(0, QColor(120, 185, 255));
        body.setColorAt(0.5, QColor(20, 80, 215));
        body.setColorAt(1, QColor(5, 30, 130));
    }
    p.fillPath(path, body);

    p.save();
    p.setClipPath(path);
    QLinearGradient gloss(r.topLeft(), QPointF(r.left(), r.center().y()));
    gloss.setColorAt(0, QColor(255, 255, 255, 200));
    gloss.setColorAt(1, QColor(255, 255, 255, 30));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() / 2), gloss);
    p.restore();

    p.strokePath(path, QPen(light ? QColor(10, 40, 140) : QColor(0, 15, 80), 0.9));
}

QImage canvas(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

bool save(const QImage &image, const QString &path, const char *format)
{
    QImageWriter writer(path, format);
    if (QByteArray(format) == "jpg")
        writer.setQuality(95);
    const QImage out = QByteArray(format) == "bmp" ? image.convertToFormat(QImage::Format_RGB888) : image;
    if (!writer.write(out)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

QImage modePicture(const QString &text)
{
    QImage image = canvas(78, 50, PanelColour);
    QPainter p(&image);
    drawGlossyText(p, QRectF(0, 0, 78, 50), text, 30);
    return image;
}

QImage titlePicture()
{
    QImage image = canvas(409, 49, PanelColour);
    QPainter p(&image);
    drawGlossyText(p, QRectF(0, 0, 409, 47), QStringLiteral("Обычные мозайки"), 36);
    return image;
}

// A rounded glossy blue button reading "выход".
QImage backPicture()
{
    QImage image = canvas(141, 39, PanelColour);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF button(1.5, 1.5, 138, 36);
    QPainterPath shape;
    shape.addRoundedRect(button, 17, 17);
    p.fillPath(shape.translated(1, 1), QColor(0, 0, 50, 90));
    QLinearGradient body(button.topLeft(), button.bottomLeft());
    body.setColorAt(0, QColor(95, 160, 255));
    body.setColorAt(0.5, QColor(25, 85, 220));
    body.setColorAt(1, QColor(10, 45, 160));
    p.fillPath(shape, body);
    QPainterPath gloss;
    gloss.addRoundedRect(QRectF(6, 3, 129, 16), 8, 8);
    QLinearGradient shine(0, 3, 0, 19);
    shine.setColorAt(0, QColor(255, 255, 255, 170));
    shine.setColorAt(1, QColor(255, 255, 255, 25));
    p.fillPath(gloss, shine);
    p.strokePath(shape, QPen(QColor(5, 25, 100), 1.2));
    drawGlossyText(p, QRectF(0, 0, 141, 38), QStringLiteral("выход"), 22, true);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_artwork <assets folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    bool ok = save(modePicture(QStringLiteral("2x2")), dir + "2x2.jpg", "jpg");
    ok = save(modePicture(QStringLiteral("3x3")), dir + "3x3.jpg", "jpg") && ok;
    ok = save(modePicture(QStringLiteral("4x4")), dir + "4x4.jpg", "jpg") && ok;
    ok = save(titlePicture(), dir + "title.jpg", "jpg") && ok;
    ok = save(backPicture(), dir + "back.bmp", "bmp") && ok;
    return ok ? 0 : 1;
}
