// The table window: shows a table of result texts (a distribution or the points of the
// dependency charts) with its first column fixed, and copies it to the clipboard as a formatted
// table.
#pragma once

#include "gui/experiment/result_export.h"

#include <QDialog>

class Prompts;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;

class TTableForm final : public QDialog {
    Q_OBJECT

public:
    explicit TTableForm(Prompts& prompts, QWidget* parent = nullptr);

    // Takes the table over; it is shown at the next showing and released when the window closes.
    void SetTable(ResultTable table);
    const ResultTable& Table() const { return table_; }
    // The text shown in a cell; column 0 is the fixed column.
    QString CellText(int row, int column) const;

    // Copies the table to the clipboard as a formatted table (HTML and RTF) and as tab-separated
    // text; the error box when the clipboard does not take it.
    void BitBtn2Click();

    // Closing by the button or the title bar releases the table.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    Prompts& prompts_;
    ResultTable table_;
    QFrame* Panel2;
    QLabel* LabelName;
    QTableWidget* ResultsSG;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};
