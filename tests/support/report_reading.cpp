/*
 * Turns written reports into plain structs by two separate routes. HTML goes through one forward
 * pass of a single QXmlStreamReader: the main loop reacts to start tags, and the helpers it hands
 * the reader to consume their element up to its end tag, so nothing inside that element reaches
 * the main loop. PDF goes through external poppler processes, one for the page count and then one
 * per page. Neither route throws on bad input: the error string is filled and whatever was read
 * before the failure stays in the result.
 */
#include "report_reading.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// Every character of the element's content up to its end, <br/> as a line break.
QString ElementText(QXmlStreamReader& xml) {
    QString text;
    // The caller has already read the start tag, so that element counts as 1. For <p>a<br/>b</p>
    // the depth goes 1, 2, 1, 0 and the text is "a\nb". A parse error also ends the loop, because
    // atEnd() then turns true, and the partial text is returned.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == QLatin1String("br")) {
                text += QLatin1Char('\n');
            }
            // <br/> counts too, since the reader reports an end tag even for an empty element.
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

// Leaves the reader on the element's own end tag, so the caller's next readNext() moves on to what
// follows it.
void SkipElement(QXmlStreamReader& xml) {
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
}

// Header cells go to head, whatever row they are in; body rows fill rows, classes and group.
HtmlTable ReadTable(QXmlStreamReader& xml) {
    HtmlTable table;
    int depth = 1;
    bool inHead = false;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("thead")) {
                inHead = false;
            }
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        ++depth;
        const auto name = xml.name();
        if (name == QLatin1String("thead")) {
            inHead = true;
        } else if (name == QLatin1String("tr") && !inHead) {
            // These three lists grow together, so one index addresses the same row in each of
            // them.
            table.rows.append(QStringList());
            table.classes.append(QStringList());
            table.group.append(xml.attributes().value(QLatin1String("class")) ==
                               QLatin1String("group"));
        } else if (name == QLatin1String("th") || name == QLatin1String("td")) {
            // Must be taken before ElementText, which moves the reader off the start tag and its
            // attributes.
            const QString cls = xml.attributes().value(QLatin1String("class")).toString();
            const QString text = ElementText(xml);
            --depth; // ElementText read the cell's end
            if (inHead) {
                table.head << text;
            } else if (!table.rows.isEmpty()) {
                table.rows.last() << text;
                table.classes.last() << cls;
            }
        }
    }
    return table;
}

} // namespace

QStringList HtmlReport::SectionIds() const {
    QStringList ids;
    for (const HtmlSection& section : sections) {
        ids << section.id;
    }
    return ids;
}

// The first section wins when ids repeat. The pointer refers into this report's list, so it must
// not outlive the report or a change to sections.
const HtmlSection* HtmlReport::Section(const QString& id) const {
    for (const HtmlSection& section : sections) {
        if (section.id == id) {
            return &section;
        }
    }
    return nullptr;
}

HtmlReport ReadHtmlReport(const QByteArray& html) {
    HtmlReport report;
    // Searches the raw text, so it also covers the svg and style content skipped below and works
    // on malformed XML. Only the matched token is kept: <img src="a.png"> yields " src=". The
    // leading \s keeps names such as data-src from matching.
    for (const QString& pattern : {QStringLiteral("\\ssrc\\s*="), QStringLiteral("\\shref\\s*="),
                                   QStringLiteral("url\\("), QStringLiteral("@import")}) {
        const QRegularExpression re(pattern);
        auto matches = re.globalMatch(QString::fromUtf8(html));
        while (matches.hasNext()) {
            report.references << matches.next().captured(0);
        }
    }
    QXmlStreamReader xml(html);
    HtmlSection* section = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto name = xml.name();
        if (name == QLatin1String("section")) {
            report.sections.append(HtmlSection());
            // Later headings, paragraphs and tables go to this section until the next one starts;
            // headParagraphs therefore holds only those before the first section. Each append must
            // be followed by this reassignment, as growing the list can move its elements.
            section = &report.sections.last();
            section->id = xml.attributes().value(QLatin1String("id")).toString();
        } else if (name == QLatin1String("h1")) {
            report.title = ElementText(xml);
        } else if (name == QLatin1String("h2") && section != nullptr) {
            section->heading = ElementText(xml);
        } else if (name == QLatin1String("h3") && section != nullptr) {
            section->subheadings << ElementText(xml);
        } else if (name == QLatin1String("p")) {
            const QString text = ElementText(xml);
            (section != nullptr ? section->paragraphs : report.headParagraphs) << text;
        } else if (name == QLatin1String("table") && section != nullptr) {
            section->tables << ReadTable(xml);
        } else if (name == QLatin1String("figure") && section != nullptr) {
            // Only counted, not consumed, so an svg inside the figure is still seen and counted.
            ++section->figures;
        } else if (name == QLatin1String("svg")) {
            ++report.svgs;
            SkipElement(xml);
        } else if (name == QLatin1String("style") || name == QLatin1String("title")) {
            SkipElement(xml);
        }
    }
    if (xml.hasError()) {
        report.error = xml.errorString() + QStringLiteral(" at line %1").arg(xml.lineNumber());
    }
    return report;
}

HtmlReport ReadHtmlReportFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        HtmlReport report;
        report.error = QStringLiteral("cannot open ") + path;
        return report;
    }
    return ReadHtmlReport(file.readAll());
}

PdfReport ReadPdfReport(const QString& path) {
    PdfReport report;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    // waitForFinished is also false when the program cannot be started or takes over 60 seconds.
    // The fixed prefix keeps the error non-empty even if nothing came on standard error.
    if (!info.waitForFinished(60000) || info.exitCode() != 0) {
        report.error = QStringLiteral("pdfinfo: ") + QString::fromUtf8(info.readAllStandardError());
        return report;
    }
    // Multiline mode lets ^ match at the start of any output line; "Pages:   12" gives 12.
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match =
        pages.match(QString::fromUtf8(info.readAllStandardOutput()));
    report.pages = match.hasMatch() ? match.captured(1).toInt() : 0;
    // The same number as first and last page limits each run to one page, so pageTexts[0] is page
    // 1. If a run fails, pages keeps the full count while pageTexts holds only the pages before
    // it.
    for (int page = 1; page <= report.pages; ++page) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                    QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
        if (!text.waitForFinished(60000) || text.exitCode() != 0) {
            report.error = QStringLiteral("pdftotext failed on page %1").arg(page);
            return report;
        }
        report.pageTexts << QString::fromUtf8(text.readAllStandardOutput());
    }
    return report;
}
