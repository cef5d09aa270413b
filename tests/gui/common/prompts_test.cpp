/*
 * Checks the program's message and file prompts, partly as pure text functions and partly by
 * opening the real modal dialogs. The text checks run tables of inputs through the filter, suffix
 * and line-wrapping helpers and compare strings. The dialog checks start a zero-interval timer
 * first and then make the blocking prompt call; the timer fires inside the dialog's own event
 * loop, finds the active modal widget, inspects or fills it, and closes it so that the call can
 * return. Whatever a check needs afterwards is copied out in that callback, because the dialog is
 * gone once the prompt returns.
 */
#include "gui/common/prompts.h"

#include "analysis/run_checks.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "stat/random_stat.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <memory>

// Qt Test pairs a slot with its table by name: X_data runs first and X then runs once for each
// row. Renaming one of a pair without the other leaves QFETCH with no data to read.
class PromptsTest : public QObject {
    Q_OBJECT

private slots:
    void FileFilter_data();
    void FileFilter();
    void DefaultSuffix_data();
    void DefaultSuffix();
    void SaveSuffixFollowsTheChosenFilter_data();
    void SaveSuffixFollowsTheChosenFilter();
    void MessageLinesBreakOnlyAtLineBreaks_data();
    void MessageLinesBreakOnlyAtLineBreaks();
    void TooLongLinesWrapInsideTheBox();
    void LongLinesBreakBetweenPhrases_data();
    void LongLinesBreakBetweenPhrases();
    void WarningAfterAShippedExampleReadsInWholePhrases();
};

namespace {

// Shows a warning through the real prompts and hands the shown box to look before pressing OK.
bool ShowMessage(QObject* context, const QString& text,
                 const std::function<void(QMessageBox*, QLabel*)>& look) {
    // Stays false if the prompt returns without a visible message box having been found, so a
    // prompt that shows nothing cannot pass for one that was answered with OK.
    bool seen = false;
    QTimer user;
    user.setInterval(0);
    // Message blocks in a nested event loop, so the box can only be reached from an event. The
    // timer fires again on each pass of the loop until the box is the active modal widget and
    // visible; before that its layout may not have its final sizes.
    QObject::connect(&user, &QTimer::timeout, context, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        // Stopped before look runs, so that events handled inside look or the click cannot enter
        // this callback a second time.
        user.stop();
        seen = true;
        // qt_msgbox_label is the object name Qt itself gives to the text label of a QMessageBox.
        look(box, box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
        // Clicking the default button ends the nested loop. A QVERIFY that fails inside look
        // returns only from look, so the box is still closed and the test does not hang.
        box->defaultButton()->click();
    });
    // Must come before the prompt call, which does not return until the timer's callback has
    // closed the box.
    user.start();
    QtPrompts prompts;
    const MessageButton pressed = prompts.Message(nullptr, MessageIcon::Warning,
                                                  QStringLiteral("Предупреждение"), text, mbOk);
    return seen && pressed == mbOk;
}

} // namespace

void PromptsTest::FileFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // The input is a chain of name|patterns pairs. Each pair becomes "name (patterns)", the pairs
    // are joined by ";;", and *.* turns into *, because Qt's *.* would match only names with a dot
    // in them.
    QTest::newRow("model files") << QStringLiteral("Файл модели (*.qsf)|*.qsf|Все файлы (*.*)|*.*")
                                 << QStringLiteral(
                                        "Файл модели (*.qsf) (*.qsf);;Все файлы (*.*) (*)");
    // Semicolons between patterns become blanks, and a name without patterns gets them added:
    // "Рисунки|*.bmp;*.png" gives the list once for the name and once for Qt.
    QTest::newRow("several patterns, name without them")
        << QStringLiteral("Рисунки|*.bmp;*.png")
        << QStringLiteral("Рисунки (*.bmp *.png) (*.bmp *.png)");
    // The name is only a caption: here it says *.txt while the dialog is to filter by *.log.
    QTest::newRow("the patterns after the bar win")
        << QStringLiteral("Текст (*.txt)|*.log") << QStringLiteral("Текст (*.txt) (*.log)");
    // Three parts make one whole pair and a name without patterns; the lone name yields no filter.
    QTest::newRow("odd trailing part ignored")
        << QStringLiteral("Текст (*.txt)|*.txt|Лишнее") << QStringLiteral("Текст (*.txt) (*.txt)");
}

void PromptsTest::FileFilter() {
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(QtFileFilter(filter), expected);
}

void PromptsTest::DefaultSuffix_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no extension") << QStringLiteral("/home/u/модель")
                                  << QStringLiteral("/home/u/модель.qsf");
    QTest::newRow("own extension kept")
        << QStringLiteral("/home/u/m.dat") << QStringLiteral("/home/u/m.dat");
    // Only the last path component decides whether there is an extension: the dot in u.v does not
    // count, so m still becomes m.qsf.
    QTest::newRow("dot in a folder name only")
        << QStringLiteral("/home/u.v/m") << QStringLiteral("/home/u.v/m.qsf");
    // An empty path means the dialog was cancelled. Adding the suffix would turn it into the file
    // name ".qsf", and the caller could no longer tell that nothing was chosen.
    QTest::newRow("cancelled stays empty") << QString() << QString();
}

void PromptsTest::DefaultSuffix() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(WithDefaultSuffix(path, QStringLiteral("qsf")), expected);
}

void PromptsTest::SaveSuffixFollowsTheChosenFilter_data() {
    QTest::addColumn<QString>("filters");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    const QString text = QStringLiteral("Текстовый файл (*.txt)|*.txt|Все файлы (*.*)|*.*");
    QTest::newRow("first filter adds the extension") << text << 0 << "rep2"
                                                     << "rep2.txt";
    // The pattern *.* names no extension to add, so the default txt is not forced on the user
    // here.
    QTest::newRow("all files adds nothing") << text << 1 << "rep2"
                                            << "rep2";
    QTest::newRow("typed extension kept") << text << 0 << "rep2.log"
                                          << "rep2.log";
    const QString report =
        QStringLiteral("Документ HTML (*.html)|*.html|Документ PDF (*.pdf)|*.pdf");
    // A later filter that stands for a single extension supplies that one: the default passed in
    // is html, yet with the second filter chosen "report" is saved as report.pdf.
    QTest::newRow("another filter of one extension adds its own") << report << 1 << "report"
                                                                  << "report.pdf";
    QTest::newRow("the first of them its default") << report << 0 << "report"
                                                   << "report.html";
}

// The real save dialog, driven as a user does: the filter list shows the names as written, and
// only the first filter adds the default extension.
void PromptsTest::SaveSuffixFollowsTheChosenFilter() {
    QFETCH(QString, filters);
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QTemporaryDir dir;
    QStringList shown;
    QTimer user;
    user.setInterval(0);
    connect(&user, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        user.stop();
        // Only a bare name is typed below, so the dialog's directory decides where the path
        // points; the temporary one keeps it away from the working directory.
        dialog->setDirectory(dir.path());
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; i < types->count(); ++i) {
            shown << types->itemText(i);
        }
        // The filter is changed with the keyboard, because a combo box emits its activated signals
        // for the user's input and not for setCurrentIndex. From the first entry, one Down key
        // reaches filter 1.
        types->setFocus();
        for (int i = 0; i < filter; ++i) {
            QTest::keyClick(types, Qt::Key_Down);
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setFocus();
        // Any name already in the field goes first, so that the result comes from the typed text
        // alone.
        name->clear();
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
    user.start();
    QtPrompts prompts;
    // The default extension is cut out of the first filter: in "Текстовый файл (*.txt)|*.txt|…"
    // the text between the first two dots is "txt)|*", and the part before the bracket is "txt". A
    // filter string whose first name holds no pattern would break this.
    const QString path = prompts.SaveFileName(
        nullptr, filters, filters.section(QLatin1Char('.'), 1, 1).section(QLatin1Char(')'), 0, 0));
    QCOMPARE(shown.size(), 2);
    // The list shows the caption up to the first bar, without the second bracketed pattern list
    // that QtFileFilter puts after it.
    QCOMPARE(shown.first(), filters.section(QLatin1Char('|'), 0, 0));
    QCOMPARE(QFileInfo(path).fileName(), saved);
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
}

void PromptsTest::MessageLinesBreakOnlyAtLineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("probability sum")
        << QStringLiteral("Сумма вероятностей выбора приемников имеет некорректное значение: 0.9.\n"
                          "Установите значения вероятностей таким образом, чтобы сумма была "
                          "равна 1.");
    // The blanks before the break belong to the line when it is measured, so the label must be
    // wide enough for them as well.
    QTest::newRow("name with blanks before the break")
        << QStringLiteral("Имя объекта не должно быть пустой строкой.                 \n"
                          "Пожалуйста, введите другое значение.");
    QTest::newRow("uniform law") << QStringLiteral(
        "Введено некорректное значение.\n"
        "Правильным значением является любое неотрицательное число a < b.");
}

// The shown box is wide enough for each of its lines.
void PromptsTest::MessageLinesBreakOnlyAtLineBreaks() {
    QFETCH(QString, text);
    // Lines that do not fit are gathered while the box is open and reported together afterwards,
    // so a failure names the offending text.
    QStringList tooWide;
    QVERIFY(ShowMessage(this, text, [&](QMessageBox*, QLabel* label) {
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (label->fontMetrics().horizontalAdvance(line) > label->contentsRect().width()) {
                tooWide << line;
            }
        }
    }));
    QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(QLatin1Char('|'))));
}

// A line far wider than the screen wraps at word boundaries: the box stays within the screen, and
// the whole text fits in the label, which fits in the box.
void PromptsTest::TooLongLinesWrapInsideTheBox() {
    QString longLine =
        QStringLiteral("С модельного времени 16384 его шаг больше 1/1000 наименьшего "
                       "среднего интервала или времени обслуживания модели,");
    const QString shortLine = QStringLiteral("Сократите прогон.");
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    // The line grows until it is at least twice the available screen width, so it has to wrap
    // whatever the screen and font of the machine.
    while (QFontMetrics(QApplication::font()).horizontalAdvance(longLine) < 2 * screenWidth) {
        longLine += QStringLiteral(" и ещё несколько слов");
    }
    QVERIFY(ShowMessage(this, longLine + QLatin1Char('\n') + shortLine,
                        [&](QMessageBox* box, QLabel* label) {
                            QVERIFY(box->width() <= screenWidth);
                            QVERIFY(box->rect().contains(label->geometry()));
                            QVERIFY(label->wordWrap());
                            // heightForWidth gives the height the wrapped text needs at the
                            // label's actual width; a smaller label would cut off the last lines.
                            QVERIFY(label->height() >= label->heightForWidth(label->width()));
                            // The short line still fits on one line of its own.
                            QVERIFY(label->fontMetrics().horizontalAdvance(shortLine) <=
                                    label->contentsRect().width());
                        }));
}

void PromptsTest::LongLinesBreakBetweenPhrases_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString sink = QStringLiteral("Сток не может быть выбран в качестве источника заявок.");
    QTest::newRow("a short message stays as written") << sink << sink;
    const QString queues =
        QStringLiteral("Накопитель не может быть выбран \nв качестве источника заявок для другого "
                       "накопителя \n(между двумя накопителями нельзя установить связь).");
    QTest::newRow("the message's own line breaks stay") << queues << queues;
    // The first line breaks after the bracket, giving pieces of 73 and 80 characters, and the
    // short ending "1." stays with its clause. The second line, 75 characters long, is left alone
    // although it holds a comma and two sentences.
    QTest::newRow("a long sentence at its parentheses and commas, a short tail kept")
        << QStringLiteral("С модельного времени 16384 его шаг (время хранится с одинарной "
                          "точностью) больше 1/1000 наименьшего среднего интервала или времени "
                          "обслуживания модели, 1.\nПрогон дошёл до времени 125311, и его "
                          "результаты неточны. Сократите прогон.")
        << QStringLiteral("С модельного времени 16384 его шаг (время хранится с одинарной "
                          "точностью)\nбольше 1/1000 наименьшего среднего интервала или времени "
                          "обслуживания модели, 1.\nПрогон дошёл до времени 125311, и его "
                          "результаты неточны. Сократите прогон.");
    // The first two sentences take 74 characters together and stay on one line. The third would
    // bring that line to 103, so the break falls before it.
    QTest::newRow("sentences that fit share a line")
        << QStringLiteral("Модель изменена. Результаты последнего прогона относятся к прежней "
                          "модели. Выполните эксперимент снова.")
        << QStringLiteral("Модель изменена. Результаты последнего прогона относятся к прежней "
                          "модели.\nВыполните эксперимент снова.");
    QTest::newRow("a dash ends its line")
        << QStringLiteral("Число интервалов гистограммы слишком велико для таблицы критических "
                          "значений — уменьшите его до 32 или задайте другой закон распределения.")
        << QStringLiteral("Число интервалов гистограммы слишком велико для таблицы критических "
                          "значений —\nуменьшите его до 32 или задайте другой закон "
                          "распределения.");
    // These 100 characters hold no punctuation to break at, so the text comes back unchanged
    // rather than being split inside the phrase.
    const QString clause =
        QStringLiteral("Генератор не может создать ни одной заявки потому что число заявок за "
                       "событие всегда меньше половины");
    QTest::newRow("a clause longer than a line stays whole") << clause << clause;
}

void PromptsTest::LongLinesBreakBetweenPhrases() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(WrapMessageText(text), shown);
}

// The warning a long run of a shipped example ends with comes in a box of comfortable width
// whose lines end where a phrase ends, never inside one.
void PromptsTest::WarningAfterAShippedExampleReadsInWholePhrases() {
    ResetRandomSource();
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    QCOMPARE(LoadModelFile(EXAMPLES_DIR "/mm1.qsf", model, copy), LoadResult::Ok);
    PlaceUnplacedObjects(*model);
    model->factorRun = 0;
    // Past 2^22 the step of its model time is 1/2, twice what its service mean 1 allows.
    model->stopByTime = 1;
    // 4.5e6 lies between 2^22 = 4194304 and 2^23 = 8388608, where neighbouring floats are 1/2
    // apart. A limit below 2^22 would end the run with a finer step and might bring no warning.
    model->timeLimit = 4.5e6f;
    QCOMPARE(model->Run(), uint8_t(0));
    const QString warning = QString::fromStdString(PrecisionWarning(*model));
    QVERIFY(!warning.isEmpty());
    QStringList shownLines;
    QVERIFY(ShowMessage(this, warning, [&](QMessageBox* box, QLabel* label) {
        // Copied out as the label shows it, after the prompt has wrapped it, since the label does
        // not outlive the call.
        shownLines = label->text().split(QLatin1Char('\n'));
        // Each line fits the label as a whole, so nothing breaks it again; the box stays narrow.
        QVERIFY(box->width() < 800);
        for (const QString& line : shownLines) {
            QVERIFY2(line.size() <= kMessageLineLength, qPrintable(line));
            QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width(),
                     qPrintable(line));
        }
    }));
    // A text with n line breaks has n + 1 lines, so a larger number proves that the prompt added a
    // break. Without this, the phrase check below could pass on a warning that was never wrapped.
    QVERIFY(shownLines.size() > warning.count(QLatin1Char('\n')) + 1);
    // The words are those of the warning, only the breaks between them differ.
    QCOMPARE(shownLines.join(QLatin1Char(' ')).simplified(),
             QString(warning).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
    static const QString ends = QStringLiteral(".,;:)—");
    // The last line is left out, as no added break follows it. A break is also accepted after a
    // line without a closing mark if the next line opens a bracket.
    for (qsizetype i = 0; i + 1 < shownLines.size(); ++i) {
        const QString& line = shownLines[i];
        QVERIFY2(ends.contains(line.back()) || shownLines[i + 1].startsWith(QLatin1Char('(')),
                 qPrintable(line + QStringLiteral(" | ") + shownLines[i + 1]));
    }
}

QTEST_MAIN(PromptsTest)
#include "prompts_test.moc"
