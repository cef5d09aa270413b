#include "gui/editor/run_chart.h"

#include "engine/run_snapshot.h"

#include <QtTest/QTest>

class RunChartTest : public QObject {
    Q_OBJECT

private slots:
    void ALongRunKeepsItsPeaksInBoundedMemory();
};

// Past its bound a line keeps every other point, the higher of each pair: the one peak of a long
// run stays, and so does the length now.
void RunChartTest::ALongRunKeepsItsPeaksInBoundedMemory() {
    TRunChart chart;
    chart.SetQueues({{1, QStringLiteral("Очередь")}});
    RunSnapshot s;
    s.objects.resize(2);
    const int looks = int(TRunChart::kMaxPoints) * 5;
    for (int i = 0; i < looks; ++i) {
        s.now = float(i);
        s.objects[1].count = i == 7777 ? 500u : uint32_t(i % 2);
        chart.Add(s);
        QVERIFY(chart.Points(0).size() <= TRunChart::kMaxPoints);
    }
    const std::vector<QPointF> points = chart.Points(0);
    QVERIFY(points.size() > TRunChart::kMaxPoints / 4);
    double highest = 0.0;
    for (size_t i = 1; i < points.size(); ++i) {
        QVERIFY(points[i].x() > points[i - 1].x());
        highest = std::max(highest, points[i].y());
    }
    QCOMPARE(highest, 500.0);
    QCOMPARE(points.back(), QPointF(looks - 1, (looks - 1) % 2));
    // A queue picked again keeps its line; a run starts every line afresh.
    chart.SetQueues({{0, QStringLiteral("Другая")}, {1, QStringLiteral("Очередь")}});
    QCOMPARE(chart.LineCount(), size_t(2));
    QVERIFY(chart.Points(0).empty());
    QCOMPARE(chart.Points(1), points);
    chart.Clear();
    QVERIFY(chart.Points(1).empty());
}

QTEST_MAIN(RunChartTest)
#include "run_chart_test.moc"
