// Export of the experiment's results: the indicator report to a text file and to the clipboard,
// chart pictures to BMP files and to the clipboard, and result tables in the table window and as
// formatted tables on the clipboard. The functions take plain inputs so every page can use them.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class CQueuingSystem;
class Prompts;
class QMimeData;
class QWidget;
class TTableForm;

// A table for the table window: rows of texts, all rows as long as the first.
struct ResultTable {
    QString caption; // the window's caption
    QString title;   // the title line above the grid; may be empty
    std::vector<QStringList> rows;

    int RowCount() const { return int(rows.size()); }
    int ColumnCount() const { return rows.empty() ? 0 : int(rows.front().size()); }
};

// Writes the UTF-8 text as CP1251 with CR LF line ends. The file is replaced only once it is
// written in full; false when it could not be (the old file, if any, stays).
bool WriteTextFile(const QString& path, const std::string& utf8Text);
// The message for a file that could not be written.
QString CannotWriteMessage(const QString& path);

// Save on the Indicators page: without an experiment copy the "experiment not carried out"
// warning; otherwise asks for a "*.txt" name and writes IndicatorReport there.
void SaveIndicatorReport(Prompts& prompts, QWidget* parent, const CQueuingSystem* experimentCopy);
// Copy on the Indicators page: IndicatorReport as clipboard text (Unicode, so the Cyrillic
// arrives intact). Nothing happens without an experiment copy.
void CopyIndicatorReport(const CQueuingSystem* experimentCopy);
// The same for a report already written, as after replications (their summary): Save asks for
// the "*.txt" name and writes the text as a text file, Copy puts it on the clipboard.
void SaveIndicatorText(Prompts& prompts, QWidget* parent, const std::string& utf8Text);
void CopyIndicatorText(const std::string& utf8Text);

// The widget (a chart view) drawn at its own size on a white background.
QImage ChartPicture(QWidget& chart);
// Asks for a "*.bmp" name and writes the chart's picture there; the "cannot write" warning on
// any failure.
void SaveChartPicture(Prompts& prompts, QWidget* parent, QWidget& chart);
// Puts the chart's picture on the clipboard as an image.
void CopyChartPicture(QWidget& chart);

// The table as an HTML table, the first leftColumns columns (names) left-aligned and the others
// (numbers) right-aligned, 12-point text; the same as RTF; and as tab-separated lines.
QString TableHtml(const std::vector<QStringList>& rows, int leftColumns = 1);
QByteArray TableRtf(const std::vector<QStringList>& rows, int leftColumns = 1);
QString TableText(const std::vector<QStringList>& rows);
// All three forms for the clipboard (text/html, text/rtf, text/plain).
std::unique_ptr<QMimeData> TableMimeData(const std::vector<QStringList>& rows, int leftColumns = 1);
// Puts the table on the clipboard; false when the clipboard did not take it.
bool CopyTable(const std::vector<QStringList>& rows, int leftColumns = 1);

// Hands the table to the table window and shows it modally through the prompts. An empty table
// shows nothing.
void ShowResultTable(Prompts& prompts, TTableForm& window, ResultTable table);
