/*
 * Draws small models into an in-memory picture of 600 by 500 and checks CQSView by exact pixels,
 * computed coordinates and hit-test answers. A test places objects with Add, links them in the
 * model if it needs to, then either draws the scheme and reads the picture or asks the view
 * directly. Objects take their indexes from the order of the Add calls, starting at 0, and the
 * tests pass those numbers to links and view calls. Model, picture and view are made anew before
 * each test and each data row, so nothing carries over.
 */
#include "gui/editor/qsview.h"

#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "gui/common/pictures.h"
#include "stat/random_stat.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QtTest/QTest>

#include <set>

namespace {

// The match is exact: a blended grey pixel at the edge of a smoothed stroke is neither white nor
// black for these two helpers.
bool IsWhite(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) == QColor(Qt::white);
}

bool IsBlack(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) == QColor(Qt::black);
}

// Rows of column x, between from and to, that hold a black pixel.
std::set<int> BlackRows(const QImage& image, int x, int from, int to) {
    std::set<int> rows;
    for (int y = from; y <= to; ++y) {
        if (IsBlack(image, x, y)) {
            rows.insert(y);
        }
    }
    return rows;
}

} // namespace

class QSViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void ObjectPictureAtItsCorner_data();
    void ObjectPictureAtItsCorner();
    void NameUnderObject();
    void NameTopFromFontHeight();
    void ShownName_data();
    void ShownName();
    void ArrowBetweenObjects();
    void ReserveArrowIsDottedAndOnlyWithFailures();
    void LinksThatAreNotDrawn();
    void LinkEnds_data();
    void LinkEnds();
    void ObjectHitTest_data();
    void ObjectHitTest();
    void LinkHitTest_data();
    void LinkHitTest();
    void UnplacedObjectsTakeRandomPositionsOnce();
    void BoundsAndCopyClippedToDrawing();
    void FocusRectangleOnlyForSelected();

private:
    // The order of calls matters, as the first object added gets index 0. A kind other than
    // generator, channel or queue adds a dispose.
    CQSObject* Add(uint8_t kind, const char* name, int32_t x, int32_t y);
    QImage Draw();

    std::unique_ptr<CQueuingSystem> model_;
    std::unique_ptr<SchemeImage> drawing_;
    CQSView view_;
};

void QSViewTest::init() {
    model_ = std::make_unique<CQueuingSystem>();
    model_->AddRequestType("Тип_заявки1");
    drawing_ = std::make_unique<SchemeImage>();
    drawing_->SetDrawingSize(QSize(600, 500));
    // A new view drops the pointer to the previous model together with any selection or hit result
    // left in it, so this must come before the model is set.
    view_ = CQSView();
    view_.ShownModel = model_.get();
    view_.DrawArea = QRect(QPoint(0, 0), drawing_->DrawingSize());
}

CQSObject* QSViewTest::Add(uint8_t kind, const char* name, int32_t x, int32_t y) {
    CQSObject* object = nullptr;
    switch (kind) {
    case okGenerator:
        object = model_->AddGenerator(name);
        break;
    case okChannel:
        object = model_->AddChannel(name);
        break;
    case okQueue:
        object = model_->AddQueue(name);
        break;
    default:
        object = model_->AddDispose(name);
        break;
    }
    object->x = x;
    object->y = y;
    return object;
}

QImage QSViewTest::Draw() {
    // QImage copies share pixels until one is written to, so a returned picture keeps its contents
    // when the scheme is drawn again. Tests that compare before and after rely on this.
    view_.DrawScheme(*drawing_);
    return drawing_->Picture();
}

void QSViewTest::ObjectPictureAtItsCorner_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("generator") << int(okGenerator);
    QTest::newRow("channel") << int(okChannel);
    QTest::newRow("queue") << int(okQueue);
    QTest::newRow("dispose") << int(okDispose);
}

void QSViewTest::ObjectPictureAtItsCorner() {
    QFETCH(int, kind);
    Add(static_cast<uint8_t>(kind), "О", 130, 70);
    const QImage scheme = Draw();

    // Images of different formats compare as unequal, so the expected picture has to be in the
    // format the drawing uses.
    QImage expected(48, 48, QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter(&expected).drawImage(0, 0, ObjectPicture(kind));
    // The upper part holds the picture alone; the name is written below it.
    QCOMPARE(scheme.copy(130, 70, 48, 30), expected.copy(0, 0, 48, 30));
    // The column just left of the square and the row just above it stay white, which catches a
    // picture placed one pixel off.
    for (int i = 0; i < 48; ++i) {
        QVERIFY(IsWhite(scheme, 129, 70 + i));
        QVERIFY(IsWhite(scheme, 130 + i, 69));
    }
}

void QSViewTest::NameUnderObject() {
    Add(okGenerator, "Г", 100, 100);
    const QImage scheme = Draw();
    // The name sits centred in the lower part of the square.
    int dark = 0;
    // Both start values lie outside the scanned columns, so the first dark pixel replaces them.
    int minX = 1000;
    int maxX = -1;
    for (int y = 130; y < 148; ++y) {
        for (int x = 100; x < 148; ++x) {
            // A grey threshold instead of exact black lets smoothed glyph edges count as text.
            if (qGray(scheme.pixel(x, y)) < 128) {
                ++dark;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    }
    QVERIFY(dark > 0);
    // The square's centre is 100 + 24 = 124. With dark columns 120 to 127 the middle comes to 123
    // in whole numbers, well within the 3 pixels left for rounding and glyph shape.
    QVERIFY(std::abs((minX + maxX) / 2 - 124) <= 3);
}

void QSViewTest::NameTopFromFontHeight() {
    Add(okGenerator, "Г", 100, 100);
    const QImage scheme = Draw();
    // The text's top lies |font height| + 2 above the square's bottom, the font height being the
    // em size in pixels rather than the taller cell, so "Г" stands on the baseline below that.
    QImage probe = drawing_->BlankPicture(QSize(1, 1));
    // Font metrics depend on the device painted on, so they are taken from a picture the drawing
    // itself made.
    QPainter painter(&probe);
    painter.setFont(view_.NameFont);
    // For example, a pixel size of 12 and an ascent of 14 give 148 - 12 - 2 + 14 = 148, so the
    // lowest dark row would be 147.
    const int baseline =
        100 + 48 - painter.fontInfo().pixelSize() - 2 + painter.fontMetrics().ascent();
    int lowest = -1;
    // The scan goes past the square's last row, 147, so that text reaching below it is noticed.
    // Rows are visited downwards, so the last one stored is the lowest.
    for (int y = 133; y < 160; ++y) {
        for (int x = 100; x < 148; ++x) {
            if (qGray(scheme.pixel(x, y)) < 128) {
                lowest = y;
            }
        }
    }
    QCOMPARE(lowest, baseline - 1);
}

void QSViewTest::ShownName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("20 characters in full")
        << QStringLiteral("Накопитель_номер_два") << QStringLiteral("Накопитель_номер_два");
    // One character over the limit leaves the first 11 and an ellipsis, 12 in all.
    QTest::newRow("21 characters cut")
        << QStringLiteral("Накопитель_номер_три!") << QStringLiteral("Накопитель_\u2026");
    QTest::newRow("short") << QStringLiteral("Канал1") << QStringLiteral("Канал1");
}

void QSViewTest::ShownName() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    // The name is passed as UTF-8, where a Cyrillic letter takes two bytes. The 20-character row
    // is 38 bytes long and must still be shown in full, so the limit counts characters.
    QCOMPARE(CQSView::ShownName(name.toStdString()), shown);
}

void QSViewTest::ArrowBetweenObjects() {
    Add(okGenerator, "Г1", 20, 100);
    Add(okChannel, "К1", 200, 100);
    QCOMPARE(model_->AddLink(0, 1), uint8_t(0));
    const QImage scheme = Draw();
    // The shaft runs from the generator's right edge to the channel's left edge at mid-height.
    for (int x = 70; x < 180; ++x) {
        // Columns 70 to 179 keep clear of the generator's edge at 68 and of the head, which begins
        // at 200 - 15 = 185. White rows on both sides make the shaft one pixel thick.
        QVERIFY2(IsBlack(scheme, x, 124), qPrintable(QString::number(x)));
        QVERIFY(IsWhite(scheme, x, 123) && IsWhite(scheme, x, 125));
    }
    // The head: two barbs 15 back and 3 to each side, pointing into the channel.
    const std::set<int> rows = BlackRows(scheme, 187, 118, 130);
    // Column 187 is 13 back from the tip, where a barb is 3 * 13 / 15 = 2.6 off the shaft. That
    // puts the barbs near rows 126.6 and 121.4, hence the pairs of rows accepted below.
    QVERIFY(rows.count(124) == 1);
    // The gap between shaft and barbs shows that the head is two strokes and not a filled
    // triangle.
    QVERIFY(rows.count(123) == 0 && rows.count(125) == 0);
    QVERIFY(std::any_of(rows.begin(), rows.end(), [](int y) { return y >= 126 && y <= 127; }));
    QVERIFY(std::any_of(rows.begin(), rows.end(), [](int y) { return y >= 121 && y <= 122; }));
    // Column 183 is 17 back from the tip, behind the barbs, so the shaft is alone there.
    QVERIFY(BlackRows(scheme, 183, 118, 130) == std::set<int>{124});
}

void QSViewTest::ReserveArrowIsDottedAndOnlyWithFailures() {
    auto* main = static_cast<CChannel*>(Add(okChannel, "К1", 20, 300));
    Add(okChannel, "К2", 200, 300);
    // The reserve is given as an object index, here that of the second channel.
    main->reserve = 1;

    const QImage withoutFailures = Draw();
    for (int x = 70; x < 180; ++x) {
        QVERIFY(IsWhite(withoutFailures, x, 324));
    }

    main->failuresOn = 1;
    const QImage scheme = Draw();
    int black = 0;
    for (int x = 70; x < 180; ++x) {
        black += IsBlack(scheme, x, 324) ? 1 : 0;
    }
    // Of the 110 pixels sampled a solid line would blacken all and a missing one none. The wide
    // bounds accept a dotted line without fixing its exact pattern.
    QVERIFY2(black > 20 && black < 90, qPrintable(QString::number(black)));
    // The head stays solid on a dotted arrow.
    QVERIFY(!BlackRows(scheme, 187, 326, 327).empty());
    QVERIFY(!BlackRows(scheme, 187, 321, 322).empty());
    QVERIFY(BlackRows(scheme, 187, 323, 323).empty() && BlackRows(scheme, 187, 325, 325).empty());
    // A reserve arrow is not a link.
    QVERIFY(!view_.LinkAt(130, 324));
}

void QSViewTest::LinksThatAreNotDrawn() {
    // Ends closer than a pixel: two squares at the same corner.
    Add(okGenerator, "Г1", 100, 100);
    // The centres coincide, so the arrow has no length and no direction to take a head from. The
    // model still accepts the link; only the drawing leaves it out.
    Add(okChannel, "К1", 100, 100);
    const QImage unlinked = Draw();
    QCOMPARE(model_->AddLink(0, 1), uint8_t(0));
    QCOMPARE(Draw(), unlinked);
    // An object joined to itself has the same zero length. The call is made directly, as the model
    // holds no such link.
    view_.DrawLink(1, 1, *drawing_);
    QCOMPARE(drawing_->Picture(), unlinked);
}

void QSViewTest::LinkEnds_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("ends"); // x1, y1, x2, y2 held as left, top, width, height
    QTest::newRow("touching squares: centre to centre")
        << QPoint(100, 100) << QPoint(148, 130) << QRect(124, 124, 172, 154);
    // The ends lie where the line between centres crosses the edges. From (124, 124) to (324, 174)
    // it falls 50 over 200, so 6 over the half side of 24: it leaves at 124 + 6 = 130 and arrives
    // at 174 - 6 = 168.
    QTest::newRow("right, lower") << QPoint(100, 100) << QPoint(300, 150)
                                  << QRect(148, 130, 300, 168);
    QTest::newRow("left, upper") << QPoint(300, 150) << QPoint(100, 100)
                                 << QRect(300, 168, 148, 130);
    QTest::newRow("straight down")
        << QPoint(100, 100) << QPoint(100, 300) << QRect(124, 148, 124, 300);
    // The sideways shift is 30 * 24 / 200 = 3.6, cut to 3 and applied at both ends: 124 + 3 = 127
    // and 154 - 3 = 151. Rounding the crossing points themselves would give other numbers.
    QTest::newRow("up, to the right")
        << QPoint(100, 300) << QPoint(130, 100) << QRect(127, 300, 151, 148);
}

void QSViewTest::LinkEnds() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, ends);
    Add(okGenerator, "Г1", from.x(), from.y());
    Add(okChannel, "К1", to.x(), to.y());
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    // No link is added to the model: the ends follow from the positions of the two objects alone.
    view_.LinkEnds(0, 1, x1, y1, x2, y2);
    QCOMPARE(QRect(x1, y1, x2, y2), ends);
}

void QSViewTest::ObjectHitTest_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("hit");
    QTest::addColumn<QPoint>("grab");
    // Object 0 at (100, 100), object 1 at (130, 120) overlapping it.
    QTest::newRow("corner") << QPoint(100, 100) << 0 << QPoint(0, 0);
    // Both edges belong to the hit area, so offsets run from 0 to 48 although the picture is 48
    // pixels wide. An index of 255 in these rows means no object.
    QTest::newRow("right edge") << QPoint(148, 110) << 0 << QPoint(48, 10);
    QTest::newRow("just past the right edge") << QPoint(179, 110) << 255 << QPoint(-1, -1);
    QTest::newRow("bottom edge of the upper one") << QPoint(160, 168) << 1 << QPoint(30, 48);
    QTest::newRow("overlap: higher index wins") << QPoint(140, 130) << 1 << QPoint(10, 10);
    QTest::newRow("outside") << QPoint(99, 100) << 255 << QPoint(-1, -1);
}

void QSViewTest::ObjectHitTest() {
    QFETCH(QPoint, point);
    QFETCH(int, hit);
    QFETCH(QPoint, grab);
    Add(okGenerator, "Г1", 100, 100);
    Add(okQueue, "Н1", 130, 120);
    // The grab offset is written on a hit only; on a miss these values must survive.
    view_.GrabX = -1;
    view_.GrabY = -1;
    QCOMPARE(int(view_.ObjectAt(point.x(), point.y())), hit);
    QCOMPARE(QPoint(view_.GrabX, view_.GrabY), grab);
    // This asks about object 0 alone, so in the overlap it is true even though ObjectAt answers 1.
    QCOMPARE(view_.IsOnObject(0, point.x(), point.y()),
             point.x() >= 100 && point.x() <= 148 && point.y() >= 100 && point.y() <= 148);
}

void QSViewTest::LinkHitTest_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("hit");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("receiver");
    // Vertical link 0 -> 1 between centres (124, 124) and (124, 324); diagonal 1 -> 2 between
    // (124, 324) and (324, 424).
    QTest::newRow("on the vertical line") << QPoint(124, 200) << true << 0 << 1;
    QTest::newRow("2 pixels beside it") << QPoint(126, 200) << true << 0 << 1;
    QTest::newRow("3 pixels beside it") << QPoint(127, 200) << false << 255 << 255;
    QTest::newRow("beyond the end of the centre line") << QPoint(124, 330) << false << 255 << 255;
    QTest::newRow("on the diagonal") << QPoint(224, 374) << true << 1 << 2;
    // At x = 225 the centre line is at y = 374.5. The point is 2.5 above it but only about 2.2
    // away at right angles, which still counts as a hit.
    QTest::newRow("near the diagonal") << QPoint(225, 372) << true << 1 << 2;
    QTest::newRow("off the diagonal") << QPoint(224, 380) << false << 255 << 255;
    // The point lies exactly on the line continued beyond (324, 424), so only the check against
    // the segment's end can reject it.
    QTest::newRow("past the diagonal's end") << QPoint(330, 427) << false << 255 << 255;
}

void QSViewTest::LinkHitTest() {
    QFETCH(QPoint, point);
    QFETCH(bool, hit);
    QFETCH(int, source);
    QFETCH(int, receiver);
    Add(okGenerator, "Г1", 100, 100);
    Add(okQueue, "Н1", 100, 300);
    Add(okChannel, "К1", 300, 400);
    QCOMPARE(model_->AddLink(0, 1), uint8_t(0));
    QCOMPARE(model_->AddLink(1, 2), uint8_t(0));
    // No object has index 7, so a value left unwritten would show. Unlike the grab offset, both
    // indexes are reset to 255 on a miss.
    view_.HitLinkSource = 7;
    view_.HitLinkReceiver = 7;
    QCOMPARE(view_.LinkAt(point.x(), point.y()), hit);
    QCOMPARE(int(view_.HitLinkSource), source);
    QCOMPARE(int(view_.HitLinkReceiver), receiver);
}

void QSViewTest::UnplacedObjectsTakeRandomPositionsOnce() {
    // A coordinate of 0 means not placed yet, judged separately for x and y: the second object
    // keeps its x of 40 and receives only a y.
    Add(okGenerator, "Г1", 0, 0);
    Add(okDispose, "С1", 40, 0);
    // The source is restarted twice so that the placing draws the same three numbers as read here:
    // x and y of object 0, then y of object 1.
    ResetRandomSource();
    const int r1 = RandomInt();
    const int r2 = RandomInt();
    const int r3 = RandomInt();
    ResetRandomSource();
    // Opening places them; the drawing itself never takes from the random source.
    PlaceUnplacedObjects(*model_);
    Draw();
    // The number is scaled to 0 to 500 and raised to at least 1, since 0 would read as unplaced
    // next time. For example, 16384 gives 250, while 50 gives 0.76, cut to 0 and raised to 1.
    QCOMPARE(model_->Object(0)->x, std::max(1, int(r1 / 32767.0 * 500)));
    QCOMPARE(model_->Object(0)->y, std::max(1, int(r2 / 32767.0 * 500)));
    QCOMPARE(model_->Object(1)->x, 40);
    QCOMPARE(model_->Object(1)->y, std::max(1, int(r3 / 32767.0 * 500)));
    const int32_t x = model_->Object(0)->x;
    const uint32_t state = RandomState();
    // All coordinates are nonzero now, so a second call must move nothing and leave the random
    // state as it was.
    PlaceUnplacedObjects(*model_);
    Draw();
    QCOMPARE(model_->Object(0)->x, x);
    QCOMPARE(RandomState(), state);
}

void QSViewTest::BoundsAndCopyClippedToDrawing() {
    // With no objects the right bound is 0 and the copy is a null image.
    QCOMPARE(view_.SchemeRight(), 0);
    QVERIFY(view_.SchemeCopy(*drawing_).isNull());

    Add(okGenerator, "Г1", 50, 60);
    Add(okDispose, "С1", 100, 40);
    QCOMPARE(view_.SchemeRight(), 148);
    QCOMPARE(view_.SchemeBottom(), 108);
    const CQSView::Bounds b = view_.SchemeBounds();
    QCOMPARE(QRect(b.left, b.top, b.right, b.bottom), QRect(50, 40, 148, 108));
    const QImage scheme = Draw();
    const QImage copy = view_.SchemeCopy(*drawing_);
    // The copy adds a margin of 12 around the bounds: it starts at 50 - 12 = 38 and 40 - 12 = 28,
    // and measures 98 + 24 = 122 by 68 + 24 = 92.
    QCOMPARE(copy, scheme.copy(38, 28, 122, 92));
    view_.CopyScheme(*drawing_);
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(122, 92));

    // Near the edges the copy stops at the drawing and is never larger than it.
    Add(okChannel, "К1", 5, 445);
    // The bounds are now 5 to 593 across and 5 to 493 down. With the margin they would run from -7
    // to 605 and from -7 to 505, so all four sides are cut.
    Add(okQueue, "Н1", 545, 5);
    Draw();
    QCOMPARE(view_.SchemeCopy(*drawing_).size(), QSize(600, 500));
}

void QSViewTest::FocusRectangleOnlyForSelected() {
    Add(okGenerator, "Г1", 100, 100);
    const QImage plain = Draw();
    view_.Selected = 0;
    // Only the object is redrawn, over the picture already there, so any difference from the plain
    // one comes from the selection.
    view_.DrawObject(0, *drawing_);
    const QImage focused = drawing_->Picture();
    int changed = 0;
    for (int i = 0; i < 48; ++i) {
        changed += focused.pixel(100 + i, 100) != plain.pixel(100 + i, 100) ? 1 : 0;
    }
    // A dotted outline: some pixels of the top edge inverted, not all.
    QVERIFY2(changed > 10 && changed < 40, qPrintable(QString::number(changed)));
    // A pixel inside the square is unchanged, so the focus is an outline and not a fill.
    QCOMPARE(focused.pixel(103, 103), plain.pixel(103, 103));
}

// The generated main creates the application object that fonts and the clipboard need. The moc
// file is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(QSViewTest)
#include "qsview_test.moc"
