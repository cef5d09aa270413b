/*
 * Exports text, charts and tables to files and to the clipboard. Text goes to disk through
 * WriteTextFile, while charts are drawn off screen by ChartPicture; both kinds of file are written
 * with QSaveFile, so a failed save leaves the old file in place and ends in the same warning from
 * CannotWriteMessage. A table is a list of text rows, which TableMimeData turns into HTML, RTF and
 * plain text at once, and the receiving program picks the form it understands. The functions keep
 * no state between calls; the data, the prompts and the parent window come from the caller.
 */
#include "gui/experiment/result_export.h"

#include "analysis/application_data.h"
#include "gui/common/prompts.h"
#include "gui/experiment/table_form.h"
#include "stream/text_codec.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QWidget>

#include <algorithm>

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка");

QString RtfEscaped(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\t' || u == '\n' || u == '\r') {
            out += QLatin1Char(' ');
        } else if (u < 0x80) {
            out += c;
        } else {
            // RTF writes a UTF-16 unit as a signed 16-bit number, followed by a fallback letter.
            out += QStringLiteral("\\u%1?").arg(int(int16_t(u)));
        }
    }
    return out;
}

} // namespace

// The bytes go to a temporary file that takes the place of the target only in commit, so each
// earlier return leaves the target as it was. The text is converted first, because the size
// compared with the result of write must be that of the CP1251 bytes, not of the UTF-8 text.
bool WriteTextFile(const QString& path, const std::string& utf8Text) {
    const std::string bytes = Utf8ToCp1251(ToCrLf(utf8Text));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString CannotWriteMessage(const QString& path) {
    return QStringLiteral("Невозможно открыть файл \"") + QDir::toNativeSeparators(path) +
           QStringLiteral("\" для записи.");
}

void SaveIndicatorReport(Prompts& prompts, QWidget* parent, const CQueuingSystem* experimentCopy) {
    if (experimentCopy == nullptr) {
        prompts.Message(parent, MessageIcon::Warning, kErrorCaption,
                        QStringLiteral("Эксперимент не был проведен."), mbOk);
        return;
    }
    SaveIndicatorText(prompts, parent, IndicatorReport(experimentCopy));
}

void SaveIndicatorText(Prompts& prompts, QWidget* parent, const std::string& utf8Text) {
    const QString path = prompts.SaveFileName(
        parent, QStringLiteral("Текстовый файл (*.txt)|*.txt|Все файлы (*.*)|*.*"),
        QStringLiteral("txt"));
    // No name means there is nothing to write to, so the call ends without a warning.
    if (path.isEmpty()) {
        return;
    }
    if (!WriteTextFile(path, utf8Text)) {
        prompts.Message(parent, MessageIcon::Warning, kErrorCaption, CannotWriteMessage(path),
                        mbOk);
    }
}

void CopyIndicatorReport(const CQueuingSystem* experimentCopy) {
    if (experimentCopy == nullptr) {
        return;
    }
    CopyIndicatorText(IndicatorReport(experimentCopy));
}

void CopyIndicatorText(const std::string& utf8Text) {
    // Qt adds the platform's line ends itself where the clipboard wants CR LF.
    QGuiApplication::clipboard()->setText(QString::fromStdString(utf8Text));
}

// DrawChildren alone leaves out the widget's own background, so the white fill shows wherever the
// children paint nothing.
QImage ChartPicture(QWidget& chart) {
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    // The painter must let go of the image before it is handed back, as an image should not be
    // copied or moved while it is being painted on.
    painter.end();
    return image;
}

void SaveChartPicture(Prompts& prompts, QWidget* parent, QWidget& chart) {
    const QString path =
        prompts.SaveFileName(parent, QStringLiteral("*.bmp|*.bmp"), QStringLiteral("bmp"));
    if (path.isEmpty()) {
        return;
    }
    const QImage picture = ChartPicture(chart);
    QSaveFile file(path);
    // The order matters: each step runs only if the one before succeeded, and commit comes last,
    // so a picture encoded halfway never replaces an existing file. A widget of zero size gives a
    // null picture and ends in the warning too.
    const bool written = !picture.isNull() && file.open(QIODevice::WriteOnly) &&
                         picture.save(&file, "BMP") && file.commit();
    if (!written) {
        prompts.Message(parent, MessageIcon::Warning, kErrorCaption, CannotWriteMessage(path),
                        mbOk);
    }
}

void CopyChartPicture(QWidget& chart) {
    QGuiApplication::clipboard()->setImage(ChartPicture(chart));
}

QString TableHtml(const std::vector<QStringList>& rows, int leftColumns) {
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                                  "style=\"border-collapse:collapse;font-size:12pt\">");
    for (const QStringList& row : rows) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < row.size(); ++c) {
            html += c < leftColumns
                        ? QStringLiteral("<td align=\"left\" style=\"font-size:12pt\">")
                        : QStringLiteral("<td align=\"right\" style=\"font-size:12pt\">");
            // Escaping keeps characters such as < and & in a name as text instead of markup.
            html += row[c].toHtmlEscaped() + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

QByteArray TableRtf(const std::vector<QStringList>& rows, int leftColumns) {
    int columns = 0;
    for (const QStringList& row : rows) {
        columns = std::max(columns, int(row.size()));
    }
    // Column widths in twips from the longest text, so the table opens readable.
    std::vector<int> widths(std::size_t(columns), 0);
    for (const QStringList& row : rows) {
        for (int c = 0; c < row.size(); ++c) {
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], int(row[c].size()));
        }
    }
    QString cellDefinitions;
    int right = 0;
    for (const int chars : widths) {
        // RTF wants the right edge of each cell measured from the row's start, not its width, so
        // the sum runs on. Columns of 10 and 5 characters end at 1700 and 1700 + 1000 = 2700.
        right += chars * 140 + 300;
        cellDefinitions += QStringLiteral("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                                          "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
                                          "\\cellx%1")
                               .arg(right);
    }
    QString rtf =
        QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24\n");
    for (const QStringList& row : rows) {
        rtf += QStringLiteral("\\trowd\\trgaph108") + cellDefinitions + QLatin1Char('\n');
        for (int c = 0; c < columns; ++c) {
            rtf += c < leftColumns ? QStringLiteral("\\pard\\intbl\\ql ")
                                   : QStringLiteral("\\pard\\intbl\\qr ");
            // Every row must hold as many cells as cellDefinitions declares, so a row shorter than
            // the widest one is filled up with empty cells.
            rtf += RtfEscaped(c < row.size() ? row[c] : QString()) + QStringLiteral("\\cell\n");
        }
        rtf += QStringLiteral("\\row\n");
    }
    rtf += QStringLiteral("\\pard\\par}");
    // Nothing is lost in Latin-1 here, since RtfEscaped has already turned all other characters
    // into ASCII number codes.
    return rtf.toLatin1();
}

QString TableText(const std::vector<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) {
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

std::unique_ptr<QMimeData> TableMimeData(const std::vector<QStringList>& rows, int leftColumns) {
    auto data = std::make_unique<QMimeData>();
    data->setHtml(TableHtml(rows, leftColumns));
    data->setData(QStringLiteral("text/rtf"), TableRtf(rows, leftColumns));
    data->setText(TableText(rows));
    return data;
}

bool CopyTable(const std::vector<QStringList>& rows, int leftColumns) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of the data, hence release; deleting it here as well would
    // free it twice.
    clipboard->setMimeData(TableMimeData(rows, leftColumns).release());
    // setMimeData reports no failure, so the clipboard is read back and the HTML form serves as
    // the sign that the table arrived.
    const QMimeData* placed = clipboard->mimeData();
    return placed != nullptr && placed->hasHtml();
}

void ShowResultTable(Prompts& prompts, TTableForm& window, ResultTable table) {
    if (table.rows.empty()) {
        return;
    }
    window.SetTable(std::move(table));
    prompts.ExecDialog(&window);
}
