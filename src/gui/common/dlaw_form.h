// The distribution-law dialog: edits one law (kind and two parameters) and checks it. The
// experiment window borrows its group box as the law editor of its Distributions page.
#pragma once

#include "stat/random_stat.h"

#include <QDialog>

#include <cstdint>

class CDistribution;
class FieldCheck;
class Prompts;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class TDLawForm final : public QDialog {
    Q_OBJECT

public:
    explicit TDLawForm(Prompts& prompts, QWidget* parent = nullptr);

    // Shows editedLaw in the controls, correcting parameters the kind cannot use.
    void RefreshLawControls();
    // True when editedLaw may be used; otherwise it has shown its warning.
    bool ValidateLaw();
    // editedLaw takes the parameters of its kind fitted to the histogram.
    void FitLawToHistogram(const CDistribution& histogram);
    // editedLaw becomes the law fitted to measured values; the fields' rules and ValidateLaw
    // check it as they check typed values, with their warnings. True when it passes.
    bool ApplyFittedLaw(const DLaw& law);
    // The field checks; a window that borrows the group box runs them on its own focus changes.
    bool Edit1Exit();
    bool Edit2Exit();
    // Puts the group box back into the dialog when another window has taken it.
    void TakeBackGroupBox();

    // When set, a deterministic law may have the value 0; cleared whenever the dialog closes.
    uint8_t zeroAllowed = 0;
    DLaw editedLaw;

    QGroupBox* DLawGroupBox;
    QComboBox* ComboBox1;
    QLabel* Label1;
    QLabel* Label1v;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLabel* Label2v;
    QLineEdit* Edit2;
    QPushButton* DataButton; // "По данным…": the window that fits a law to measured values
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void BitBtn1Click();
    void ComboBox1Change(int index);
    void DataButtonClick();
    // Whether a value passes the rule of the first or the second field for the edited kind;
    // rule receives the rule's text.
    bool FirstAccepted(float value, QString& rule) const;
    bool SecondAccepted(float value, QString& rule) const;
    // "Введено некорректное значение." with the field's rule; FieldCheck returns the focus.
    void FieldWarning(const QString& rule);
    void LawWarning(const QString& text);

    Prompts& prompts_;
    // Set by OK; while set, closing validates the law first.
    uint8_t okPressed = 0;
    QVBoxLayout* layout_;
    FieldCheck* checks_;
};
