/*
 * Shows the histogram settings of one chosen object in a table and writes the edits back into the
 * model, one cell at a time. Choosing an entry rebuilds the table from the model; after that the
 * cell last entered is pending, and its text reaches the model only when another cell is entered
 * or the focus leaves the table. Under the title row the rows form blocks of four: flag, left
 * bound, right bound, interval count. CellHistogram ties a block and a column to the model's
 * histogram and flag, both for filling and for taking over. RestoringCell silences the cell and
 * focus handlers while the code itself moves the current cell.
 */
#include "gui/experiment/distribution_grid.h"

#include "analysis/application_data.h"
#include "engine/queuing_system.h"
#include "gui/common/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kAllTypes = QStringLiteral("Все типы заявок");
const QString kCheck = QStringLiteral("√");
const QString kSystem = QStringLiteral("СМО");

// Row 1 starts the first block and row 5 the second; column 0 holds titles. A grid with a single
// block ends at row 4, so row 5 needs no extra test.
bool IsFlagCell(int row, int col) {
    return col >= 1 && (row == 1 || row == 5);
}

// Spaces around the number are accepted, an empty text is not, and value stays untouched on
// failure. Parsing in 64 bits lets numbers beyond the 32-bit range reach the callers' own limits
// instead of wrapping.
bool ParseInteger(const QString& text, int64_t& value) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (ok) {
        value = v;
    }
    return ok;
}

QString Format(float x) {
    return QString::fromStdString(FormatValue(x));
}

} // namespace

// Draws title, flag and value cells and remembers the open in-place editor.
class DistributionGrid::CellDelegate final : public QStyledItemDelegate {
public:
    // The grid is the delegate's parent and so deletes it; a table does not take ownership of the
    // delegate it is given.
    explicit CellDelegate(DistributionGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    // Notes which cell the editor was opened for, so that TakeOverPendingCell can tell whether its
    // text belongs to the pending cell. The method is const, yet it changes the grid through the
    // reference it holds.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Null when the default editor is not a line edit; the pointer also clears itself once the
        // editor is deleted.
        grid_.editor_ = qobject_cast<QLineEdit*>(editor);
        grid_.editorRow_ = index.row();
        grid_.editorCol_ = index.column();
        if (grid_.editor_ != nullptr) {
            grid_.editor_->setAlignment(Qt::AlignRight);
        }
        return editor;
    }

    // The base class's painting is not called, so no selection highlight appears; the gray focus
    // frame drawn last is what marks the current cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect r = option.rect;
        const int row = index.row();
        const int col = index.column();
        const QString text = index.data().toString();
        painter->save();
        QFont font = option.font;
        // Titles look like raised buttons: white lines along the top and left, gray ones along the
        // right and bottom.
        if (row == 0 || col == 0) {
            painter->fillRect(r, option.palette.button());
            painter->setPen(Qt::white);
            painter->drawLine(r.left(), r.top(), r.right() - 1, r.top());
            painter->drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
            painter->setPen(Qt::gray);
            painter->drawLine(r.right() - 1, r.top(), r.right() - 1, r.bottom() - 1);
            painter->drawLine(r.left(), r.bottom() - 1, r.right() - 1, r.bottom() - 1);
            font.setBold(col == 0 && (row == 1 || row == 5));
            painter->setFont(font);
            painter->setPen(Qt::black);
            painter->drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        } else {
            painter->fillRect(r, Qt::white);
            painter->setPen(Qt::black);
            if (IsFlagCell(row, col)) {
                font.setItalic(true);
                painter->setFont(font);
                // The mark starts two pixels left of the cell's centre and runs to the right,
                // which puts the single character roughly in the middle.
                painter->drawText(QRect(r.center().x() - 2, r.top(), r.width() / 2, r.height()),
                                  Qt::AlignLeft | Qt::AlignVCenter, text);
            } else {
                painter->setFont(font);
                painter->drawText(r.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
            }
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(Qt::gray);
            painter->setBrush(Qt::NoBrush);
            // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so
            // both are shortened to keep the frame inside the cell.
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    DistributionGrid& grid_;
};

DistributionGrid::DistributionGrid(Prompts& prompts, QWidget* parent)
    : QGroupBox(QStringLiteral(" Планирование распределений "), parent), prompts_(prompts) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* objectLabel = new QLabel(QStringLiteral("Объект"), this);
    top->addWidget(objectLabel);
    ComboBox7 = new QComboBox(this);
    ComboBox7->setObjectName(QStringLiteral("ComboBox7"));
    objectLabel->setBuddy(ComboBox7);
    ComboBox7->setToolTip(
        QStringLiteral("Выберите объект, для котого нужно построить распределение"));
    ComboBox7->setMinimumWidth(200);
    top->addWidget(ComboBox7);
    top->addStretch();
    layout->addLayout(top);

    DistrSG = new QTableWidget(this);
    DistrSG->setObjectName(QStringLiteral("DistrSG"));
    DistrSG->setAccessibleName(QStringLiteral("Планирование распределений"));
    DistrSG->horizontalHeader()->hide();
    DistrSG->verticalHeader()->hide();
    DistrSG->verticalHeader()->setDefaultSectionSize(20);
    DistrSG->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DistrSG->setSelectionMode(QAbstractItemView::SingleSelection);
    DistrSG->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::DoubleClicked);
    DistrSG->setItemDelegate(new CellDelegate(*this));
    DistrSG->viewport()->installEventFilter(this);
    layout->addWidget(DistrSG, 1);

    connect(ComboBox7, &QComboBox::activated, this, &DistributionGrid::ComboBox7Click);
    // Covers moves by mouse and keyboard alike. Row and column are -1 when the table has no
    // current cell, which is not a click on anything.
    connect(DistrSG, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (!RestoringCell && row >= 0 && col >= 0) {
            DistrSGClick(row, col);
        }
    });
    // The in-place editor is a child of the table, so the table's own focus-out would also fire
    // when editing starts. Watching the whole application shows both ends of the move, and only a
    // move out of the table to another widget of the same window counts as leaving. When another
    // window takes the focus, the cell stays pending.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inGrid = [this](const QWidget* w) {
            return w != nullptr && (w == DistrSG || DistrSG->isAncestorOf(w));
        };
        if (inGrid(old) && !inGrid(now) && now != nullptr && now->window() == window() &&
            !RestoringCell) {
            DistrSGExit();
        }
    });
}

bool DistributionGrid::eventFilter(QObject* watched, QEvent* event) {
    // A click on the cell that is already current is a click too: a flag cell toggles again.
    if (watched == DistrSG->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = DistrSG->indexAt(mouse->position().toPoint());
        // A press that moves the current cell has already been reported through
        // currentCellChanged. Without pressedOnCurrent_ the release that follows would report it
        // again and switch a flag cell straight back.
        if (index.isValid() && index == DistrSG->currentIndex() && pressedOnCurrent_) {
            DistrSGClick(index.row(), index.column());
        }
        pressedOnCurrent_ = false;
    } else if (watched == DistrSG->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = DistrSG->indexAt(mouse->position().toPoint());
        // The filter runs before the view handles the press, so this still compares with the cell
        // that was current beforehand.
        pressedOnCurrent_ = index.isValid() && index == DistrSG->currentIndex();
    }
    return QGroupBox::eventFilter(watched, event);
}

// Keeps only a pointer, so the model must outlive its use here; Open has to be called again for
// another model or after objects were added, removed or renamed.
void DistributionGrid::Open(CQueuingSystem& model) {
    model_ = &model;
    const QString previous = ComboBox7->currentText();
    ComboBox7->clear();
    ComboBox7->addItem(kSystem);
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        const CQSObject* object = model.Object(i);
        // Generators are left out, as CellHistogram has no histogram for them.
        if (object->kind != okGenerator) {
            ComboBox7->addItem(QString::fromStdString(object->name));
        }
    }
    // Entry 0 is the whole system, so a name that is no longer found (-1) and the system itself
    // (0) both end at 0.
    const int found = ComboBox7->findText(previous, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ComboBox7->setCurrentIndex(found > 0 ? found : 0);
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so the
    // grid is built by a direct call.
    ComboBox7Click(ComboBox7->currentIndex());
}

void DistributionGrid::ComboBox7Click(int index) {
    if (model_ == nullptr) {
        return;
    }
    // A null GridObject stands for the system as a whole, which both BuildGrid and CellHistogram
    // test first.
    GridObject =
        index <= 0 ? nullptr : model_->FindObject(ComboBox7->itemText(index).toStdString());
    BuildGrid();
    // The pending position refers to the table just replaced; left set, its row and column would
    // be applied to the newly chosen object.
    EditPending = false;
}

// Creates the item on first use and sets its flags anew each time. Titles and flag cells are not
// editable, so typing or a double click opens no editor there and a flag changes only through
// DistrSGClick.
void DistributionGrid::SetCell(int row, int col, const QString& text) {
    QTableWidgetItem* item = DistrSG->item(row, col);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        DistrSG->setItem(row, col, item);
    }
    item->setText(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (row >= 1 && col >= 1 && !IsFlagCell(row, col)) {
        flags |= Qt::ItemIsEditable;
    }
    item->setFlags(flags);
}

QString DistributionGrid::CellText(int row, int col) const {
    const QTableWidgetItem* item = DistrSG->item(row, col);
    return item == nullptr ? QString() : item->text();
}

// The results point into the model itself, so writing through them changes the model at once. On
// false both are null: the column then has no histogram for the chosen object. Objects with a
// single block ignore the row, and channels ignore the column as they have just one.
bool DistributionGrid::CellHistogram(int row, int col, CDistribution*& histogram,
                                     uint8_t*& flag) const {
    histogram = nullptr;
    flag = nullptr;
    CQueuingSystem& model = *model_;
    const bool lower = row >= 5;
    if (GridObject == nullptr) {
        // Column 1 is the count over the whole system and column 2 belongs to request type 0.
        if (col == 1) {
            histogram = &model.countHistogram;
            flag = &model.collectCountHistogram;
        } else if (col - 2 < model.RequestTypeCount()) {
            CRequestType* type = model.RequestType(uint8_t(col - 2));
            histogram = &type->countHistogram;
            flag = &type->collectCountHistogram;
        }
    } else if (auto* channel = dynamic_cast<CChannel*>(GridObject)) {
        histogram = lower ? &channel->serviceHistogram : &channel->idleHistogram;
        flag = lower ? &channel->collectServiceHistogram : &channel->collectIdleHistogram;
    } else if (auto* queue = dynamic_cast<CQueue*>(GridObject)) {
        // Column c > 1 stands for the (c - 1)-th admitted request type.
        size_t entry = 0;
        // With admitted = {1, 0, 1}, column 3 looks for the second admitted type: seen reaches 2
        // at t = 2 and entry becomes 3. Entry 0 is kept for all types together, hence the t + 1,
        // and 0 after the loop means no such type.
        if (col > 1) {
            int seen = 0;
            for (size_t t = 0; t < queue->admitted.size(); ++t) {
                if (queue->admitted[t] != 0 && ++seen == col - 1) {
                    entry = t + 1;
                    break;
                }
            }
            if (entry == 0) {
                return false;
            }
        }
        if (lower) {
            if (entry >= queue->lengthHist.size() || entry >= queue->lengthHistOn.size()) {
                return false;
            }
            // An empty slot is filled merely by being shown, so whether a histogram is wanted is
            // told by the flag and not by the pointer.
            if (!queue->lengthHist[entry]) {
                queue->lengthHist[entry] = std::make_unique<CIDistribution>();
            }
            histogram = queue->lengthHist[entry].get();
            flag = &queue->lengthHistOn[entry];
        } else {
            if (entry >= queue->waitHist.size() || entry >= queue->waitHistOn.size()) {
                return false;
            }
            if (!queue->waitHist[entry]) {
                queue->waitHist[entry] = std::make_unique<CFDistribution>();
            }
            histogram = queue->waitHist[entry].get();
            flag = &queue->waitHistOn[entry];
        }
    } else if (auto* dispose = dynamic_cast<CDispose*>(GridObject)) {
        // Dispose columns list the request types without gaps, so column 1 is entry 0 for all
        // types and the column of type t is entry t + 1.
        const size_t entry = size_t(col - 1);
        if (entry >= dispose->lifeHist.size() || entry >= dispose->lifeHistOn.size()) {
            return false;
        }
        if (!dispose->lifeHist[entry]) {
            dispose->lifeHist[entry] = std::make_unique<CFDistribution>();
        }
        histogram = dispose->lifeHist[entry].get();
        flag = &dispose->lifeHistOn[entry];
    }
    return histogram != nullptr;
}

// The order of the columns must agree with the mapping in CellHistogram: for a queue just the
// admitted types in index order, for the system and a dispose each request type, for a channel no
// types at all.
void DistributionGrid::BuildGrid() {
    CQueuingSystem& model = *model_;
    QStringList rows;
    QStringList columns{kAllTypes};
    const QStringList bounds{QStringLiteral("Левая граница"), QStringLiteral("Правая граница"),
                             QStringLiteral("Число интервалов")};
    const auto typeName = [&model](uint8_t t) {
        return QString::fromStdString(model.RequestType(t)->name);
    };
    if (GridObject == nullptr) {
        rows << QStringLiteral("Число заявок в системе") << bounds;
        for (uint8_t t = 0; t < model.RequestTypeCount(); ++t) {
            columns << typeName(t);
        }
    } else if (GridObject->kind == okChannel) {
        rows << QStringLiteral("Время простоя") << bounds << QStringLiteral("Время обслуживания")
             << bounds;
    } else if (auto* queue = dynamic_cast<CQueue*>(GridObject)) {
        rows << QStringLiteral("Время ожидания") << bounds << QStringLiteral("Длина очереди")
             << bounds;
        for (uint8_t t = 0; t < model.RequestTypeCount() && t < queue->admitted.size(); ++t) {
            if (queue->admitted[t] != 0) {
                columns << typeName(t);
            }
        }
    } else {
        rows << QStringLiteral("Время пребывания в СМО") << bounds;
        for (uint8_t t = 0; t < model.RequestTypeCount(); ++t) {
            columns << typeName(t);
        }
    }
    // Stays set until the current cell is placed below. Otherwise setCurrentCell(1, 1) would count
    // as a click on a flag cell and switch the first histogram over.
    RestoringCell = true;
    DistrSG->clear();
    DistrSG->setRowCount(int(rows.size()) + 1);
    DistrSG->setColumnCount(int(columns.size()) + 1);
    DistrSG->setColumnWidth(0, 165);
    SetCell(0, 0, QString());
    for (int r = 0; r < rows.size(); ++r) {
        SetCell(r + 1, 0, rows[r]);
    }
    for (int c = 0; c < columns.size(); ++c) {
        DistrSG->setColumnWidth(c + 1, 100);
        SetCell(0, c + 1, columns[c]);
        // With one block there are 5 rows and only block 1 is filled; with two there are 9 rows
        // and blocks 1 and 5 are.
        for (int block = 1; block < DistrSG->rowCount(); block += 4) {
            CDistribution* histogram = nullptr;
            uint8_t* flag = nullptr;
            if (!CellHistogram(block, c + 1, histogram, flag)) {
                continue;
            }
            SetCell(block, c + 1, *flag != 0 ? kCheck : QString());
            // The bounds are floats in one kind of histogram and integers in the other, so they
            // are read through the actual type; the interval count is common to both.
            if (auto* f = dynamic_cast<CFDistribution*>(histogram)) {
                SetCell(block + 1, c + 1, Format(f->lower));
                SetCell(block + 2, c + 1, Format(f->upper));
            } else if (auto* i = dynamic_cast<CIDistribution*>(histogram)) {
                SetCell(block + 1, c + 1, QString::number(i->lower));
                SetCell(block + 2, c + 1, QString::number(i->upper));
            }
            SetCell(block + 3, c + 1, QString::number(histogram->intervals));
        }
    }
    DistrSG->setCurrentCell(1, 1);
    RestoringCell = false;
}

void DistributionGrid::DistrSGClick(int row, int col) {
    // The cell being left is taken over first. If its value is refused, RefuseCell has already
    // moved back to it, so the new cell must not become the pending one.
    if (EditPending && (row != EditRow || col != EditCol) && !TakeOverPendingCell()) {
        return;
    }
    if (IsFlagCell(row, col)) {
        // Only the text changes here; the model's flag follows when the cell is taken over, so two
        // clicks in a row leave the model as it was.
        SetCell(row, col, CellText(row, col).isEmpty() ? kCheck : QString());
    }
    // A cell becomes pending by being entered, changed or not, so its text is checked again on
    // leaving.
    EditPending = true;
    EditRow = row;
    EditCol = col;
}

// After a refusal the focus returns to the table and the cell stays pending, so the next attempt
// to leave checks it again.
bool DistributionGrid::DistrSGExit() {
    if (!TakeOverPendingCell()) {
        DistrSG->setFocus(Qt::OtherFocusReason);
        return false;
    }
    EditPending = false;
    return true;
}

// Goes back to the refused cell with the handlers silenced, as the move is not a click. The typed
// text stays in the cell to be corrected, and the model keeps its former value.
void DistributionGrid::RefuseCell(const QString& rule) {
    RestoringCell = true;
    DistrSG->setCurrentCell(EditRow, EditCol);
    RestoringCell = false;
    prompts_.Message(this, MessageIcon::Warning, QStringLiteral("Предупреждение"),
                     QStringLiteral("Введено некорректное значение.\n") + rule, mbOk);
}

// Checks the pending cell's text and writes it to the model. True also covers cells with nothing
// to take over, such as titles or columns without a histogram; false always follows a message from
// RefuseCell. EditPending is left to the callers: DistrSGExit clears it, DistrSGClick moves it to
// the new cell.
bool DistributionGrid::TakeOverPendingCell() {
    if (!EditPending || RestoringCell || model_ == nullptr) {
        return true;
    }
    if (editor_ != nullptr && editor_->isVisible() && editorRow_ == EditRow &&
        editorCol_ == EditCol) {
        // The editor may still hold the typed text; the cell must see it before the checks.
        SetCell(EditRow, EditCol, editor_->text());
    }
    CDistribution* histogram = nullptr;
    uint8_t* flag = nullptr;
    // Row 7, for example, lies in block 5 and gives what = 2, the right bound of the second
    // histogram.
    const int block = EditRow >= 5 ? 5 : 1;
    if (EditCol < 1 || EditRow < 1 || !CellHistogram(block, EditCol, histogram, flag)) {
        return true;
    }
    const QString text = CellText(EditRow, EditCol);
    const int what = EditRow - block; // 0 flag, 1 left, 2 right, 3 intervals
    auto* f = dynamic_cast<CFDistribution*>(histogram);
    auto* i = dynamic_cast<CIDistribution*>(histogram);
    const QString positiveInteger =
        QStringLiteral("Правильным значением является целое положительное число.");
    if (what == 0) {
        *flag = text.isEmpty() ? 0 : 1;
        return true;
    }
    if (what == 3) {
        int64_t n = 0;
        if (!ParseInteger(text, n) || n < 1) {
            RefuseCell(positiveInteger);
            return false;
        }
        int64_t limit = 255;
        if (i != nullptr) {
            // Bounds 0 and 4 hold five whole values, so a count of 10 becomes 5. The 64-bit
            // subtraction cannot overflow, whatever the bounds.
            limit = std::min<int64_t>(limit, int64_t(i->upper) - int64_t(i->lower) + 1);
        }
        if (n > limit) {
            // The count byte holds 1 to 255, and an integer cell cannot be split below one value.
            n = limit;
            SetCell(EditRow, EditCol, QString::number(n));
        }
        histogram->intervals = uint8_t(n);
        return true;
    }
    const bool left = what == 1;
    const QString boundRule = left ? QStringLiteral("Левая граница должна быть меньше правой.")
                                   : QStringLiteral("Правая граница должна быть больше левой.");
    if (f != nullptr) {
        float x = 0.0f;
        const bool number = ParseTypedNumber(text.toStdString(), x);
        // Zero is allowed as a left bound but not as a right one.
        if (left ? !number || x < 0.0f : !number || x <= 0.0f) {
            RefuseCell(
                left ? QStringLiteral(
                           "Правильным значением является вещественное неотрицательное число.")
                     : QStringLiteral(
                           "Правильным значением является вещественное положительное число."));
            return false;
        }
        // Each bound is compared with the other one as the model holds it, and equality is
        // refused. To move a range of 0 to 10 up to 20 to 30, the right bound must therefore be
        // changed first.
        if (left ? x >= f->upper : x <= f->lower) {
            RefuseCell(boundRule);
            return false;
        }
        (left ? f->lower : f->upper) = x;
        return true;
    }
    int64_t n = 0;
    // The upper limit is tested here and the lower one on the next line, so the later narrowing to
    // 32 bits loses nothing.
    const bool number = ParseInteger(text, n) && n <= INT32_MAX;
    if (left ? !number || n < 0 : !number || n < 1) {
        RefuseCell(
            left ? QStringLiteral("Правильным значением является целое неотрицательное число.")
                 : positiveInteger);
        return false;
    }
    if (left ? n >= i->upper : n <= i->lower) {
        RefuseCell(boundRule);
        return false;
    }
    (left ? i->lower : i->upper) = int32_t(n);
    return true;
}
