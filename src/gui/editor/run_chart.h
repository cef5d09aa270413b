// The chart under the scheme while a run is shown: the lengths of the queues the user picks, over
// model time, as a step line each, from the run's snapshots. Its memory is bounded: past
// kMaxPoints a line keeps every other point, the higher of each pair, so peaks stay.
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

struct RunSnapshot;

class TRunChart final : public QWidget {
    Q_OBJECT

public:
    explicit TRunChart(QWidget* parent = nullptr);

    // The queues drawn, as object indices with their names. A queue picked before keeps its
    // line; a new one starts empty.
    void SetQueues(const std::vector<std::pair<uint8_t, QString>>& queues);
    // Every line starts afresh.
    void Clear();
    // The picked queues' lengths at the snapshot's model time.
    void Add(const RunSnapshot& snapshot);

    size_t LineCount() const { return lines_.size(); }
    // The line's points (model time, length), a point where the length changed.
    const std::vector<QPointF>& Points(size_t line) const { return lines_[line].points; }

    static constexpr size_t kMaxPoints = 4000;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        uint8_t object = 255;
        QString name;
        std::vector<QPointF> points;
    };
    std::vector<Line> lines_;
    double now_ = 0.0;
};
