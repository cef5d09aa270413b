// The chart of a one-factor experiment, as the Dependencies page shows it and the report draws
// it: up to three responses against the factor, each in its own colour, line style and marker,
// their names in a legend above the plot and the factor's caption under the horizontal axis.
#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <array>
#include <vector>

class QChart;
class QColor;
class QLineSeries;
class QValueAxis;

// One response: its name and its value at each level of the factor.
struct DependencyCurve {
    QString name;
    QList<QPointF> points;
};

class DependencyChart final : public QObject {
public:
    static constexpr int kCurves = 3;

    explicit DependencyChart(QObject* parent = nullptr);

    // The chart; the view or scene that shows it takes it over.
    QChart* Chart() const { return chart_; }
    QLineSeries* Series(int k) const { return series_[std::size_t(k)]; }

    // Plots the first three curves (a curve without points still shows its name) against the
    // factor, its caption under the axis once some point is plotted, ticked at whole values only
    // for a whole factor (a number of devices); true when some point was plotted.
    bool Plot(const QString& factorCaption, const std::vector<DependencyCurve>& curves,
              bool wholeFactor = false);
    // Places the legend above the plot in as many rows as the shown names need, then fits the
    // axis title; after every change of the chart's size.
    void LayoutLegend();
    // A series' colour, its marker drawn to match.
    void SetSeriesColor(int k, const QColor& color);
    // The chart's, the plot's and the legend's background.
    void SetBackground(const QColor& color);

private:
    void SetMarker(int k);
    // The largest title font, down to a small one, in which the factor's caption fits the plot.
    void FitAxisTitle();

    QChart* chart_;
    QValueAxis* axisX_;
    QValueAxis* axisY_;
    std::array<QLineSeries*, kCurves> series_{};
};
