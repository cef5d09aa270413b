// The program's pictures, painted as vectors so they stay sharp at any size and pixel density:
// the 48x48 pictures of the four object kinds, the small toolbar and tree pictures, and the
// About box picture.
#pragma once

#include <QIcon>
#include <QImage>
#include <QRectF>

class QPainter;

// Numbers of the small pictures, as the toolbar and the tree refer to them.
enum SmallPicture : int {
    spNew = 0,
    spOpen = 1,
    spSave = 2,
    spPointer = 3,
    spLink = 4,
    spGenerator = 5,
    spQueue = 6,
    spChannel = 7,
    spDispose = 8,
    spRequestType = 9,
    spTreeItem = 10,
    spCopy = 11,
    spExperiment = 12,
    spWatch = 13,
    spCount = 14,
};

// Paints the picture of an object kind (0 generator, 1 channel, 2 queue, 3 dispose) into the
// square; the drawing keeps to the upper part so the name written into the lower part stays
// readable. An unknown kind paints a grey frame.
void PaintObjectPicture(QPainter& painter, int kind, const QRectF& square);
// The 48x48 picture of an object kind on a transparent background, rendered for the pixel
// density given (its size in pixels is 48 * devicePixelRatio).
QImage ObjectPicture(int kind, qreal devicePixelRatio = 1.0);

// A small picture by number (SmallPicture); painted afresh at every requested size, greyed when
// disabled. An unknown number gives a null icon.
QIcon SmallIcon(int index);
// The About box picture, 157x104 logical pixels.
QImage AboutPicture(qreal devicePixelRatio = 1.0);
