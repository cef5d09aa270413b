/*
 * Writes a report document as one HTML page or as a paged PDF. WriteReport builds the document,
 * prepares its pictures and returns the bytes to SaveFileBytes; ReportHtml and ReportPdf walk the
 * same blocks in order. HTML is gathered in one string with the pictures as inline SVG. PDF takes
 * two passes through PdfLayout: Title and Add place items on pages at a running cursor, then Paint
 * draws the pages. Layout measures text with the font, width, wrap mode and device that painting
 * uses, so the two must be changed together.
 */
#include "gui/report/report_writer.h"

#include "files/model_file.h"
#include "gui/report/report_pictures.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace {

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// ---------------------------------------------------------------------------------------------
// HTML

QString Escaped(const std::string& utf8) {
    return Text(utf8).toHtmlEscaped();
}

// Lines of a text, each escaped, joined by line breaks.
QString Lines(const std::string& utf8) {
    // Escaping has to come first: done after the replacement, it would turn the break tags
    // themselves into visible text.
    return Escaped(utf8).replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
}

// The SVG's own element, without the XML declaration that cannot stand inside HTML.
QString InlineSvg(const QByteArray& svg) {
    // Empty bytes, which SvgOf returns for an empty painting, hold no svg element and give an
    // empty string; ReportHtml then writes no figure.
    const qsizetype start = svg.indexOf("<svg");
    return start < 0 ? QString() : QString::fromUtf8(svg.mid(start));
}

// Embedded in the page, so the report needs no second file. The look has a twin in PdfLayout, and
// a change here usually needs one there: #e8e8e8 is its QColor(232, 232, 232) for table heads,
// #f3f3f3 its 243 for group rows, and headings are 18, 14 and 11 points in both. The print rules
// repeat the table head on each page and keep rows whole, as AddTable does.
const char* const kStyle = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 10pt;
       color: #000; max-width: 190mm; margin: 12mm auto; padding: 0 8mm; }
h1 { font-size: 18pt; margin: 0 0 4mm; }
h2 { font-size: 14pt; margin: 8mm 0 3mm; border-bottom: 1px solid #888; }
h3 { font-size: 11pt; margin: 5mm 0 2mm; }
p { margin: 1.5mm 0; }
p.model { font-size: 12pt; font-weight: bold; }
p.date, p.note { color: #333; }
table { border-collapse: collapse; margin: 2mm 0 4mm; font-size: 9pt; }
th, td { border: 1px solid #999; padding: 1mm 2mm; vertical-align: top; }
th { background: #e8e8e8; text-align: left; }
td.value { text-align: right; white-space: nowrap; }
tr.group td { background: #f3f3f3; font-weight: bold; }
figure { margin: 3mm 0; }
figure svg { max-width: 100%; height: auto; }
figure svg text { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; }
thead { display: table-header-group; }
tr, figure { page-break-inside: avoid; break-inside: avoid; }
h2, h3 { page-break-after: avoid; break-after: avoid; }
@page { size: A4; margin: 15mm; }
@media print { body { max-width: none; margin: 0; padding: 0; } }
)";

QString TableHtml(const ReportTable& table) {
    QString html = QStringLiteral("<table>\n");
    if (!table.head.empty()) {
        html += QStringLiteral("<thead><tr>");
        for (const std::string& cell : table.head) {
            html += QStringLiteral("<th>") + Lines(cell) + QStringLiteral("</th>");
        }
        html += QStringLiteral("</tr></thead>\n");
    }
    html += QStringLiteral("<tbody>\n");
    const size_t columns = std::max<size_t>(table.head.size(), 1);
    for (const ReportTable::Row& row : table.rows) {
        // A group row shows only its first cell, across the whole table. The span is at least 1,
        // even for a table without a head.
        if (row.group) {
            html += QStringLiteral("<tr class=\"group\"><td colspan=\"%1\">").arg(columns) +
                    Lines(row.cells.empty() ? std::string() : row.cells.front()) +
                    QStringLiteral("</td></tr>\n");
            continue;
        }
        html += QStringLiteral("<tr>");
        // The first textColumns cells are text, the rest values, which the style aligns right and
        // keeps on one line. With textColumns 2, cells 0 and 1 are text and cell 2 is the first
        // value.
        for (size_t c = 0; c < row.cells.size(); ++c) {
            html += (c < table.textColumns ? QStringLiteral("<td class=\"text\">")
                                           : QStringLiteral("<td class=\"value\">")) +
                    Lines(row.cells[c]) + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</tbody>\n</table>\n");
}

// ---------------------------------------------------------------------------------------------
// PDF: the blocks are laid out on pages as a list of things to paint, then painted, so that
// every page knows the number of pages.

class PdfLayout {
public:
    // The writer's resolution and page layout must be final before this runs, since all measures
    // are derived from them here. At 96 dpi a millimetre is about 3.78 units and a point about
    // 1.33.
    PdfLayout(QPdfWriter& writer, const ReportPictures& pictures)
        : writer_(writer), pictures_(pictures) {
        const int dpi = writer.resolution();
        mm_ = dpi / 25.4;
        pt_ = dpi / 72.0;
        area_ = writer.pageLayout().paintRectPixels(dpi);
        area_.moveTo(0, 0); // the painter's origin is the paint rectangle's corner
        // The page number takes the last lines of the area.
        bottom_ = area_.height() - 10 * mm_;
        body_ = Font(10.0, false);
        small_ = Font(8.5, false);
        bold_ = Font(8.5, true);
        // The first page exists from the start, so pages_.back() is valid wherever an item is
        // placed.
        pages_.emplace_back();
    }

    void Title(const std::string& text) {
        Place(Wrapped(Text(text), Font(18.0, true), area_.width()), 4 * mm_);
    }

    // Places the blocks in order from the current cursor. Nothing is drawn yet, so a heading can
    // still choose its page by what comes after it.
    void Add(const std::vector<ReportBlock>& blocks) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            const ReportBlock& block = blocks[i];
            switch (block.kind) {
            case ReportBlock::Kind::Heading: {
                const QFont font = Font(block.level == 1 ? 14.0 : 11.0, true);
                const qreal before = (block.level == 1 ? 7 : 4) * mm_;
                Item heading = Wrapped(Text(block.text), font, area_.width());
                // A heading stays with what follows it.
                const qreal keep = heading.height + before + 2 * mm_ +
                                   (i + 1 < blocks.size() ? FirstHeight(blocks[i + 1]) : 0.0);
                // keep covers the heading, its gaps and the opening of the next block. With
                // bottom_ at 970, y_ at 900 and keep at 110 the sum is 1010, so the heading starts
                // a new page. At the top of a page a move would gain nothing.
                if (y_ > 0 && y_ + keep > bottom_) {
                    NewPage();
                }
                // The gap above is dropped at the top of a page.
                y_ += y_ > 0 ? before : 0.0;
                Place(std::move(heading), 0.0);
                // The rule lies inside the 2 mm added below, so it needs no height of its own.
                // Place has just put the heading on the last page, so both land together.
                if (block.level == 1) {
                    Item rule;
                    rule.kind = Item::Line;
                    rule.rect = QRectF(0, y_ + 0.8 * mm_, area_.width(), 0);
                    rule.pen = QPen(QColor(136, 136, 136), 0.6 * pt_);
                    pages_.back().push_back(rule);
                }
                y_ += 2 * mm_;
                break;
            }
            case ReportBlock::Kind::Paragraph: {
                // Roles choose the look as the paragraph classes do in kStyle: model is 12 points
                // bold, date and note are dark grey, and the others stay plain body text.
                const QFont font = block.role == "model" ? Font(12.0, true) : body_;
                Item text = Wrapped(Text(block.text), font, area_.width());
                if (block.role == "date" || block.role == "note") {
                    text.color = QColor(51, 51, 51);
                }
                Place(std::move(text), 1.5 * mm_);
                break;
            }
            case ReportBlock::Kind::Table:
                AddTable(block.table);
                break;
            case ReportBlock::Kind::Picture:
                AddPicture(pictures_.Of(block.picture));
                break;
            }
        }
    }

    // Called after all blocks are placed, because the total in the page numbers is final only
    // then. The painter ends on return, which completes the PDF.
    void Paint() {
        QPainter painter(&writer_);
        const int count = int(pages_.size());
        for (int p = 0; p < count; ++p) {
            // The writer opens its first page when painting begins; calling newPage for page 0 too
            // would leave a blank page in front.
            if (p > 0) {
                writer_.newPage();
            }
            for (const Item& item : pages_[size_t(p)]) {
                PaintItem(painter, item);
            }
            Item number = Wrapped(QStringLiteral("Страница %1 из %2").arg(p + 1).arg(count), small_,
                                  area_.width());
            number.alignment = Qt::AlignHCenter;
            // Set against the foot of the whole area, in the 10 mm strip that bottom_ keeps free
            // of blocks.
            number.rect.moveTop(area_.height() - number.height);
            number.color = QColor(85, 85, 85);
            PaintItem(painter, number);
        }
    }

    int PageCount() const { return int(pages_.size()); }

private:
    // One thing to paint, in page coordinates once placed. The kind decides which fields count:
    // text uses the font, colour and alignment, a line its pen, a box its pen and brush. Items are
    // built near the origin, then moved to the cursor by Place or by the put step of AddTable.
    struct Item {
        enum Kind { Text, Line, Box, Picture };
        Kind kind = Text;
        QRectF rect; // Text: its left, top and width
        qreal height = 0;
        QString text;
        QFont font;
        Qt::Alignment alignment = Qt::AlignLeft;
        QColor color = Qt::black;
        QPen pen;
        QBrush brush;
        // Points into the ReportPictures given to the constructor and is not owned, so those must
        // live until Paint is done.
        const ReportPainting* picture = nullptr;
    };

    QFont Font(qreal points, bool bold) const {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(points);
        font.setBold(bold);
        return font;
    }

    // Lines broken at word boundaries, within a word where one is too long for the width.
    qreal TextHeight(const QString& text, const QFont& font, qreal width) const {
        // Adds up the laid lines paragraph by paragraph. PaintItem runs the same loop; if wrap
        // mode or device differed there, text would leave the height reserved for it.
        qreal height = 0;
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, font, &writer_);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                height += line.height();
            }
            layout.endLayout();
        }
        return height;
    }

    // How wide a line of text is laid out, as the painting lays it out.
    qreal LineWidth(const QString& line, const QFont& font) const {
        QTextLayout layout(line, font, &writer_);
        layout.beginLayout();
        QTextLine laid = layout.createLine();
        qreal width = 0.0;
        if (laid.isValid()) {
            laid.setLineWidth(1e6); // wide enough for any line, so it is not broken
            width = laid.naturalTextWidth();
        }
        layout.endLayout();
        return width;
    }

    // The widest line of a text, unbroken.
    qreal NaturalWidth(const QString& text, const QFont& font) const {
        // Explicit line breaks count: for a cell of two lines the result is the longer line, not
        // their sum.
        qreal widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            widest = std::max(widest, LineWidth(line, font));
        }
        return widest;
    }

    // The widest word: below it a column would break inside words.
    qreal WordWidth(const QString& text, const QFont& font) const {
        qreal widest = 0;
        for (const QString& word :
             text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            widest = std::max(widest, LineWidth(word, font));
        }
        return widest;
    }

    // The height holds for this width only. Moving the rectangle afterwards is fine, but an item
    // that needs another width has to be built again.
    Item Wrapped(const QString& text, const QFont& font, qreal width) const {
        Item item;
        item.kind = Item::Text;
        item.text = text;
        item.font = font;
        item.height = TextHeight(text, font, width);
        item.rect = QRectF(0, 0, width, item.height);
        return item;
    }

    // A y_ of 0 marks the top of a page, and the checks before each page change rely on it.
    void NewPage() {
        pages_.emplace_back();
        y_ = 0;
    }

    // Places a text item at the cursor, on a new page when it does not fit.
    void Place(Item item, qreal after) {
        // An item taller than a page is placed at the top of the current one instead of leaving an
        // empty page before it. The gap after the item is not counted, so text may end exactly at
        // bottom_.
        if (y_ > 0 && y_ + item.height > bottom_) {
            NewPage();
        }
        item.rect.moveTop(y_);
        y_ += item.height + after;
        pages_.back().push_back(std::move(item));
    }

    // How much of a block must follow its heading on the same page.
    qreal FirstHeight(const ReportBlock& block) const {
        // Estimates instead of laying the block out. A table counts as two rows with three lines
        // of text between them, four paddings in all. A picture counts in full, because it is
        // never split between pages.
        switch (block.kind) {
        case ReportBlock::Kind::Paragraph:
            return QFontMetricsF(body_, &writer_).lineSpacing() * 2;
        case ReportBlock::Kind::Table:
            return 3 * QFontMetricsF(small_, &writer_).lineSpacing() + 4 * padding();
        case ReportBlock::Kind::Picture:
            return PictureRect(pictures_.Of(block.picture)).height();
        case ReportBlock::Kind::Heading:
            return QFontMetricsF(body_, &writer_).lineSpacing();
        }
        return 0;
    }

    qreal padding() const { return 1.0 * mm_; }

    // Column widths: every column as wide as its widest line where the page allows; otherwise
    // each keeps its fair share, the widest words where they fit, and the rest of the width goes
    // to the columns that want more, by how much more they want.
    std::vector<qreal> ColumnWidths(const ReportTable& table, size_t columns) const {
        std::vector<qreal> natural(columns, 0);
        std::vector<qreal> words(columns, 0);
        // A line laid out exactly as wide as it is may still be broken: a point to spare.
        const qreal room = 2 * padding() + pt_;
        // Keeps a running maximum for each column. room includes the two side paddings that
        // RowItems takes off again, so a column given its natural width holds its widest line
        // unbroken.
        const auto measure = [&](size_t c, const std::string& cell, const QFont& font) {
            natural[c] = std::max(natural[c], NaturalWidth(Text(cell), font) + room);
            words[c] = std::max(words[c], WordWidth(Text(cell), font) + room);
        };
        // Measured in bold, as the head is painted; the rows use the regular font of the same
        // size.
        for (size_t c = 0; c < table.head.size() && c < columns; ++c) {
            measure(c, table.head[c], bold_);
        }
        for (const ReportTable::Row& row : table.rows) {
            // Group rows span the whole table, so a long title must not widen the first column.
            if (row.group) {
                continue;
            }
            for (size_t c = 0; c < row.cells.size() && c < columns; ++c) {
                measure(c, row.cells[c], small_);
            }
        }
        const qreal total = std::accumulate(natural.begin(), natural.end(), 0.0);
        const qreal width = area_.width();
        if (total <= width) {
            return natural;
        }
        std::vector<qreal> widths(columns);
        // First round: a column whose natural width is below the fair share keeps it. Others get
        // the share, or more if their longest word needs it, up to half the page. On a width of
        // 600, natural widths of 100, 300 and 500 with short words give a share of 200 and start
        // at 100, 200 and 200.
        const qreal share = width / qreal(columns);
        for (size_t c = 0; c < columns; ++c) {
            widths[c] = std::min(natural[c], std::max(share, std::min(words[c], width / 2)));
        }
        qreal used = std::accumulate(widths.begin(), widths.end(), 0.0);
        // Long words in several columns can ask for more than the page has. Three columns of 300
        // on a width of 600 are scaled to 200 each, and words may then break.
        if (used > width) {
            for (qreal& w : widths) {
                w *= width / used;
            }
            return widths;
        }
        // Second round: the leftover is divided by what each column still lacks. In the example
        // 100 is left and the columns lack 0, 100 and 300, so they gain 0, 25 and 75 and end at
        // 100, 225 and 275. The natural widths did not fit, so the leftover is smaller than the
        // total lack and no column passes its natural width.
        qreal wanting = 0;
        for (size_t c = 0; c < columns; ++c) {
            wanting += natural[c] - widths[c];
        }
        const qreal rest = width - used;
        for (size_t c = 0; c < columns && wanting > 0; ++c) {
            widths[c] += rest * (natural[c] - widths[c]) / wanting;
        }
        return widths;
    }

    // The items of one row at the top y; returns the row's height.
    qreal RowItems(const std::vector<std::string>& cells, const std::vector<qreal>& widths,
                   size_t textColumns, const QFont& font, const QBrush& background, bool spanned,
                   std::vector<Item>& items) const {
        const size_t columns = spanned ? 1 : widths.size();
        // Holds the left edge of each column and, as one extra entry, the right edge of the table,
        // which is the width of a spanned cell.
        std::vector<qreal> left(widths.size() + 1, 0);
        for (size_t c = 0; c < widths.size(); ++c) {
            left[c + 1] = left[c] + widths[c];
        }
        qreal height = 0;
        for (size_t c = 0; c < columns; ++c) {
            const qreal w = spanned ? left.back() : widths[c];
            // A row with fewer cells than the table has columns gets empty ones, so the grid has
            // no gaps.
            const std::string cell = c < cells.size() ? cells[c] : std::string();
            Item text = Wrapped(Text(cell), font, w - 2 * padding());
            text.rect.moveLeft(left[c] + padding());
            text.rect.moveTop(padding());
            text.alignment = c < textColumns || spanned ? Qt::AlignLeft : Qt::AlignRight;
            height = std::max(height, text.height + 2 * padding());
            items.push_back(std::move(text));
        }
        // Boxes follow once the texts are measured, because each takes the height of the tallest
        // cell. They are inserted ahead of the texts, since items are painted in order and a
        // filled box would cover its text. The insert position counts on items being empty on
        // entry.
        for (size_t c = 0; c < columns; ++c) {
            Item box;
            box.kind = Item::Box;
            box.rect = QRectF(left[c], 0, spanned ? left.back() : widths[c], height);
            box.pen = QPen(QColor(153, 153, 153), 0.5 * pt_);
            box.brush = background;
            items.insert(items.begin() + qsizetype(c), box);
        }
        return height;
    }

    void AddTable(const ReportTable& table) {
        const size_t columns = std::max<size_t>(table.head.size(), 1);
        const std::vector<qreal> widths = ColumnWidths(table, columns);
        std::vector<Item> head;
        // Laid out once: put works on copies, so the same head can be placed again on every page
        // the table reaches.
        const qreal headHeight = table.head.empty()
                                     ? 0.0
                                     : RowItems(table.head, widths, columns, bold_,
                                                QBrush(QColor(232, 232, 232)), false, head);
        const auto put = [this](const std::vector<Item>& items, qreal height) {
            for (Item item : items) {
                item.rect.translate(0, y_);
                pages_.back().push_back(std::move(item));
            }
            y_ += height;
        };
        y_ += 1 * mm_;
        bool headShown = false;
        for (const ReportTable::Row& row : table.rows) {
            std::vector<Item> items;
            const qreal height = row.group ? RowItems(row.cells, widths, columns, bold_,
                                                      QBrush(QColor(243, 243, 243)), true, items)
                                           : RowItems(row.cells, widths, table.textColumns, small_,
                                                      Qt::NoBrush, false, items);
            // A row is never broken: it goes whole to the next page, under the head again.
            const qreal needed = height + (headShown ? 0.0 : headHeight);
            // Until the head is shown, needed includes it, so the head is not left alone at the
            // foot of a page. Clearing headShown after a page change makes the next step put the
            // head above this row.
            if (y_ > 0 && y_ + needed > bottom_) {
                NewPage();
                headShown = false;
            }
            if (!headShown) {
                put(head, headHeight);
                headShown = true;
            }
            put(items, height);
        }
        // Reached with the head still unplaced only when the table has no rows.
        if (!headShown) {
            put(head, headHeight);
        }
        y_ += 3 * mm_;
    }

    // Where a picture goes: its own size in the pages' pixels (those of a 96 dpi screen), smaller
    // to fit the width and at most most of the page's height.
    QRectF PictureRect(const ReportPainting& picture) const {
        if (picture.size.isEmpty()) {
            return {};
        }
        // The factor is 1 at the 96 dpi that ReportPdf sets. The scale never exceeds 1, so
        // pictures are not enlarged: on an area about 661 wide a chart of 640 by 360 keeps its
        // size, while a scheme twice as wide as the area is at least halved. Both sides share one
        // scale, which keeps the proportions.
        const QSizeF size = picture.size * (writer_.resolution() / 96.0);
        const qreal fit =
            std::min({1.0, area_.width() / size.width(), bottom_ * 0.9 / size.height()});
        return QRectF(QPointF(0, 0), size * fit);
    }

    void AddPicture(const ReportPainting& picture) {
        QRectF rect = PictureRect(picture);
        // An empty painting, such as the one Of returns for an index out of range, takes no space
        // and leaves the cursor where it was.
        if (rect.isEmpty()) {
            return;
        }
        if (y_ > 0 && y_ + rect.height() > bottom_) {
            NewPage();
        }
        rect.moveTop(y_ + 1 * mm_);
        Item item;
        item.kind = Item::Picture;
        item.rect = rect;
        item.picture = &picture;
        pages_.back().push_back(item);
        y_ = rect.bottom() + 2 * mm_;
    }

    void PaintItem(QPainter& painter, const Item& item) const {
        switch (item.kind) {
        case Item::Text: {
            painter.setPen(item.color);
            qreal y = item.rect.top();
            for (const QString& paragraph : item.text.split(QLatin1Char('\n'))) {
                QTextLayout layout(paragraph, item.font, &writer_);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                option.setAlignment(item.alignment);
                layout.setTextOption(option);
                layout.beginLayout();
                // Starts again in each paragraph, because draw adds y, which already holds the
                // height of the paragraphs above.
                qreal top = 0;
                for (QTextLine line = layout.createLine(); line.isValid();
                     line = layout.createLine()) {
                    line.setLineWidth(item.rect.width());
                    line.setPosition(QPointF(0, top));
                    top += line.height();
                }
                layout.endLayout();
                layout.draw(&painter, QPointF(item.rect.left(), y));
                y += top;
            }
            break;
        }
        case Item::Line:
            painter.setPen(item.pen);
            painter.drawLine(item.rect.topLeft(), item.rect.topRight());
            break;
        case Item::Box:
            painter.setPen(item.pen);
            painter.setBrush(item.brush);
            painter.drawRect(item.rect);
            break;
        case Item::Picture: {
            // Painted as it paints itself anywhere, in its own pixels scaled to its place.
            const QSizeF size = item.picture->size;
            // Saved and restored so that the scale and the clip do not reach the next item. The
            // clip is set after scaling, hence in the picture's own pixels, and cuts off whatever
            // is drawn beyond its size.
            painter.save();
            painter.translate(item.rect.topLeft());
            painter.scale(item.rect.width() / size.width(), item.rect.height() / size.height());
            painter.setClipRect(QRectF(QPointF(0, 0), size));
            item.picture->paint(painter);
            painter.restore();
            break;
        }
        }
    }

    QPdfWriter& writer_;
    const ReportPictures& pictures_;
    qreal mm_ = 1;
    qreal pt_ = 1;
    QRectF area_;
    qreal bottom_ = 0;
    qreal y_ = 0;
    QFont body_;
    QFont small_;
    QFont bold_;
    std::vector<std::vector<Item>> pages_;
};

} // namespace

// Only the ending counts, in upper or lower case: report.PDF is a PDF, while report.html,
// report.txt and a bare name give HTML.
ReportFormat ReportFormatOf(const QString& path) {
    return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? ReportFormat::Pdf
                                                                      : ReportFormat::Html;
}

QByteArray ReportHtml(const ReportDocument& document, const ReportPictures& pictures) {
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n"
                                  "<meta charset=\"utf-8\"/>\n<title>") +
                   Escaped(document.title) + QStringLiteral("</title>\n<style>") +
                   QString::fromUtf8(kStyle) + QStringLiteral("</style>\n</head>\n<body>\n");
    html += QStringLiteral("<header>\n<h1>") + Escaped(document.title) + QStringLiteral("</h1>\n");
    // Blocks before the first heading with a part belong to the page's header element. Such a
    // heading closes whatever is open, the header or the section before, and opens its own
    // section; headings without a part become subheadings inside it.
    bool inSection = false;
    for (const ReportBlock& block : document.blocks) {
        switch (block.kind) {
        case ReportBlock::Kind::Heading:
            if (block.part) {
                html += inSection ? QStringLiteral("</section>\n") : QStringLiteral("</header>\n");
                inSection = true;
                html += QStringLiteral("<section id=\"") + Text(ReportPartId(*block.part)) +
                        QStringLiteral("\">\n<h2>") + Escaped(block.text) +
                        QStringLiteral("</h2>\n");
            } else {
                html += QStringLiteral("<h3>") + Escaped(block.text) + QStringLiteral("</h3>\n");
            }
            break;
        case ReportBlock::Kind::Paragraph:
            html += (block.role.empty() ? QStringLiteral("<p>")
                                        : QStringLiteral("<p class=\"") + Text(block.role) +
                                              QStringLiteral("\">")) +
                    Lines(block.text) + QStringLiteral("</p>\n");
            break;
        case ReportBlock::Kind::Table:
            html += TableHtml(block.table);
            break;
        case ReportBlock::Kind::Picture: {
            const QString svg = InlineSvg(SvgOf(pictures.Of(block.picture)));
            if (!svg.isEmpty()) {
                html += QStringLiteral("<figure>\n") + svg + QStringLiteral("</figure>\n");
            }
            break;
        }
        }
    }
    // Closes the one element still open, which is the header when no heading carried a part.
    html += inSection ? QStringLiteral("</section>\n") : QStringLiteral("</header>\n");
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

QByteArray ReportPdf(const ReportDocument& document, const ReportPictures& pictures, int* pages) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // Has a block of its own, so that the writer is gone and the PDF complete before the bytes
        // are taken from the buffer.
        QPdfWriter writer(&buffer);
        // The pictures paint in the pixels of a 96 dpi screen, their fonts sized for it; the
        // pages take the same pixels, and everything on them stays a vector all the same.
        writer.setResolution(96);
        // These margins leave 175 by 267 mm of an A4 page, about 661 by 1009 units, as the area
        // PdfLayout works in.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter));
        writer.setTitle(Text(document.title));
        writer.setCreator(QStringLiteral("smo-studio"));
        PdfLayout layout(writer, pictures);
        layout.Title(document.title);
        layout.Add(document.blocks);
        layout.Paint();
        if (pages != nullptr) {
            *pages = layout.PageCount();
        }
    }
    return buffer.data();
}

// pages is filled for a PDF only; for HTML it keeps its old value. subject.model must not be null,
// as the scheme is drawn from it.
bool WriteReport(const std::string& path, const ReportSubject& subject, ReportParts parts,
                 int* pages) {
    const ReportFormat format = ReportFormatOf(Text(path));
    return SaveFileBytes(path, [&] {
        // The document must outlive the making of the bytes: the chart paintings refer to its data
        // and draw only when ReportPdf or ReportHtml calls them.
        const ReportDocument document = BuildReport(subject, parts);
        const ReportPictures pictures = DrawPictures(document, *subject.model);
        const QByteArray bytes = format == ReportFormat::Pdf ? ReportPdf(document, pictures, pages)
                                                             : ReportHtml(document, pictures);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    });
}
