/*
 * Sets an English default locale, installs the Russian texts and then looks for Cyrillic letters,
 * first in single translations and then in live widgets. The order in initTestCase matters: with
 * the locale already English, Russian words can come only from the installed translation. The
 * check asks for a single Cyrillic letter and not for exact wording, so a reworded translation
 * still passes.
 */
#include "gui/common/qt_translation.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

namespace {

// One letter in U+0400 to U+04FF is enough, so a text that keeps "%1" or an ampersand still
// passes. An empty text does not.
bool Cyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

} // namespace

// Qt's own dialogs and buttons speak Russian even under an English locale.
class QtTranslationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void StandardTextsAreRussian_data();
    void StandardTextsAreRussian();
    void WidgetsShowRussian();
};

void QtTranslationTest::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(InstallQtRussian());
}

void QtTranslationTest::StandardTextsAreRussian_data() {
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("source");
    // Context and source together form the lookup key and must match Qt's own strings exactly,
    // including ampersands and line breaks.
    const std::pair<const char*, const char*> texts[] = {
        {"QFileDialog", "Save As"},
        {"QFileDialog", "Open"},
        {"QFileDialog", "My Computer"},
        {"QFileSystemModel", "Name"},
        {"QAbstractFileIconProvider", "Folder"},
        {"QAbstractFileIconProvider", "%1 File"},
        {"QFileSystemModel", "Size"},
        {"QFileSystemModel", "Date Modified"},
        {"QFileDialog", "%1 already exists.\nDo you want to replace it?"},
        {"QColorDialog", "Select Color"},
        {"QColorDialog", "&Basic colors"},
        {"QPlatformTheme", "Cancel"},
        {"QPlatformTheme", "&Yes"},
        {"QPlatformTheme", "&No"},
        {"QWidgetTextControl", "&Copy"},
        {"QLineEdit", "&Paste"},
        {"QLineEdit", "Select All"},
    };
    for (const auto& [context, source] : texts) {
        // The row name stops at the first line break. The context in front tells apart equal texts
        // of different classes.
        const QByteArray name = QByteArray(context) + ": " + QByteArray(source).split('\n')[0];
        QTest::newRow(name.constData()) << QByteArray(context) << QByteArray(source);
    }
}

void QtTranslationTest::StandardTextsAreRussian() {
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, source);
    // translate returns the source text itself when it finds no translation, so a missing entry
    // shows up as Latin text.
    const QString text = QCoreApplication::translate(context.constData(), source.constData());
    QVERIFY2(Cyrillic(text), qPrintable(text));
}

void QtTranslationTest::WidgetsShowRussian() {
    QColorDialog colors;
    QVERIFY2(Cyrillic(colors.windowTitle()), qPrintable(colors.windowTitle()));
    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No |
                             QDialogButtonBox::Cancel);
    for (QAbstractButton* button : buttons.buttons()) {
        QVERIFY2(Cyrillic(button->text()), qPrintable(button->text()));
    }
    QLineEdit field(QStringLiteral("текст"));
    // The caller owns the menu that createStandardContextMenu returns.
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    for (const QAction* action : menu->actions()) {
        // Separators are actions too but carry no text.
        QVERIFY2(action->isSeparator() || Cyrillic(action->text()), qPrintable(action->text()));
    }
    QFileDialog files;
    // Keeps the check on Qt's own dialog, as the platform's would take its texts from elsewhere.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    QVERIFY2(Cyrillic(files.windowTitle()) || files.windowTitle().isEmpty(),
             qPrintable(files.windowTitle()));
}

QTEST_MAIN(QtTranslationTest)
#include "qt_translation_test.moc"
