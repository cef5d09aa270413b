#include "gui/common/prompts.h"

#include <QtTest/QTest>

class PromptsTest : public QObject {
    Q_OBJECT

private slots:
    void FileFilter_data();
    void FileFilter();
    void DefaultSuffix_data();
    void DefaultSuffix();
};

void PromptsTest::FileFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("model files") << QStringLiteral("Файл модели (*.qsf)|*.qsf|Все файлы (*.*)|*.*")
                                 << QStringLiteral("Файл модели (*.qsf);;Все файлы (*)");
    QTest::newRow("several patterns, name without them")
        << QStringLiteral("Рисунки|*.bmp;*.png") << QStringLiteral("Рисунки (*.bmp *.png)");
    QTest::newRow("the patterns after the bar win")
        << QStringLiteral("Текст (*.txt)|*.log") << QStringLiteral("Текст (*.log)");
    QTest::newRow("odd trailing part ignored")
        << QStringLiteral("Текст (*.txt)|*.txt|Лишнее") << QStringLiteral("Текст (*.txt)");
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

QTEST_MAIN(PromptsTest)
#include "prompts_test.moc"
