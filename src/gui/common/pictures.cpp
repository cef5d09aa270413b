/*
 * Draws vector pictures with QPainter from hard-coded shapes, in two families with separate grids.
 * PaintObjectPicture maps a 48-unit grid onto the caller's square and lets PaintKind choose the
 * drawing; ObjectPicture and AboutPicture render through it into images. SmallIcon instead wraps a
 * number in a SmallIconEngine, which maps a 16-unit grid onto the requested rectangle and calls
 * PaintSmall. The drawing functions set pens and brushes without restoring them, so the two
 * mapping steps save and restore the painter around each picture.
 */
#include "gui/common/pictures.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

// Each object kind has a fill colour and a darker one for its outline. The large and the small
// pictures share them, so changing one here recolours both sizes of that kind.
const QColor kOutline(40, 40, 40);
const QColor kGenerator(46, 160, 67);
const QColor kGeneratorDark(22, 96, 38);
const QColor kChannel(52, 120, 210);
const QColor kChannelDark(24, 64, 140);
const QColor kQueue(236, 162, 32);
const QColor kQueueDark(150, 92, 10);
const QColor kDispose(200, 48, 48);
const QColor kDisposeDark(120, 20, 20);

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
    for (int i = 0; i < 3; ++i) {
        // Gives y = 9, 16 and 23, so the middle stroke lies level with the triangle's tip at y =
        // 16.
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
    for (int i = 0; i < 3; ++i) {
        // The left edges are 30, 22 and 14: cells 6 wide with gaps of 2, starting near the closed
        // end.
        p.drawRect(QRectF(30 - i * 8, 9, 6, 14));
    }
    // Opens the box by painting over its left edge in the box's own fill colour, so it must follow
    // drawRect. The width of 2.0 covers the 1.6 outline, and stopping at 8 and 24 leaves the
    // corners standing.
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

void PaintUnknown(QPainter& p) {
    p.setPen(OutlinePen(Qt::gray, 1.5));
    // The caller's painter may arrive with a brush set, which would otherwise fill the frame.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(6, 4, 36, 26));
}

// These numbers are not those of SmallPicture: here the channel (1) comes before the queue (2),
// while spQueue comes before spChannel. The two must not be mixed.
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

// Small pictures are drawn on a 16x16 grid of their own. One-pixel outlines run along pixel
// centres (n + 0.5) and slants keep to 45 degrees where they can, so at 16x16 and its multiples
// the pictures stay sharp instead of smearing every edge over two pixels.
QPen PixelPen(const QColor& color) {
    // One unit wide and centred on n + 0.5, a line covers exactly the unit from n to n + 1. The
    // square cap adds half a unit at each end, so a line from 0.5 to 2.5 fills pixels 0 to 2
    // completely.
    QPen pen(color, 1.0);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// A page covering the pixels left..right, top..bottom, its top right corner folded.
void PaintPage(QPainter& p, int left, int top, int right, int bottom) {
    const qreal l = left + 0.5;
    const qreal t = top + 0.5;
    const qreal r = right + 0.5;
    const qreal b = bottom + 0.5;
    const qreal fold = 3;
    QPainterPath page;
    // For PaintSheet (3, 1, 12, 14) the outline starts at (3.5, 1.5) and cuts the corner from
    // (9.5, 1.5) to (12.5, 4.5). The fold is equal on both axes, which keeps the cut at 45
    // degrees.
    page.moveTo(l, t);
    page.lineTo(r - fold, t);
    page.lineTo(r, t + fold);
    page.lineTo(r, b);
    page.lineTo(l, b);
    page.closeSubpath();
    p.setPen(PixelPen(kOutline));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(
        QPolygonF({QPointF(r - fold, t), QPointF(r - fold, t + fold), QPointF(r, t + fold)}));
}

void PaintSheet(QPainter& p) {
    PaintPage(p, 3, 1, 12, 14);
}

void PaintOpen(QPainter& p) {
    p.setPen(PixelPen(QColor(150, 110, 20)));
    p.setBrush(QColor(250, 210, 90));
    p.drawRect(QRectF(1.5, 2.5, 4, 2));
    p.drawRect(QRectF(1.5, 4.5, 11, 9));
    // The open front, slanting at 45 degrees.
    QPainterPath front;
    front.moveTo(4.5, 7.5);
    front.lineTo(14.5, 7.5);
    front.lineTo(12.5, 13.5);
    front.lineTo(1.5, 13.5);
    front.lineTo(1.5, 10.5);
    front.closeSubpath();
    p.setBrush(QColor(255, 232, 140));
    p.drawPath(front);
}

void PaintSave(QPainter& p) {
    p.setPen(PixelPen(QColor(20, 40, 90)));
    p.setBrush(QColor(60, 100, 180));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    // The inner rectangles share the body's top edge at 1.5 and its bottom edge at 14.5, so the
    // outlines coincide instead of doubling.
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
}

void PaintPointer(QPainter& p) {
    QPainterPath arrow;
    arrow.moveTo(3.5, 1.5);
    arrow.lineTo(3.5, 12.5);
    arrow.lineTo(6.5, 9.5);
    arrow.lineTo(8.5, 13.5);
    arrow.lineTo(10.5, 12.5);
    arrow.lineTo(8.5, 9.5);
    arrow.lineTo(11.5, 9.5);
    // The closing edge runs from (11.5, 9.5) back to the tip at (3.5, 1.5), 8 units on each axis
    // and so at 45 degrees.
    arrow.closeSubpath();
    p.setPen(PixelPen(Qt::black));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

void PaintLink(QPainter& p) {
    p.setPen(PixelPen(kOutline));
    p.setBrush(kChannel);
    p.drawRect(QRectF(1.5, 10.5, 4, 4));
    p.setBrush(kQueue);
    p.drawRect(QRectF(10.5, 1.5, 4, 4));
    // The link with its head pointing into the upper square; the barbs run along the axes.
    p.setPen(PixelPen(Qt::black));
    p.drawLine(QPointF(5.5, 10.5), QPointF(9.5, 6.5));
    p.drawLine(QPointF(9.5, 6.5), QPointF(6.5, 6.5));
    p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 9.5));
}

void PaintSmallGenerator(QPainter& p) {
    // A source sending requests to the right.
    p.setPen(PixelPen(kGeneratorDark));
    for (const qreal y : {4.5, 7.5, 10.5}) {
        p.drawLine(QPointF(0.5, y), QPointF(2.5, y));
    }
    QPainterPath triangle;
    triangle.moveTo(5.5, 1.5);
    triangle.lineTo(11.5, 7.5);
    triangle.lineTo(5.5, 13.5);
    triangle.closeSubpath();
    p.setBrush(kGenerator);
    p.drawPath(triangle);
    p.drawLine(QPointF(11.5, 7.5), QPointF(14.5, 7.5));
}

void PaintSmallQueue(QPainter& p) {
    // A buffer open on the left, its cells filled from the right.
    p.fillRect(QRectF(1, 3, 14, 10), QColor(255, 236, 190));
    p.setPen(PixelPen(kQueueDark));
    p.drawPolyline(QPolygonF(
        {QPointF(1.5, 3.5), QPointF(14.5, 3.5), QPointF(14.5, 12.5), QPointF(1.5, 12.5)}));
    p.setBrush(kQueue);
    for (const qreal left : {11.5, 7.5, 3.5}) {
        p.drawRect(QRectF(left, 5.5, 1, 5));
    }
}

void PaintSmallChannel(QPainter& p) {
    // A device with its service hand; at this size an octagon reads as the round dial and keeps
    // its edges sharp.
    QPainterPath dial;
    dial.moveTo(5.5, 1.5);
    dial.lineTo(10.5, 1.5);
    dial.lineTo(14.5, 5.5);
    dial.lineTo(14.5, 10.5);
    dial.lineTo(10.5, 14.5);
    dial.lineTo(5.5, 14.5);
    dial.lineTo(1.5, 10.5);
    dial.lineTo(1.5, 5.5);
    dial.closeSubpath();
    p.setPen(PixelPen(kChannelDark));
    p.setBrush(kChannel);
    p.drawPath(dial);
    p.setPen(PixelPen(Qt::white));
    // The dial's true centre (8, 8) lies on a pixel boundary, so the hands turn at (7.5, 8.5) to
    // stay on pixel centres.
    p.drawLine(QPointF(7.5, 8.5), QPointF(7.5, 4.5));
    p.drawLine(QPointF(7.5, 8.5), QPointF(10.5, 8.5));
}

void PaintSmallDispose(QPainter& p) {
    // A sink: a funnel draining into a bar.
    QPainterPath funnel;
    funnel.moveTo(1.5, 1.5);
    funnel.lineTo(14.5, 1.5);
    funnel.lineTo(9.5, 6.5);
    funnel.lineTo(9.5, 10.5);
    funnel.lineTo(6.5, 10.5);
    funnel.lineTo(6.5, 6.5);
    funnel.closeSubpath();
    p.setPen(PixelPen(kDisposeDark));
    p.setBrush(kDispose);
    p.drawPath(funnel);
    // A bare fill has no outline centred on its edge, so it takes whole coordinates, unlike the n
    // + 0.5 of the stroked shapes.
    p.fillRect(QRectF(3, 12, 10, 2), kDisposeDark);
}

void PaintRequestType(QPainter& p) {
    // A request as a token: a tag with its hole.
    QPainterPath tag;
    tag.moveTo(1.5, 7.5);
    tag.lineTo(5.5, 3.5);
    tag.lineTo(14.5, 3.5);
    tag.lineTo(14.5, 11.5);
    tag.lineTo(5.5, 11.5);
    tag.closeSubpath();
    p.setPen(PixelPen(QColor(90, 40, 130)));
    p.setBrush(QColor(170, 110, 220));
    p.drawPath(tag);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 6.5, 1, 2));
}

void PaintTreeItem(QPainter& p) {
    p.setPen(PixelPen(kOutline));
    p.setBrush(QColor(120, 170, 230));
    p.drawRect(QRectF(4.5, 4.5, 7, 7));
}

void PaintCopy(QPainter& p) {
    PaintPage(p, 1, 1, 9, 11);
    // Painted second so that its white fill hides the part of the first page beneath it.
    PaintPage(p, 6, 4, 14, 15);
}

void PaintExperiment(QPainter& p) {
    // Results over levels: bars with a curve across them.
    p.setPen(PixelPen(kOutline));
    p.drawPolyline(QPolygonF({QPointF(1.5, 1.5), QPointF(1.5, 14.5), QPointF(14.5, 14.5)}));
    p.setBrush(kChannel);
    // The bars stand on the axis: in each, top plus height gives 14.5, as in 9.5 + 5.
    p.drawRect(QRectF(3.5, 9.5, 2, 5));
    p.setBrush(kGenerator);
    p.drawRect(QRectF(7.5, 5.5, 2, 9));
    p.setBrush(kQueue);
    p.drawRect(QRectF(11.5, 7.5, 2, 7));
    p.setPen(PixelPen(kDispose));
    p.drawPolyline(
        QPolygonF({QPointF(3.5, 6.5), QPointF(6.5, 3.5), QPointF(9.5, 2.5), QPointF(13.5, 3.5)}));
}

void PaintWatch(QPainter& p) {
    // A queue's bar and a channel's busy cells, with the run's play mark over them.
    p.setPen(PixelPen(kOutline));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 8, 3));
    p.fillRect(QRectF(2, 3, 5, 3), kQueue);
    p.setBrush(kChannel);
    p.drawRect(QRectF(1.5, 8.5, 3, 3));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 8.5, 3, 3));
    QPainterPath play;
    play.moveTo(9.5, 6.5);
    play.lineTo(14.5, 10.5);
    play.lineTo(9.5, 14.5);
    play.closeSubpath();
    p.setBrush(kGenerator);
    p.drawPath(play);
}

// A new picture needs both a number below spCount, or SmallIcon refuses it, and a case here, or
// its icon comes out blank.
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
        PaintSmallGenerator(p);
        break;
    case spQueue:
        PaintSmallQueue(p);
        break;
    case spChannel:
        PaintSmallChannel(p);
        break;
    case spDispose:
        PaintSmallDispose(p);
        break;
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
    case spWatch:
        PaintWatch(p);
        break;
    default:
        break;
    }
}

class SmallIconEngine final : public QIconEngine {
public:
    explicit SmallIconEngine(int index) : index_(index) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        const qreal side = qMin(rect.width(), rect.height());
        // Centres the largest square that fits: a 24x16 rectangle gives side 16 and a shift of (4,
        // 0). The shift comes before the scaling, so it is in the caller's units, not grid units.
        painter->translate((rect.width() - side) / 2.0, (rect.height() - side) / 2.0);
        painter->scale(side / 16.0, side / 16.0);
        // Only the disabled mode looks different; active and selected icons are painted as normal
        // ones. The opacity has to be set before the drawing, and restore() takes it off again.
        if (mode == QIcon::Disabled) {
            painter->setOpacity(0.35);
        }
        PaintSmall(*painter, index_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap has undefined contents, so it is cleared before anything is painted on it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // The number is the whole state, so a copy shares nothing with its source. The caller owns the
    // new engine.
    QIconEngine* clone() const override { return new SmallIconEngine(index_); }
    // Names the kind of engine, not the picture: it is the same for every index.
    QString key() const override { return QStringLiteral("smo-small"); }

private:
    // Within 0..spCount - 1, since SmallIcon checks it before creating an engine and clone()
    // copies it.
    int index_;
};

} // namespace

void PaintObjectPicture(QPainter& painter, int kind, const QRectF& square) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    // Each axis has its own factor, so a rectangle that is not square stretches the picture. A
    // side of 44 scales by about 0.92, outlines included.
    painter.scale(square.width() / 48.0, square.height() / 48.0);
    PaintKind(painter, kind);
    painter.restore();
}

QImage ObjectPicture(int kind, qreal devicePixelRatio) {
    const int side = qRound(48 * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is created, so that drawing stays in logical units: at a ratio of 1.5
    // the image has 72 pixels a side, yet the square below is still 48.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintObjectPicture(painter, kind, QRectF(0, 0, 48, 48));
    return image;
}

QIcon SmallIcon(int index) {
    if (index < 0 || index >= spCount) {
        return QIcon();
    }
    // QIcon takes ownership of the engine.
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
    // Paired with corners by index, so the two arrays and the loop's count must change together.
    // The top row reads generator, queue, channel, and the sink sits under the queue.
    const int kinds[] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        PaintObjectPicture(painter, kinds[i], QRectF(corners[i], QSizeF(44, 44)));
    }
    painter.setPen(QPen(Qt::black, 1.2));
    const auto arrow = [&painter](QPointF from, QPointF to) {
        painter.drawLine(from, to);
        // d is the unit vector from the tip back towards the start, and n is perpendicular to it.
        // For (46, 25) to (58, 25), d is (-1, 0) and n is (0, -1), so the barbs end at (51, 22.5)
        // and (51, 27.5). The two points must differ, or the length divided by is zero.
        const QPointF d = (from - to) / std::hypot(from.x() - to.x(), from.y() - to.y());
        const QPointF n(-d.y(), d.x());
        painter.drawLine(to, to + d * 7 + n * 2.5);
        painter.drawLine(to, to + d * 7 - n * 2.5);
    };
    // The pictures centre on grid row 16, which in a 44-unit square placed at y = 10 falls at
    // about 24.7, hence the height of 25.
    arrow({46, 25}, {58, 25});
    arrow({96, 25}, {108, 25});
    arrow({128, 40}, {96, 72});
    painter.setPen(QColor(60, 60, 60));
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(9);
    painter.setFont(font);
    painter.drawText(QRectF(0, 84, 157, 18), Qt::AlignCenter, QStringLiteral("СМО"));
    return image;
}
