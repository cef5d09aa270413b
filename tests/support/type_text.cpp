/*
 * Clicks an unnamed key per UTF-16 unit, so an emoji takes two.
 */
#include "type_text.h"

#include <QtTest/QTest>

void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
