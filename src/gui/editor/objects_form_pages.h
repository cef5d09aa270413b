// Parts of the object properties dialog: the grid whose probability cells are edited in place,
// and the receivers and sources pages that order an object's links and set their probabilities.
#pragma once

#include <QTableWidget>
#include <QWidget>

#include <cstdint>
#include <vector>

class CQueuingSystem;
class FieldCheck;
class Prompts;
class QAbstractButton;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// A grid whose column 1 holds one probability per entry row. Clicking such a cell opens an editor
// over it; the typed value is tested when the editor loses the focus (another cell, another
// control, OK), and a wrong value keeps the focus in the editor while its entry counts as 0.
class ProbabilityGrid final : public QTableWidget {
    Q_OBJECT

public:
    static constexpr int kProbabilityColumn = 1;

    ProbabilityGrid(Prompts& prompts, FieldCheck& checks, QWidget* parent);

    // The entries' probabilities, edited in place; rows beyond them are not entries.
    void SetProbabilities(std::vector<float>* probabilities) { probabilities_ = probabilities; }
    // Whether clicks on probability cells open the editor.
    void SetEditable(bool editable) { editable_ = editable; }
    // Hides the editor without testing it (the grid is being filled again or the page shown).
    void CloseEditor();
    // The row the editor is open on, or -1.
    int EditedRow() const;
    QLineEdit* Editor() const { return editor_; }
    // Writes every entry's probability with FormatValue.
    void ShowProbabilities();

private:
    void OpenEditor(int row, int column);
    // P1 for text that is not a number, P2 for a value outside 0 to 1.
    bool EditorExit();
    void PlaceEditor();

    Prompts& prompts_;
    std::vector<float>* probabilities_ = nullptr;
    bool editable_ = true;
    QLineEdit* editor_;
    int editedRow_ = -1;
};

// The page "Приемники" or "Источники".
class TRoutingPage final : public QWidget {
    Q_OBJECT

public:
    // sources: the channel's sources page, otherwise the receivers page.
    TRoutingPage(Prompts& prompts, FieldCheck& checks, bool sources, QWidget* parent);

    // Fills the working copy and the page; rule values above crByCount show as crByCount.
    void Fill(const CQueuingSystem& model, const std::vector<uint8_t>& entries,
              const std::vector<float>& probabilities, uint8_t rule);
    // Forgets the editor state of an earlier showing of the page.
    void PageShown();
    // The sum of the working probabilities, in single precision, when the random discipline is
    // chosen and there are entries; false when it lies off 1 by more than tolerance.
    bool SumValid(float tolerance, float& sum) const;
    // The object's list takes the working entries in their order; the rule takes the choice.
    void WriteBack(std::vector<uint8_t>& entries, std::vector<float>& probabilities,
                   uint8_t& rule) const;

    ProbabilityGrid* Grid;
    QToolButton* UpButton;
    QToolButton* DownButton;
    QPushButton* EqualButton;
    QRadioButton* InOrderRadio;
    QRadioButton* RandomRadio;
    QRadioButton* ByCountRadio;

private:
    void FillGrid();
    void RuleClick();
    void UpButtonClick();
    void DownButtonClick();
    void EqualButtonClick();
    void Swap(int a, int b);

    const CQueuingSystem* model_ = nullptr;
    std::vector<uint8_t> entries_;
    std::vector<float> probabilities_;
};

// Shared texts of the probability checks.
QString ProbabilityFormatText(const QString& text);
QString ProbabilityRangeText();
