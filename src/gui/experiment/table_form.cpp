/*
 * Shows a ready table of texts in a dialog and copies it to the clipboard. SetTable only stores
 * the table and updates the titles; FormShow builds the grid at each show event, so SetTable has
 * to come before the dialog is shown. The table's first column lives in the grid's vertical
 * header, so grid column c holds table column c + 1. Copying reads the grid back through CellText,
 * and closing goes through done, which empties table_.
 */
#include "gui/experiment/table_form.h"

#include "gui/common/pictures.h"
#include "gui/common/prompts.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// In pixels. A wider table scrolls, and a longer title wraps.
constexpr int kMaxWidth = 800;

} // namespace

TTableForm::TTableForm(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
    setObjectName(QStringLiteral("TableForm"));
    resize(526, 250);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The title line wraps when even the widest window cannot hold it.
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setMinimumHeight(32);
    auto* titleLayout = new QVBoxLayout(Panel2);
    titleLayout->setContentsMargins(8, 7, 8, 7);
    LabelName = new QLabel(Panel2);
    LabelName->setObjectName(QStringLiteral("LabelName"));
    LabelName->setWordWrap(true);
    titleLayout->addWidget(LabelName);
    layout->addWidget(Panel2);

    // Column 0 is the fixed column: the grid's row header, so it stays in view when the other
    // columns scroll.
    ResultsSG = new QTableWidget(this);
    ResultsSG->setObjectName(QStringLiteral("ResultsSG"));
    ResultsSG->setAccessibleName(QStringLiteral("Таблица"));
    ResultsSG->horizontalHeader()->hide();
    ResultsSG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lowers the style's own minimum, which could otherwise be larger than the 20-pixel rows set
    // next.
    ResultsSG->verticalHeader()->setMinimumSectionSize(1);
    ResultsSG->verticalHeader()->setDefaultSectionSize(20);
    ResultsSG->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ResultsSG->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ResultsSG->horizontalHeader()->setMinimumSectionSize(1);
    layout->addWidget(ResultsSG, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    BitBtn1 = new QPushButton(QStringLiteral("Закрыть"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(8, 8, 97, 25);
    BitBtn2 = new QPushButton(SmallIcon(spCopy), QStringLiteral("Копировать"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(120, 8, 105, 25);
    // Keeps Enter from pressing this button by default; the close button remains an automatic
    // default of the dialog.
    BitBtn2->setAutoDefault(false);
    layout->addWidget(Panel1);

    // reject ends in done, so the button releases the table just as the title bar does.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn2, &QPushButton::clicked, this, &TTableForm::BitBtn2Click);
}

// The titles change at once, but the grid keeps its former content until the next FormShow.
void TTableForm::SetTable(ResultTable table) {
    table_ = std::move(table);
    setWindowTitle(table_.caption);
    LabelName->setText(table_.title);
    // The grid is known by what the window shows: its title line, or its caption without one.
    ResultsSG->setAccessibleName(!table_.title.isEmpty()     ? table_.title
                                 : !table_.caption.isEmpty() ? table_.caption
                                                             : QStringLiteral("Таблица"));
}

// columnCount() leaves out the header column, so column may be equal to it: for a table of 3
// columns it is 2, and column 2 is read from item(row, 1). A position outside the grid, or one
// without an item, gives an empty string.
QString TTableForm::CellText(int row, int column) const {
    if (row < 0 || row >= ResultsSG->rowCount() || column < 0 ||
        column > ResultsSG->columnCount()) {
        return {};
    }
    const QTableWidgetItem* item =
        column == 0 ? ResultsSG->verticalHeaderItem(row) : ResultsSG->item(row, column - 1);
    return item != nullptr ? item->text() : QString();
}

void TTableForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TTableForm::FormShow() {
    Panel2->setFrameStyle(table_.title.isEmpty() ? QFrame::NoFrame
                                                 : QFrame::Panel | QFrame::Raised);
    const int rows = table_.RowCount();
    const int columns = table_.ColumnCount();
    ResultsSG->clear();
    ResultsSG->setRowCount(rows);
    // One column goes to the header. The lower bound keeps a table without columns from asking for
    // -1.
    ResultsSG->setColumnCount(std::max(columns - 1, 0));
    const QFontMetrics metrics(ResultsSG->font());
    std::vector<int> widths(std::size_t(std::max(columns, 0)), 0);
    for (int r = 0; r < rows; ++r) {
        const QStringList& texts = table_.rows[std::size_t(r)];
        for (int c = 0; c < columns; ++c) {
            // A row may be shorter than the column count; its missing cells become empty texts, so
            // each position gets an item.
            const QString text = c < texts.size() ? texts[c] : QString();
            widths[std::size_t(c)] =
                std::max(widths[std::size_t(c)], metrics.horizontalAdvance(text) + 10);
            // The grid takes ownership of the item in both branches below.
            auto* item = new QTableWidgetItem(text);
            if (c == 0) {
                ResultsSG->setVerticalHeaderItem(r, item);
            } else {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                ResultsSG->setItem(r, c - 1, item);
            }
        }
    }
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        const int width = widths[std::size_t(c)];
        total += width;
        if (c == 0) {
            ResultsSG->verticalHeader()->setFixedWidth(width);
        } else {
            ResultsSG->setColumnWidth(c - 1, width);
        }
    }
    // Leaves no cell current, so none is marked when the window appears.
    ResultsSG->setCurrentItem(nullptr);
    // Wide enough for the table and for the title line, up to the widest window.
    const QMargins margins = Panel2->layout()->contentsMargins();
    // The frame style has to be set before this, because frameWidth() depends on it. The side
    // margins are 8 pixels each, so a title of 300 pixels asks for 300 + 16 + 2 = 318 plus both
    // frame edges.
    const int titleWidth = table_.title.isEmpty()
                               ? 0
                               : LabelName->fontMetrics().horizontalAdvance(table_.title) +
                                     margins.left() + margins.right() + 2 * Panel2->frameWidth() +
                                     2;
    // Columns of 60, 80 and 80 pixels ask for 220 + 3 + 20 = 243. A title that needs 320 raises
    // this to 320, and anything above 800 is cut to 800. The height stays as it was.
    resize(std::min(std::max(total + columns + 20, titleWidth), kMaxWidth), height());
}

// The table is released before QDialog::done emits finished, so a slot of that signal already
// finds Table() empty. The grid keeps its items until the next FormShow.
void TTableForm::done(int result) {
    table_ = ResultTable();
    QDialog::done(result);
}

void TTableForm::BitBtn2Click() {
    std::vector<QStringList> rows;
    for (int r = 0; r < ResultsSG->rowCount(); ++r) {
        QStringList row;
        // The bound is inclusive because column 0 is the header and the grid's own columns follow
        // it. Reading the cells and not table_ gives rows of equal length even where a source row
        // was short.
        for (int c = 0; c <= ResultsSG->columnCount(); ++c) {
            row << CellText(r, c);
        }
        rows.push_back(row);
    }
    if (!CopyTable(rows)) {
        prompts_.Message(this, MessageIcon::Error, QStringLiteral("Ошибка"),
                         QStringLiteral("Не удалось копировать в буфер таблицу в формате Word."),
                         mbOk);
    }
}
