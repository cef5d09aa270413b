#include "gui/experiment/histogram_chart.h"

#include "analysis/axis_ticks.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

HistogramChart::HistogramChart(QObject* parent) : QObject(parent) {
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundRoundness(0);
    // A plain colour rather than the theme's gradient, so the colour dialog starts from what is
    // shown.
    chart_->setBackgroundBrush(QColor(Qt::white));
    // The white chart fills its view to the edges, on screen and in the exported picture.
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    series_ = new QBarSeries(chart_);
    observed_ = new QBarSet(QString(), this);
    observed_->setColor(Qt::red);
    observed_->setBorderColor(Qt::black);
    expected_ = new QBarSet(QString(), this);
    expected_->setColor(Qt::white);
    expected_->setBorderColor(QColor(0, 0, 160));
    // Marks only on the observed bars.
    expected_->setLabelColor(Qt::transparent);
    observed_->setLabelColor(Qt::black);
    series_->append(observed_);
    series_->setLabelsVisible(true);
    series_->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series_->setBarWidth(0.9);
    chart_->addSeries(series_);
    // Bar i stands at x = i; the labels sit on the bars' values, only as many as fit.
    axisX_ = new QCategoryAxis(chart_);
    axisX_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisX_->setGridLineVisible(false);
    axisY_ = new QValueAxis(chart_);
    axisY_->setLabelFormat(QStringLiteral("%.10g"));
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    series_->attachAxis(axisX_);
    series_->attachAxis(axisY_);
    connect(chart_, &QChart::plotAreaChanged, this, &HistogramChart::Fit);
}

void HistogramChart::SetBars(const QList<double>& heights, const QStringList& labels,
                             const QString& title) {
    SetExpectedShown(false);
    observed_->remove(0, observed_->count());
    observed_->append(heights);
    labels_ = labels;
    labelEvery_ = 0;
    Fit();
    chart_->setTitle(title);
}

void HistogramChart::Clear() {
    SetExpectedShown(false);
    observed_->remove(0, observed_->count());
    chart_->setTitle(QString());
    labels_.clear();
    Fit();
}

void HistogramChart::ShowExpected(const QList<double>& expected) {
    expected_->remove(0, expected_->count());
    expected_->append(expected);
    SetExpectedShown(true);
    Fit();
}

void HistogramChart::HideExpected() {
    SetExpectedShown(false);
}

void HistogramChart::SetExpectedShown(bool shown) {
    if (shown == expectedShown_) {
        return;
    }
    if (shown) {
        series_->append(expected_);
    } else {
        series_->take(expected_);
        expected_->setParent(this);
    }
    expectedShown_ = shown;
}

QList<double> HistogramChart::ObservedBars() const {
    QList<double> bars;
    for (int i = 0; i < observed_->count(); ++i) {
        bars << observed_->at(i);
    }
    return bars;
}

QList<double> HistogramChart::ExpectedBars() const {
    QList<double> bars;
    if (expectedShown_) {
        for (int i = 0; i < expected_->count(); ++i) {
            bars << expected_->at(i);
        }
    }
    return bars;
}

QString HistogramChart::Mark(int i) const {
    // The chart writes a bar's value mark this way.
    return QString::number(observed_->at(i), 'g', 6);
}

bool HistogramChart::MarksDrawn() const {
    return series_->isLabelsVisible();
}

void HistogramChart::Fit() {
    // Changing the axes moves the plot area, which calls this again.
    if (fitting_) {
        return;
    }
    fitting_ = true;
    const int bars = observed_->count();
    const QRectF plot = chart_->plotArea();
    const double width = plot.width();

    const QFontMetricsF markMetrics(observed_->labelFont());
    double widestMark = 0.0;
    double top = 0.0;
    for (int i = 0; i < bars; ++i) {
        widestMark = std::max(widestMark, markMetrics.horizontalAdvance(Mark(i)));
        top = std::max(top, observed_->at(i));
    }
    for (int i = 0; expectedShown_ && i < expected_->count(); ++i) {
        top = std::max(top, expected_->at(i));
    }
    // Beside the expected bars an observed bar sits left of its category's middle.
    const double offset = expectedShown_ ? series_->barWidth() / 4.0 : 0.0;
    const double half = widestMark / 2.0 + 2.0;
    // Room in categories beyond the outer bars, so that their marks are not cut at the sides.
    double pad = 0.0;
    if (bars > 0 && width > 2.0 * half) {
        pad = std::max(0.0, (half * bars - width * (0.5 - offset)) / (width - 2.0 * half));
    }
    const double category = width / (std::max(bars, 1) + 2.0 * pad);
    // A mark is drawn when it cannot touch its neighbours; otherwise it is the bar's tooltip.
    const bool marks = bars > 0 && widestMark + 4.0 <= category;
    if (!marks) {
        pad = 0.0;
    }
    if (series_->isLabelsVisible() != marks) {
        series_->setLabelsVisible(marks);
    }

    // Room above the highest bar for its mark, then a round top tick.
    const double room = (marks ? markMetrics.height() : 0.0) + 8.0;
    double high = top > 0.0 ? top * 1.05 : 1.0;
    if (top > 0.0 && plot.height() > 2.0 * room) {
        high = std::max(high, top * plot.height() / (plot.height() - room));
    }
    // Up to eight steps keep the top tick close above the bars.
    const double step = RoundTickStep(high, 8);
    high = TickCeil(high, step);
    axisY_->setRange(0.0, high);
    axisY_->setTickCount(int(std::lround(high / step)) + 1);

    const QFontMetricsF labelMetrics(axisX_->labelsFont());
    double widestLabel = 0.0;
    for (const QString& label : labels_) {
        widestLabel = std::max(widestLabel, labelMetrics.horizontalAdvance(label));
    }
    // The axis gives each label the width divided by its labels plus one, less its padding,
    // and cuts longer ones; so only as many labels as fit that way are shown.
    const double slot = widestLabel + 16.0;
    const int fit = std::max(1, int(width / slot) - 1);
    const int every = std::max(1, (std::max(bars, 1) + fit - 1) / fit);
    if (every != labelEvery_ || axisX_->count() == 0 || bars == 0) {
        labelEvery_ = every;
        for (const QString& label : axisX_->categoriesLabels()) {
            axisX_->remove(label);
        }
        for (int i = 0; i < labels_.size(); i += every) {
            axisX_->append(labels_[i], i);
        }
    }
    axisX_->setStartValue(-0.5 - pad);
    axisX_->setRange(-0.5 - pad, std::max(bars, 1) - 0.5 + pad);
    fitting_ = false;
}
