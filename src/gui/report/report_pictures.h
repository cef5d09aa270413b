// The pictures of a report as SVG: the scheme drawn by the editor's scheme code with its object
// pictures as shapes, and the charts drawn by the experiment window's chart classes. The HTML
// takes them in line, the PDF renders the same SVG, so both documents show the same pictures.
#pragma once

#include <QByteArray>
#include <QSizeF>

#include <vector>

#include "report/report_document.h"

class CQueuingSystem;

// The size charts are laid out at, in pixels of a 96 dpi screen: about the experiment window's.
inline constexpr int kChartWidth = 640;
inline constexpr int kChartHeight = 360;

struct ReportPictures {
    QByteArray scheme;
    std::vector<QByteArray> histograms;
    std::vector<QByteArray> factorCharts;

    const QByteArray& Of(const ReportPicture& picture) const;
};

// The scheme of the model, cut to its objects with a margin of 12 pixels and room for names
// wider than their pictures; a model without objects has an empty picture.
QByteArray SchemeSvg(const CQueuingSystem& model);
QByteArray HistogramSvg(const HistogramChartData& data);
QByteArray FactorChartSvg(const FactorChartData& data);

// Every picture the document refers to; model is the one the scheme is drawn of.
ReportPictures DrawPictures(const ReportDocument& document, const CQueuingSystem& model);

// The size an SVG picture asks for, in pixels of a 96 dpi screen.
QSizeF PictureSize(const QByteArray& svg);
