/*
 * Shows the about window and checks that its memo holds three paragraphs, each laid out as one
 * line and fitting the visible area with the document margins included. The window has to be
 * exposed first, since line counts and widths come from the finished layout.
 */
#include "gui/editor/about_form.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest/QTest>

class AboutFormTest : public QObject {
    Q_OBJECT

private slots:
    void ShowsItsThreeLinesWhole();
};

// The text reads in the three lines it is written in: none wraps into a fourth or is cut.
void AboutFormTest::ShowsItsThreeLinesWhole() {
    TAboutForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(359, 147));
    auto* text = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    QTextDocument* document = text->document();
    QCOMPARE(document->blockCount(), 3);
    const QStringList lines{QStringLiteral("Среда имитационного "),
                            QStringLiteral("моделирования  систем  "),
                            QStringLiteral("массового обслуживания v1.03.")};
    // Three line heights plus the margin above and below must fit, or the memo would have to
    // scroll.
    QVERIFY(3 * text->fontMetrics().lineSpacing() + 2 * document->documentMargin() <=
            text->viewport()->height());
    for (int i = 0; i < 3; ++i) {
        const QTextBlock block = document->findBlockByNumber(i);
        QCOMPARE(block.text(), lines[i]);
        QCOMPARE(block.layout()->lineCount(), 1);
        // naturalTextWidth is the width the text really takes up, and the margin is added for the
        // left and right sides.
        QVERIFY2(block.layout()->lineAt(0).naturalTextWidth() + 2 * document->documentMargin() <=
                     text->viewport()->width(),
                 qPrintable(lines[i]));
    }
}

QTEST_MAIN(AboutFormTest)
#include "about_form_test.moc"
