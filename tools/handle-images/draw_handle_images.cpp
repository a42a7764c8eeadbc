// Draws the three 60 x 60 on-canvas handle images of the transform tool and
// the symmetry guide into the folder given as the only argument:
// canvas_common.png (a white disc with a grey rim), canvas_scale.png (the
// disc with a two-headed arrow from the top-left to the bottom-right corner)
// and canvas_rotate.png (the disc with a circular arrow). Run by
// draw-handle-images.sh; the results are checked in.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>

namespace {

constexpr int kSide = 60;
const QColor kRim(0x8c, 0x8c, 0x8c);
const QColor kInk(0x33, 0x33, 0x33);

QImage disc() {
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kRim, 3.0));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(4.5, 4.5, 51.0, 51.0));
    return image;
}

// A filled arrow head at `tip`, pointing along `angle` (radians, y down).
void arrowHead(QPainter& p, const QPointF& tip, double angle, double length, double width) {
    const QPointF back(tip.x() - length * qCos(angle), tip.y() - length * qSin(angle));
    const QPointF side(-qSin(angle) * width / 2.0, qCos(angle) * width / 2.0);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(back + side);
    head.lineTo(back - side);
    head.closeSubpath();
    p.fillPath(head, kInk);
}

QImage scaleHandle() {
    QImage image = disc();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF a(17.0, 17.0);
    const QPointF b(43.0, 43.0);
    p.setPen(QPen(kInk, 3.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(23.0, 23.0), QPointF(37.0, 37.0));
    arrowHead(p, a, qDegreesToRadians(225.0), 11.0, 12.0);
    arrowHead(p, b, qDegreesToRadians(45.0), 11.0, 12.0);
    return image;
}

QImage rotateHandle() {
    QImage image = disc();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(18.0, 18.0, 24.0, 24.0);
    p.setPen(QPen(kInk, 3.5, Qt::SolidLine, Qt::FlatCap));
    // Qt's angles: 1/16 degree, counter-clockwise from three o'clock.
    p.drawArc(ring, 100 * 16, 270 * 16);
    // The head continues the arc where it ends (at 10 degrees, drawn
    // counter-clockwise), pointing along the circle's tangent there.
    const double end = qDegreesToRadians(10.0);
    const QPointF at(30.0 + 12.0 * qCos(end), 30.0 - 12.0 * qSin(end));
    const double along = qAtan2(-qCos(end), -qSin(end));
    const QPointF tip = at + QPointF(6.0 * qCos(along), 6.0 * qSin(along));
    arrowHead(p, tip, along, 10.0, 11.0);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool ok = disc().save(folder + "/canvas_common.png") &&
                    scaleHandle().save(folder + "/canvas_scale.png") &&
                    rotateHandle().save(folder + "/canvas_rotate.png");
    return ok ? 0 : 1;
}
