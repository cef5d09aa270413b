/*
 * Checks the dialog that asks for the name of an object or request type: which names it refuses,
 * what it says and how it closes. A test prepares the form, types a name, leaves the field or
 * closes the window, and then reads the calls recorded by the scripted prompts. An answer has to
 * be queued before the action that raises the message, because the form asks for it during that
 * action. The last test uses real message boxes and real mouse clicks in place of the script.
 */
#include "gui/editor/add_object_form.h"

#include "gui/common/prompts.h"
#include "real_mouse.h"
#include "recording_prompts.h"
#include "type_text.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <set>

namespace {

// Texts are compared whole, so the blanks before the line break count as part of the message.
const QString kA1 = QStringLiteral("Имя объекта не должно быть пустой строкой.                 \n"
                                   "Пожалуйста, введите другое значение.");

QString A2(const QString& name) {
    return QStringLiteral("Объект с именем \"") + name +
           QStringLiteral("\" уже существует.                    \n"
                          "Пожалуйста, введите другое значение.");
}

// Same shape as A2 but for request types. Which of the two appears shows in which set of names the
// form looked.
QString A3(const QString& name) {
    return QStringLiteral("Тип заявки с именем \"") + name +
           QStringLiteral("\" уже существует.                   \n"
                          "Пожалуйста, введите другое значение.");
}

// Ways to leave the field. Tab just moves the focus, while the other two also try to accept the
// dialog.
enum class Leave { Tab, ClickOk, Enter };

} // namespace

// Needed to keep Leave in a test data column, and it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Leave)

class AddObjectFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ShowsPreparedTextsWithFocusInField();
    void NameCheck_data();
    void NameCheck();
    void RefusalKeepsDialogOpenUntilNameIsFixed();
    void ClosesWithoutChecks_data();
    void ClosesWithoutChecks();
    void RunsThroughPrompts();
    void OkAfterARealWarning();

private:
    // Focus checks need an active window, so the tests call this after Prepare and before they
    // type.
    void ShowActive();
    QLineEdit* Field() const { return form_->findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    QPushButton* Button(const char* name) const {
        return form_->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    RecordingPrompts prompts_;
    TAddObjectForm* form_ = nullptr;
    // The two sets share no name, so a name taken in one mode is free in the other.
    std::set<QString> objects_{QStringLiteral("Генератор1"), QStringLiteral("Канал1")};
    std::set<QString> types_{QStringLiteral("Тип_заявки1")};
};

// Runs before each test function and each data row, so no form or recorded call carries over.
void AddObjectFormTest::init() {
    prompts_.Clear();
    form_ = new TAddObjectForm(prompts_);
    // The sets are read at the time of the check and compared exactly, so letter case and blanks
    // make a different name.
    form_->SetNameInUse([this](TAddObjectForm::Mode mode, const QString& name) {
        const auto& names = mode == TAddObjectForm::ObjectMode ? objects_ : types_;
        return names.count(name) > 0;
    });
}

void AddObjectFormTest::cleanup() {
    // A prompt that no test had queued makes the test fail here, even if its own checks passed.
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    delete form_;
    form_ = nullptr;
}

void AddObjectFormTest::ShowActive() {
    form_->show();
    // Without an active window focusWidget() would be null and the focus comparisons would fail.
    QApplication::setActiveWindow(form_);
    QVERIFY(QTest::qWaitForWindowActive(form_));
}

void AddObjectFormTest::ShowsPreparedTextsWithFocusInField() {
    form_->Prepare(QStringLiteral("Добавить канал"), QStringLiteral("Название канала"),
                   QStringLiteral("Канал2"), TAddObjectForm::ObjectMode);
    ShowActive();
    QCOMPARE(form_->windowTitle(), QStringLiteral("Добавить канал"));
    QCOMPARE(form_->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Название канала"));
    QCOMPARE(Field()->text(), QStringLiteral("Канал2"));
    QCOMPARE(QApplication::focusWidget(), Field());
}

void AddObjectFormTest::NameCheck_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Leave>("leave");
    QTest::addColumn<QString>("message"); // empty: accepted

    const int object = TAddObjectForm::ObjectMode;
    const int type = TAddObjectForm::RequestTypeMode;
    // Three blanks get the same message as an empty name.
    QTest::newRow("blanks only, tab") << object << QStringLiteral("   ") << Leave::Tab << kA1;
    QTest::newRow("empty in type mode, OK") << type << QString() << Leave::ClickOk << kA1;
    QTest::newRow("object in use, OK")
        << object << QStringLiteral("Канал1") << Leave::ClickOk << A2(QStringLiteral("Канал1"));
    QTest::newRow("type in use, Enter") << type << QStringLiteral("Тип_заявки1") << Leave::Enter
                                        << A3(QStringLiteral("Тип_заявки1"));
    // The blank is kept and not trimmed, so " Канал1" does not clash with "Канал1".
    QTest::newRow("leading blank is another name")
        << object << QStringLiteral(" Канал1") << Leave::ClickOk << QString();
    QTest::newRow("letter case counts")
        << object << QStringLiteral("канал1") << Leave::Enter << QString();
    // "Тип_заявки1" is taken only among the types, and object mode does not look there.
    QTest::newRow("type name free among objects")
        << object << QStringLiteral("Тип_заявки1") << Leave::Tab << QString();
    QTest::newRow("object name free among types")
        << type << QStringLiteral("Канал1") << Leave::ClickOk << QString();
}

void AddObjectFormTest::NameCheck() {
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(Leave, leave);
    QFETCH(QString, message);

    form_->Prepare(QStringLiteral("Добавить"), QStringLiteral("Название"), QString(),
                   static_cast<TAddObjectForm::Mode>(mode));
    ShowActive();
    Field()->clear();
    TypeText(Field(), name);
    // Queued before the field is left, as the message comes up while the key or click is still
    // being handled.
    if (!message.isEmpty()) {
        prompts_.ExpectMessage(mbYes);
    }
    switch (leave) {
    case Leave::Tab:
        QTest::keyClick(Field(), Qt::Key_Tab);
        break;
    case Leave::ClickOk:
        QTest::mouseClick(Button("OKButton"), Qt::LeftButton);
        break;
    case Leave::Enter:
        QTest::keyClick(Field(), Qt::Key_Return);
        break;
    }

    if (message.isEmpty()) {
        QVERIFY(prompts_.Calls().empty());
        // After Tab the dialog stays open with the focus on OK, so there is no result to check
        // yet.
        if (leave == Leave::Tab) {
            QCOMPARE(QApplication::focusWidget(), Button("OKButton"));
        } else {
            QCOMPARE(form_->result(), int(QDialog::Accepted));
        }
        QCOMPARE(form_->Name(), name);
        return;
    }
    // Exactly one message. A click on OK both takes the focus from the field and presses the
    // button, but the user must not be asked twice.
    QCOMPARE(prompts_.MessageTexts(), QStringList{message});
    const RecordingPrompts::Call& call = prompts_.Calls().front();
    QCOMPARE(call.caption, QStringLiteral("Предупреждение"));
    QVERIFY(call.icon == MessageIcon::Warning);
    QCOMPARE(call.buttons, int(mbYes | mbNo));
    // After a refusal the form stays open with the refused text in the field and the focus back
    // there, ready for correction.
    QVERIFY(form_->isVisible());
    QCOMPARE(QApplication::focusWidget(), Field());
    QCOMPARE(Field()->text(), name);
}

void AddObjectFormTest::RefusalKeepsDialogOpenUntilNameIsFixed() {
    form_->Prepare(QStringLiteral("Добавить"), QStringLiteral("Название"), QStringLiteral("Канал1"),
                   TAddObjectForm::ObjectMode);
    ShowActive();
    // Answering No does not close the dialog either, as the next check shows.
    prompts_.ExpectMessage(mbNo);
    QTest::mouseClick(Button("OKButton"), Qt::LeftButton);
    QVERIFY(form_->isVisible());

    // A name CP1251 cannot hold would come back from the model file changed.
    prompts_.ExpectMessage(mbYes);
    Field()->clear();
    // The check mark U+2713 has no place in CP1251, so this name is refused although it is not in
    // use.
    TypeText(Field(), QStringLiteral("Канал\u2713"));
    QTest::mouseClick(Button("OKButton"), Qt::LeftButton);
    QVERIFY(form_->isVisible());
    QCOMPARE(prompts_.MessageTexts().size(), 2);
    QVERIFY(prompts_.MessageTexts().at(1).contains(QStringLiteral("Канал\u2713")));

    // Removes just the check mark, leaving "Канал". The digit then makes the free name "Канал2".
    QTest::keyClick(Field(), Qt::Key_Backspace);
    TypeText(Field(), QStringLiteral("2"));
    QTest::mouseClick(Button("OKButton"), Qt::LeftButton);
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    QCOMPARE(form_->Name(), QStringLiteral("Канал2"));
    // Still the two earlier messages, so the mended name went through without a third.
    QCOMPARE(prompts_.MessageTexts().size(), 2);
}

void AddObjectFormTest::ClosesWithoutChecks_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
}

void AddObjectFormTest::ClosesWithoutChecks() {
    QFETCH(int, how);
    form_->Prepare(QStringLiteral("Добавить"), QStringLiteral("Название"), QString(),
                   TAddObjectForm::ObjectMode);
    ShowActive();
    // Blanks would be refused if the name were checked, so the empty call list below proves that
    // no check ran.
    TypeText(Field(), QStringLiteral("  "));
    if (how == 0) {
        QTest::mouseClick(Button("CancelButton"), Qt::LeftButton);
    } else if (how == 1) {
        QTest::keyClick(Field(), Qt::Key_Escape);
    } else {
        form_->close();
    }
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->result(), int(QDialog::Rejected));
    QVERIFY(prompts_.Calls().empty());
}

void AddObjectFormTest::RunsThroughPrompts() {
    form_->Prepare(QStringLiteral("Добавить тип заявки"), QStringLiteral("Название типа заявки"),
                   QStringLiteral("Тип_заявки2"), TAddObjectForm::RequestTypeMode);
    // The callback plays the user while ExecDialog is running. The key goes to the focused widget,
    // so this also relies on the focus being in the field.
    prompts_.ExpectDialog([](QDialog& dialog) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
    });
    QCOMPARE(prompts_.ExecDialog(form_), int(QDialog::Accepted));
    QCOMPARE(prompts_.Calls().front().caption, QStringLiteral("Добавить тип заявки"));
    QCOMPARE(form_->Name(), QStringLiteral("Тип_заявки2"));
    // Zero means that the queued dialog step was really used.
    QCOMPARE(prompts_.Pending(), 0);
}

QTEST_MAIN(AddObjectFormTest)
#include "add_object_form_test.moc"

// With a real box the release of the refused OK is lost while the box is up; the next click on
// OK after the name is mended closes the dialog at once.
void AddObjectFormTest::OkAfterARealWarning() {
    QtPrompts real;
    TAddObjectForm form(real);
    form.Prepare(QStringLiteral("Добавить канал"), QStringLiteral("Название канала"), QString(),
                 TAddObjectForm::ObjectMode);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("OKButton"));
    // The list holds the text of the box that came up: one warning for the empty name.
    QCOMPARE(RealClick(ok), QStringList{kA1});
    QVERIFY(form.isVisible());
    TypeText(form.findChild<QLineEdit*>(QStringLiteral("Edit1")), QStringLiteral("Канал2"));
    // An empty list means that no box came up, so this single click was enough to close the form.
    QCOMPARE(RealClick(ok), QStringList());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.Name(), QStringLiteral("Канал2"));
}
