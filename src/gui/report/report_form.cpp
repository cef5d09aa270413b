/*
 * Runs the report dialog from the checkboxes to the written file. Execute takes one ReportSubject,
 * greys the parts it has nothing for, shows the dialog, keeps the user's ticks, asks for a path
 * and hands the same subject with the chosen parts to WriteReport. The checkboxes, the ReportPart
 * values and the bits of chosen_ share one index, so box p, ReportPart(p) and bit p mean the same
 * part. The buttons only close the dialog; saving happens afterwards in Execute.
 */
#include "gui/report/report_form.h"

#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "gui/common/model_session.h"
#include "gui/common/prompts.h"
#include "gui/report/report_writer.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Caption and pattern pairs separated by bars. WriteReport takes the format from the ending of the
// path, not from the pair picked here.
const QString kFilter = QStringLiteral("Документ HTML (*.html)|*.html|Документ PDF (*.pdf)|*.pdf");

// Why a part is greyed.
QString Absent(ReportPart part) {
    // Conditions has no reason text and ends in the empty string. With no default label, a
    // compiler can warn when a new part lacks its case.
    switch (part) {
    case ReportPart::Scheme:
    case ReportPart::Objects:
        return QStringLiteral("В модели нет объектов.");
    case ReportPart::Indicators:
        return QStringLiteral("Прогона модели ещё не было.");
    case ReportPart::Histograms:
        return QStringLiteral("Последний прогон не собирал гистограмм.");
    case ReportPart::Factor:
        return QStringLiteral("Однофакторный эксперимент не проводился.");
    case ReportPart::Theory:
        return QStringLiteral("В модели нет частей, которые теория массового обслуживания "
                              "решает точно.");
    case ReportPart::Conditions:
        break;
    }
    return {};
}

} // namespace

TReportForm::TReportForm(Prompts& prompts, ModelSession& session, QWidget* parent)
    : QDialog(parent), prompts_(prompts), session_(session) {
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(QStringLiteral("Отчёт"));
    auto* layout = new QVBoxLayout(this);
    PartsLabel = new QLabel(QStringLiteral("Разделы отчёта:"), this);
    PartsLabel->setObjectName(QStringLiteral("PartsLabel"));
    layout->addWidget(PartsLabel);
    for (size_t p = 0; p < kReportPartCount; ++p) {
        auto* box = new QCheckBox(QString::fromStdString(ReportPartTitle(ReportPart(p))), this);
        box->setObjectName(QStringLiteral("PartBox%1").arg(p + 1));
        box->setAccessibleName(box->text());
        layout->addWidget(box);
        PartBoxes[p] = box;
    }
    auto* note = new QLabel(
        QStringLiteral("Заголовок, название и описание модели и дата входят в отчёт всегда.\n"
                       "Формат (HTML или PDF) выбирается типом файла."),
        this);
    note->setObjectName(QStringLiteral("NoteLabel"));
    note->setEnabled(false);
    layout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    SaveButton = new QPushButton(QStringLiteral("Сохранить…"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addStretch(1);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(SaveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

ReportSubject TReportForm::Subject() const {
    ReportSubject subject;
    subject.model = &session_.Model();
    const CQueuingSystem* copy = session_.ExperimentCopy();
    // A copy without results is passed on as null, just like no copy at all.
    subject.results = copy != nullptr && copy->resultsPresent ? copy : nullptr;
    // Calling an empty std::function throws, and the source may not have been set.
    if (fits_) {
        subject.fits = fits_();
    }
    subject.date =
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")).toStdString();
    return subject;
}

ReportParts TReportForm::ChosenParts() const {
    ReportParts parts;
    for (size_t p = 0; p < kReportPartCount; ++p) {
        parts.set(p, PartBoxes[p]->isEnabled() && PartBoxes[p]->isChecked());
    }
    return parts;
}

void TReportForm::Execute() {
    // Taken once, before the dialog opens: the parts offered and the report written then come from
    // one subject, and the date is that of opening the dialog.
    ReportSubject subject = Subject();
    for (size_t p = 0; p < kReportPartCount; ++p) {
        const bool applies = ReportPartApplies(subject, ReportPart(p));
        QCheckBox* box = PartBoxes[p];
        box->setEnabled(applies);
        box->setChecked(applies && chosen_.test(p));
        box->setToolTip(applies ? QString() : Absent(ReportPart(p)));
    }
    if (prompts_.ExecDialog(this) != QDialog::Accepted) {
        return;
    }
    // Greyed boxes were unticked by force, so they must not overwrite the remembered choice. If
    // histograms were wanted and this run has none, the wish returns with the next run that has
    // them. The choice is kept even when the file dialog is cancelled.
    for (size_t p = 0; p < kReportPartCount; ++p) {
        if (PartBoxes[p]->isEnabled()) {
            chosen_.set(p, PartBoxes[p]->isChecked());
        }
    }
    // This dialog is closed by now, so the file dialog and the message belong to its parent.
    QWidget* parent = parentWidget();
    const QString path = prompts_.SaveFileName(parent, kFilter, QStringLiteral("html"));
    if (path.isEmpty()) {
        return;
    }
    // Override cursors are stacked, so each set needs its restore; it comes before the message
    // box, which would otherwise show the wait cursor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = WriteReport(path.toStdString(), subject, ChosenParts());
    QGuiApplication::restoreOverrideCursor();
    if (!written) {
        prompts_.Message(parent, MessageIcon::Warning, QStringLiteral("Ошибка"),
                         QString::fromStdString(CannotOpenForWritingMessage(path.toStdString())),
                         mbOk);
    }
}
