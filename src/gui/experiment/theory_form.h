// The window "Сравнение с теорией": for the current model, what queueing theory gives for the
// parts it solves exactly, beside the results of the last run (the experiment copy), and what it
// leaves out. The table is copied to the clipboard like the program's other tables.
#pragma once

#include <QDialog>
#include <QStringList>

#include <vector>

class ModelSession;
class Prompts;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

class TTheoryForm final : public QDialog {
    Q_OBJECT

public:
    TTheoryForm(Prompts& prompts, ModelSession& session, QWidget* parent = nullptr);

    // Fills the window for the model as it is now and shows it modally through the prompts.
    void Execute();
    // The rows of the table as copied: the column captions first, then each station's title row
    // and its values.
    const std::vector<QStringList>& Rows() const { return rows_; }

    // Copies the table to the clipboard as a formatted table (the object and indicator columns
    // left-aligned, the numbers right-aligned) and as tab-separated text; the error box when the
    // clipboard does not take it.
    void CopyButtonClick();

    QLabel* LabelName;
    QTableWidget* ResultsSG;
    // Under the table: what a dash stands for, and what the deviations of one run can tell.
    QLabel* TableNote;
    QLabel* NotesLabel;
    QListWidget* NotesList;
    QPushButton* CloseButton;
    QPushButton* CopyButton;

private:
    void Fill();

    Prompts& prompts_;
    ModelSession& session_;
    std::vector<QStringList> rows_;
};
