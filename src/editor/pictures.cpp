/*
 * Draws all pictures of the editor as vector shapes, so they stay sharp at any size and pixel
 * ratio. Object kinds are drawn on a 48-unit grid by PaintKind and small icons on a 16-unit grid
 * by PaintSmall, which shrinks the kind pictures for its object icons. The shape functions change
 * pen and brush freely and know nothing of the target; the outer functions set the scale and save
 * and restore the painter around them. Images are painted at once, while SmallIcon returns an icon
 * whose engine paints on demand.
 */
#include "editor/pictures.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

// Each kind has a fill and a darker outline. Small pictures such as the link and experiment icons
// reuse the fills, so a colour changed here changes there too.
const QColor kOutline(40, 40, 40);
const QColor kGenerator(46, 160, 67);
const QColor kGeneratorDark(22, 96, 38);
const QColor kChannel(52, 120, 210);
const QColor kChannelDark(24, 64, 140);
const QColor kQueue(236, 162, 32);
const QColor kQueueDark(150, 92, 10);
const QColor kDispose(200, 48, 48);
const QColor kDisposeDark(120, 20, 20);

// The width is in grid units and scales with the picture. Round joins keep sharp corners, such as
// the triangle's tip, from growing long spikes.
QPen OutlinePen(const QColor& color, qreal width) {
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// All kind pictures are drawn on a 48x48 grid and scaled into the target square.
void PaintGenerator(QPainter& p) {
    // A source: a triangle sending requests to the right, with emission strokes behind it.
    p.setPen(OutlinePen(kGeneratorDark, 1.6));
    // The strokes lie at y = 9, 16 and 23, centred on the height of the triangle's tip.
    for (int i = 0; i < 3; ++i) {
        const qreal y = 9 + i * 7;
        p.drawLine(QPointF(5, y), QPointF(12, y));
    }
    QPainterPath triangle;
    triangle.moveTo(15, 4);
    triangle.lineTo(41, 16);
    triangle.lineTo(15, 28);
    triangle.closeSubpath();
    p.setBrush(kGenerator);
    p.drawPath(triangle);
}

void PaintChannel(QPainter& p) {
    // A server: a device circle with its service hand.
    p.setPen(OutlinePen(kChannelDark, 1.8));
    p.setBrush(kChannel);
    p.drawEllipse(QPointF(24, 16), 13, 13);
    p.setPen(OutlinePen(Qt::white, 2.2));
    p.drawLine(QPointF(24, 16), QPointF(24, 7));
    p.drawLine(QPointF(24, 16), QPointF(31, 19));
}

void PaintQueue(QPainter& p) {
    // A buffer: a box open on the left, its cells filled from the right.
    p.setPen(OutlinePen(kQueueDark, 1.6));
    p.setBrush(QColor(255, 236, 190));
    p.drawRect(QRectF(6, 6, 36, 20));
    p.setBrush(kQueue);
    // Cells start at x = 30, 22 and 14, each 6 wide with a gap of 2, leaving the left end of the
    // box empty.
    for (int i = 0; i < 3; ++i) {
        p.drawRect(QRectF(30 - i * 8, 9, 6, 14));
    }
    // Opens the box by painting over its left edge in the fill colour. It must come after the box,
    // and its width of 2.0 covers the outline's 1.6; stopping short of both corners leaves them
    // intact.
    p.setPen(OutlinePen(QColor(255, 236, 190), 2.0));
    p.drawLine(QPointF(6, 8), QPointF(6, 24));
}

void PaintDispose(QPainter& p) {
    // A sink: a funnel draining into a bar.
    QPainterPath funnel;
    funnel.moveTo(9, 4);
    funnel.lineTo(39, 4);
    funnel.lineTo(27, 18);
    funnel.lineTo(27, 24);
    funnel.lineTo(21, 24);
    funnel.lineTo(21, 18);
    funnel.closeSubpath();
    p.setPen(OutlinePen(kDisposeDark, 1.6));
    p.setBrush(kDispose);
    p.drawPath(funnel);
    p.setBrush(kDisposeDark);
    p.drawRect(QRectF(12, 26, 24, 3));
}

// The brush is switched off explicitly, since the painter may still hold one from an earlier
// shape.
void PaintUnknown(QPainter& p) {
    p.setPen(OutlinePen(Qt::gray, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(6, 4, 36, 26));
}

// These kind numbers are also written out in the tables of PaintSmall and AboutPicture, so
// renumbering must reach all three.
void PaintKind(QPainter& p, int kind) {
    switch (kind) {
    case 0:
        PaintGenerator(p);
        break;
    case 1:
        PaintChannel(p);
        break;
    case 2:
        PaintQueue(p);
        break;
    case 3:
        PaintDispose(p);
        break;
    default:
        PaintUnknown(p);
        break;
    }
}

// Small pictures are drawn on a 16x16 grid.
void PaintSheet(QPainter& p) {
    QPainterPath sheet;
    sheet.moveTo(3, 1);
    sheet.lineTo(10, 1);
    sheet.lineTo(13, 4);
    sheet.lineTo(13, 15);
    sheet.lineTo(3, 15);
    sheet.closeSubpath();
    p.setPen(OutlinePen(kOutline, 1.0));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    // The folded corner is an open line over the finished sheet; a polyline is not filled, so the
    // white stays.
    p.drawPolyline(QPolygonF({QPointF(10, 1), QPointF(10, 4), QPointF(13, 4)}));
}

void PaintOpen(QPainter& p) {
    p.setPen(OutlinePen(QColor(150, 110, 20), 1.0));
    p.setBrush(QColor(250, 210, 90));
    p.drawRect(QRectF(1, 4, 13, 10));
    p.drawRect(QRectF(1, 2.5, 5, 1.5));
    // The front flap is painted last in a lighter shade so that it overlaps the folder's back.
    p.setBrush(QColor(255, 232, 140));
    QPainterPath lid;
    lid.moveTo(3, 7);
    lid.lineTo(15, 7);
    lid.lineTo(13, 14);
    lid.lineTo(1, 14);
    lid.closeSubpath();
    p.drawPath(lid);
}

void PaintSave(QPainter& p) {
    p.setPen(OutlinePen(QColor(20, 40, 90), 1.0));
    p.setBrush(QColor(60, 100, 180));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(4, 9, 8, 5.5));
}

void PaintPointer(QPainter& p) {
    QPainterPath arrow;
    arrow.moveTo(4, 1);
    arrow.lineTo(4, 13);
    arrow.lineTo(7, 10);
    arrow.lineTo(9.5, 15);
    arrow.lineTo(11.5, 14);
    arrow.lineTo(9, 9);
    arrow.lineTo(13, 9);
    arrow.closeSubpath();
    p.setPen(OutlinePen(Qt::black, 1.0));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

void PaintLink(QPainter& p) {
    p.setPen(OutlinePen(kOutline, 1.0));
    p.setBrush(kChannel);
    p.drawRect(QRectF(1, 9, 5, 5));
    p.setBrush(kQueue);
    p.drawRect(QRectF(10, 2, 5, 5));
    p.setPen(OutlinePen(Qt::black, 1.3));
    p.drawLine(QPointF(5, 10), QPointF(10.5, 5.5));
    // Both barbs start at the line's end (10.5, 5.5), which makes the arrow point to the upper
    // box.
    p.drawLine(QPointF(10.5, 5.5), QPointF(7, 6));
    p.drawLine(QPointF(10.5, 5.5), QPointF(10, 9));
}

void PaintRequestType(QPainter& p) {
    // A request as a token: a tag with its hole.
    QPainterPath tag;
    tag.moveTo(1, 8);
    tag.lineTo(6, 3);
    tag.lineTo(15, 3);
    tag.lineTo(15, 13);
    tag.lineTo(6, 13);
    tag.closeSubpath();
    p.setPen(OutlinePen(QColor(90, 40, 130), 1.0));
    p.setBrush(QColor(170, 110, 220));
    p.drawPath(tag);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(6, 8), 1.5, 1.5);
}

void PaintTreeItem(QPainter& p) {
    p.setPen(OutlinePen(kOutline, 1.0));
    p.setBrush(QColor(120, 170, 230));
    p.drawRect(QRectF(4.5, 4.5, 7, 7));
}

// Two sheets at 0.8 size, the second shifted by (5, 4) and covering part of the first. Each has
// its own save and restore, otherwise the second shift and scale would add to the first. The front
// sheet's corner (13, 15) lands at (13.4, 15), still inside the grid.
void PaintCopy(QPainter& p) {
    p.save();
    p.translate(-2, -1);
    p.scale(0.8, 0.8);
    PaintSheet(p);
    p.restore();
    p.save();
    p.translate(3, 3);
    p.scale(0.8, 0.8);
    PaintSheet(p);
    p.restore();
}

void PaintExperiment(QPainter& p) {
    // Results over levels: bars with a curve across them.
    p.setPen(OutlinePen(kOutline, 1.0));
    p.drawLine(QPointF(1.5, 1), QPointF(1.5, 14.5));
    p.drawLine(QPointF(1.5, 14.5), QPointF(15, 14.5));
    // Top and height of every bar add up to 14.5, so all stand on the horizontal axis.
    p.setBrush(kChannel);
    p.drawRect(QRectF(3.5, 9, 3, 5.5));
    p.setBrush(kGenerator);
    p.drawRect(QRectF(7.5, 5, 3, 9.5));
    p.setBrush(kQueue);
    p.drawRect(QRectF(11.5, 7, 3, 7.5));
    p.setPen(OutlinePen(kDispose, 1.3));
    p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(8, 2.5), QPointF(14, 4)}));
}

// Draws in the painter's current 16-unit grid and may leave its transform changed, so the caller
// must restore it. An unlisted index draws nothing.
void PaintSmall(QPainter& p, int index) {
    switch (index) {
    case spNew:
        PaintSheet(p);
        break;
    case spOpen:
        PaintOpen(p);
        break;
    case spSave:
        PaintSave(p);
        break;
    case spPointer:
        PaintPointer(p);
        break;
    case spLink:
        PaintLink(p);
        break;
    case spGenerator:
    case spQueue:
    case spChannel:
    case spDispose: {
        // Indexed by the distance from spGenerator, so the four sp values must be consecutive in
        // the order of the labels above. Queue and channel trade places between the two
        // numberings.
        static const int kinds[] = {0, 2, 1, 3};
        // The kind pictures' drawing spans about (4, 3) to (42, 31) of their 48x48 grid; that
        // part fills the small square.
        p.translate(8, 8);
        p.scale(16.0 / 38.0, 16.0 / 38.0);
        p.translate(-23, -17);
        PaintKind(p, kinds[index - spGenerator]);
        break;
    }
    case spRequestType:
        PaintRequestType(p);
        break;
    case spTreeItem:
        PaintTreeItem(p);
        break;
    case spCopy:
        PaintCopy(p);
        break;
    case spExperiment:
        PaintExperiment(p);
        break;
    default:
        break;
    }
}

// Holds nothing but the picture's index and redraws it for each requested size, so no bitmap is
// ever enlarged.
class SmallIconEngine final : public QIconEngine {
public:
    explicit SmallIconEngine(int index) : index_(index) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // The picture stays square and centred: in a 24 by 16 rectangle the side is 16 and the
        // left margin 4.
        const qreal side = qMin(rect.width(), rect.height());
        painter->translate((rect.width() - side) / 2.0, (rect.height() - side) / 2.0);
        painter->scale(side / 16.0, side / 16.0);
        // Opacity has to be set before drawing; the other modes and the on/off state look alike.
        if (mode == QIcon::Disabled) {
            painter->setOpacity(0.35);
        }
        PaintSmall(*painter, index_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined, so it is cleared before painting.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // The caller receives a new engine and owns it.
    QIconEngine* clone() const override { return new SmallIconEngine(index_); }
    QString key() const override { return QStringLiteral("smo-small"); }

private:
    int index_;
};

} // namespace

// Width and height are scaled separately, so a rectangle that is not square stretches the picture.
// The caller's painter comes back as it was.
void PaintObjectPicture(QPainter& painter, int kind, const QRectF& square) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    painter.scale(square.width() / 48.0, square.height() / 48.0);
    PaintKind(painter, kind);
    painter.restore();
}

// The image has 48 * ratio pixels a side, 72 at a ratio of 1.5. The ratio is set before the
// painter is opened, so drawing still uses 48 logical units.
QImage ObjectPicture(int kind, qreal devicePixelRatio) {
    const int side = qRound(48 * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintObjectPicture(painter, kind, QRectF(0, 0, 48, 48));
    return image;
}

QIcon SmallIcon(int index) {
    // An index out of range gives a null icon instead of an engine that paints nothing.
    if (index < 0 || index >= spCount) {
        return QIcon();
    }
    // The icon takes ownership of the engine.
    return QIcon(new SmallIconEngine(index));
}

QImage AboutPicture(qreal devicePixelRatio) {
    QImage image(qRound(157 * devicePixelRatio), qRound(104 * devicePixelRatio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A small network: a generator feeding a queue and a channel that hands on to a sink.
    const QPointF corners[] = {{6, 10}, {56, 10}, {106, 10}, {56, 58}};
    // Kinds by corner: generator, queue and channel along the top row, the sink below the queue.
    const int kinds[] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        PaintObjectPicture(painter, kinds[i], QRectF(corners[i], QSizeF(44, 44)));
    }
    painter.setPen(QPen(Qt::black, 1.2));
    const auto arrow = [&painter](QPointF from, QPointF to) {
        painter.drawLine(from, to);
        // d is the unit vector from the tip back along the line and n is perpendicular to it. For
        // (46, 25) to (58, 25), d is (-1, 0) and the barbs end at (51, 22.5) and (51, 27.5). The
        // two points must differ, or the length divided by is zero.
        const QPointF d = (from - to) / std::hypot(from.x() - to.x(), from.y() - to.y());
        const QPointF n(-d.y(), d.x());
        painter.drawLine(to, to + d * 7 + n * 2.5);
        painter.drawLine(to, to + d * 7 - n * 2.5);
    };
    arrow({46, 25}, {58, 25});
    arrow({96, 25}, {108, 25});
    arrow({128, 40}, {96, 72});
    // Text takes its colour from the pen, so the arrows' black is replaced first.
    painter.setPen(QColor(60, 60, 60));
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(9);
    painter.setFont(font);
    // The caption's band starts at y = 84, about where the sink's bar ends.
    painter.drawText(QRectF(0, 84, 157, 18), Qt::AlignCenter, QStringLiteral("СМО"));
    return image;
}
