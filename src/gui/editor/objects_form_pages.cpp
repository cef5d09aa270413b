/*
 * Edits an ordered list of model objects with a probability for each and the rule for choosing
 * among them. TRoutingPage keeps entries and probabilities as two parallel vectors and lends the
 * second to its ProbabilityGrid by pointer, so a number typed in the grid lands in the page's
 * copy. Fill loads the copies, the cell editor and buttons change them, and WriteBack hands them
 * out; the model itself is only read. EditorExit checks one value at a time, while SumValid judges
 * the total.
 */
#include "gui/editor/objects_form_pages.h"

#include "analysis/application_data.h"
#include "engine/queuing_system.h"
#include "gui/common/field_check.h"
#include "gui/common/prompts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

QString ProbabilityFormatText(const QString& text) {
    return QStringLiteral("Величина \"") + text +
           QStringLiteral("\" не соответствует формату десятичной дроби.\n"
                          "Пожалуйста, введите корректное значение.");
}

QString ProbabilityRangeText() {
    return QStringLiteral("Вероятность не должна быть меньше 0 или больше 1.\n"
                          "Пожалуйста, введите корректное значение.");
}

// ---------------------------------------------------------------------------------------------
// ProbabilityGrid

ProbabilityGrid::ProbabilityGrid(Prompts& prompts, FieldCheck& checks, QWidget* parent)
    : QTableWidget(parent), prompts_(prompts) {
    // The table's own editing stays off because a single line edit, laid over the clicked cell,
    // does the job.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    setWordWrap(false);
    // Tab leaves the grid, from its cell editor too, instead of walking its cells for ever.
    setTabKeyNavigation(false);

    // The viewport is the parent because visualItemRect, used to place the editor, gives viewport
    // coordinates.
    editor_ = new QLineEdit(viewport());
    editor_->setObjectName(QStringLiteral("ProbabilityEditor"));
    editor_->setFrame(false);
    editor_->hide();
    // The check's result tells whether the field may be left: false after a warning, true once the
    // value is stored or there is nothing to check.
    checks.Add(editor_, [this] { return EditorExit(); });
    connect(this, &QTableWidget::cellClicked, this, &ProbabilityGrid::OpenEditor);
    // The editor is a separate widget over the cell, so it has to be moved again after each scroll
    // or column resize.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ProbabilityGrid::PlaceEditor);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &ProbabilityGrid::PlaceEditor);
}

// Closes the editor without storing its text. The row is cleared before the focus moves, so a
// check set off by that move finds no edited row and neither warns nor writes.
void ProbabilityGrid::CloseEditor() {
    editedRow_ = -1;
    // Hiding the focused editor would pass the focus on as a Tab press does, which moves the
    // grid's cursor off the edited row before an up or down button acts on it.
    if (editor_->hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
    editor_->hide();
}

int ProbabilityGrid::EditedRow() const {
    // A widget counts as visible only while its ancestors are, so this also gives -1 when the
    // grid's page is hidden.
    return editor_->isVisible() ? editedRow_ : -1;
}

// Rewrites the cell texts from the vector, closing the editor first because it would cover the new
// text. The stored floats are not touched; rows that have no item are skipped.
void ProbabilityGrid::ShowProbabilities() {
    CloseEditor();
    if (probabilities_ == nullptr) {
        return;
    }
    for (size_t row = 0; row < probabilities_->size(); ++row) {
        QTableWidgetItem* cell = item(static_cast<int>(row), kProbabilityColumn);
        if (cell != nullptr) {
            cell->setText(QString::fromStdString(FormatValue((*probabilities_)[row])));
        }
    }
}

void ProbabilityGrid::OpenEditor(int row, int column) {
    // The row is compared with the vector and not with the table, since an empty list still shows
    // one blank row: there row 0 is not below size 0 and no editor opens.
    if (!editable_ || column != kProbabilityColumn || probabilities_ == nullptr || row < 0 ||
        row >= static_cast<int>(probabilities_->size()) || isColumnHidden(column) ||
        item(row, column) == nullptr) {
        return;
    }
    // Must be set before PlaceEditor, which finds the cell through it. Placing comes before
    // showing so that the editor does not appear over the previous cell.
    editedRow_ = row;
    editor_->setText(item(row, column)->text());
    PlaceEditor();
    editor_->show();
    editor_->setFocus(Qt::MouseFocusReason);
    editor_->selectAll();
}

void ProbabilityGrid::PlaceEditor() {
    if (editedRow_ >= 0 && item(editedRow_, kProbabilityColumn) != nullptr) {
        editor_->setGeometry(visualItemRect(item(editedRow_, kProbabilityColumn)));
    }
}

// Takes the typed text into the vector. With no valid row being edited it just closes and reports
// success, which also covers the call that closing the editor may itself cause.
bool ProbabilityGrid::EditorExit() {
    if (editedRow_ < 0 || probabilities_ == nullptr ||
        editedRow_ >= static_cast<int>(probabilities_->size())) {
        CloseEditor();
        return true;
    }
    const QString text = editor_->text();
    // The cell gets the text before it is parsed, so a rejected entry stays readable in the grid.
    // The item exists because OpenEditor refuses cells without one.
    item(editedRow_, kProbabilityColumn)->setText(text);
    float value = 0.0f;
    QString message;
    if (!ParseTypedNumber(text.toStdString(), value)) {
        message = ProbabilityFormatText(text);
    } else if (value < 0.0f || value > 1.0f) {
        message = ProbabilityRangeText();
    }
    // A rejected entry counts as 0 until corrected, and the editor stays open on its row. Both
    // limits are allowed: 0 and 1 pass, 1.2 gives the range message.
    if (!message.isEmpty()) {
        (*probabilities_)[editedRow_] = 0.0f;
        prompts_.Message(window(), MessageIcon::Warning, QStringLiteral("Предупреждение"), message,
                         mbOk);
        return false;
    }
    (*probabilities_)[editedRow_] = value;
    CloseEditor();
    return true;
}

// ---------------------------------------------------------------------------------------------
// TRoutingPage

TRoutingPage::TRoutingPage(Prompts& prompts, FieldCheck& checks, bool sources, QWidget* parent)
    : QWidget(parent) {
    auto* heading = new QLabel(sources ? QStringLiteral(" Источники заявок ")
                                       : QStringLiteral(" Приемники заявок "),
                               this);
    Grid = new ProbabilityGrid(prompts, checks, this);
    Grid->setObjectName(QStringLiteral("RoutingGrid"));
    heading->setBuddy(Grid);
    Grid->setAccessibleName(heading->text().trimmed());
    Grid->setColumnCount(2);
    Grid->setHorizontalHeaderLabels(
        {QStringLiteral("Наименование"), QStringLiteral("Вероятность")});
    Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Grid->setColumnWidth(
        ProbabilityGrid::kProbabilityColumn,
        std::max(80, Grid->fontMetrics().horizontalAdvance(QStringLiteral("Вероятность")) + 20));
    // The pointer is to the vector object, not its data, so Fill may reassign and resize the
    // vector without telling the grid again.
    Grid->SetProbabilities(&probabilities_);

    UpButton = new QToolButton(this);
    UpButton->setObjectName(QStringLiteral("UpButton"));
    UpButton->setArrowType(Qt::UpArrow);
    UpButton->setToolTip(QStringLiteral("Вверх"));
    UpButton->setAccessibleName(UpButton->toolTip());
    DownButton = new QToolButton(this);
    DownButton->setObjectName(QStringLiteral("DownButton"));
    DownButton->setArrowType(Qt::DownArrow);
    DownButton->setToolTip(QStringLiteral("Вниз"));
    DownButton->setAccessibleName(DownButton->toolTip());
    EqualButton = new QPushButton(QStringLiteral("Установить равные вероятности"), this);
    EqualButton->setObjectName(QStringLiteral("EqualButton"));
    auto* strip = new QHBoxLayout;
    strip->addWidget(UpButton);
    strip->addWidget(DownButton);
    strip->addStretch();
    strip->addWidget(EqualButton);

    auto* rules = new QGroupBox(sources ? QStringLiteral("Дисциплина выбора источника ")
                                        : QStringLiteral("Дисциплина выбора приемника "),
                                this);
    InOrderRadio = new QRadioButton(QStringLiteral("По порядку следования в списке"), rules);
    RandomRadio = new QRadioButton(
        QStringLiteral("Случайно (в соответствии с заданной вероятностью)"), rules);
    ByCountRadio =
        new QRadioButton(sources ? QStringLiteral("По наибольшему количеству заявок в источнике")
                                 : QStringLiteral("По минимальному количеству заявок в приемнике"),
                         rules);
    auto* rulesLayout = new QVBoxLayout(rules);
    for (QRadioButton* radio : {InOrderRadio, RandomRadio, ByCountRadio}) {
        rulesLayout->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, &TRoutingPage::RuleClick);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(heading);
    layout->addWidget(Grid, 1);
    layout->addLayout(strip);
    layout->addWidget(rules);

    connect(UpButton, &QToolButton::clicked, this, &TRoutingPage::UpButtonClick);
    connect(DownButton, &QToolButton::clicked, this, &TRoutingPage::DownButtonClick);
    connect(EqualButton, &QPushButton::clicked, this, &TRoutingPage::EqualButtonClick);
}

// Keeps a pointer to the model for looking up names, so the model must outlive its use here. Any
// rule other than crInOrder and crRandom selects the by-count button.
void TRoutingPage::Fill(const CQueuingSystem& model, const std::vector<uint8_t>& entries,
                        const std::vector<float>& probabilities, uint8_t rule) {
    model_ = &model;
    entries_ = entries;
    probabilities_ = probabilities;
    // Keeps the vectors the same length, which Swap and the grid rely on: three entries with
    // probabilities 0.5 and 0.5 become 0.5, 0.5 and 0.
    probabilities_.resize(entries_.size(), 0.0f);
    (rule == crInOrder  ? InOrderRadio
     : rule == crRandom ? RandomRadio
                        : ByCountRadio)
        ->setChecked(true);
    FillGrid();
    // Checking a radio button from code emits no clicked signal, so the column and button are
    // brought in line with the rule here.
    RuleClick();
}

void TRoutingPage::FillGrid() {
    Grid->CloseEditor();
    const int n = static_cast<int>(entries_.size());
    // Dropping to zero rows deletes the old items; an empty list then gets one blank row without
    // items.
    Grid->setRowCount(0);
    Grid->setRowCount(std::max(n, 1));
    for (int row = 0; row < n; ++row) {
        const uint8_t object = entries_[row];
        // An index outside the model's objects still gets its row, with an empty name, so grid
        // rows and entries stay matched.
        const QString name = model_ != nullptr && object < model_->ObjectCount()
                                 ? QString::fromStdString(model_->Object(object)->name)
                                 : QString();
        Grid->setItem(row, 0, new QTableWidgetItem(name));
        Grid->setItem(row, 1, new QTableWidgetItem());
    }
    // Comes last because it fills only cells that already have items.
    Grid->ShowProbabilities();
}

void TRoutingPage::PageShown() {
    Grid->CloseEditor();
}

// Checks the total only when the random rule is chosen and the list is not empty; otherwise it
// passes with sum 0. With a tolerance of 0.05, three values of 0.33 add up to about 0.99 and pass,
// while three of 0.3 give 0.9 and fail.
bool TRoutingPage::SumValid(float tolerance, float& sum) const {
    sum = 0.0f;
    if (!RandomRadio->isChecked() || entries_.empty()) {
        return true;
    }
    for (const float p : probabilities_) {
        sum += p;
    }
    return sum >= 1.0f - tolerance && sum <= 1.0f + tolerance;
}

// Copies out the state as stored, so text still in an open editor is not included. Probabilities
// are returned under the other rules too.
void TRoutingPage::WriteBack(std::vector<uint8_t>& entries, std::vector<float>& probabilities,
                             uint8_t& rule) const {
    entries = entries_;
    probabilities = probabilities_;
    rule = InOrderRadio->isChecked() ? crInOrder : RandomRadio->isChecked() ? crRandom : crByCount;
}

// Hiding the column leaves the probabilities in place, so going back to the random rule shows them
// again. The editor is closed because it is not part of the column and would not hide with it.
void TRoutingPage::RuleClick() {
    const bool random = RandomRadio->isChecked();
    // QHeaderView keeps a hidden column's width and gives it back when shown again.
    Grid->setColumnHidden(ProbabilityGrid::kProbabilityColumn, !random);
    EqualButton->setVisible(random);
    if (!random) {
        Grid->CloseEditor();
    }
}

void TRoutingPage::UpButtonClick() {
    const int row = Grid->currentRow();
    if (!entries_.empty() && row >= 1 && row < static_cast<int>(entries_.size())) {
        Swap(row - 1, row);
        // The selection follows the moved entry, so repeated presses carry the same one further
        // up.
        Grid->setCurrentCell(row - 1, std::max(Grid->currentColumn(), 0));
    }
}

void TRoutingPage::DownButtonClick() {
    const int row = Grid->currentRow();
    // Adding to the row avoids subtracting from an unsigned size, which would wrap for an empty
    // list. With three entries, row 2 gives 3 < 3 and stays put.
    if (row >= 0 && row + 1 < static_cast<int>(entries_.size())) {
        Swap(row, row + 1);
        Grid->setCurrentCell(row + 1, std::max(Grid->currentColumn(), 0));
    }
}

// Exchanges two entries with their probabilities and cells, hidden column included: entries 4, 7
// with 0.2, 0.8 become 7, 4 with 0.8, 0.2. Both rows must be valid indexes.
void TRoutingPage::Swap(int a, int b) {
    std::swap(entries_[a], entries_[b]);
    std::swap(probabilities_[a], probabilities_[b]);
    for (int column = 0; column < Grid->columnCount(); ++column) {
        // takeItem hands over ownership and empties the cell; setItem would otherwise delete the
        // item already there.
        QTableWidgetItem* upper = Grid->takeItem(a, column);
        QTableWidgetItem* lower = Grid->takeItem(b, column);
        Grid->setItem(a, column, lower);
        Grid->setItem(b, column, upper);
    }
}

void TRoutingPage::EqualButtonClick() {
    // Also keeps the division below from having a zero divisor. Four entries get 0.25 each.
    if (entries_.empty()) {
        return;
    }
    const float each = 1.0f / static_cast<float>(entries_.size());
    for (float& p : probabilities_) {
        p = each;
    }
    Grid->ShowProbabilities();
}
