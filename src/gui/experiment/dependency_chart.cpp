#include "gui/experiment/dependency_chart.h"

#include "analysis/axis_ticks.h"

#include <QChart>
#include <QColor>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// The bottom-axis title: the factor's caption in bold blue Arial.
constexpr int kAxisTitlePoints = 10;
constexpr int kAxisTitleMinimumPoints = 7;

// Marker pictures of the three series: squares, circles, triangles.
QImage MarkerImage(int shape, const QColor& color) {
    QImage image(9, 9, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.darker(150), 1));
    painter.setBrush(color);
    const QRectF box(1.5, 1.5, 6, 6);
    if (shape == 0) {
        painter.drawRect(box);
    } else if (shape == 1) {
        painter.drawEllipse(box);
    } else {
        painter.drawPolygon(QPolygonF({QPointF(4.5, 1.0), QPointF(8.0, 7.5), QPointF(1.0, 7.5)}));
    }
    painter.end();
    return image;
}

// A range that shows every value with round ticks (1, 2 or 5 times a power of ten); a single
// value gets a unit around it. A point on a round end would be cut in half by the plot's edge,
// so such an end gets a little room past its last tick. A whole quantity (a number of devices)
// is ticked at whole values only.
void SetRange(QValueAxis& axis, double low, double high, bool whole = false) {
    if (!(low < high)) {
        const double room = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
        low -= room;
        high += room;
    }
    double step = RoundTickStep(high - low, 5);
    if (whole) {
        step = std::max(step, 1.0);
    }
    const double first = TickFloor(low, step);
    const double last = TickCeil(high, step);
    const double room = (last - first) * 0.03;
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setTickAnchor(first);
    axis.setTickInterval(step);
    axis.setRange(low - first < room ? first - room : first,
                  last - high < room ? last + room : last);
}

} // namespace

DependencyChart::DependencyChart(QObject* parent) : QObject(parent) {
    chart_ = new QChart;
    chart_->setTitle(QString());
    chart_->setBackgroundRoundness(0);
    // A plain colour, so the colour dialog starts from what is shown.
    chart_->setBackgroundBrush(QColor(Qt::white));
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    QLegend* legend = chart_->legend();
    legend->setAlignment(Qt::AlignTop);
    // An attached legend keeps to one row and cuts long names; a detached one wraps them.
    legend->detachFromChart();
    legend->setShowToolTips(true);
    legend->setPen(Qt::NoPen);
    legend->setBackgroundVisible(true);
    legend->setBrush(chart_->backgroundBrush());
    chart_->setDropShadowEnabled(false);
    axisX_ = new QValueAxis;
    axisY_ = new QValueAxis;
    QFont axisFont(QStringLiteral("Arial"), kAxisTitlePoints);
    axisFont.setBold(true);
    axisX_->setTitleFont(axisFont);
    axisX_->setTitleBrush(QColor(Qt::blue));
    axisX_->setLabelFormat(QStringLiteral("%g"));
    axisY_->setLabelFormat(QStringLiteral("%g"));
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    const std::array<QColor, kCurves> colors{QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)};
    const std::array<Qt::PenStyle, kCurves> styles{Qt::SolidLine, Qt::DotLine, Qt::DashLine};
    for (int k = 0; k < kCurves; ++k) {
        auto* series = new QLineSeries;
        series->setObjectName(QStringLiteral("Series%1").arg(k + 2));
        series->setPen(QPen(colors[std::size_t(k)], 2, styles[std::size_t(k)]));
        series->setPointsVisible(true);
        series->setPointLabelsVisible(false);
        chart_->addSeries(series);
        series->attachAxis(axisX_);
        series->attachAxis(axisY_);
        series_[std::size_t(k)] = series;
        SetMarker(k);
        for (QLegendMarker* marker : legend->markers(series)) {
            marker->setVisible(false);
        }
    }
    SetRange(*axisX_, 0.0, 1.0);
    SetRange(*axisY_, 0.0, 1.0);
}

bool DependencyChart::Plot(const QString& factorCaption, const std::vector<DependencyCurve>& curves,
                           bool wholeFactor) {
    for (QLineSeries* series : series_) {
        series->clear();
        for (QLegendMarker* marker : chart_->legend()->markers(series)) {
            marker->setVisible(false);
        }
    }
    bool plotted = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (std::size_t k = 0; k < curves.size() && k < series_.size(); ++k) {
        QLineSeries* series = series_[k];
        series->setName(curves[k].name);
        for (QLegendMarker* marker : chart_->legend()->markers(series)) {
            marker->setVisible(true);
        }
        for (const QPointF& point : curves[k].points) {
            if (!plotted) {
                minX = maxX = point.x();
                minY = maxY = point.y();
            }
            plotted = true;
            minX = std::min(minX, point.x());
            maxX = std::max(maxX, point.x());
            minY = std::min(minY, point.y());
            maxY = std::max(maxY, point.y());
            series->append(point);
        }
    }
    axisX_->setTitleText(plotted ? factorCaption : QString());
    SetRange(*axisX_, plotted ? minX : 0.0, plotted ? maxX : 1.0, plotted && wholeFactor);
    SetRange(*axisY_, plotted ? minY : 0.0, plotted ? maxY : 1.0);
    LayoutLegend();
    return plotted;
}

void DependencyChart::SetSeriesColor(int k, const QColor& color) {
    series_[std::size_t(k)]->setColor(color);
    SetMarker(k);
}

void DependencyChart::SetBackground(const QColor& color) {
    chart_->setBackgroundBrush(color);
    chart_->setPlotAreaBackgroundBrush(color);
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->legend()->setBrush(color);
}

void DependencyChart::LayoutLegend() {
    QLegend* legend = chart_->legend();
    const QFontMetrics metrics(legend->font());
    const qreal width = std::max<qreal>(chart_->size().width() - 20.0, 50.0);
    const qreal markerRoom = metrics.height() + 16.0;
    int rows = 0;
    qreal used = width;
    for (QLineSeries* series : series_) {
        const QList<QLegendMarker*> markers = legend->markers(series);
        if (markers.isEmpty() || !markers.front()->isVisible()) {
            continue;
        }
        const qreal item = std::min(metrics.horizontalAdvance(series->name()) + markerRoom, width);
        if (used + item > width) {
            ++rows;
            used = 0.0;
        }
        used += item;
    }
    const qreal rowHeight = metrics.height() + 8.0;
    const qreal height = std::max(rows, 1) * rowHeight + 6.0;
    legend->setGeometry(QRectF(10.0, 4.0, width, height));
    legend->update();
    // The top value label stands half above the plot: it needs that room below the legend, which
    // may have kept a taller size of its own.
    const int labelRoom = QFontMetrics(axisY_->labelsFont()).height() / 2 + 2;
    const int legendBottom = int(std::ceil(legend->geometry().bottom()));
    chart_->setMargins(QMargins(6, legendBottom + labelRoom, 12, 4));
    FitAxisTitle();
}

void DependencyChart::FitAxisTitle() {
    // A long factor caption gets a smaller font rather than being cut; the room leaves out the
    // value labels of the vertical axis.
    QFont font = axisX_->titleFont();
    font.setPointSize(kAxisTitlePoints);
    const qreal room = chart_->size().width() - 70.0;
    while (font.pointSize() > kAxisTitleMinimumPoints &&
           QFontMetricsF(font).horizontalAdvance(axisX_->titleText()) > room) {
        font.setPointSize(font.pointSize() - 1);
    }
    axisX_->setTitleFont(font);
}

void DependencyChart::SetMarker(int k) {
    QLineSeries* series = series_[std::size_t(k)];
    series->setLightMarker(MarkerImage(k, series->color()));
    series->setMarkerSize(9);
}
