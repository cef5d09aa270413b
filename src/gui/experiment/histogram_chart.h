// The bar chart of one histogram, as the Distributions page shows it and the report draws it:
// the observed frequencies as red bars with their value marks, the expected frequencies of a
// tested law as white bars beside them, round value ticks and only as many interval labels as
// fit. The chart keeps itself fitted to its plot area.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QBarSeries;
class QBarSet;
class QCategoryAxis;
class QChart;
class QValueAxis;

class HistogramChart final : public QObject {
public:
    explicit HistogramChart(QObject* parent = nullptr);

    // The chart; the view or scene that shows it takes it over.
    QChart* Chart() const { return chart_; }
    QBarSet* Observed() const { return observed_; }
    QBarSet* Expected() const { return expected_; }

    // Shows the bars with their labels under the title, without expected bars.
    void SetBars(const QList<double>& heights, const QStringList& labels, const QString& title);
    // No bars, no title.
    void Clear();
    // The expected bars beside the observed ones.
    void ShowExpected(const QList<double>& expected);
    void HideExpected();
    bool ExpectedShown() const { return expectedShown_; }

    QList<double> ObservedBars() const;
    QList<double> ExpectedBars() const;
    QStringList Labels() const { return labels_; }
    // The mark of observed bar i: drawn above the bar when every mark fits its bar, otherwise
    // shown as the bar's tooltip.
    QString Mark(int i) const;
    bool MarksDrawn() const;

    // Fits the chart to its plot area: marks drawn or as tooltips, room above the highest bar
    // for its mark, round value ticks, and every k-th category label so that none overlap.
    void Fit();

private:
    void SetExpectedShown(bool shown);

    QChart* chart_;
    QBarSeries* series_;
    QBarSet* observed_;
    QBarSet* expected_;
    QCategoryAxis* axisX_;
    QValueAxis* axisY_;
    // Every bar's label; the axis shows every labelEvery_-th of them.
    QStringList labels_;
    int labelEvery_ = 0;
    bool expectedShown_ = false;
    bool fitting_ = false;
};
