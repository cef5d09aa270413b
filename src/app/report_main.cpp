// smo-report: smo-run with --report. It takes smo-run's command line, makes the same run (or
// study) by the same code and writes the report, whose pictures need Qt: smo-run starts it for
// --report and stays free of Qt itself.
#include "cli/cli_run.h"
#include "cli/run_watch.h"
#include "gui/report/report_writer.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Nothing is shown, and a report made without a display is the same as one made with it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes no options of its own out of smo-run's command line.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    // Qt's own notes (a missing runtime folder and the like) are no business of smo-run's user.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::cerr << "smo-report: " << message.toStdString() << '\n';
        }
    });
    QApplication app(qtArgc, qtArgv);
    InstallStopSignals();
    const ReportWriter writer = [](const std::string& path, const ReportSubject& subject) {
        return WriteReport(path, subject, AllReportParts());
    };
    return RunCommandLine(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1, writer);
}
