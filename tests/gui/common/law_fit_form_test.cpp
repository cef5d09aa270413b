/*
 * Drives the law-fitting window with simulated clicks and keys, first alone and then opened from
 * the law dialog, and checks the values, labels and chosen law it ends up with. One fixture object
 * serves the whole run: the temporary directory and the sample file of exponential quantiles are
 * shared, while the form is built anew for each test. File choices, messages and nested dialogs go
 * through a recorder, so a test queues its answers first and then clicks, because the answers are
 * needed before the click returns. After each test cleanup fails it if a prompt came unexpected or
 * a queued answer was left unused.
 */
#include "gui/common/law_fit_form.h"

#include "gui/common/dlaw_form.h"
#include "recording_prompts.h"
#include "stat/random_stat.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {

// Builds a law in one expression. Laws with a single parameter leave p2 at 0.
DLaw Law(uint8_t kind, float p1, float p2 = 0.0f) {
    DLaw law;
    law.kind = kind;
    law.p1 = p1;
    law.p2 = p2;
    return law;
}

// Exponential quantiles of λ = 0.5 under a header, with one refused line.
QByteArray ExponentialText() {
    QByteArray text = "интервал\n";
    for (int i = 0; i < 400; ++i) {
        // The quantile is -ln(q) / λ with 1 / λ = 2 and q = (i + 0.5) / 400. The half step keeps q
        // above 0, where the logarithm would be infinite. Values run downwards, from about 13.37
        // at i = 0 to about 0.0025 at i = 399, so a reader that did not sort them would be
        // noticed.
        text += QByteArray::number(-2.0 * std::log((i + 0.5) / 400.0), 'f', 6) + "\n";
        if (i == 9) {
            text += "нет\n";
        }
    }
    return text;
}

} // namespace

Q_DECLARE_METATYPE(DLaw)

class LawFitFormTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void LoadsAFileAndRanksTheLaws();
    void ChoosingARowDrawsThatLaw();
    void UnfittedLawsShowTheirReasonAndCannotBeApplied();
    void BadInputWarnsAndChangesNothing_data();
    void BadInputWarnsAndChangesNothing();
    void AnotherColumnIsReadAgainOrRefused();
    void PastedTextWithDecimalCommas();
    void IntervalsRetestKeepingTheChoice();
    void LongReadingShowsProgressAndCanBeInterrupted();
    void ApplySetsTheLawIntoTheDialog();
    void CancelChangesNothing();
    void AppliedLawIsCheckedByTheDialog();

private:
    QString Write(const QString& name, const QByteArray& bytes);
    // Clicks the row's first cell as a user does.
    void ClickRow(QTableWidget* table, int row);

    // Holds every file the tests write and is removed with the fixture, after the last test.
    QTemporaryDir dir_;
    // Declared before form_, which is built on it, so that it is destroyed after the form.
    RecordingPrompts prompts_;
    std::unique_ptr<TLawFitForm> form_;
    // Path of the sample file, written once in initTestCase and only read afterwards.
    QString exponential_;
};

void LawFitFormTest::initTestCase() {
    QVERIFY(dir_.isValid());
    exponential_ = Write(QStringLiteral("exponential.txt"), ExponentialText());
}

void LawFitFormTest::init() {
    // The recorder outlives the tests, so calls and answers left by a failed one must not leak
    // into the next.
    prompts_.Clear();
    // The separator is set outside the form, so it is put back before each form is built; the
    // expected texts such as "λ = 0.5" rely on the point.
    SetDecimalSeparator('.');
    form_ = std::make_unique<TLawFitForm>(prompts_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void LawFitFormTest::cleanup() {
    // An unexpected prompt is checked first, as its text tells more about a failure than the count
    // of unused answers does.
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    // An answer still queued means that a prompt the test counted on was never shown.
    QCOMPARE(prompts_.Pending(), 0);
    form_.reset();
}

// Writes the bytes as they are, with no line-end translation, and returns the full path. A file of
// the same name is truncated, so a name can be reused by the next data row. The file is closed on
// return, before the caller has the form read it.
QString LawFitFormTest::Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        // QVERIFY cannot be used here, since it leaves the function with a bare return and this
        // one returns a string. Without its input file a test has no meaning, so the run is
        // aborted.
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

void LawFitFormTest::ClickRow(QTableWidget* table, int row) {
    // visualItemRect gives viewport coordinates, so the click must go to the viewport and not to
    // the table, whose origin lies outside the headers.
    const QRect cell = table->visualItemRect(table->item(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

void LawFitFormTest::LoadsAFileAndRanksTheLaws() {
    // Before any data there is nothing to apply and nothing to divide into intervals.
    QVERIFY(!form_->ApplyButton->isEnabled());
    QVERIFY(!form_->IntervalsSpin->isEnabled());
    // Queued before the click, because the form asks for the file while the click is still being
    // handled.
    prompts_.ExpectOpenFile(exponential_);
    QTest::mouseClick(form_->OpenButton, Qt::LeftButton);

    // The file has 402 lines: the header and the refused line are left out, which leaves 400
    // values.
    QCOMPARE(form_->Values().size(), size_t(400));
    QVERIFY(std::is_sorted(form_->Values().begin(), form_->Values().end()));
    QCOMPARE(form_->SourceLabel->text(),
             QStringLiteral("Файл: ") + exponential_ +
                 QStringLiteral(", столбец 1, дробная часть — точка.\n"
                                "Прочитано значений: 400; отвергнуто строк: 1, первая — строка "
                                "12: «нет».\nПропущена строка заголовка: «интервал»."));
    QVERIFY(form_->SummaryLabel->text().startsWith(QStringLiteral("Среднее: 2 ")));
    // Sturges' rule for 400 values.
    QCOMPARE(form_->IntervalsSpin->value(), 10);
    QVERIFY(form_->IntervalsSpin->isEnabled());
    QCOMPARE(form_->RuleLabel->text(), QStringLiteral("(по правилу Стёрджеса 1 + ⌈log₂ n⌉: 10)"));

    QTableWidget* table = form_->LawTable;
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Показательный"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("λ = 0.5"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("МП"));
    // The best law is chosen and may be applied at once.
    QCOMPARE(table->currentRow(), 0);
    QVERIFY(form_->ApplyButton->isEnabled());
    const std::optional<DLaw> chosen = form_->ChosenLaw();
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->kind, uint8_t(lkExponential));
    // The fitted rate comes from a finite sample and is close to 0.5 but not equal to it, hence a
    // tolerance; the table shows it rounded.
    QVERIFY(std::fabs(chosen->p1 - 0.5f) < 0.005f);
    QVERIFY(form_->NoteLabel->text().startsWith(
        QStringLiteral("Показательный закон: λ = 0.5, метод максимального правдоподобия.")));
    // Every law is listed, and every one in the order of its statistic.
    for (int row = 1; row < table->rowCount(); ++row) {
        // Comparing neighbours is enough to prove the whole order. Equal statistics are allowed.
        QVERIFY(form_->Fit().laws[size_t(row - 1)].kolmogorovSmirnov.statistic <=
                form_->Fit().laws[size_t(row)].kolmogorovSmirnov.statistic);
    }
}

void LawFitFormTest::ChoosingARowDrawsThatLaw() {
    QVERIFY(form_->LoadFile(exponential_));
    QTableWidget* table = form_->LawTable;
    // -1 stands for a row not found.
    int normalRow = -1;
    int constantRow = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text() == QStringLiteral("Нормальный")) {
            normalRow = row;
        } else if (table->item(row, 0)->text() == QStringLiteral("Детерминированный")) {
            constantRow = row;
        }
    }
    // Fails both for a missing law (-1) and for one in row 0. The exponential law is expected
    // there and is already chosen, so a click on row 0 would prove no change.
    QVERIFY(normalRow > 0 && constantRow > 0);
    ClickRow(table, normalRow);
    QCOMPARE(form_->ChosenLaw()->kind, uint8_t(lkNormal));
    QVERIFY(form_->NoteLabel->text().contains(QStringLiteral("Нормальный закон: a = 2")));
    // A normal law fitted to these values has a share below zero, which the note tells.
    QVERIFY(form_->NoteLabel->text().contains(
        QStringLiteral("Программа заменяет отрицательные значения этого закона нулём")));
    ClickRow(table, constantRow);
    QCOMPARE(form_->ChosenLaw()->kind, uint8_t(lkDeterministic));
    QVERIFY(form_->NoteLabel->text().contains(QStringLiteral("метод моментов")));
    QVERIFY(form_->NoteLabel->text().contains(QStringLiteral("Хи-квадрат не вычислен")));
}

void LawFitFormTest::UnfittedLawsShowTheirReasonAndCannotBeApplied() {
    // The single negative value is what rules out two of the four laws; the other two can still be
    // fitted.
    QVERIFY(form_->LoadText(QStringLiteral("-1\n2\n3\n4.5\n")));
    QTableWidget* table = form_->LawTable;
    QCOMPARE(table->rowCount(), 4);
    // The two that cannot take a negative value come last.
    const QString uniformReason =
        QStringLiteral("есть отрицательные значения, а левая граница a не может быть меньше 0");
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("Равномерный"));
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("не подобран"));
    QCOMPARE(table->item(2, 1)->toolTip(), uniformReason);
    QCOMPARE(table->item(3, 0)->text(), QStringLiteral("Показательный"));
    // Choosing an unfitted row is possible, but it must leave no law chosen and switch the apply
    // button off.
    ClickRow(table, 2);
    QVERIFY(!form_->ChosenLaw().has_value());
    QVERIFY(!form_->ApplyButton->isEnabled());
    QVERIFY(form_->NoteLabel->text().startsWith(QStringLiteral("Равномерный закон не подобран: ") +
                                                uniformReason + QStringLiteral(".")));
    // A double click on it does not close the window either.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                       table->visualItemRect(table->item(2, 0)).center());
    QVERIFY(form_->isVisible());
}

void LawFitFormTest::BadInputWarnsAndChangesNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size");     // > 0: the file is stretched to this many bytes (sparse)
    QTest::addColumn<QString>("message"); // %1: the path

    QTest::newRow("empty") << QByteArray() << qint64(0) << QStringLiteral("Файл \"%1\" пуст.");
    // The first line without a number is taken as a header, so the first refused line is the
    // second one.
    QTest::newRow("no number") << QByteArray("время\nнет\n") << qint64(0)
                               << QStringLiteral("В файле \"%1\" нет ни одного числа в выбранном "
                                                 "столбце.\nПервая отвергнутая строка (2): «нет».");
    QTest::newRow("only NaN and infinities")
        << QByteArray("nan\ninf\n-inf\n") << qint64(0)
        << QStringLiteral("В файле \"%1\" нет ни одного числа в выбранном столбце.\nПервая "
                          "отвергнутая строка (2): «inf».");
    // The length is given because the bytes contain zeros: without it the array would end at the
    // first zero, after 8 bytes, and the case would test nothing.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << qint64(0)
                            << QStringLiteral("Файл \"%1\" не текстовый: в нём есть нулевые байты "
                                              "(двоичные данные).");
    QTest::newRow("several gigabytes")
        << QByteArray("1\n") << (qint64(4) << 30)
        << QStringLiteral("Файл \"%1\" слишком велик: 4 096 МБ, а читаются данные не больше "
                          "1 024 МБ.");
}

void LawFitFormTest::BadInputWarnsAndChangesNothing() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    // A good file is loaded first, so that there is a state which the refused one could spoil.
    QVERIFY(form_->LoadFile(exponential_));
    const QString source = form_->SourceLabel->text();
    // Kept as a copy, so that the later comparison does not look at the form's own, possibly
    // changed, vector.
    const std::vector<double> values = form_->Values();
    const std::optional<DLaw> chosen = form_->ChosenLaw();

    const QString path = Write(QStringLiteral("bad.txt"), bytes);
    if (size > 0) {
        // Growing the file by resize avoids writing gigabytes; only the size matters for this
        // case.
        QVERIFY(QFile::resize(path, size));
    }
    prompts_.ExpectOpenFile(path);
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->OpenButton, Qt::LeftButton);
    // The whole list is compared, so a second warning would fail the test as well as a wrong text.
    QCOMPARE(prompts_.MessageTexts(), QStringList{message.arg(path)});
    const auto messages = prompts_.CallsOf(RecordingPrompts::Kind::Message);
    QCOMPARE(messages.front().icon, MessageIcon::Warning);
    QCOMPARE(messages.front().caption, QStringLiteral("Предупреждение"));
    QCOMPARE(form_->SourceLabel->text(), source);
    QCOMPARE(form_->Values(), values);
    QCOMPARE(form_->ChosenLaw()->kind, chosen->kind);
    QCOMPARE(form_->LawTable->rowCount(), 4);
    // Frees the stretched file early. If a check above fails this is skipped, and the next row's
    // Write truncates the file instead.
    QFile::remove(path);
}

void LawFitFormTest::AnotherColumnIsReadAgainOrRefused() {
    const QString path = Write(QStringLiteral("two.csv"), "n;t\n1;0.5\n2;1.5\n3;1.25\n4;2.75\n");
    QVERIFY(form_->LoadFile(path));
    // Columns count from 1 and the first is read by default; its header "n" is skipped.
    QCOMPARE(form_->Values(), (std::vector<double>{1, 2, 3, 4}));
    QTest::keyClick(form_->ColumnSpin, Qt::Key_Up);
    QCOMPARE(form_->ColumnSpin->value(), 2);
    // The file has 1.5 before 1.25, so this also shows that the values are sorted again after the
    // change of column.
    QCOMPARE(form_->Values(), (std::vector<double>{0.5, 1.25, 1.5, 2.75}));
    QVERIFY(form_->SourceLabel->text().contains(QStringLiteral("столбец 2")));
    // Column 3 has no numbers: the warning, and the column goes back to 2.
    prompts_.ExpectMessage(mbOk);
    QTest::keyClick(form_->ColumnSpin, Qt::Key_Up);
    QCOMPARE(prompts_.MessageTexts().size(), 1);
    QVERIFY(prompts_.MessageTexts().front().startsWith(QStringLiteral("В файле \"") + path +
                                                       QStringLiteral("\" нет ни одного числа")));
    // The spin box must agree with the values still held, or the window would show a column that
    // was never read.
    QCOMPARE(form_->ColumnSpin->value(), 2);
    QCOMPARE(form_->Values(), (std::vector<double>{0.5, 1.25, 1.5, 2.75}));
    // "точка" reads the same; with "запятая" the points make no numbers: refused, and the
    // choice goes back to the point.
    prompts_.ExpectMessage(mbOk);
    QTest::keyClick(form_->DecimalCombo, Qt::Key_Down);
    // The first step down is accepted without a warning, as the values read the same with the
    // point named outright. The second step is the one refused.
    QCOMPARE(form_->DecimalCombo->currentIndex(), 1);
    QTest::keyClick(form_->DecimalCombo, Qt::Key_Down);
    QCOMPARE(prompts_.MessageTexts().size(), 2);
    QCOMPARE(form_->DecimalCombo->currentIndex(), 1);
    QCOMPARE(form_->Values(), (std::vector<double>{0.5, 1.25, 1.5, 2.75}));
}

void LawFitFormTest::PastedTextWithDecimalCommas() {
    QGuiApplication::clipboard()->setText(QStringLiteral("время\t№\n1,5\t1\n2,25\t2\n3\t3\n"));
    QTest::mouseClick(form_->PasteButton, Qt::LeftButton);
    // The separator is found from the text itself: with tabs between columns, "1,5" is one number
    // and not two fields.
    QCOMPARE(form_->Values(), (std::vector<double>{1.5, 2.25, 3}));
    QVERIFY(form_->SourceLabel->text().startsWith(
        QStringLiteral("Текст из буфера обмена, столбец 1, дробная часть — запятая.\n")));
    // An empty clipboard is said to be empty; the values stay.
    QGuiApplication::clipboard()->clear();
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->PasteButton, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts(), QStringList{QStringLiteral("В буфере обмена нет текста.")});
    // The three values are those of the first paste.
    QCOMPARE(form_->Values().size(), size_t(3));
}

void LawFitFormTest::IntervalsRetestKeepingTheChoice() {
    QVERIFY(form_->LoadFile(exponential_));
    // Row 1 and not the best law in row 0, so that a form which simply chose the best again would
    // be caught.
    ClickRow(form_->LawTable, 1);
    const uint8_t kind = form_->ChosenLaw()->kind;
    // Selected first, so that the typed digits replace the 10 and are not added to it.
    form_->IntervalsSpin->selectAll();
    QTest::keyClicks(form_->IntervalsSpin, "20");
    QCOMPARE(form_->Fit().histogram.counts.size(), size_t(20));
    // Both the row and the kind are checked: the same row could hold another law after a new
    // ranking.
    QCOMPARE(form_->LawTable->currentRow(), 1);
    QCOMPARE(form_->ChosenLaw()->kind, kind);
    // A new reading starts from the rule again.
    QVERIFY(form_->LoadFile(exponential_));
    QCOMPARE(form_->IntervalsSpin->value(), 10);
}

void LawFitFormTest::LongReadingShowsProgressAndCanBeInterrupted() {
    QByteArray text;
    // Lines take 5 to 7 bytes, about 27.5 million in all, so 40 MB hold the text without growing
    // the array on the way.
    text.reserve(40 << 20);
    for (int i = 0; i < 4000000; ++i) {
        text += QByteArray::number(i % 977) + ".25\n";
    }
    const QString big = Write(QStringLiteral("big.txt"), text);
    // Gives the memory back before the form reads the same data from the file.
    text.clear();
    QVERIFY(form_->LoadFile(exponential_));
    // The values of the small file must survive the interrupted reading.
    const std::vector<double> values = form_->Values();

    // Makes the progress window come up without a delay, so the test does not depend on how fast
    // the machine reads.
    form_->showSeconds = 0.0;
    bool shown = false;
    // The progress window is up while the reading goes on; "Прервать" stops it.
    QTimer::singleShot(0, this, [&shown] {
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (progress != nullptr && progress->objectName() == QStringLiteral("LawFitProgress")) {
            shown = true;
            // On a mismatch this leaves only the lambda, and before cancel, so the reading would
            // then run to its end.
            QCOMPARE(progress->windowTitle(), QStringLiteral("Закон распределения по данным"));
            progress->cancel();
        }
    });
    QVERIFY(!form_->LoadFile(big));
    QVERIFY(shown);
    QCOMPARE(form_->Values(), values);
    // An interruption is the user's own choice and must bring no message.
    QVERIFY(prompts_.Calls().empty());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // Left alone, the same reading ends with the values and closes its window.
    QVERIFY(form_->LoadFile(big));
    QCOMPARE(form_->Values().size(), size_t(4000000));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void LawFitFormTest::ApplySetsTheLawIntoTheDialog() {
    // The dialog shares the recorder with the fixture, which lets the test answer the fitting
    // window that the dialog opens. The fixture's own form_ stays idle here.
    TDLawForm dialog(prompts_);
    dialog.editedLaw = Law(lkUniform, 1.0f, 2.0f);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Stored now and run when the dialog opens its fitting window, in place of a user. The cast to
    // a reference throws if some other window is opened.
    prompts_.ExpectDialog([this](QDialog& window) {
        auto& fit = dynamic_cast<TLawFitForm&>(window);
        QCOMPARE(fit.windowTitle(), QStringLiteral("Закон распределения по данным"));
        QTest::mouseClick(fit.OpenButton, Qt::LeftButton);
        QCOMPARE(fit.LawTable->item(0, 0)->text(), QStringLiteral("Показательный"));
        QTest::mouseClick(fit.ApplyButton, Qt::LeftButton);
    });
    // Used inside the lambda above when it clicks the open button, so it must be queued before the
    // click on DataButton starts it all.
    prompts_.ExpectOpenFile(exponential_);
    QCOMPARE(dialog.DataButton->text(), QStringLiteral("По данным…"));
    QTest::mouseClick(dialog.DataButton, Qt::LeftButton);
    QCOMPARE(dialog.editedLaw.kind, uint8_t(lkExponential));
    QVERIFY(std::fabs(dialog.editedLaw.p1 - 0.5f) < 0.005f);
    QCOMPARE(dialog.ComboBox1->currentIndex(), int(lkExponential));
    QCOMPARE(dialog.Edit1->text(), QStringLiteral("0.5"));
    // The exponential law has one parameter, so the second field must go off; the uniform law set
    // at the start used both.
    QVERIFY(!dialog.Edit2->isEnabled());
    QCOMPARE(prompts_.MessageTexts(), QStringList());
    // OK keeps the fitted value whole, not the three digits the field shows.
    const float fitted = dialog.editedLaw.p1;
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Compared exactly on purpose: reading "0.5" back from the field would lose the fitted digits
    // and fail here.
    QCOMPARE(dialog.editedLaw.p1, fitted);
}

void LawFitFormTest::CancelChangesNothing() {
    TDLawForm dialog(prompts_);
    dialog.editedLaw = Law(lkNormal, 3.0f, 0.5f);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    prompts_.ExpectDialog([](QDialog& window) {
        auto& fit = dynamic_cast<TLawFitForm&>(window);
        QTest::mouseClick(fit.OpenButton, Qt::LeftButton);
        // Makes sure there was a law ready to be applied; otherwise cancelling would change
        // nothing whatever the code did.
        QVERIFY(fit.ChosenLaw().has_value());
        QTest::mouseClick(fit.CancelButton, Qt::LeftButton);
        QVERIFY(!fit.isVisible());
    });
    prompts_.ExpectOpenFile(exponential_);
    QTest::mouseClick(dialog.DataButton, Qt::LeftButton);
    QCOMPARE(dialog.editedLaw.kind, uint8_t(lkNormal));
    QCOMPARE(dialog.editedLaw.p1, 3.0f);
    QCOMPARE(dialog.editedLaw.p2, 0.5f);
    // The fields are checked too, as they could have been refilled even with the law itself left
    // alone.
    QCOMPARE(dialog.Edit1->text(), QStringLiteral("3"));
    QCOMPARE(dialog.Edit2->text(), QStringLiteral("0.5"));
}

void LawFitFormTest::AppliedLawIsCheckedByTheDialog() {
    // All zeros fit the constant 0, which only a service law may have.
    const QString zeros = Write(QStringLiteral("zeros.txt"), "0\n0\n0\n");
    TDLawForm dialog(prompts_);
    // The kind is the same as the fitted one, so only p1 going from 1 to 0 shows that the law was
    // taken over.
    dialog.editedLaw = Law(lkDeterministic, 1.0f);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Captures nothing and is used twice, so that both runs do the same and differ only in
    // zeroAllowed.
    auto drive = [](QDialog& window) {
        auto& fit = dynamic_cast<TLawFitForm&>(window);
        QTest::mouseClick(fit.OpenButton, Qt::LeftButton);
        QCOMPARE(fit.ChosenLaw()->kind, uint8_t(lkDeterministic));
        QTest::mouseClick(fit.ApplyButton, Qt::LeftButton);
    };
    prompts_.ExpectDialog(drive);
    prompts_.ExpectOpenFile(zeros);
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(dialog.DataButton, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{QStringLiteral("Введено некорректное значение.\nПравильным значением "
                                        "является любое положительное число.")});
    // The warning does not undo the transfer: the law and the field both hold the refused 0, for
    // the user to correct.
    QCOMPARE(dialog.editedLaw.p1, 0.0f);
    QCOMPARE(dialog.Edit1->text(), QStringLiteral("0"));

    // Where zero is allowed the same law passes.
    prompts_.Clear();
    // No message is queued this time, so a warning would also fail the test in cleanup.
    dialog.zeroAllowed = 1;
    prompts_.ExpectDialog(drive);
    prompts_.ExpectOpenFile(zeros);
    QTest::mouseClick(dialog.DataButton, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts(), QStringList());
    QCOMPARE(dialog.editedLaw.kind, uint8_t(lkDeterministic));
    QCOMPARE(dialog.editedLaw.p1, 0.0f);
}

QTEST_MAIN(LawFitFormTest)
#include "law_fit_form_test.moc"
