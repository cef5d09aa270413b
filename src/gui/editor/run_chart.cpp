/*
 * Turns run snapshots into step lines of queue length over model time and paints them with axes
 * and a legend. Add appends a point when a length differs from the line's last one, and thins a
 * line that grows past kMaxPoints. SetQueues carries over the points of queues that stay, while
 * Clear empties the points but keeps the queues. paintEvent works out the scale afresh from the
 * stored points and now_. Add, unlike the other two, doesn't call update(), so its points appear
 * at the next repaint.
 */
#include "gui/editor/run_chart.h"

#include "analysis/application_data.h"
#include "engine/run_snapshot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Line l takes colour l % 6, so a seventh line gets the first colour again.
const QColor kLineColours[] = {QColor(236, 130, 20), QColor(52, 120, 210), QColor(46, 160, 67),
                               QColor(200, 48, 48),  QColor(130, 70, 180), QColor(90, 90, 90)};

QString Number(double x) {
    return QString::fromStdString(FormatValue(float(x)));
}

} // namespace

TRunChart::TRunChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RunChart"));
    setAccessibleName(QStringLiteral("График длины очередей"));
    setMinimumHeight(120);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

void TRunChart::SetQueues(const std::vector<std::pair<uint8_t, QString>>& queues) {
    std::vector<Line> lines;
    for (const auto& [object, name] : queues) {
        // Matching is by object index, so a renamed queue keeps its points and takes the new name
        // below.
        const auto kept =
            std::find_if(lines_.begin(), lines_.end(),
                         [object = object](const Line& l) { return l.object == object; });
        if (kept != lines_.end()) {
            lines.push_back(std::move(*kept));
        } else {
            lines.push_back(Line{object, name, {}});
        }
        lines.back().name = name;
    }
    lines_ = std::move(lines);
    update();
}

void TRunChart::Clear() {
    for (Line& line : lines_) {
        line.points.clear();
    }
    now_ = 0.0;
    update();
}

void TRunChart::Add(const RunSnapshot& snapshot) {
    now_ = snapshot.now;
    for (Line& line : lines_) {
        if (line.object >= snapshot.objects.size()) {
            continue;
        }
        const double length = snapshot.objects[line.object].count;
        // Lengths 2, 2, 3 at times 1, 4, 6 store just (1, 2) and (6, 3).
        if (!line.points.empty() && line.points.back().y() == length) {
            continue;
        }
        line.points.emplace_back(snapshot.now, length);
        if (line.points.size() > kMaxPoints) {
            std::vector<QPointF>& p = line.points;
            // The last point stays as it is: it is the length now.
            const size_t last = p.size() - 1;
            // At 4001 points last is 4000: the pairs (0, 1) to (3998, 3999) become 2000 points,
            // and the last one makes 2001. Writing in place works because kept never passes i.
            size_t kept = 0;
            for (size_t i = 0; i < last; i += 2) {
                const double y = i + 1 < last ? std::max(p[i].y(), p[i + 1].y()) : p[i].y();
                p[kept++] = QPointF(p[i].x(), y);
            }
            p[kept++] = p[last];
            p.resize(kept);
        }
    }
}

void TRunChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics = painter.fontMetrics();
    // Starting at 1 avoids a division by zero while the queues are empty; the lower bound on end
    // does the same at time 0.
    double top = 1.0;
    for (const Line& line : lines_) {
        for (const QPointF& p : line.points) {
            top = std::max(top, p.y());
        }
    }
    const double end = std::max(now_, 1e-9);
    const QString topText = Number(top);
    const int left = metrics.horizontalAdvance(topText) + 10;
    // The legend has the top line to itself, the time axis the bottom one.
    const int legendTop = 2;
    const QRectF plot(left, legendTop + metrics.height() + 4, std::max(10, width() - left - 12),
                      std::max(10, height() - 2 * metrics.height() - 12));
    painter.setPen(QColor(120, 120, 120));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawText(QRectF(0, plot.top() - 4, left - 4, metrics.height()),
                     Qt::AlignRight | Qt::AlignTop, topText);
    painter.drawText(QRectF(0, plot.bottom() - metrics.height() + 4, left - 4, metrics.height()),
                     Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
    painter.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, QStringLiteral("0"));
    painter.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), metrics.height()),
                     Qt::AlignRight | Qt::AlignTop,
                     QStringLiteral("модельное время ") + Number(now_));
    // With end 200 and top 8, the point (50, 2) lies a quarter of the way right and a quarter of
    // the way up.
    const auto at = [&](double t, double y) {
        return QPointF(plot.left() + plot.width() * std::clamp(t / end, 0.0, 1.0),
                       plot.bottom() - plot.height() * y / top);
    };
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The legend along the top, from the left.
    int legend = int(plot.left()) - 4;
    for (size_t l = 0; l < lines_.size(); ++l) {
        const Line& line = lines_[l];
        const QColor colour = kLineColours[l % std::size(kLineColours)];
        if (!line.points.empty()) {
            QPainterPath path(at(line.points.front().x(), line.points.front().y()));
            for (size_t i = 1; i < line.points.size(); ++i) {
                // A length holds until the next point: from (2, 1) to (5, 3) the line runs flat to
                // (5, 1), then straight up.
                path.lineTo(at(line.points[i].x(), line.points[i - 1].y()));
                path.lineTo(at(line.points[i].x(), line.points[i].y()));
            }
            path.lineTo(at(now_, line.points.back().y()));
            painter.setPen(QPen(colour, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        }
        painter.fillRect(QRect(legend + 10, legendTop + metrics.ascent() / 2, 10, 3), colour);
        painter.setPen(colour);
        painter.drawText(QPoint(legend + 24, legendTop + metrics.ascent()), line.name);
        legend += metrics.horizontalAdvance(line.name) + 24;
    }
}
