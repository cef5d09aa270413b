// The object properties dialog: every parameter of one object or request type, edited on working
// copies that are written back only when OK passes all checks.
#pragma once

#include "edit/records.h"
#include "stat/random_stat.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <vector>

class CQueuingSystem;
class FieldCheck;
class Prompts;
class ProbabilityGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TDLawForm;
class TRoutingPage;

class TAccumulatorForm final : public QDialog {
    Q_OBJECT

public:
    TAccumulatorForm(Prompts& prompts, TDLawForm& lawForm, QWidget* parent = nullptr);

    // Runs the dialog modally for an object or a request type of the model; true after OK.
    bool EditObject(CQueuingSystem& model, uint8_t object);
    bool EditRequestType(CQueuingSystem& model, uint8_t requestType);
    // The same on a working copy of the model, which stays as it was: after OK the record of the
    // object or request type as edited, after Cancel nothing.
    std::optional<RecordBytes> EditedObject(CQueuingSystem& model, uint8_t object);
    std::optional<RecordBytes> EditedRequestType(CQueuingSystem& model, uint8_t requestType);
    // What the next showing edits: an object or a request type, the other being 255.
    void Prepare(CQueuingSystem& model, uint8_t object, uint8_t requestType);

    // The checks run when their fields lose the focus; each shows its own warning.
    bool NameEditExit();
    bool WaitLimitEditExit();

    QLineEdit* NameEdit;
    QTabWidget* PageControl;
    QWidget* ParamsPage;
    TRoutingPage* SourcesPage;
    TRoutingPage* ReceiversPage;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // Request type area.
    QWidget* TypeArea;
    ProbabilityGrid* TypeGrid;
    QListWidget* RejectedList;
    QPushButton* AcceptButton;
    QPushButton* AcceptAllButton;
    QPushButton* RejectButton;
    QPushButton* RejectAllButton;
    QPushButton* EqualTypesButton;
    // Shown over a transformation cell while a target is chosen.
    QComboBox* TransformCombo;

    // Generator.
    QGroupBox* FlowGroup;
    QLineEdit* IntervalEdit;
    QPushButton* IntervalButton;
    QLineEdit* BatchEdit;
    QPushButton* BatchButton;

    // Queue.
    QWidget* QueuePanel;
    QCheckBox* LengthCheck;
    QSpinBox* LengthSpin;
    QRadioButton* WaitNoneRadio;
    QRadioButton* WaitRandomRadio;
    QRadioButton* WaitFixedRadio;
    QLineEdit* WaitLimitEdit;
    QRadioButton* FifoRadio;
    QRadioButton* LifoRadio;
    QRadioButton* RandomRadio;
    QRadioButton* LeastTimeRadio;
    QCheckBox* PriorityCheck;

    // Channel.
    QWidget* ChannelPanel;
    QSpinBox* DeviceSpin;
    QCheckBox* TransformCheck;
    QCheckBox* FailureCheck;
    QLabel* WorkLabel;
    QLineEdit* WorkEdit;
    QPushButton* WorkButton;
    QLineEdit* RepairEdit;
    QPushButton* RepairButton;
    QCheckBox* ReserveCheck;
    QComboBox* ReserveCombo;
    QGroupBox* FailureRuleGroup;
    QRadioButton* ToRefusalRadio;
    QRadioButton* ContinueRadio;
    QRadioButton* RestartRadio;
    QRadioButton* WaitRepairRadio;

    // Dispose and request type.
    QCheckBox* RefusalCheck;
    QWidget* PriorityPanel;
    QSpinBox* PrioritySpin;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Edited { Generator, Queue, Channel, Dispose, RequestType };

    void CreateTypeArea();
    void CreateGeneratorPanel();
    void CreateQueuePanel();
    void CreateChannelPanel();

    void FormShow();
    void FillGenerator();
    void FillQueue();
    void FillChannel();
    // Both request type lists again from the working copies.
    void FillTypeLists();
    // Width from the kind and the channel's check boxes, height from the contents.
    void FitSize();

    void OKButtonClick();
    // The checks of OK that are not field checks, in their order; true when all pass.
    bool CheckOnOk();
    void WriteBack();
    void WarnSum(const QString& what, float sum);

    void AcceptTypes(bool all);
    void RejectTypes(bool all);
    void EqualTypesButtonClick();
    void TypeGridClick(int row, int column);
    void TypeGridDblClick(int row, int column);
    void CommitTransform();
    // Runs the law dialog on law; true when it ended with OK and law changed to its result.
    bool EditLaw(DLaw& law, bool zeroAllowed);

    void WaitRuleClick();
    void DisciplineClick();
    void FailureCheckClick();
    void ReserveCheckClick();
    void TransformCheckClick();

    // Index of the request type shown in a row of the type grid, or 255.
    uint8_t RowType(int row) const;

    Prompts& prompts_;
    TDLawForm& lawForm_;
    FieldCheck* checks_;

    CQueuingSystem* model_ = nullptr;
    uint8_t object_ = 255;
    uint8_t requestType_ = 255;
    Edited edited_ = Edited::Dispose;
    QString nameAtOpening_;
    // The waiting limit as shown: an untouched field keeps the stored value, not its rounded text.
    QString waitLimitShown_;

    // Working copies.
    std::vector<uint8_t> genTypes_;
    std::vector<float> genProbs_;
    std::vector<uint8_t> accepted_;
    std::vector<DLaw> laws_;
    std::vector<uint8_t> transform_;
    DLaw intervalLaw_;
    DLaw batchLaw_;
    DLaw workLaw_;
    DLaw repairLaw_;
    // Request types of the grid rows, in order.
    std::vector<uint8_t> rowTypes_;
    int transformRow_ = -1;
};
