#include "gui/common/dlaw_form.h"
#include "gui/common/prompts.h"
#include "gui/common/qt_translation.h"
#include "gui/editor/about_form.h"
#include "gui/editor/add_object_form.h"
#include "gui/editor/main_form.h"
#include "gui/editor/objects_form.h"
#include "gui/experiment/dependencies_page.h"
#include "gui/experiment/distributions_page.h"
#include "gui/experiment/experiments_form.h"
#include "gui/experiment/table_form.h"
#include "gui/experiment/theory_form.h"
#include "gui/report/report_form.h"
#include "stat/random_stat.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>

#include <exception>
#include <memory>

namespace {

// The user's decimal separator when it is a single plain character, the point otherwise.
char LocaleDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    const char c = point.size() == 1 ? point.at(0).toLatin1() : '\0';
    return c > ' ' && c < 127 ? c : '.';
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    InstallQtRussian();
    // Ties the windows to the installed menu entry and its icon (the Wayland app id, the X11
    // window icon); from the build folder there is no theme icon and Qt keeps its own.
    QGuiApplication::setDesktopFileName(QStringLiteral("smo-studio"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("smo-studio")));
    SetDecimalSeparator(LocaleDecimalSeparator());
    try {
        QtPrompts prompts;
        // The windows exist once for the whole run; the dialogs belong to the main window.
        TMainForm mainForm(prompts);
        MainFormWindows windows;
        // In start-up order; the experiment window and the properties dialog share the one
        // law dialog.
        auto* lawForm = new TDLawForm(prompts, &mainForm);
        auto* resultsForm = new TResultsForm(prompts, mainForm, lawForm, &mainForm);
        resultsForm->SetDependenciesPage(new TDependenciesPage(*resultsForm));
        windows.experiment = [resultsForm] { resultsForm->Execute(); };
        windows.addObject = new TAddObjectForm(prompts, &mainForm);
        auto* objectsForm = new TAccumulatorForm(prompts, *lawForm, &mainForm);
        // The model is looked up at each call: New and Open replace it. The dialog edits a
        // working copy and returns what it edited; the main window makes the change.
        windows.objectSettings = [&mainForm, objectsForm](uint8_t object) {
            return objectsForm->EditedObject(mainForm.Model(), object);
        };
        windows.requestTypeSettings = [&mainForm, objectsForm](uint8_t requestType) {
            return objectsForm->EditedRequestType(mainForm.Model(), requestType);
        };
        windows.about = new TAboutForm(&mainForm);
        // The table window comes last; the experiment window only needs it once it is shown.
        resultsForm->SetTableWindow(new TTableForm(prompts, &mainForm));
        auto* theoryForm = new TTheoryForm(prompts, mainForm, &mainForm);
        windows.theory = [theoryForm] { theoryForm->Execute(); };
        auto* reportForm = new TReportForm(prompts, mainForm, &mainForm);
        // The laws tested on the Distributions page go into the report with their histograms.
        reportForm->SetFitsSource([resultsForm] { return resultsForm->DistributionsPage->Fits(); });
        windows.report = [reportForm] { reportForm->Execute(); };
        mainForm.SetWindows(std::move(windows));
        // "Файл" lists the files last opened or saved, kept between runs in the user's settings.
        mainForm.KeepRecentFilesIn(std::make_unique<QSettings>(
            QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("smo-studio"),
            QStringLiteral("smo-studio")));
        mainForm.showMaximized();
        // A file named on the command line, as the desktop entry passes a double-clicked model,
        // opens as through "Открыть"; the fresh model has nothing to save.
        const QStringList arguments = QCoreApplication::arguments();
        if (arguments.size() > 1 && !arguments.at(1).isEmpty()) {
            mainForm.OpenFile(QFileInfo(arguments.at(1)).absoluteFilePath());
        }
        return app.exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Ошибка"), QString::fromUtf8(error.what()));
        return 1;
    }
}
