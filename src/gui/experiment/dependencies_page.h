// The "Зависимости" page of the experiment window: the factor plan and the list of responses of
// the one-factor experiment, the charts of up to three responses against the factor, and their
// table. Everything here works on the current model, not on the experiment copy.
#pragma once

#include "gui/experiment/experiment_page.h"
#include "gui/experiment/result_export.h"

#include <QChartView>

#include <array>
#include <cstdint>

class DependencyChart;
class FieldCheck;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QSpinBox;
class QToolButton;

// A chart view that also tells clicks on the chart outside its series.
class DependChartView final : public QChartView {
    Q_OBJECT

public:
    explicit DependChartView(QChart* chart, QWidget* parent = nullptr);

    // A series reports its press before the view sees the release.
    void SeriesPressed() { seriesPressed_ = true; }

signals:
    void backgroundClicked();
    void resized();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool seriesPressed_ = false;
    bool pressed_ = false;
};

class TDependenciesPage final : public ExperimentPage {
    Q_OBJECT

public:
    explicit TDependenciesPage(ExperimentContext& context, QWidget* parent = nullptr);

    // Fills the response part and the factor part from the current model.
    void WindowOpened() override;
    // After a factor experiment: the charts are drawn again.
    void ModelRun() override;
    // Show table, Save and Copy: enabled when the last drawing plotted some points.
    bool ButtonsEnabled() const override { return plotted_; }
    void ShowTableButtonClick() override;
    void SaveResultsButtonClick() override;
    void CopyButtonClick() override;

    // The table of the selected responses with recorded values, the factor values first; no
    // rows when none has values. Written with the decimal comma.
    ResultTable DependencyTable() const;
    // Plots the selected responses (at most three) against the factor of the last experiment.
    void DrawCharts();

    QChart* Chart() const { return chart_; }
    QLineSeries* Series(int k) const;

    // Handlers of the user's actions.
    void ComboBox16Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click() { DrawCharts(); }
    void DependListBoxDblClick() { DrawCharts(); }
    void ComboBox18Click();
    void ComboBox19Click();
    void ComboBox20Click();
    bool Edit28Exit();
    bool Edit29Exit();
    void CSpinEdit2Change(int value);
    void DependChartClickSeries(int k);
    void DependChartClickBackground();

private:
    void FillResponses();
    void FillFactor();
    // Fills the type and factor lists for the chosen object and takes their choice into the plan.
    void BuildFactorLists();
    // Rounds start and step of the integer factors and shows the plan's start and step.
    void AdjustAndShowFactor();
    void ShowStep(float step);
    void ListResponse(uint8_t object, uint8_t requestType, uint8_t indicator);
    void Warn(const QString& text);

    FieldCheck* checks_;
    QGroupBox* responseGroup_;
    QListWidget* DependListBox;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QLabel* Label16;
    QComboBox* ComboBox16;
    QLabel* Label15;
    QComboBox* ComboBox15;
    QLabel* Label14;
    QComboBox* ComboBox14;
    QGroupBox* chartGroup_;
    DependencyChart* chartPlot_;
    QChart* chart_;
    DependChartView* DependChart;
    QGroupBox* factorGroup_;
    QComboBox* ComboBox18;
    QLabel* Label19;
    QComboBox* ComboBox19;
    QComboBox* ComboBox20;
    QLineEdit* Edit28;
    QLineEdit* Edit29;
    QSpinBox* CSpinEdit2;
    bool plotted_ = false;
    // Set while the page fills its own fields, so the spin box's change is not the user's.
    bool filling_ = false;
};
