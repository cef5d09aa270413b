#include "gui/common/prompts.h"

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
};

namespace {

// Shows a warning through the real prompts and hands the shown box to look before pressing OK.
bool ShowMessage(QObject* context, const QString& text,
                 const std::function<void(QMessageBox*, QLabel*)>& look) {
    bool seen = false;
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, context, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        user.stop();
        seen = true;
        look(box, box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
        box->defaultButton()->click();
    });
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
    QTest::newRow("model files") << QStringLiteral("Файл модели (*.qsf)|*.qsf|Все файлы (*.*)|*.*")
                                 << QStringLiteral(
                                        "Файл модели (*.qsf) (*.qsf);;Все файлы (*.*) (*)");
    QTest::newRow("several patterns, name without them")
        << QStringLiteral("Рисунки|*.bmp;*.png")
        << QStringLiteral("Рисунки (*.bmp *.png) (*.bmp *.png)");
    QTest::newRow("the patterns after the bar win")
        << QStringLiteral("Текст (*.txt)|*.log") << QStringLiteral("Текст (*.txt) (*.log)");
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
    QTest::newRow("dot in a folder name only")
        << QStringLiteral("/home/u.v/m") << QStringLiteral("/home/u.v/m.qsf");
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
    QTest::newRow("all files adds nothing") << text << 1 << "rep2"
                                            << "rep2";
    QTest::newRow("typed extension kept") << text << 0 << "rep2.log"
                                          << "rep2.log";
    const QString report =
        QStringLiteral("Документ HTML (*.html)|*.html|Документ PDF (*.pdf)|*.pdf");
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
        dialog->setDirectory(dir.path());
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; i < types->count(); ++i) {
            shown << types->itemText(i);
        }
        types->setFocus();
        for (int i = 0; i < filter; ++i) {
            QTest::keyClick(types, Qt::Key_Down);
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setFocus();
        name->clear();
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
    user.start();
    QtPrompts prompts;
    const QString path = prompts.SaveFileName(
        nullptr, filters, filters.section(QLatin1Char('.'), 1, 1).section(QLatin1Char(')'), 0, 0));
    QCOMPARE(shown.size(), 2);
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
    while (QFontMetrics(QApplication::font()).horizontalAdvance(longLine) < 2 * screenWidth) {
        longLine += QStringLiteral(" и ещё несколько слов");
    }
    QVERIFY(ShowMessage(this, longLine + QLatin1Char('\n') + shortLine,
                        [&](QMessageBox* box, QLabel* label) {
                            QVERIFY(box->width() <= screenWidth);
                            QVERIFY(box->rect().contains(label->geometry()));
                            QVERIFY(label->wordWrap());
                            QVERIFY(label->height() >= label->heightForWidth(label->width()));
                            // The short line still fits on one line of its own.
                            QVERIFY(label->fontMetrics().horizontalAdvance(shortLine) <=
                                    label->contentsRect().width());
                        }));
}

QTEST_MAIN(PromptsTest)
#include "prompts_test.moc"
