// Reads a written report back for the tests: the HTML as XML (it is written well-formed) into
// its sections, headings, paragraphs, tables and pictures; the PDF through poppler's pdfinfo
// and pdftotext into its page count and each page's text.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct HtmlTable {
    QStringList head;
    QList<QStringList> rows; // a group row has one cell
    QList<bool> group;
    QList<QStringList> classes; // per row the cells' classes ("text", "value")
};

struct HtmlSection {
    QString id;
    QString heading;
    QStringList subheadings;
    QStringList paragraphs;
    QList<HtmlTable> tables;
    int figures = 0;
};

struct HtmlReport {
    QString error; // empty when the document reads as XML
    QString title;
    QStringList headParagraphs;
    QList<HtmlSection> sections;
    int svgs = 0;
    // Anything that would load another file: src, href and url(...) outside the document.
    QStringList references;

    QStringList SectionIds() const;
    const HtmlSection* Section(const QString& id) const;
};

HtmlReport ReadHtmlReport(const QByteArray& html);
HtmlReport ReadHtmlReportFile(const QString& path);

struct PdfReport {
    QString error; // empty when poppler read the file
    int pages = 0;
    QStringList pageTexts;

    QString Text() const { return pageTexts.join(QLatin1Char('\n')); }
};

// Needs pdfinfo and pdftotext (Debian's poppler-utils).
PdfReport ReadPdfReport(const QString& path);
