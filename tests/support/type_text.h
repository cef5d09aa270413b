// Typing into a widget as a user would, for any characters (QTest::keyClicks takes Latin-1
// only).
#pragma once

#include <QString>

class QWidget;

// One key click per character, each carrying that character as its text.
void TypeText(QWidget* widget, const QString& text);
