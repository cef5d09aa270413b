// The planning grid of histograms on the experiment window's planning page: for the system, its
// request types and every channel, queue and dispose it switches each histogram on or off and
// sets its bounds and interval count, straight in the current model.
#pragma once

#include <QGroupBox>
#include <QPointer>

#include <cstdint>

class CDistribution;
class CQSObject;
class CQueuingSystem;
class Prompts;
class QComboBox;
class QLineEdit;
class QTableWidget;

class DistributionGrid final : public QGroupBox {
public:
    DistributionGrid(Prompts& prompts, QWidget* parent = nullptr);

    // Refills the object list for model, keeping the shown entry when it still exists.
    void Open(CQueuingSystem& model);
    // Forgets a pending edit without taking it over.
    void DropPendingEdit() { EditPending = false; }
    bool Pending() const { return EditPending; }
    // Takes the pending cell over when the grid is left; false when the value was refused.
    bool DistrSGExit();

    QComboBox* ComboBox7;
    QTableWidget* DistrSG;

private:
    class CellDelegate;

    void ComboBox7Click(int index);
    void BuildGrid();
    // A cell became current (by a move or a click on the current cell).
    void DistrSGClick(int row, int col);
    bool TakeOverPendingCell();
    // The histogram and its build flag shown in column col, rows from row (1 or 5).
    bool CellHistogram(int row, int col, CDistribution*& histogram, uint8_t*& flag) const;
    void SetCell(int row, int col, const QString& text);
    QString CellText(int row, int col) const;
    void RefuseCell(const QString& rule);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Prompts& prompts_;
    CQueuingSystem* model_ = nullptr;
    CQSObject* GridObject = nullptr;
    bool EditPending = false;
    int EditRow = 0;
    int EditCol = 0;
    bool RestoringCell = false;
    bool pressedOnCurrent_ = false;
    // The in-place editor while one is open; its text is taken over before it commits.
    QPointer<QLineEdit> editor_;
    int editorRow_ = -1;
    int editorCol_ = -1;
};
