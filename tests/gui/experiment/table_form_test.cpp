/*
 * Checks a result table window through its child widgets, looked up by object name, and through
 * what it puts on the clipboard. The tests pass a ResultTable to SetTable, show the form and then
 * read the grid, measure it or click a button. The grid keeps the first table column in its
 * vertical header, so a table column c above 0 is grid column c - 1. Expected widths come from the
 * font metrics at run time, so the tests are not tied to one font.
 */
#include "gui/experiment/table_form.h"

#include "recording_prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest/QTest>

namespace {

// The first cell of each row is a label and the rest are numbers, so the label column and the
// value columns can be checked apart. An empty title gives a table without a title line.
ResultTable SmallTable(const QString& title) {
    ResultTable table;
    table.caption = QStringLiteral("Распределение - Время ожидания");
    table.title = title;
    table.rows = {
        {QStringLiteral("Середина интервала"), QStringLiteral("0,5"), QStringLiteral("1,5")},
        {QStringLiteral("Абсолютная частота"), QStringLiteral("12"), QStringLiteral("3")},
        {QStringLiteral("Относительная частота"), QStringLiteral("0,8"), QStringLiteral("0,2")}};
    return table;
}

} // namespace

// QtTest calls init and cleanup around every data row, so each row gets a form of its own. A slot
// ending in _data supplies the rows for the slot named without that ending.
class TableFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ShowsTheTable_data();
    void ShowsTheTable();
    void WideTableScrollsWithin800();
    void TheTitleLineIsNeverCut_data();
    void TheTitleLineIsNeverCut();
    void CopiesAFormattedTable();
    void ClosingReleasesTheTable();

private:
    // findChild returns null when no QTableWidget carries this object name, so the name has to
    // stay in step with the form.
    QTableWidget* Grid() const {
        return form_->findChild<QTableWidget*>(QStringLiteral("ResultsSG"));
    }

    // One object serves all the tests, which is why init clears it before building the next form.
    RecordingPrompts prompts_;
    TTableForm* form_ = nullptr;
};

void TableFormTest::init() {
    prompts_.Clear();
    form_ = new TTableForm(prompts_);
}

void TableFormTest::cleanup() {
    // Checked after every row, so a prompt nobody expected fails the row that raised it.
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    delete form_;
    form_ = nullptr;
}

void TableFormTest::ShowsTheTable_data() {
    QTest::addColumn<QString>("title");
    // frameStyle() returns shape and shadow combined in one int, so both are compared at once.
    QTest::addColumn<int>("frame");
    QTest::newRow("title line") << QStringLiteral("Первая строка таблицы содержит значения фактора")
                                << int(QFrame::Panel | QFrame::Raised);
    QTest::newRow("no title line, no bevel") << QString() << int(QFrame::NoFrame);
}

void TableFormTest::ShowsTheTable() {
    QFETCH(QString, title);
    QFETCH(int, frame);
    form_->SetTable(SmallTable(title));
    form_->show();
    QCOMPARE(form_->windowTitle(), QStringLiteral("Распределение - Время ожидания"));
    QCOMPARE(form_->findChild<QLabel*>(QStringLiteral("LabelName"))->text(), title);
    QCOMPARE(form_->findChild<QFrame*>(QStringLiteral("Panel2"))->frameStyle(), frame);
    const ResultTable table = SmallTable(title);
    QCOMPARE(Grid()->rowCount(), 3);
    // Three table columns leave two in the grid; the added one is the vertical header.
    QCOMPARE(Grid()->columnCount() + 1, 3);
    int sum = 0;
    const QFontMetrics metrics(Grid()->font());
    for (int c = 0; c < 3; ++c) {
        int widest = 0;
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(form_->CellText(r, c), table.rows[std::size_t(r)][c]);
            widest = std::max(widest, metrics.horizontalAdvance(table.rows[std::size_t(r)][c]));
        }
        const int width = c == 0 ? Grid()->verticalHeader()->width() : Grid()->columnWidth(c - 1);
        // A column is its widest text plus 10 pixels: a widest text of 60 gives 70.
        QCOMPARE(width, widest + 10);
        sum += width;
    }
    // The window fits the table, or its title line when that is wider.
    const QLabel* label = form_->findChild<QLabel*>(QStringLiteral("LabelName"));
    // Example: columns adding up to 270 need 270 + 3 + 20 = 293, while a title 400 wide in a frame
    // of width 1 needs 400 + 16 + 2 + 2 = 420, so the window is 420 wide. With an empty title the
    // text adds 0.
    QCOMPARE(form_->width(),
             std::max(sum + 3 + 20, label->fontMetrics().horizontalAdvance(title) + 16 +
                                        2 * label->parentWidget()->property("frameWidth").toInt() +
                                        2));
    QCOMPARE(Grid()->rowHeight(0), 20);
    // Grid item (0, 0) is table cell (0, 1), the first number. Masking with the flag leaves the
    // vertical alignment out of the check.
    QVERIFY(Grid()->item(0, 0)->textAlignment() & Qt::AlignRight);
    QVERIFY(Grid()->editTriggers() == QAbstractItemView::NoEditTriggers);
}

void TableFormTest::WideTableScrollsWithin800() {
    ResultTable table;
    table.caption = QStringLiteral("Таблица зависимостей");
    QStringList row{QStringLiteral("Число устройств (Канал1)")};
    // With the 10-pixel margin, sixty columns pass 800 as soon as each text is 4 pixels wide: 60 *
    // 14 = 840.
    for (int i = 0; i < 60; ++i) {
        row << QStringLiteral("12345,6");
    }
    table.rows = {row, row};
    form_->SetTable(std::move(table));
    form_->show();
    // The scroll bar's range depends on the laid-out window, so it is read only after the window
    // is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QCOMPARE(form_->width(), 800);
    QVERIFY(Grid()->horizontalScrollBar()->maximum() > 0);
    // The first column is the fixed one: it stays when the others scroll.
    Grid()->horizontalScrollBar()->setValue(Grid()->horizontalScrollBar()->maximum());
    QVERIFY(Grid()->verticalHeader()->isVisible());
    QCOMPARE(form_->CellText(1, 0), QStringLiteral("Число устройств (Канал1)"));
}

void TableFormTest::TheTitleLineIsNeverCut_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("wraps");
    // A narrow table under a wider title line: the window widens for the title.
    QTest::newRow("one line") << QStringLiteral("Первая строка таблицы содержит значения фактора")
                              << false;
    // The title has 49 + 6 * 31 = 235 characters, which would have to average under 3.5 pixels
    // each to fit into 800.
    QTest::newRow("wider than any window")
        << QStringLiteral("Первая строка таблицы содержит значения фактора, ") +
               QStringLiteral("а за ней идут строки откликов, ").repeated(6)
        << true;
}

void TableFormTest::TheTitleLineIsNeverCut() {
    QFETCH(QString, title);
    QFETCH(bool, wraps);
    ResultTable table;
    table.caption = QStringLiteral("Таблица зависимостей");
    table.title = title;
    table.rows = {{QStringLiteral("Число"), QStringLiteral("1")},
                  {QStringLiteral("Загрузка"), QStringLiteral("0,5")}};
    form_->SetTable(std::move(table));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    auto* label = form_->findChild<QLabel*>(QStringLiteral("LabelName"));
    auto* panel = form_->findChild<QFrame*>(QStringLiteral("Panel2"));
    QVERIFY(form_->width() <= 800);
    // A child's geometry is given in its parent's coordinates, so it can be compared directly with
    // the panel's contents rectangle.
    QVERIFY(panel->contentsRect().contains(label->geometry()));
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
    // Measures the title as one unbroken line against the final label width, which proves that
    // each data row really exercises the case it names.
    const bool oneLine =
        label->fontMetrics().horizontalAdvance(title) <= label->contentsRect().width();
    QCOMPARE(!oneLine, wraps);
}

void TableFormTest::CopiesAFormattedTable() {
    form_->SetTable(SmallTable(QString()));
    form_->show();
    // Emptied first, so text left from earlier cannot pass for the copied table.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(form_->findChild<QPushButton*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    QVERIFY(prompts_.Calls().empty());
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    // Tabs separate the cells and a line feed ends every row, the last one too. The caption is not
    // part of the copied text.
    QCOMPARE(data->text(), QStringLiteral("Середина интервала\t0,5\t1,5\n"
                                          "Абсолютная частота\t12\t3\n"
                                          "Относительная частота\t0,8\t0,2\n"));
    const QString html = data->html();
    QVERIFY(html.contains(QStringLiteral("<td align=\"left\" style=\"font-size:12pt\">"
                                         "Абсолютная частота</td>"
                                         "<td align=\"right\" style=\"font-size:12pt\">12</td>")));
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    QVERIFY(rtf.startsWith("{\\rtf1"));
    // RTF gives font sizes in half-points, so 24 is the same 12 pt as in the HTML.
    QVERIFY(rtf.contains("\\fs24"));
    // "Аб" as RTF Unicode escapes, left-aligned; the numbers right-aligned.
    QVERIFY(rtf.contains("\\ql \\u1040?\\u1073?"));
    QVERIFY(rtf.contains("\\qr 12\\cell"));
    // One \row ends each of the three table rows. A row start written as \trowd does not count,
    // because a t follows its backslash.
    QCOMPARE(rtf.count("\\row"), 3);
}

void TableFormTest::ClosingReleasesTheTable() {
    form_->SetTable(SmallTable(QString()));
    form_->show();
    QTest::mouseClick(form_->findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    QVERIFY(!form_->isVisible());
    // The form object lives on after closing, so the table has to be dropped by the close itself.
    QCOMPARE(form_->Table().RowCount(), 0);
    // Shown again without a new table, it shows an empty grid.
    form_->show();
    QCOMPARE(Grid()->rowCount(), 0);
}

// Creates the QApplication that widgets and the clipboard need. The .moc include after it supplies
// the meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(TableFormTest)
#include "table_form_test.moc"
