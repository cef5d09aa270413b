// The window "Закон распределения по данным": reads measured values from a text or CSV file or
// from the clipboard, shows their histogram and statistics, fits every law of the program and
// lists them by the fit (analysis/law_fit.h); the law chosen in the list is drawn over the
// histogram. "Применить" closes it with that law for the law dialog; "Отмена" with nothing.
#pragma once

#include "analysis/law_fit.h"
#include "analysis/sample_data.h"
#include "stat/random_stat.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class Prompts;
class QAreaSeries;
class QCategoryAxis;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QValueAxis;

class TLawFitForm final : public QDialog {
    Q_OBJECT

public:
    explicit TLawFitForm(Prompts& prompts, QWidget* parent = nullptr);
    ~TLawFitForm() override;

    // The law of the row chosen in the list, when it was fitted.
    std::optional<DLaw> ChosenLaw() const;
    // The values read, sorted, and what was fitted to them; empty before a reading.
    const std::vector<double>& Values() const { return data_.values; }
    const SampleFit& Fit() const { return fit_; }

    // Reads the file or the text as "Открыть файл…" and "Вставить" do; false, with the message
    // shown, when nothing could be read (the window keeps what it had).
    bool LoadFile(const QString& path);
    bool LoadText(const QString& text);

    QPushButton* OpenButton;
    QPushButton* PasteButton;
    QSpinBox* ColumnSpin;
    QComboBox* DecimalCombo; // "определить", "точка", "запятая"
    QLabel* SourceLabel;
    QLabel* SummaryLabel;
    QSpinBox* IntervalsSpin;
    QLabel* RuleLabel;
    QTableWidget* LawTable;
    QChartView* ChartView;
    QLabel* NoteLabel;
    QPushButton* ApplyButton;
    QPushButton* CancelButton;

    // A reading that lasts longer than this shows a progress window with "Прервать".
    double showSeconds = 0.3;

private:
    enum class Source { None, File, Clipboard };

    void OpenButtonClick();
    void PasteButtonClick();
    // Reads the current source again after a change of the column or the decimal mark; when
    // that fails the control goes back to what it was.
    void ReadingChanged();
    void IntervalsChanged(int intervals);
    void LawChosen();
    void ApplyButtonClick();

    // Reads and fits under the progress window; false with the message (or after "Прервать").
    bool Load(Source source, const QString& path, const QString& text, bool freshIntervals);
    SampleReadOptions ReadOptions() const;
    void ShowData();
    // Fills the list from fit_ and chooses the row given (the best law: 0).
    void ShowLaws(int select);
    void DrawChart();
    // Round labels on the values' axis from low to high, the range widened to the outer ones.
    void SetTicks(double low, double high);
    void Warn(const QString& text);

    Prompts& prompts_;
    Source source_ = Source::None;
    QString path_;
    QString text_;    // the clipboard's text, kept for another column or mark
    SampleData data_; // what was read, the values sorted
    SampleFit fit_;
    // The controls as they were for the data shown, to go back to after a failed reading.
    int shownColumn_ = 1;
    int shownDecimal_ = 0;

    QChart* chart_;
    QAreaSeries* bars_;
    QLineSeries* barsOutline_;
    QLineSeries* density_;
    QCategoryAxis* axisX_;
    QValueAxis* axisY_;
};
