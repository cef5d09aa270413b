// The report written as one self-contained HTML file (its pictures in line as SVG, readable and
// printable without the program) or as a PDF on A4 pages through Qt's own PDF writer, with page
// numbers, table heads repeated on every page a table runs over and no row broken between pages.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

#include "report/report_document.h"

class CQueuingSystem;
struct ReportPictures;

enum class ReportFormat { Html, Pdf };

// PDF for a name ending in ".pdf" (in any case), HTML otherwise.
ReportFormat ReportFormatOf(const QString& path);

QByteArray ReportHtml(const ReportDocument& document, const ReportPictures& pictures);
// pages, when given, receives the number of pages written.
QByteArray ReportPdf(const ReportDocument& document, const ReportPictures& pictures,
                     int* pages = nullptr);

// Builds the report of the chosen parts and writes it to path in the format its name asks for,
// by the rules of a safe save: the old file stays whole until the new one is complete, and a
// target that cannot be written is left as it was, with nothing made for it. False then.
bool WriteReport(const std::string& path, const ReportSubject& subject, ReportParts parts,
                 int* pages = nullptr);
