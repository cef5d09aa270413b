#include "gui/report/report_pictures.h"

#include "engine/queuing_system.h"
#include "gui/editor/qsview.h"
#include "gui/experiment/dependency_chart.h"
#include "gui/experiment/histogram_chart.h"

#include <QBuffer>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include <algorithm>

namespace {

// The pictures are laid out in the pixels of a screen of this resolution.
constexpr int kScreenDpi = 96;

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Paints into an SVG of size pixels; paint gets the painter.
template <typename Paint> QByteArray Svg(const QSize& size, const QString& title, Paint paint) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setResolution(kScreenDpi);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    generator.setDescription(QStringLiteral("smo-studio"));
    {
        QPainter painter(&generator);
        paint(painter);
    }
    return buffer.data();
}

// Lays the chart out at the chart size, as a view of that size would, and draws it.
QByteArray ChartSvg(QChart* chart, const QString& title, const std::function<void()>& laidOut) {
    QGraphicsScene scene;
    scene.addItem(chart); // the scene owns the chart from here
    chart->setGeometry(QRectF(0, 0, kChartWidth, kChartHeight));
    // Layouts settle in steps (the plot area, then the fitted axes); each step asks again.
    for (int i = 0; i < 4; ++i) {
        chart->layout()->activate();
        if (laidOut) {
            laidOut();
        }
    }
    const QSize size(kChartWidth, kChartHeight);
    return Svg(size, title, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    });
}

} // namespace

const QByteArray& ReportPictures::Of(const ReportPicture& picture) const {
    static const QByteArray none;
    switch (picture.kind) {
    case ReportPicture::Kind::Scheme:
        return scheme;
    case ReportPicture::Kind::Histogram:
        return picture.index < histograms.size() ? histograms[picture.index] : none;
    case ReportPicture::Kind::Factor:
        return picture.index < factorCharts.size() ? factorCharts[picture.index] : none;
    }
    return none;
}

QByteArray SchemeSvg(const CQueuingSystem& model) {
    if (model.ObjectCount() == 0) {
        return {};
    }
    CQSView view;
    view.ShownModel = const_cast<CQueuingSystem*>(&model);
    const CQSView::Bounds bounds = view.SchemeBounds();
    // The margin of the copied scheme, and room for names wider than their pictures.
    const int side = 12 + view.NameOverhang(true);
    const int left = std::max(0, bounds.left - side);
    const int top = std::max(0, bounds.top - 12);
    const QSize size(bounds.right + side - left, bounds.bottom + 12 - top);
    return Svg(size, Text(model.name), [&](QPainter& painter) {
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        painter.translate(-left, -top);
        view.PaintScheme(painter, true);
    });
}

QByteArray HistogramSvg(const HistogramChartData& data) {
    HistogramChart chart;
    QStringList labels;
    for (const std::string& label : data.labels) {
        labels << Text(label);
    }
    chart.SetBars(QList<double>(data.heights.begin(), data.heights.end()), labels,
                  Text(data.title));
    if (!data.expected.empty()) {
        chart.ShowExpected(QList<double>(data.expected.begin(), data.expected.end()));
    }
    return ChartSvg(chart.Chart(), Text(data.title), [&chart] { chart.Fit(); });
}

QByteArray FactorChartSvg(const FactorChartData& data) {
    DependencyChart chart;
    std::vector<DependencyCurve> curves;
    for (const FactorChartData::Curve& curve : data.curves) {
        DependencyCurve& c = curves.emplace_back();
        c.name = Text(curve.name);
        for (const auto& [x, y] : curve.points) {
            c.points.append(QPointF(x, y));
        }
    }
    const QString caption = Text(data.factorCaption);
    return ChartSvg(chart.Chart(), caption, [&] {
        // The legend and the axis title follow the chart's size, as on the page.
        chart.Plot(caption, curves, data.wholeFactor);
    });
}

ReportPictures DrawPictures(const ReportDocument& document, const CQueuingSystem& model) {
    ReportPictures pictures;
    for (const ReportBlock& block : document.blocks) {
        if (block.kind == ReportBlock::Kind::Picture &&
            block.picture.kind == ReportPicture::Kind::Scheme) {
            pictures.scheme = SchemeSvg(model);
        }
    }
    for (const HistogramChartData& data : document.histograms) {
        pictures.histograms.push_back(HistogramSvg(data));
    }
    for (const FactorChartData& data : document.factorCharts) {
        pictures.factorCharts.push_back(FactorChartSvg(data));
    }
    return pictures;
}

QSizeF PictureSize(const QByteArray& svg) {
    if (svg.isEmpty()) {
        return {};
    }
    QSvgRenderer renderer(svg);
    return renderer.viewBoxF().size();
}
