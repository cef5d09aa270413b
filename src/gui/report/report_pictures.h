// The pictures of a report: the scheme drawn by the editor's scheme code with its object pictures
// as shapes, and the charts drawn by the experiment window's chart classes. Each picture paints
// itself on any painter in the pixels of a 96 dpi screen: into SVG for the HTML, straight onto
// the pages of the PDF, so both documents show the same pictures, as vectors with real text.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

#include "report/report_document.h"

class CQueuingSystem;
class QPainter;

// The size charts are laid out at, in pixels of a 96 dpi screen: about the experiment window's.
inline constexpr int kChartWidth = 640;
inline constexpr int kChartHeight = 360;

struct ReportPainting {
    QSizeF size; // empty: nothing to paint
    QString title;
    // Paints the picture with its top left corner at the painter's origin.
    std::function<void(QPainter&)> paint;
};

struct ReportPictures {
    ReportPainting scheme;
    std::vector<ReportPainting> histograms;
    std::vector<ReportPainting> factorCharts;

    const ReportPainting& Of(const ReportPicture& picture) const;
};

// The scheme of the model, cut to its objects with a margin of 12 pixels and room for names
// wider than their pictures; a model without objects has nothing to paint. The model must
// outlive the painting.
ReportPainting SchemePainting(const CQueuingSystem& model);
// The charts of the data, which must outlive the paintings.
ReportPainting HistogramPainting(const HistogramChartData& data);
ReportPainting FactorChartPainting(const FactorChartData& data);

// Every picture the document refers to; model is the one the scheme is drawn of.
ReportPictures DrawPictures(const ReportDocument& document, const CQueuingSystem& model);

// The painting as an SVG document with its title; empty for an empty painting.
QByteArray SvgOf(const ReportPainting& painting);
