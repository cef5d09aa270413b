#include "gui/common/pictures.h"

#include <QImage>
#include <QPixmap>
#include <QtTest/QTest>

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void SmallPicturesAreCrisp_data();
    void SmallPicturesAreCrisp();
};

void PicturesTest::SmallPicturesAreCrisp_data() {
    QTest::addColumn<int>("picture");
    for (int i = 0; i < spCount; ++i) {
        QTest::addRow("picture %d", i) << i;
    }
}

// At the toolbar's 16x16, straight outlines lying on whole pixels leave only curves and slants
// half covered; a picture blurred all round has a third or more of its pixels half covered.
void PicturesTest::SmallPicturesAreCrisp() {
    QFETCH(int, picture);
    const QImage image =
        SmallIcon(picture).pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(16, 16));
    int covered = 0;
    int partial = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            covered += alpha > 0 ? 1 : 0;
            partial += alpha > 0 && alpha < 255 ? 1 : 0;
        }
    }
    QVERIFY(covered > 0);
    QVERIFY2(partial * 10 < covered * 3,
             qPrintable(QStringLiteral("%1 of %2 pixels half covered").arg(partial).arg(covered)));
}

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
