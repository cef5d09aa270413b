/*
 * Compares the simulated results of the session's model with the values of queueing theory in a
 * dialog. Execute calls Fill before each opening, so the comparison follows the current model.
 * Fill solves the theory, chooses the results to set against it and collects the texts in rows_,
 * which feeds both the grid and CopyButtonClick. rows_[0] is the heading, so grid row r shows
 * rows_[r + 1].
 */
#include "gui/experiment/theory_form.h"

#include "analysis/application_data.h"
#include "analysis/queueing_theory.h"
#include "analysis/run_checks.h"
#include "engine/queuing_system.h"
#include "gui/common/model_session.h"
#include "gui/common/pictures.h"
#include "gui/common/prompts.h"
#include "gui/experiment/result_export.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

const QString kDash = QStringLiteral("—");

// A missing value becomes a dash and not 0, which would read as a measured result. A present one
// is narrowed to float before it is formatted.
QString Number(const std::optional<double>& value) {
    return value ? Text(FormatValue(float(*value))) : kDash;
}

} // namespace

TTheoryForm::TTheoryForm(Prompts& prompts, ModelSession& session, QWidget* parent)
    : QDialog(parent), prompts_(prompts), session_(session) {
    setObjectName(QStringLiteral("TheoryForm"));
    setWindowTitle(QStringLiteral("Сравнение с теорией"));
    resize(780, 700);

    auto* layout = new QVBoxLayout(this);
    LabelName = new QLabel(this);
    LabelName->setObjectName(QStringLiteral("LabelName"));
    LabelName->setWordWrap(true);
    layout->addWidget(LabelName);

    ResultsSG = new QTableWidget(this);
    ResultsSG->setObjectName(QStringLiteral("ResultsSG"));
    ResultsSG->setAccessibleName(QStringLiteral("Сравнение с теорией"));
    ResultsSG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultsSG->verticalHeader()->hide();
    ResultsSG->verticalHeader()->setDefaultSectionSize(20);
    ResultsSG->horizontalHeader()->setStretchLastSection(true);
    // Only the grid has a stretch factor, so it takes the spare height when the window grows.
    layout->addWidget(ResultsSG, 1);

    TableNote = new QLabel(this);
    TableNote->setObjectName(QStringLiteral("TableNote"));
    TableNote->setWordWrap(true);
    layout->addWidget(TableNote);

    NotesLabel = new QLabel(QStringLiteral("Не учтено теорией:"), this);
    NotesLabel->setObjectName(QStringLiteral("NotesLabel"));
    layout->addWidget(NotesLabel);
    NotesList = new QListWidget(this);
    NotesList->setObjectName(QStringLiteral("NotesList"));
    NotesLabel->setBuddy(NotesList);
    NotesList->setAccessibleName(QStringLiteral("Не учтено теорией"));
    // A long list of notes scrolls here and does not take height from the grid.
    NotesList->setMaximumHeight(110);
    layout->addWidget(NotesList);

    auto* buttons = new QHBoxLayout;
    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CopyButton = new QPushButton(SmallIcon(spCopy), QStringLiteral("Копировать"), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    // Keeps Enter from pressing the copy button by default.
    CopyButton->setAutoDefault(false);
    buttons->addWidget(CloseButton);
    buttons->addWidget(CopyButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(CopyButton, &QPushButton::clicked, this, &TTheoryForm::CopyButtonClick);
}

// Fill has to come first: until then the labels, the grid and rows_ are empty or hold what the
// previous opening showed.
void TTheoryForm::Execute() {
    Fill();
    prompts_.ExecDialog(this);
}

void TTheoryForm::Fill() {
    const CQueuingSystem& model = session_.Model();
    const TheoryResult theory = SolveTheory(model);
    // Picks between the results in the model and those in the session's experiment copy. The
    // chosen pointer can be null; the theory is then shown without a run, and the note about the
    // noise of one run is left out.
    const TheoryResultsChoice choice =
        ChooseTheoryResults(model, theory, session_.ExperimentCopy());
    const CQueuingSystem* results = choice.results;
    LabelName->setText(Text(choice.state));

    const std::vector<TheoryComparisonBlock> blocks = CompareWithRun(theory, model, results);
    const QStringList head = {QStringLiteral("Объект"), QStringLiteral("Показатель"),
                              QStringLiteral("Моделирование"), QStringLiteral("Теория"),
                              QStringLiteral("Отклонение, %")};
    rows_.clear();
    rows_.push_back(head);
    std::vector<int> titleRows;
    bool dashes = false;
    for (const TheoryComparisonBlock& b : blocks) {
        // The title is about to be stored at index size(), and the grid does not count the
        // heading, hence the minus one. The first title gets grid row 0; if its block has 3 rows,
        // rows_ then holds 5 entries and the next title gets row 4.
        titleRows.push_back(int(rows_.size()) - 1);
        // The empty cells keep the row as long as the heading; in the grid they are covered by the
        // span set below.
        rows_.push_back({Text(b.title), QString(), QString(), QString(), QString()});
        for (const TheoryComparisonRow& r : b.rows) {
            // relative is a fraction, so 0.034 is shown as 3.4 under the percent heading. It is
            // tested apart from simulated, and a gap in either one brings up the note about
            // dashes.
            rows_.push_back({Text(r.object), Text(r.indicator), Number(r.simulated),
                             Text(FormatValue(float(r.theory))),
                             r.relative ? Number(100.0 * *r.relative) : kDash});
            dashes = dashes || !r.simulated || !r.relative;
        }
    }
    // A deviation is only worth reading against the noise of the simulation, which one run
    // cannot measure; replications give the interval theory is checked against.
    QStringList note;
    if (dashes) {
        note << QStringLiteral("Прочерк «—»: для этого значения теории нет значения моделирования "
                               "(прогон такой показатель не собирает или результатов прогона "
                               "нет), поэтому нет и отклонения.");
    }
    if (results != nullptr) {
        note << QStringLiteral("Отклонение одного прогона содержит его случайную ошибку: у одного "
                               "прогона нет доверительного интервала, и по нему не видно, лежит "
                               "ли отклонение в пределах шума моделирования. Повторные прогоны "
                               "дают интервал и показывают, попадает ли в него значение теории: "
                               "smo-run ФАЙЛ.qsf --theory --replications 30.");
    }
    TableNote->setText(note.join(QLatin1Char('\n')));
    TableNote->setVisible(!note.isEmpty());

    ResultsSG->clear();
    // clear() removes the cells but not the spans. Spans left from an earlier filling could merge
    // rows that are no longer titles.
    ResultsSG->clearSpans();
    ResultsSG->setColumnCount(int(head.size()));
    ResultsSG->setHorizontalHeaderLabels(head);
    // The heading is shown by the horizontal header, so it is not counted as a row, and the loop
    // below starts from 1.
    ResultsSG->setRowCount(int(rows_.size()) - 1);
    QFont bold = ResultsSG->font();
    bold.setBold(true);
    for (int r = 1; r < int(rows_.size()); ++r) {
        const QStringList& texts = rows_[size_t(r)];
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // The first two columns hold names and are aligned left; the other three hold numbers.
            item->setTextAlignment(c < 2 ? Qt::AlignLeft | Qt::AlignVCenter
                                         : Qt::AlignRight | Qt::AlignVCenter);
            ResultsSG->setItem(r - 1, c, item);
        }
    }
    // Runs after the cells are set, because item(t, 0) must exist before its font can be changed.
    for (int t : titleRows) {
        ResultsSG->setSpan(t, 0, 1, int(head.size()));
        ResultsSG->item(t, 0)->setFont(bold);
    }
    ResultsSG->resizeColumnsToContents();
    ResultsSG->setCurrentItem(nullptr);
    ResultsSG->clearSelection();

    NotesList->clear();
    for (const std::string& note : theory.notes) {
        NotesList->addItem(Text(note));
    }
    // Without notes the label would stand over an empty list, so both are hidden together.
    NotesLabel->setVisible(!theory.notes.empty());
    NotesList->setVisible(!theory.notes.empty());
    // Without blocks rows_ holds the heading alone, and there is nothing to copy.
    CopyButton->setEnabled(!blocks.empty());
}

// Copies the texts that Fill collected and does not read the grid, so the heading row goes along
// with the data. A block title is copied as its text followed by four empty cells.
void TTheoryForm::CopyButtonClick() {
    if (!CopyTable(rows_, 2)) {
        prompts_.Message(this, MessageIcon::Error, QStringLiteral("Ошибка"),
                         QStringLiteral("Не удалось копировать в буфер таблицу в формате Word."),
                         mbOk);
    }
}
