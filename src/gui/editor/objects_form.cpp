/*
 * Edits one object of a queuing model, or one request type, in a single dialog that changes its
 * panels to suit what is edited. Prepare notes the target, and showing the dialog runs FormShow,
 * which copies the model's values into the widgets and into working members such as genTypes_,
 * accepted_, laws_ and transform_. The click handlers change these working values and redraw the
 * lists from them. OK first commits an open transformation list, then checks the focused field and
 * the sums, and only then lets WriteBack store the result in the model; Cancel skips all of that.
 * EditedObject and EditedRequestType run the same dialog on a copy of the model and hand back the
 * changed record as bytes.
 */
#include "gui/editor/objects_form.h"

#include "analysis/application_data.h"
#include "engine/queuing_system.h"
#include "gui/common/dlaw_form.h"
#include "gui/common/field_check.h"
#include "gui/common/prompts.h"
#include "gui/editor/add_object_form.h"
#include "gui/editor/object_tree.h"
#include "gui/editor/objects_form_pages.h"
#include "stream/text_codec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A model file keeps a name in at most 255 bytes of CP1251.
constexpr int kMaxNameLength = 255;

const QString kWarning = QStringLiteral("Предупреждение");

// fromStdString decodes UTF-8, so the names and captions passed here have to be UTF-8; toStdString
// is the way back in WriteBack.
QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QString Caption(const DLaw& law) {
    return FromStd(LawCaption(law));
}

// Makes a spin box for values from minimum to maximum inclusive; Qt brings a value set outside
// that range to the nearer bound.
QSpinBox* ArrowSpin(int minimum, int maximum, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    // Only the arrows change the value, so the field never holds a number to check.
    spin->findChild<QLineEdit*>()->setReadOnly(true);
    return spin;
}

// A read-only law caption with its "Изменить" button.
QHBoxLayout* LawRow(QLineEdit*& edit, QPushButton*& button, QWidget* parent) {
    // Both widgets go back through the reference parameters, so the caller's fields are valid only
    // after this call. The returned layout has no parent until the caller adds it to its grid.
    edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    // The width is measured from a sample caption in the widget's own font, so a caption of about
    // that length is not cut off.
    edit->setMinimumWidth(
        edit->fontMetrics().horizontalAdvance(QStringLiteral("Норм. a=1.23 s=0.5")));
    button = new QPushButton(QStringLiteral("Изменить"), parent);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

// The row's caption names its field, and the button says which law it changes.
void NameLawRow(QLabel* caption, QLineEdit* edit, QPushButton* button) {
    caption->setBuddy(edit);
    button->setAccessibleName(QStringLiteral("Изменить: ") + caption->text().trimmed());
}

// The stated width, or more when the heading would not fit.
void FitColumn(QTableWidget* grid, int column, int width) {
    // The heading is null until the header labels are set, so the callers set the labels first;
    // without a heading the stated width is used alone.
    const QTableWidgetItem* heading = grid->horizontalHeaderItem(column);
    // The 20 extra pixels leave room around the text. With a stated width of 110, a heading 130
    // pixels wide needs 150 and gets 150, while one of 60 needs 80 and the column stays at 110.
    const int needed =
        heading != nullptr ? grid->fontMetrics().horizontalAdvance(heading->text()) + 20 : 0;
    grid->setColumnWidth(column, std::max(width, needed));
}

} // namespace

// Builds the widgets for all kinds of object once. The form is then used again for any of them,
// and FormShow decides at each showing which panels and tabs are visible.
TAccumulatorForm::TAccumulatorForm(Prompts& prompts, TDLawForm& lawForm, QWidget* parent)
    : QDialog(parent), prompts_(prompts), lawForm_(lawForm) {
    setObjectName(QStringLiteral("AccumulatorForm"));
    setWindowTitle(QStringLiteral("Объект СМО"));
    // Must exist before the routing pages and the type grid are made, because their constructors
    // take a reference to it.
    checks_ = new FieldCheck(this);

    auto* nameLabel = new QLabel(QStringLiteral("Наименование"), this);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    // CP1251 takes one byte per character, so a limit counted in characters is also the limit in
    // bytes.
    NameEdit->setMaxLength(kMaxNameLength);
    nameLabel->setBuddy(NameEdit);
    auto* top = new QHBoxLayout;
    top->addWidget(nameLabel);
    top->addWidget(NameEdit, 1);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The pages are made without a parent and addTab hands them to the tab widget. ParamsPage must
    // be there before the Create methods run, since they use it as the parent of their panels.
    ParamsPage = new QWidget;
    // The boolean tells the two uses of the page apart: true for the sources, false for the
    // receivers.
    SourcesPage = new TRoutingPage(prompts_, *checks_, true, nullptr);
    SourcesPage->setObjectName(QStringLiteral("SourcesPage"));
    ReceiversPage = new TRoutingPage(prompts_, *checks_, false, nullptr);
    ReceiversPage->setObjectName(QStringLiteral("ReceiversPage"));
    PageControl->addTab(ParamsPage, QStringLiteral("Параметры"));
    PageControl->addTab(SourcesPage, QStringLiteral("Источники"));
    PageControl->addTab(ReceiversPage, QStringLiteral("Приемники"));

    // These four calls create the panels that the layout below places and the WaitLimitEdit that
    // is registered with the checks further down, so they have to come first.
    CreateTypeArea();
    CreateGeneratorPanel();
    CreateQueuePanel();
    CreateChannelPanel();
    RefusalCheck = new QCheckBox(QStringLiteral("Использовать как сток отказов"), ParamsPage);
    // The box only shows whether this dispose takes the refusals; it cannot be ticked here and
    // WriteBack does not read it.
    RefusalCheck->setEnabled(false);
    PriorityPanel = new QWidget(ParamsPage);
    PrioritySpin = ArrowSpin(0, 250, PriorityPanel);
    PrioritySpin->setObjectName(QStringLiteral("PrioritySpin"));
    auto* priorityLayout = new QHBoxLayout(PriorityPanel);
    priorityLayout->setContentsMargins(0, 0, 0, 0);
    auto* priorityLabel = new QLabel(QStringLiteral("Приоритет"), PriorityPanel);
    priorityLabel->setBuddy(PrioritySpin);
    priorityLayout->addWidget(priorityLabel);
    priorityLayout->addWidget(PrioritySpin);
    priorityLayout->addStretch();

    auto* params = new QVBoxLayout(ParamsPage);
    params->setContentsMargins(8, 8, 8, 8);
    // The type lists take the height another page makes the dialog have, rather than a blank
    // band below the last control.
    params->addWidget(TypeArea, 1);
    params->addWidget(FlowGroup);
    params->addWidget(QueuePanel);
    params->addWidget(ChannelPanel);
    params->addWidget(RefusalCheck);
    params->addWidget(PriorityPanel);
    // For a dispose or a request type the type area is hidden, and this stretch then takes the
    // spare height and keeps the few controls at the top.
    params->addStretch();

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button OK is also clicked by Enter, which leaves the focus where it was;
    // OKButtonClick has to allow for that.
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OKButton);
    bottom->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl, 1);
    layout->addLayout(bottom);

    // A check function returns true when the text of its field may stand, and false after it has
    // shown the user a message.
    checks_->Add(NameEdit, [this] { return NameEditExit(); });
    checks_->Add(WaitLimitEdit, [this] { return WaitLimitEditExit(); });
    checks_->AddCloseButton(CancelButton);
    // OK is not tied to accept directly: OKButtonClick calls it only when the checks have passed
    // and the values are stored. Cancel goes straight to reject, so WriteBack never runs for it.
    connect(OKButton, &QPushButton::clicked, this, &TAccumulatorForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // tabBarClicked comes only from the user's clicks. CheckOnOk changes the page with
    // setCurrentWidget, which does not emit it, so the focus that CheckOnOk puts on the wrong
    // field is not pulled back to the name.
    connect(PageControl, &QTabWidget::tabBarClicked, this, [this](int index) {
        // A page shown again starts without an open cell editor.
        if (auto* page = qobject_cast<TRoutingPage*>(PageControl->widget(index))) {
            page->PageShown();
        }
        NameEdit->setFocus(Qt::OtherFocusReason);
    });
}

// Builds the grid of accepted types on the left, the list of rejected ones on the right and the
// four buttons that move types between them. FillTypeLists fills both sides; nothing here depends
// on the model.
void TAccumulatorForm::CreateTypeArea() {
    TypeArea = new QWidget(ParamsPage);
    TypeGrid = new ProbabilityGrid(prompts_, *checks_, TypeArea);
    TypeGrid->setObjectName(QStringLiteral("TypeGrid"));
    TypeGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TypeGrid->setColumnCount(3);
    // The name column takes whatever width the other columns leave, so it widens when one of them
    // is hidden.
    TypeGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    EqualTypesButton = new QPushButton(QStringLiteral("Установить равные вероятности"), TypeArea);
    EqualTypesButton->setObjectName(QStringLiteral("EqualTypesButton"));
    RejectedList = new QListWidget(TypeArea);
    RejectedList->setObjectName(QStringLiteral("RejectedList"));
    RejectedList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list is a child of the viewport, so the cell rectangle from visualItemRect can be used
    // for its geometry without converting coordinates.
    TransformCombo = new QComboBox(TypeGrid->viewport());
    TransformCombo->setObjectName(QStringLiteral("TransformCombo"));
    TransformCombo->setAccessibleName(QStringLiteral("Тип заявки после преобразования"));
    TransformCombo->hide();
    // Lets eventFilter see the focus leave the list, which is the moment the chosen type is
    // stored.
    TransformCombo->installEventFilter(this);

    auto makeButton = [this](const char* text, const char* name) {
        auto* button = new QPushButton(QString::fromLatin1(text), TypeArea);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedWidth(32);
        return button;
    };
    AcceptButton = makeButton("<", "AcceptButton");
    AcceptAllButton = makeButton("<<", "AcceptAllButton");
    RejectButton = makeButton(">", "RejectButton");
    RejectAllButton = makeButton(">>", "RejectAllButton");
    // The arrows say where the types go, which a screen reader cannot show.
    AcceptButton->setAccessibleName(QStringLiteral("Сделать выделенные типы допустимыми"));
    AcceptAllButton->setAccessibleName(QStringLiteral("Сделать все типы допустимыми"));
    RejectButton->setAccessibleName(QStringLiteral("Сделать выделенные типы недопустимыми"));
    RejectAllButton->setAccessibleName(QStringLiteral("Сделать все типы недопустимыми"));
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* button : {AcceptButton, AcceptAllButton, RejectButton, RejectAllButton}) {
        moves->addWidget(button);
    }
    moves->addStretch();

    auto* left = new QVBoxLayout;
    auto* acceptedLabel = new QLabel(QStringLiteral(" Допустимые типы заявок "), TypeArea);
    acceptedLabel->setBuddy(TypeGrid);
    // A grid or a list takes its name only from itself, not from the label beside it.
    TypeGrid->setAccessibleName(acceptedLabel->text().trimmed());
    left->addWidget(acceptedLabel);
    left->addWidget(TypeGrid, 1);
    left->addWidget(EqualTypesButton, 0, Qt::AlignLeft);
    auto* right = new QVBoxLayout;
    auto* rejectedLabel = new QLabel(QStringLiteral(" Недопустимые типы заявок "), TypeArea);
    rejectedLabel->setBuddy(RejectedList);
    RejectedList->setAccessibleName(rejectedLabel->text().trimmed());
    right->addWidget(rejectedLabel);
    right->addWidget(RejectedList, 1);
    auto* area = new QHBoxLayout(TypeArea);
    area->setContentsMargins(0, 0, 0, 0);
    // The factors 3 and 2 share the width left beside the buttons: of 500 spare pixels the grid
    // gets about 300 and the rejected list about 200.
    area->addLayout(left, 3);
    area->addLayout(moves);
    area->addLayout(right, 2);

    // The argument says whether to move all types or only the selected ones.
    connect(AcceptButton, &QPushButton::clicked, this, [this] { AcceptTypes(false); });
    connect(AcceptAllButton, &QPushButton::clicked, this, [this] { AcceptTypes(true); });
    connect(RejectButton, &QPushButton::clicked, this, [this] { RejectTypes(false); });
    connect(RejectAllButton, &QPushButton::clicked, this, [this] { RejectTypes(true); });
    connect(EqualTypesButton, &QPushButton::clicked, this,
            &TAccumulatorForm::EqualTypesButtonClick);
    // A single click serves the transformation column and a double click the law column; the two
    // handlers test the column, so they do not get in each other's way.
    connect(TypeGrid, &QTableWidget::cellClicked, this, &TAccumulatorForm::TypeGridClick);
    connect(TypeGrid, &QTableWidget::cellDoubleClicked, this, &TAccumulatorForm::TypeGridDblClick);
}

void TAccumulatorForm::CreateGeneratorPanel() {
    FlowGroup = new QGroupBox(QStringLiteral(" Поток событий "), ParamsPage);
    auto* grid = new QGridLayout(FlowGroup);
    auto* intervalLabel = new QLabel(QStringLiteral("Закон распределения интервалов"), FlowGroup);
    grid->addWidget(intervalLabel, 0, 0);
    // LawRow assigns IntervalEdit and IntervalButton, so their object names, buddy and connection
    // can only be set after this line. The batch row below works the same way.
    grid->addLayout(LawRow(IntervalEdit, IntervalButton, FlowGroup), 0, 1);
    auto* batchLabel = new QLabel(QStringLiteral("Число заявок при одном событии"), FlowGroup);
    grid->addWidget(batchLabel, 1, 0);
    grid->addLayout(LawRow(BatchEdit, BatchButton, FlowGroup), 1, 1);
    NameLawRow(intervalLabel, IntervalEdit, IntervalButton);
    NameLawRow(batchLabel, BatchEdit, BatchButton);
    grid->setColumnStretch(1, 1);
    IntervalEdit->setObjectName(QStringLiteral("IntervalEdit"));
    IntervalButton->setObjectName(QStringLiteral("IntervalButton"));
    BatchEdit->setObjectName(QStringLiteral("BatchEdit"));
    BatchButton->setObjectName(QStringLiteral("BatchButton"));
    // The law dialog changes the working copy intervalLaw_, not the generator, and the caption is
    // renewed only when that dialog was accepted.
    connect(IntervalButton, &QPushButton::clicked, this, [this] {
        if (EditLaw(intervalLaw_, false)) {
            IntervalEdit->setText(Caption(intervalLaw_));
        }
    });
    connect(BatchButton, &QPushButton::clicked, this, [this] {
        if (EditLaw(batchLaw_, false)) {
            BatchEdit->setText(Caption(batchLaw_));
        }
    });
}

void TAccumulatorForm::CreateQueuePanel() {
    QueuePanel = new QWidget(ParamsPage);

    auto* lengthGroup = new QGroupBox(QStringLiteral(" Длина очереди "), QueuePanel);
    LengthCheck = new QCheckBox(QStringLiteral("ограничена"), lengthGroup);
    LengthCheck->setObjectName(QStringLiteral("LengthCheck"));
    // The upper bound is the same 10000000 to which FillQueue cuts a stored limit, so the two must
    // be changed together.
    LengthSpin = ArrowSpin(1, 10000000, lengthGroup);
    LengthSpin->setObjectName(QStringLiteral("LengthSpin"));
    LengthSpin->setAccessibleName(QStringLiteral("Предельная длина очереди"));
    LengthSpin->setValue(10);
    auto* lengthLayout = new QHBoxLayout(lengthGroup);
    lengthLayout->addWidget(LengthCheck);
    lengthLayout->addWidget(LengthSpin, 1);

    auto* waitGroup =
        new QGroupBox(QStringLiteral(" Время ожидания заявки в очереди (t ожид.) "), QueuePanel);
    // Radio buttons with the same parent exclude one another. The wait rules and the disciplines
    // have different group boxes as parents, so a choice in one set does not clear the other.
    WaitNoneRadio = new QRadioButton(QStringLiteral("неограничено"), waitGroup);
    WaitRandomRadio = new QRadioButton(QStringLiteral("ограничено случайным значением"), waitGroup);
    WaitFixedRadio = new QRadioButton(QStringLiteral("ограничено предельным значением"), waitGroup);
    // The text is only a start value; FillQueue replaces it with the queue's own limit.
    WaitLimitEdit = new QLineEdit(QStringLiteral("10"), waitGroup);
    WaitLimitEdit->setObjectName(QStringLiteral("WaitLimitEdit"));
    WaitLimitEdit->setAccessibleName(QStringLiteral("Предельное время ожидания"));
    WaitLimitEdit->setMinimumWidth(60);
    WaitNoneRadio->setObjectName(QStringLiteral("WaitNoneRadio"));
    WaitRandomRadio->setObjectName(QStringLiteral("WaitRandomRadio"));
    WaitFixedRadio->setObjectName(QStringLiteral("WaitFixedRadio"));
    auto* waitLayout = new QVBoxLayout(waitGroup);
    waitLayout->addWidget(WaitNoneRadio);
    waitLayout->addWidget(WaitRandomRadio);
    auto* fixedRow = new QHBoxLayout;
    fixedRow->addWidget(WaitFixedRadio);
    fixedRow->addWidget(WaitLimitEdit, 1);
    waitLayout->addLayout(fixedRow);

    auto* disciplineGroup = new QGroupBox(QStringLiteral("Дисциплина выбора заявки "), QueuePanel);
    FifoRadio = new QRadioButton(QStringLiteral("FIFO"), disciplineGroup);
    LifoRadio = new QRadioButton(QStringLiteral("LIFO"), disciplineGroup);
    RandomRadio = new QRadioButton(QStringLiteral("Случайно"), disciplineGroup);
    LeastTimeRadio = new QRadioButton(
        QStringLiteral("По минимальному времени, оставшемуся до отказа"), disciplineGroup);
    PriorityCheck = new QCheckBox(QStringLiteral("С учетом приоритета заявок"), disciplineGroup);
    FifoRadio->setObjectName(QStringLiteral("FifoRadio"));
    LifoRadio->setObjectName(QStringLiteral("LifoRadio"));
    RandomRadio->setObjectName(QStringLiteral("RandomRadio"));
    LeastTimeRadio->setObjectName(QStringLiteral("LeastTimeRadio"));
    PriorityCheck->setObjectName(QStringLiteral("PriorityCheck"));
    auto* disciplineLayout = new QGridLayout(disciplineGroup);
    disciplineLayout->addWidget(FifoRadio, 0, 0);
    disciplineLayout->addWidget(LifoRadio, 0, 1);
    disciplineLayout->addWidget(RandomRadio, 0, 2);
    disciplineLayout->addWidget(LeastTimeRadio, 1, 0, 1, 3);
    disciplineLayout->addWidget(PriorityCheck, 2, 0, 1, 3);

    auto* layout = new QGridLayout(QueuePanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lengthGroup, 0, 0);
    layout->addWidget(disciplineGroup, 0, 1, 2, 1);
    layout->addWidget(waitGroup, 1, 0);

    // The signal is clicked, not toggled, so setChecked from the code does not run the handlers of
    // this panel. FillQueue therefore sets the enabled states and the column itself after loading
    // the values.
    connect(LengthCheck, &QCheckBox::clicked, this,
            [this] { LengthSpin->setEnabled(LengthCheck->isChecked()); });
    for (QRadioButton* radio : {WaitNoneRadio, WaitRandomRadio, WaitFixedRadio}) {
        connect(radio, &QRadioButton::clicked, this, &TAccumulatorForm::WaitRuleClick);
    }
    for (QRadioButton* radio : {FifoRadio, LifoRadio, RandomRadio, LeastTimeRadio}) {
        connect(radio, &QRadioButton::clicked, this, &TAccumulatorForm::DisciplineClick);
    }
}

void TAccumulatorForm::CreateChannelPanel() {
    ChannelPanel = new QWidget(ParamsPage);

    auto* serviceGroup = new QGroupBox(QStringLiteral(" Параметры обслуживания "), ChannelPanel);
    // At least one device, and at most 255 because WriteBack stores the count in a uint8_t.
    DeviceSpin = ArrowSpin(1, 255, serviceGroup);
    DeviceSpin->setObjectName(QStringLiteral("DeviceSpin"));
    TransformCheck = new QCheckBox(QStringLiteral("Преобразовывать тип заявки"), serviceGroup);
    TransformCheck->setObjectName(QStringLiteral("TransformCheck"));
    auto* serviceLayout = new QGridLayout(serviceGroup);
    auto* deviceLabel = new QLabel(QStringLiteral(" Число обслуживающих устройств"), serviceGroup);
    deviceLabel->setBuddy(DeviceSpin);
    serviceLayout->addWidget(deviceLabel, 0, 0);
    serviceLayout->addWidget(DeviceSpin, 0, 1);
    serviceLayout->addWidget(TransformCheck, 1, 0, 1, 2);

    auto* failureGroup = new QGroupBox(QStringLiteral(" Параметры отказа канала "), ChannelPanel);
    FailureCheck = new QCheckBox(QStringLiteral("Моделировать отказ канала"), failureGroup);
    FailureCheck->setObjectName(QStringLiteral("FailureCheck"));
    // Kept as a member, unlike the label of the repair row, because FailureCheckClick hides and
    // shows it together with its edit and button.
    WorkLabel = new QLabel(QStringLiteral("Время наработки до отказа"), failureGroup);
    auto* repairLabel = new QLabel(QStringLiteral("Время восстановления канала"), failureGroup);
    ReserveCheck = new QCheckBox(QStringLiteral("Использовать резервный канал"), failureGroup);
    ReserveCheck->setObjectName(QStringLiteral("ReserveCheck"));
    ReserveCombo = new QComboBox(failureGroup);
    ReserveCombo->setObjectName(QStringLiteral("ReserveCombo"));
    ReserveCombo->setAccessibleName(QStringLiteral("Резервный канал"));
    auto* failureLayout = new QGridLayout(failureGroup);
    failureLayout->addWidget(FailureCheck, 0, 0, 1, 2);
    failureLayout->addWidget(WorkLabel, 1, 0);
    failureLayout->addLayout(LawRow(WorkEdit, WorkButton, failureGroup), 1, 1);
    failureLayout->addWidget(repairLabel, 2, 0);
    failureLayout->addLayout(LawRow(RepairEdit, RepairButton, failureGroup), 2, 1);
    failureLayout->addWidget(ReserveCheck, 3, 0);
    failureLayout->addWidget(ReserveCombo, 3, 1);
    failureLayout->setColumnStretch(1, 1);
    NameLawRow(WorkLabel, WorkEdit, WorkButton);
    NameLawRow(repairLabel, RepairEdit, RepairButton);
    WorkEdit->setObjectName(QStringLiteral("WorkEdit"));
    WorkButton->setObjectName(QStringLiteral("WorkButton"));
    RepairEdit->setObjectName(QStringLiteral("RepairEdit"));
    RepairButton->setObjectName(QStringLiteral("RepairButton"));

    FailureRuleGroup =
        new QGroupBox(QStringLiteral(" В случае отказа канала заявки: "), ChannelPanel);
    // The four rules share one parent, so one choice releases the other. ReserveCheckClick relies
    // on this when it moves the choice to ToRefusalRadio.
    ToRefusalRadio = new QRadioButton(QStringLiteral("переходят в сток отказов"), FailureRuleGroup);
    ContinueRadio = new QRadioButton(QStringLiteral("продолжают обслуживаться в резервном канале"),
                                     FailureRuleGroup);
    RestartRadio = new QRadioButton(QStringLiteral("обслуживаются заново в резервном канале"),
                                    FailureRuleGroup);
    WaitRepairRadio = new QRadioButton(QStringLiteral("ожидают окончания восстановления канала"),
                                       FailureRuleGroup);
    ToRefusalRadio->setObjectName(QStringLiteral("ToRefusalRadio"));
    ContinueRadio->setObjectName(QStringLiteral("ContinueRadio"));
    RestartRadio->setObjectName(QStringLiteral("RestartRadio"));
    WaitRepairRadio->setObjectName(QStringLiteral("WaitRepairRadio"));
    // One column, so the rules read top to bottom in their order 0 to 3.
    auto* ruleLayout = new QVBoxLayout(FailureRuleGroup);
    for (QRadioButton* rule : {ToRefusalRadio, ContinueRadio, RestartRadio, WaitRepairRadio}) {
        ruleLayout->addWidget(rule);
    }

    auto* layout = new QGridLayout(ChannelPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(serviceGroup, 0, 0, Qt::AlignTop);
    layout->addWidget(failureGroup, 0, 1);
    layout->addWidget(FailureRuleGroup, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);

    // These handlers also run on the user's clicks only, which is why FillChannel calls
    // ReserveCheckClick and FailureCheckClick itself once the boxes are set.
    connect(TransformCheck, &QCheckBox::clicked, this, &TAccumulatorForm::TransformCheckClick);
    connect(FailureCheck, &QCheckBox::clicked, this, &TAccumulatorForm::FailureCheckClick);
    connect(ReserveCheck, &QCheckBox::clicked, this, &TAccumulatorForm::ReserveCheckClick);
    connect(WorkButton, &QPushButton::clicked, this, [this] {
        if (EditLaw(workLaw_, false)) {
            WorkEdit->setText(Caption(workLaw_));
        }
    });
    connect(RepairButton, &QPushButton::clicked, this, [this] {
        if (EditLaw(repairLaw_, false)) {
            RepairEdit->setText(Caption(repairLaw_));
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Showing

bool TAccumulatorForm::EditObject(CQueuingSystem& model, uint8_t object) {
    // Only the target is noted here; the fields are filled when ExecDialog shows the form. An
    // accepted edit has already been written into the given model when this returns true.
    Prepare(model, object, kNone);
    return prompts_.ExecDialog(this) == QDialog::Accepted;
}

bool TAccumulatorForm::EditRequestType(CQueuingSystem& model, uint8_t requestType) {
    // With kNone as the object, Prepare keeps the request type as the target.
    Prepare(model, kNone, requestType);
    return prompts_.ExecDialog(this) == QDialog::Accepted;
}

std::optional<RecordBytes> TAccumulatorForm::EditedObject(CQueuingSystem& model, uint8_t object) {
    // The dialog edits this copy, so the given model keeps its values even after OK and the change
    // leaves only as the returned record.
    std::unique_ptr<CQueuingSystem> copy = CopyThroughBytes(model);
    // A failed copy or an index past the end gives nullopt without opening the dialog, the same
    // result as Cancel. The null test has to stay first, as the second test uses the copy.
    if (copy == nullptr || object >= copy->ObjectCount()) {
        return std::nullopt;
    }
    const bool accepted = EditObject(*copy, object);
    // The copy goes with this call.
    model_ = nullptr;
    if (!accepted) {
        return std::nullopt;
    }
    // WriteBack ran before the dialog closed, so the copy already holds the new values under the
    // same index.
    return ObjectRecord(*copy, object);
}

std::optional<RecordBytes> TAccumulatorForm::EditedRequestType(CQueuingSystem& model,
                                                               uint8_t requestType) {
    // Works like EditedObject: edit a copy, then return the record of the request type, or nullopt
    // when the copy fails, the index is out of range or the user cancels.
    std::unique_ptr<CQueuingSystem> copy = CopyThroughBytes(model);
    if (copy == nullptr || requestType >= copy->RequestTypeCount()) {
        return std::nullopt;
    }
    const bool accepted = EditRequestType(*copy, requestType);
    // The copy is destroyed on return and model_ must not go on pointing at it. Null is the state
    // that FormShow, NameEditExit and OKButtonClick test for.
    model_ = nullptr;
    if (!accepted) {
        return std::nullopt;
    }
    return RequestTypeRecord(*copy, requestType);
}

// Leaves at most one of object_ and requestType_ different from kNone, and a valid object wins.
// With 5 objects and 3 request types, (kNone, 2) selects request type 2, (4, 2) selects object 4
// and drops the type, and (kNone, 3) selects nothing.
void TAccumulatorForm::Prepare(CQueuingSystem& model, uint8_t object, uint8_t requestType) {
    model_ = &model;
    object_ = object < model.ObjectCount() ? object : kNone;
    requestType_ = object_ == kNone && requestType < model.RequestTypeCount() ? requestType : kNone;
}

// The values are loaded before the base class handles the event, so the form has its final panels
// and size when it appears. Prepare must have run by then.
void TAccumulatorForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

// Loads the target into the form. The form is reused, so what the last edit left in the working
// lists is cleared first, then the kind is found, the panels are switched and the Fill method for
// that kind runs.
void TAccumulatorForm::FormShow() {
    genTypes_.clear();
    genProbs_.clear();
    accepted_.clear();
    laws_.clear();
    transform_.clear();
    rowTypes_.clear();
    TransformCombo->hide();
    // A row of -1 means that no transformation is being chosen.
    transformRow_ = -1;
    // Without a model the form appears with empty working lists, and OKButtonClick then does
    // nothing.
    if (model_ == nullptr) {
        return;
    }
    const CQSObject* object = object_ != kNone ? model_->Object(object_) : nullptr;
    if (object != nullptr) {
        // A kind other than generator, queue or channel is treated as a dispose. The casts in the
        // Fill methods and in WriteBack depend on this mapping.
        edited_ = object->kind == okGenerator ? Edited::Generator
                  : object->kind == okQueue   ? Edited::Queue
                  : object->kind == okChannel ? Edited::Channel
                                              : Edited::Dispose;
        // Remembered so that NameEditExit can pass an unchanged name; otherwise the object would
        // be found in the model under its own name and refused.
        nameAtOpening_ = FromStd(object->name);
        // A dispose has no receivers, and its receivers tab is hidden below.
        if (edited_ != Edited::Dispose) {
            ReceiversPage->Fill(*model_, object->receivers, object->receiverProbs, object->routing);
        }
    } else {
        edited_ = Edited::RequestType;
        nameAtOpening_ =
            requestType_ != kNone ? FromStd(model_->RequestType(requestType_)->name) : QString();
    }
    NameEdit->setText(nameAtOpening_);

    // The titles are picked by the numeric value of edited_, so their order must follow the order
    // of the values in Edited.
    static const char* const captions[] = {"Генератор заявок", "Накопитель", "Канал", "Сток",
                                           "Тип заявки"};
    setWindowTitle(QString::fromUtf8(captions[static_cast<int>(edited_)]));
    // The three kinds that handle request types are also the ones with receivers, so this one flag
    // controls both the type area and the receivers tab.
    const bool types =
        edited_ == Edited::Generator || edited_ == Edited::Queue || edited_ == Edited::Channel;
    PageControl->setTabVisible(PageControl->indexOf(SourcesPage), edited_ == Edited::Channel);
    PageControl->setTabVisible(PageControl->indexOf(ReceiversPage), types);
    // Pages without a tab must not make the dialog grow.
    for (QWidget* page :
         {static_cast<QWidget*>(SourcesPage), static_cast<QWidget*>(ReceiversPage)}) {
        const bool visible = PageControl->isTabVisible(PageControl->indexOf(page));
        const auto policy = visible ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
    // The last edit may have ended on another tab, perhaps one that is now hidden.
    PageControl->setCurrentWidget(ParamsPage);
    TypeArea->setVisible(types);
    FlowGroup->setVisible(edited_ == Edited::Generator);
    QueuePanel->setVisible(edited_ == Edited::Queue);
    ChannelPanel->setVisible(edited_ == Edited::Channel);
    RefusalCheck->setVisible(edited_ == Edited::Dispose);
    PriorityPanel->setVisible(edited_ == Edited::RequestType);
    EqualTypesButton->setVisible(edited_ == Edited::Generator);

    // At least this high; taller when another page makes the dialog so.
    TypeArea->setMaximumHeight(QWIDGETSIZE_MAX);
    switch (edited_) {
    case Edited::Generator:
        TypeArea->setMinimumHeight(200);
        FillGenerator();
        break;
    case Edited::Queue:
        TypeArea->setMinimumHeight(160);
        FillQueue();
        break;
    case Edited::Channel:
        TypeArea->setMinimumHeight(170);
        FillChannel();
        break;
    case Edited::Dispose:
        // Compares addresses: the box is ticked only when the model's refusal dispose is this very
        // object. The object is not null here, so a null refusal dispose leaves it clear.
        RefusalCheck->setChecked(object == model_->RefusalDispose());
        break;
    case Edited::RequestType:
        PrioritySpin->setValue(requestType_ != kNone ? model_->RequestType(requestType_)->priority
                                                     : 0);
        break;
    }
    // Comes after the panels are switched and filled, because the size is read from the visible
    // widgets and from the failure and transformation boxes.
    FitSize();
    NameEdit->setFocus(Qt::OtherFocusReason);
}

// Copies the generator's mix and laws into the working members. genTypes_ and genProbs_ run in
// parallel: entry i of one belongs to entry i of the other, and both to row i of the grid.
void TAccumulatorForm::FillGenerator() {
    const auto* generator = static_cast<const CGenerator*>(model_->Object(object_));
    genTypes_ = generator->types;
    genProbs_ = generator->typeProbs;
    // Makes the two lists equally long: with 3 types and 2 stored probabilities the third type
    // gets 0, and surplus probabilities are cut off.
    genProbs_.resize(genTypes_.size(), 0.0f);
    intervalLaw_ = generator->intervalLaw;
    batchLaw_ = generator->batchLaw;
    IntervalEdit->setText(Caption(intervalLaw_));
    BatchEdit->setText(Caption(batchLaw_));
    TypeGrid->setColumnCount(2);
    TypeGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Наименование"), QStringLiteral("Вероятность")});
    // A queue shown earlier may have left this column hidden.
    TypeGrid->setColumnHidden(1, false);
    FitColumn(TypeGrid, 1, 80);
    FillTypeLists();
}

// Loads the queue into the panel. The enabled states and the hidden column depend on the radio
// buttons, so they are set at the end, after the choices are made.
void TAccumulatorForm::FillQueue() {
    const auto* queue = static_cast<const CQueue*>(model_->Object(object_));
    const uint8_t n = model_->RequestTypeCount();
    accepted_ = queue->admitted;
    // A request type without a stored flag counts as admitted: flags 1, 0 in a model with three
    // types become 1, 0, 1. The laws below are filled up with default ones, so both lists can be
    // indexed by type number.
    accepted_.resize(n, 1);
    laws_ = queue->waitLimitLaws;
    laws_.resize(n, DLaw{});

    LengthCheck->setChecked(queue->lengthLimited != 0);
    // WriteBack stores 0 for an unlimited queue, and such a queue shows 10 as a starting value. A
    // limit of 25 shows 25, and 20000000 shows 10000000; cutting it before the cast also keeps
    // large unsigned values from turning negative.
    LengthSpin->setValue(queue->lengthLimit >= 1
                             ? static_cast<int>(std::min<uint32_t>(queue->lengthLimit, 10000000))
                             : 10);
    LengthSpin->setEnabled(LengthCheck->isChecked());
    (queue->waitLimitRule == wlRandom  ? WaitRandomRadio
     : queue->waitLimitRule == wlFixed ? WaitFixedRadio
                                       : WaitNoneRadio)
        ->setChecked(true);
    WaitLimitEdit->setText(FromStd(FormatValue(queue->waitLimit)));
    // WriteBack parses the field only when its text differs from this one, so a limit the user did
    // not touch keeps the exact stored number instead of one read back from the formatted text.
    waitLimitShown_ = WaitLimitEdit->text();
    (queue->selectionRule == srLifo            ? LifoRadio
     : queue->selectionRule == srRandom        ? RandomRadio
     : queue->selectionRule == srLeastTimeLeft ? LeastTimeRadio
                                               : FifoRadio)
        ->setChecked(true);
    PriorityCheck->setChecked(queue->usePriority != 0);

    TypeGrid->setColumnCount(2);
    TypeGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Наименование"), QStringLiteral("Ограничение t ожид.")});
    TypeGrid->setColumnHidden(1, false);
    FitColumn(TypeGrid, 1, 110);
    FillTypeLists();
    WaitLimitEdit->setEnabled(WaitFixedRadio->isChecked());
    // Choosing by the time left needs a random wait limit, but a queue that already has this
    // discipline keeps the button enabled on opening. WaitRuleClick is stricter after a click.
    LeastTimeRadio->setEnabled(WaitRandomRadio->isChecked() || LeastTimeRadio->isChecked());
    // The laws in this column apply only to the random wait rule, so the column is shown for that
    // rule alone.
    TypeGrid->setColumnHidden(1, !WaitRandomRadio->isChecked());
    PriorityCheck->setEnabled(FifoRadio->isChecked() || LifoRadio->isChecked());
}

// Loads the channel into the panel and both routing pages' companion data here, with accepted_,
// laws_ and transform_ brought to one entry per request type.
void TAccumulatorForm::FillChannel() {
    const auto* channel = static_cast<const CChannel*>(model_->Object(object_));
    const uint8_t n = model_->RequestTypeCount();
    accepted_ = channel->accepted;
    accepted_.resize(n, 1);
    laws_ = channel->serviceLaws;
    laws_.resize(n, DLaw{});
    transform_.resize(n);
    // A type with no stored target, or one past the last type, is mapped to itself. With three
    // types and a stored list of 2, 7 the result is 2, 1, 2: the 7 is out of range and the third
    // entry is absent.
    for (uint8_t t = 0; t < n; ++t) {
        transform_[t] =
            t < channel->transform.size() && channel->transform[t] < n ? channel->transform[t] : t;
    }
    SourcesPage->Fill(*model_, channel->sources, channel->sourceProbs, channel->sourceRule);

    DeviceSpin->setValue(std::max<int>(channel->deviceCount, 1));
    TransformCheck->setChecked(channel->transformOn != 0);
    FailureCheck->setChecked(channel->failuresOn != 0);
    workLaw_ = channel->workLaw;
    repairLaw_ = channel->repairLaw;
    WorkEdit->setText(Caption(workLaw_));
    RepairEdit->setText(Caption(repairLaw_));

    QStringList others;
    // Collects the names of the other channels; a channel cannot be its own reserve.
    for (uint8_t i = 0; i < model_->ObjectCount(); ++i) {
        if (i != object_ && model_->Object(i)->kind == okChannel) {
            others.append(FromStd(model_->Object(i)->name));
        }
    }
    // After sorting, a position in the list says nothing about the object's index, so the reserve
    // is looked up by name both here and in WriteBack.
    SortRussian(others);
    ReserveCombo->clear();
    ReserveCombo->addItems(others);
    // The stored reserve counts only if it is an existing object, is not this channel and is
    // itself a channel. Anything else is shown as no reserve.
    const bool hasReserve = channel->reserve < model_->ObjectCount() &&
                            channel->reserve != object_ &&
                            model_->Object(channel->reserve)->kind == okChannel;
    // With no other channel in the model there is nothing to choose, so the box is cleared and
    // disabled.
    ReserveCheck->setEnabled(!others.isEmpty());
    ReserveCheck->setChecked(!others.isEmpty() && hasReserve);
    ReserveCombo->setEnabled(ReserveCheck->isChecked());
    // Without a valid reserve the first name is offered. If the list is empty the current index
    // stays at -1, which WriteBack turns into kNone.
    ReserveCombo->setCurrentIndex(
        hasReserve ? others.indexOf(FromStd(model_->Object(channel->reserve)->name)) : 0);
    (channel->failureRule == frContinueInReserve  ? ContinueRadio
     : channel->failureRule == frRestartInReserve ? RestartRadio
     : channel->failureRule == frWaitForRepair    ? WaitRepairRadio
                                                  : ToRefusalRadio)
        ->setChecked(true);

    TypeGrid->setColumnCount(3);
    TypeGrid->setHorizontalHeaderLabels({QStringLiteral("Наименование"),
                                         QStringLiteral("Закон обслуживания"),
                                         QStringLiteral("Преобразование")});
    TypeGrid->setColumnHidden(1, false);
    TypeGrid->setColumnHidden(2, false);
    FitColumn(TypeGrid, 1, 120);
    FitColumn(TypeGrid, 2, 140);
    TypeGrid->setColumnHidden(2, !TransformCheck->isChecked());
    TransformCombo->clear();
    // The types are added in model order and must not be sorted: TypeGridClick and CommitTransform
    // use the position in this list as the type number.
    for (uint8_t t = 0; t < n; ++t) {
        TransformCombo->addItem(FromStd(model_->RequestType(t)->name));
    }
    FillTypeLists();
    // Runs after the failure rule is set, so a rule that needs a reserve falls back to
    // ToRefusalRadio when the channel has none.
    ReserveCheckClick();
    // Shows or hides the failure controls to match the loaded box, then fits the dialog's size.
    FailureCheckClick();
}

// Rebuilds the grid and the rejected list from the working members; called on loading and after
// each move of types. With four types and accepted_ of 1, 0, 1, 0 the grid rows stand for types 0
// and 2, and the list holds 1 and 3.
void TAccumulatorForm::FillTypeLists() {
    // The rows are about to be replaced, so an open cell editor or transformation list would end
    // up over a row that stands for another type.
    TypeGrid->CloseEditor();
    TransformCombo->hide();
    transformRow_ = -1;
    const bool generator = edited_ == Edited::Generator;
    const uint8_t n = model_->RequestTypeCount();
    rowTypes_.clear();
    // Marks the types that have a grid row; the unmarked ones go to the rejected list, so a type
    // appears on one side only.
    std::vector<uint8_t> taken(n, 0);
    if (generator) {
        // A generator keeps the order of its own list, because the rows must match genProbs_. An
        // index past the last type still gets a row, with an empty name, so the rows do not slip.
        for (const uint8_t t : genTypes_) {
            rowTypes_.push_back(t);
            if (t < n) {
                taken[t] = 1;
            }
        }
    } else {
        // A queue or a channel lists its accepted types by ascending type number.
        for (uint8_t t = 0; t < n; ++t) {
            if (accepted_[t] != 0) {
                rowTypes_.push_back(t);
                taken[t] = 1;
            }
        }
    }
    // The grid gets the address of genProbs_, the vector that CheckOnOk sums and WriteBack stores.
    // A queue or a channel has no type probabilities and passes null.
    TypeGrid->SetProbabilities(generator ? &genProbs_ : nullptr);
    TypeGrid->SetEditable(generator);
    TypeGrid->clearContents();
    // At least one row is kept, so an empty list shows a blank row. rowTypes_ has no entry for it,
    // and RowType answers kNone there.
    TypeGrid->setRowCount(std::max<int>(static_cast<int>(rowTypes_.size()), 1));
    for (size_t row = 0; row < rowTypes_.size(); ++row) {
        const uint8_t t = rowTypes_[row];
        const int r = static_cast<int>(row);
        TypeGrid->setItem(
            r, 0, new QTableWidgetItem(t < n ? FromStd(model_->RequestType(t)->name) : QString()));
        if (generator) {
            TypeGrid->setItem(r, 1, new QTableWidgetItem(FromStd(FormatValue(genProbs_[row]))));
        } else if (t < n) {
            // laws_ and transform_ are indexed by type number, genProbs_ above by row.
            TypeGrid->setItem(r, 1, new QTableWidgetItem(Caption(laws_[t])));
            if (edited_ == Edited::Channel) {
                TypeGrid->setItem(
                    r, 2, new QTableWidgetItem(FromStd(model_->RequestType(transform_[t])->name)));
            }
        }
    }
    RejectedList->clear();
    for (uint8_t t = 0; t < n; ++t) {
        if (taken[t] == 0) {
            auto* entry = new QListWidgetItem(FromStd(model_->RequestType(t)->name));
            // The type number travels with the entry, since the sorting below breaks the link
            // between position and type. AcceptTypes reads it back.
            entry->setData(Qt::UserRole, t);
            RejectedList->addItem(entry);
        }
    }
    // The list is sorted the way the tree and the other name lists are.
    QStringList names;
    for (int i = 0; i < RejectedList->count(); ++i) {
        names.append(RejectedList->item(i)->text());
    }
    SortRussian(names);
    // Puts the entries in the order of the sorted names: for each place the first entry with that
    // name, from there on, is moved up. Entries B, C, A with the names A, B, C take A from place 2
    // to place 0, and the rest already fits.
    for (int i = 0; i < names.size(); ++i) {
        for (int j = i; j < RejectedList->count(); ++j) {
            if (RejectedList->item(j)->text() == names[i]) {
                // The entry itself is moved, not recreated, so it keeps its type number. The
                // search starts at i, so two equal names pick two different entries.
                RejectedList->insertItem(i, RejectedList->takeItem(j));
                break;
            }
        }
    }
}

// Gives the dialog a fixed size for the kind being edited and for the sections now visible. The
// handlers that show or hide sections call it again.
void TAccumulatorForm::FitSize() {
    int width = 300;
    int minimumHeight = 0;
    switch (edited_) {
    case Edited::Generator:
        width = 530;
        break;
    case Edited::Queue:
        width = 550;
        break;
    case Edited::Channel:
        width = 540;
        // A channel is 540 wide, 623 with failures, 663 with transformation and also 663 with
        // both, as the larger width wins.
        if (FailureCheck->isChecked()) {
            width = std::max(width, 623);
        }
        if (TransformCheck->isChecked()) {
            width = std::max(width, 663);
        }
        break;
    case Edited::Dispose:
        minimumHeight = 150;
        break;
    case Edited::RequestType:
        minimumHeight = 160;
        break;
    }
    // The fixed size from the last call must be lifted first, or it would hold the layout to the
    // old size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Sections just shown or hidden: their layouts must take the change in before the sizes
    // are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Nested layouts keep their computed sizes, so they are told to work them out again before the
    // main layout is asked.
    for (QLayout* nested : findChildren<QLayout*>()) {
        nested->invalidate();
    }
    layout()->invalidate();
    layout()->activate();
    // The hint may be smaller than what the layout needs at least; the larger of the two is taken.
    const QSize hint = layout()->totalSizeHint().expandedTo(layout()->totalMinimumSize());
    // The width comes from the table above and grows only when the layout cannot do with it. The
    // height follows the contents: a dispose with a hint of 120 becomes 150 high, a generator with
    // a hint of 420 stays at 420.
    setFixedSize(std::max(width, layout()->totalMinimumSize().width()),
                 std::max(minimumHeight, hint.height()));
}

// ---------------------------------------------------------------------------------------------
// Editing

uint8_t TAccumulatorForm::RowType(int row) const {
    // Answers kNone for row -1 and for the blank row of an empty list, so the callers can pass any
    // row number without testing it first.
    return row >= 0 && row < static_cast<int>(rowTypes_.size()) ? rowTypes_[row] : kNone;
}

// Moves the selected or all rejected types to the accepted side, in the working members only.
void TAccumulatorForm::AcceptTypes(bool all) {
    // The numbers are gathered before anything changes, because FillTypeLists clears the list they
    // are read from.
    std::vector<uint8_t> chosen;
    for (int i = 0; i < RejectedList->count(); ++i) {
        if (all || RejectedList->item(i)->isSelected()) {
            chosen.push_back(
                static_cast<uint8_t>(RejectedList->item(i)->data(Qt::UserRole).toInt()));
        }
    }
    if (chosen.empty()) {
        return;
    }
    if (edited_ == Edited::Generator) {
        // A new type starts with probability 0, so the sum stays as it was until the user enters a
        // value or sets equal ones.
        for (const uint8_t t : chosen) {
            genTypes_.push_back(t);
            genProbs_.push_back(0.0f);
        }
        // By the names' character codes, as the model file stores them.
        std::vector<std::pair<std::string, size_t>> order;
        // The position is stored beside the name so that types and probabilities can be rearranged
        // together. If types 4 and 1 with 0.7 and 0 have names that sort the other way round, the
        // result is 1 and 4 with 0 and 0.7.
        for (size_t i = 0; i < genTypes_.size(); ++i) {
            order.emplace_back(Utf8ToCp1251(model_->RequestType(genTypes_[i])->name), i);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<uint8_t> types;
        std::vector<float> probs;
        for (const auto& entry : order) {
            types.push_back(genTypes_[entry.second]);
            probs.push_back(genProbs_[entry.second]);
        }
        genTypes_ = std::move(types);
        genProbs_ = std::move(probs);
    } else {
        for (const uint8_t t : chosen) {
            accepted_[t] = 1;
        }
    }
    FillTypeLists();
}

// Moves the selected or all accepted types to the rejected side. The flags are gathered per row
// first, starting as true when all types are to go.
void TAccumulatorForm::RejectTypes(bool all) {
    std::vector<bool> rows(rowTypes_.size(), all);
    if (!all) {
        for (const QModelIndex& index : TypeGrid->selectionModel()->selectedRows()) {
            // The blank row of an empty list can be selected too, but has no entry in rows.
            if (index.row() < static_cast<int>(rows.size())) {
                rows[index.row()] = true;
            }
        }
    }
    if (edited_ == Edited::Generator) {
        // Goes from the last row to the first, since erasing an entry shifts those after it. With
        // rows 0 and 2 marked, 2 goes first and 0 is still in its place.
        for (size_t row = rows.size(); row-- > 0;) {
            if (rows[row]) {
                genTypes_.erase(genTypes_.begin() + static_cast<std::ptrdiff_t>(row));
                genProbs_.erase(genProbs_.begin() + static_cast<std::ptrdiff_t>(row));
            }
        }
    } else {
        for (size_t row = 0; row < rows.size(); ++row) {
            if (rows[row]) {
                // Only the flag is cleared. The type's law and transformation stay in laws_ and
                // transform_, so a type accepted again in the same dialog has them back.
                accepted_[rowTypes_[row]] = 0;
            }
        }
    }
    FillTypeLists();
}

void TAccumulatorForm::EqualTypesButtonClick() {
    // An empty mix has nothing to share and would lead to a division by zero.
    if (genTypes_.empty()) {
        return;
    }
    // Four types get 0.25 each. For counts such as 3 the share is rounded, which the tolerance in
    // CheckOnOk is there to absorb.
    const float each = 1.0f / static_cast<float>(genTypes_.size());
    std::fill(genProbs_.begin(), genProbs_.end(), each);
    TypeGrid->ShowProbabilities();
}

// Opens the transformation list over the clicked cell. Only a channel with transformation switched
// on has it, and only in column 2 of a row that stands for a type.
void TAccumulatorForm::TypeGridClick(int row, int column) {
    const uint8_t t = RowType(row);
    if (edited_ != Edited::Channel || column != 2 || t == kNone || !TransformCheck->isChecked()) {
        return;
    }
    transformRow_ = row;
    QRect cell = TypeGrid->visualItemRect(TypeGrid->item(row, column));
    cell.setWidth(cell.width() + 2);
    // The list is at least as high as it needs to be, even when the row is lower, and then covers
    // part of the next row.
    TransformCombo->setGeometry(cell.x(), cell.y(), cell.width(),
                                std::max(cell.height(), TransformCombo->sizeHint().height()));
    // Position and type number are the same in this list, as FillChannel adds the types in model
    // order.
    TransformCombo->setCurrentIndex(transform_[t]);
    TransformCombo->show();
    // The list must have the focus, because losing it is what makes eventFilter store the choice.
    TransformCombo->setFocus(Qt::MouseFocusReason);
}

// Stores the chosen target type for the open row and closes the list. Called when the focus leaves
// the list and from OKButtonClick.
void TAccumulatorForm::CommitTransform() {
    const uint8_t t = RowType(transformRow_);
    if (t != kNone && TransformCombo->currentIndex() >= 0) {
        transform_[t] = static_cast<uint8_t>(TransformCombo->currentIndex());
        TypeGrid->item(transformRow_, 2)->setText(TransformCombo->currentText());
    }
    // The row is reset before the list is hidden. If hiding moves the focus and leads here again,
    // RowType answers kNone and nothing is written twice.
    transformRow_ = -1;
    TransformCombo->hide();
}

bool TAccumulatorForm::eventFilter(QObject* watched, QEvent* event) {
    // Opening the drop-down part also takes the focus away, with the popup reason, and must not
    // end the choice. The visibility test skips a list that is already closed.
    if (watched == TransformCombo && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
        TransformCombo->isVisible()) {
        CommitTransform();
    }
    // The event is passed on in every case, so the list still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// Opens the law dialog for column 1. For a queue it does so only under the random wait rule; for a
// generator this column holds probabilities, which the grid edits itself.
void TAccumulatorForm::TypeGridDblClick(int row, int column) {
    const uint8_t t = RowType(row);
    if (t == kNone || column != 1) {
        return;
    }
    if (edited_ == Edited::Queue && WaitRandomRadio->isChecked()) {
        if (EditLaw(laws_[t], false)) {
            TypeGrid->item(row, 1)->setText(Caption(laws_[t]));
        }
    } else if (edited_ == Edited::Channel) {
        // A service may take no time at all.
        if (EditLaw(laws_[t], true)) {
            TypeGrid->item(row, 1)->setText(Caption(laws_[t]));
        }
    }
}

// Runs the shared law dialog on a copy of the law and returns whether it was accepted. On Cancel
// the caller's law is left as it was.
bool TAccumulatorForm::EditLaw(DLaw& law, bool zeroAllowed) {
    lawForm_.editedLaw = law;
    lawForm_.zeroAllowed = zeroAllowed ? 1 : 0;
    const bool ok = prompts_.ExecDialog(&lawForm_) == QDialog::Accepted;
    // The dialog object serves many laws, so the permission is taken back at once and does not
    // carry over to the next one.
    lawForm_.zeroAllowed = 0;
    if (ok) {
        law = lawForm_.editedLaw;
    }
    return ok;
}

// Brings the controls that depend on the wait rule in line with it: the limit field belongs to the
// fixed rule, the law column and the least-time discipline to the random one.
void TAccumulatorForm::WaitRuleClick() {
    const bool random = WaitRandomRadio->isChecked();
    WaitLimitEdit->setEnabled(WaitFixedRadio->isChecked());
    LeastTimeRadio->setEnabled(random);
    // Disabling a radio button does not clear it, so the choice is moved to FIFO; otherwise a
    // discipline without its random limit would be stored.
    if (!random && LeastTimeRadio->isChecked()) {
        FifoRadio->setChecked(true);
    }
    TypeGrid->setColumnHidden(1, !random);
    // setChecked does not emit clicked, so the priority box has to be updated here after a move to
    // FIFO.
    DisciplineClick();
}

void TAccumulatorForm::DisciplineClick() {
    // Priorities combine only with FIFO and LIFO. The box keeps its tick while disabled, so
    // returning to one of them shows the former choice.
    PriorityCheck->setEnabled(FifoRadio->isChecked() || LifoRadio->isChecked());
}

void TAccumulatorForm::TransformCheckClick() {
    TypeGrid->setColumnHidden(2, !TransformCheck->isChecked());
    if (!TransformCheck->isChecked()) {
        // The list lies over a column that has just disappeared, so it is closed with it. The
        // targets in transform_ are kept in case the box is ticked again.
        TransformCombo->hide();
        transformRow_ = -1;
    }
    // The width depends on this box: 663 with the column, 540 or 623 without it.
    FitSize();
}

// Shows the failure rules and the work time row only when failures are modelled, then fits the
// dialog to the new height and width.
void TAccumulatorForm::FailureCheckClick() {
    const bool failures = FailureCheck->isChecked();
    FailureRuleGroup->setVisible(failures);
    WorkLabel->setVisible(failures);
    WorkEdit->setVisible(failures);
    WorkButton->setVisible(failures);
    FitSize();
}

void TAccumulatorForm::ReserveCheckClick() {
    const bool reserve = ReserveCheck->isChecked();
    ReserveCombo->setEnabled(reserve);
    ContinueRadio->setEnabled(reserve);
    RestartRadio->setEnabled(reserve);
    // Continuing or restarting in the reserve makes no sense without one, so either choice falls
    // back to sending the requests to the refusal dispose.
    if (!reserve && (ContinueRadio->isChecked() || RestartRadio->isChecked())) {
        ToRefusalRadio->setChecked(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Checks

bool TAccumulatorForm::NameEditExit() {
    const QString name = NameEdit->text();
    // The unchanged name passes without a search, as the search would find the edited item itself.
    if (model_ == nullptr || name == nameAtOpening_) {
        return true;
    }
    // An empty text means that no objection was found. The searches below run only while it is
    // empty, so the user gets one message at a time.
    QString text = BadNameWarning(name);
    const std::string utf8 = name.toStdString();
    // Objects are compared with objects only and request types with request types only, so an
    // object and a request type may share a name.
    if (text.isEmpty() && edited_ != Edited::RequestType && model_->FindObject(utf8) != nullptr)
        text = QStringLiteral("Объект с именем \"") + name + QStringLiteral("\" уже существует.");
    if (text.isEmpty() && edited_ == Edited::RequestType &&
        model_->FindRequestType(utf8) != nullptr)
        text =
            QStringLiteral("Тип заявки с именем \"") + name + QStringLiteral("\" уже существует.");
    if (text.isEmpty())
        return true;
    prompts_.Message(this, MessageIcon::Warning, kWarning, text, mbYes | mbNo);
    return false;
}

// Checks the typed wait limit on its own: "abc" is refused as no number and "-1" as below 0. A 0
// passes here, but CheckOnOk stops it when the fixed rule is chosen.
bool TAccumulatorForm::WaitLimitEditExit() {
    float value = 0.0f;
    const QString text = WaitLimitEdit->text();
    QString message;
    if (!ParseTypedNumber(text.toStdString(), value)) {
        message = QStringLiteral("Значение \"") + text +
                  QStringLiteral("\" не является вещественным числом.\n"
                                 "Пожалуйста, введите корректное значение.");
    } else if (value < 0.0f) {
        message = QStringLiteral("Предельное значение времени ожидания не может быть меньше 0.\n"
                                 "Пожалуйста, введите корректное значение.");
    } else {
        return true;
    }
    prompts_.Message(this, MessageIcon::Warning, kWarning, message, mbOk);
    return false;
}

// The text in what is set into the middle of the sentence, so it has to be a phrase in the
// genitive that says which probabilities are meant.
void TAccumulatorForm::WarnSum(const QString& what, float sum) {
    prompts_.Message(this, MessageIcon::Warning, kWarning,
                     QStringLiteral("Сумма вероятностей ") + what +
                         QStringLiteral(" имеет некорректное значение: ") +
                         FromStd(FormatValue(sum)) +
                         QStringLiteral(".\nУстановите значения вероятностей таким образом, "
                                        "чтобы сумма была равна 1."),
                     mbOk);
}

// Makes the checks that concern the object as a whole. The first one that fails brings its page to
// the front, puts the focus on the field and ends the run, so the user deals with one problem at a
// time. model_ must not be null.
bool TAccumulatorForm::CheckOnOk() {
    const float tolerance = model_->probTolerance;
    float sum = 0.0f;
    if (edited_ == Edited::Generator || edited_ == Edited::Queue || edited_ == Edited::Channel) {
        // SumValid also returns the sum it found, which the warning quotes.
        if (!ReceiversPage->SumValid(tolerance, sum)) {
            PageControl->setCurrentWidget(ReceiversPage);
            ReceiversPage->Grid->setFocus(Qt::OtherFocusReason);
            WarnSum(QStringLiteral("выбора приемников"), sum);
            return false;
        }
    }
    // Stricter than WaitLimitEditExit: with the fixed rule the limit must be above 0. With the
    // other rules the field is not used and is not tested.
    if (edited_ == Edited::Queue && WaitFixedRadio->isChecked()) {
        float value = 0.0f;
        if (!ParseTypedNumber(WaitLimitEdit->text().toStdString(), value) || value <= 0.0f) {
            // No message here, but the user is shown which field stops OK.
            PageControl->setCurrentWidget(ParamsPage);
            WaitLimitEdit->setFocus(Qt::OtherFocusReason);
            WaitLimitEdit->selectAll();
            return false;
        }
    }
    if (edited_ == Edited::Channel && !SourcesPage->SumValid(tolerance, sum)) {
        PageControl->setCurrentWidget(SourcesPage);
        SourcesPage->Grid->setFocus(Qt::OtherFocusReason);
        WarnSum(QStringLiteral("выбора источников"), sum);
        return false;
    }
    // A generator without types passes, as there is nothing whose sum could be 1.
    if (edited_ == Edited::Generator && !genTypes_.empty()) {
        sum = 0.0f;
        for (const float p : genProbs_) {
            sum += p;
        }
        // With a tolerance of 0.05, three types at 0.33 add up to 0.99 and pass, while three at
        // 0.3 give 0.9 and are refused.
        if (sum < 1.0f - tolerance || sum > 1.0f + tolerance) {
            PageControl->setCurrentWidget(ParamsPage);
            TypeGrid->setFocus(Qt::OtherFocusReason);
            WarnSum(QStringLiteral("генерации заявкок"), sum);
            return false;
        }
    }
    return true;
}

void TAccumulatorForm::OKButtonClick() {
    // Enter reaches OK with the focus still in the transformation list, which has not been left.
    if (TransformCombo->isVisible()) {
        CommitTransform();
    }
    // The order matters: CheckOnOk uses the model, so the null test comes first. The focused field
    // is checked here because Enter reaches OK without the focus leaving it.
    if (model_ == nullptr || !checks_->CheckFocused() || !CheckOnOk()) {
        return;
    }
    // The model is written before the dialog closes, since EditedObject and EditedRequestType read
    // the record as soon as it does.
    WriteBack();
    accept();
}

// Copies the widgets and working members into the model. It tests nothing itself and relies on
// OKButtonClick having run the checks.
void TAccumulatorForm::WriteBack() {
    const std::string name = NameEdit->text().toStdString();
    if (edited_ == Edited::RequestType) {
        if (requestType_ != kNone) {
            CRequestType* type = model_->RequestType(requestType_);
            type->name = name;
            type->priority = static_cast<uint8_t>(PrioritySpin->value());
        }
        return;
    }
    CQSObject* object = model_->Object(object_);
    object->name = name;
    // Only the name of a dispose can be changed here; the kinds that go on from this point all
    // have receivers.
    if (edited_ == Edited::Dispose) {
        return;
    }
    ReceiversPage->WriteBack(object->receivers, object->receiverProbs, object->routing);

    if (edited_ == Edited::Queue) {
        auto* queue = static_cast<CQueue*>(object);
        queue->lengthLimited = LengthCheck->isChecked() ? 1 : 0;
        // An unlimited queue stores 0 as its limit, which FillQueue later shows as 10.
        queue->lengthLimit =
            LengthCheck->isChecked() ? static_cast<uint32_t>(LengthSpin->value()) : 0;
        // The stored limit changes only under the fixed rule and only if the text was edited; in
        // the other cases the old number stays in the queue.
        if (WaitFixedRadio->isChecked() && WaitLimitEdit->text() != waitLimitShown_) {
            ParseTypedNumber(WaitLimitEdit->text().toStdString(), queue->waitLimit);
        }
        queue->selectionRule = LifoRadio->isChecked()        ? srLifo
                               : RandomRadio->isChecked()    ? srRandom
                               : LeastTimeRadio->isChecked() ? srLeastTimeLeft
                                                             : srFifo;
        queue->usePriority = PriorityCheck->isChecked() ? 1 : 0;
        queue->waitLimitRule = WaitRandomRadio->isChecked()  ? wlRandom
                               : WaitFixedRadio->isChecked() ? wlFixed
                                                             : wlNone;
        // The stored lists now have one entry per request type, even if they were shorter before.
        queue->admitted = accepted_;
        queue->waitLimitLaws = laws_;
    } else if (edited_ == Edited::Channel) {
        auto* channel = static_cast<CChannel*>(object);
        channel->deviceCount = static_cast<uint8_t>(DeviceSpin->value());
        SourcesPage->WriteBack(channel->sources, channel->sourceProbs, channel->sourceRule);
        channel->accepted = accepted_;
        channel->serviceLaws = laws_;
        channel->transformOn = TransformCheck->isChecked() ? 1 : 0;
        bool changes = false;
        // Looks for a type that is turned into another one; a list such as 0, 1, 2 changes
        // nothing.
        for (size_t t = 0; t < transform_.size(); ++t) {
            changes = changes || transform_[t] != t;
        }
        // The list is dropped only when transformation is off and each type maps to itself. With
        // the box off, 0, 2, 2 is still stored, so the targets are there when it is ticked again.
        if (channel->transformOn != 0 || changes) {
            channel->transform = transform_;
        } else {
            channel->transform.clear();
        }
        channel->failuresOn = FailureCheck->isChecked() ? 1 : 0;
        // Both laws are stored even with failures switched off, so they are not lost while the box
        // is clear.
        channel->workLaw = workLaw_;
        channel->repairLaw = repairLaw_;
        // The names in the list are sorted, so the position is no index and the channel is found
        // by its name. A cleared box or an empty list gives kNone.
        channel->reserve = ReserveCheck->isChecked() && ReserveCombo->currentIndex() >= 0
                               ? model_->ObjectIndex(ReserveCombo->currentText().toStdString())
                               : kNone;
        channel->failureRule = ContinueRadio->isChecked()     ? frContinueInReserve
                               : RestartRadio->isChecked()    ? frRestartInReserve
                               : WaitRepairRadio->isChecked() ? frWaitForRepair
                                                              : frToRefusal;
    } else {
        auto* generator = static_cast<CGenerator*>(object);
        // Types and probabilities are handed over in one call, as entry i of one list belongs to
        // entry i of the other.
        generator->SetMix(genTypes_, genProbs_);
        generator->intervalLaw = intervalLaw_;
        generator->batchLaw = batchLaw_;
    }
}
