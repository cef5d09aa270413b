/*
 * Turns the scheme and the chart data into ReportPainting values, which know their size and title
 * at once but draw only when their paint function is called. DrawPictures prepares them in the
 * order of the document's data, so that the index in a ReportPicture finds its painting through
 * Of. The chart functions hold references to the document's data and the scheme's view points at
 * the model, so both must stay alive until the last painting is done. SvgOf runs one painting into
 * an SVG held in memory.
 */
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

#include <algorithm>
#include <memory>

namespace {

// The pictures are laid out in the pixels of a screen of this resolution.
constexpr int kScreenDpi = 96;

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Lays the chart out at the chart size, as a view of that size would, and paints it. The scene
// owns the chart once it holds it; laidOut fits what depends on the chart's size.
void PaintChart(QChart* chart, QPainter& painter, const std::function<void()>& laidOut) {
    QGraphicsScene scene;
    scene.addItem(chart);
    const QRectF area(0, 0, kChartWidth, kChartHeight);
    chart->setGeometry(area);
    // Layouts settle in steps (the plot area, then the fitted axes); each step asks again.
    for (int i = 0; i < 4; ++i) {
        chart->layout()->activate();
        laidOut();
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Source and target are the same rectangle, so the chart is painted one to one and any scaling
    // is left to the caller's transform.
    scene.render(&painter, area, area);
    painter.restore();
}

} // namespace

const ReportPainting& ReportPictures::Of(const ReportPicture& picture) const {
    // Lets an index out of range still return a reference. Its size is empty, so SvgOf gives no
    // bytes for it.
    static const ReportPainting none;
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

ReportPainting SchemePainting(const CQueuingSystem& model) {
    if (model.ObjectCount() == 0) {
        return {};
    }
    auto view = std::make_shared<CQSView>();
    // The view takes a non-const pointer, hence the cast; it does not own the model.
    view->ShownModel = const_cast<CQueuingSystem*>(&model);
    // The editor's own picture of the scheme, with room for names wider than their pictures.
    const int overhang = view->NameOverhang();
    const QRect area = view->ExportArea().adjusted(-overhang, 0, overhang, 0);
    // The function shares ownership of the view, because a std::function must be copyable and may
    // be called long after this returns. The area is fixed now, while the scheme is drawn at the
    // call. An export area from x 100, 400 wide, with an overhang of 30 becomes one from x 70, 460
    // wide.
    return {QSizeF(area.size()), Text(model.name), [view, area](QPainter& painter) {
                painter.save();
                // The white ground is filled before the shift, while the origin is still the
                // picture's corner.
                painter.fillRect(QRect(QPoint(0, 0), area.size()), Qt::white);
                painter.translate(-area.topLeft());
                view->PaintScheme(painter, false, true);
                painter.restore();
            }};
}

ReportPainting HistogramPainting(const HistogramChartData& data) {
    return {QSizeF(kChartWidth, kChartHeight), Text(data.title), [&data](QPainter& painter) {
                // A new chart for every call: the scene in PaintChart deletes the chart it was
                // given when it returns, so none can be kept for the next painting.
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
                PaintChart(chart.Chart(), painter, [&chart] { chart.Fit(); });
            }};
}

ReportPainting FactorChartPainting(const FactorChartData& data) {
    return {QSizeF(kChartWidth, kChartHeight), Text(data.factorCaption),
            [&data](QPainter& painter) {
                DependencyChart chart;
                std::vector<DependencyCurve> curves;
                for (const FactorChartData::Curve& curve : data.curves) {
                    // The reference is good only until the next emplace_back, so it is used within
                    // this pass alone.
                    DependencyCurve& c = curves.emplace_back();
                    c.name = Text(curve.name);
                    for (const auto& [x, y] : curve.points) {
                        c.points.append(QPointF(x, y));
                    }
                }
                // Built once outside the lambda, which PaintChart calls on each of its layout
                // rounds.
                const QString caption = Text(data.factorCaption);
                // The legend and the axis title follow the chart's size, as on the page.
                PaintChart(chart.Chart(), painter,
                           [&] { chart.Plot(caption, curves, data.wholeFactor); });
            }};
}

ReportPictures DrawPictures(const ReportDocument& document, const CQueuingSystem& model) {
    ReportPictures pictures;
    pictures.scheme = SchemePainting(model);
    for (const HistogramChartData& data : document.histograms) {
        pictures.histograms.push_back(HistogramPainting(data));
    }
    for (const FactorChartData& data : document.factorCharts) {
        pictures.factorCharts.push_back(FactorChartPainting(data));
    }
    return pictures;
}

QByteArray SvgOf(const ReportPainting& painting) {
    if (painting.size.isEmpty() || !painting.paint) {
        return {};
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // Resolution, size and view box agree, so one SVG unit is one pixel of the picture: a chart
    // gets a view box of 640 by 360.
    generator.setResolution(kScreenDpi);
    generator.setSize(painting.size.toSize());
    generator.setViewBox(QRectF(QPointF(0, 0), painting.size));
    generator.setTitle(painting.title);
    generator.setDescription(QStringLiteral("smo-studio"));
    {
        // The generator writes its output when the painter ends, so the painter must be gone
        // before the buffer is read.
        QPainter painter(&generator);
        painting.paint(painter);
    }
    return buffer.data();
}
