// The main window's editing, driven through its widgets: every change is undone and redone from
// "Правка" with the model's bytes coming back exactly, objects are chosen with the rubber band and
// Shift, moved and deleted together, copied between two windows, and the drawing zooms.
#include "edit/records.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "gui/common/dlaw_form.h"
#include "gui/editor/add_object_form.h"
#include "gui/editor/main_form.h"
#include "gui/editor/object_tree.h"
#include "gui/editor/objects_form.h"
#include "gui/editor/qsview.h"
#include "recording_prompts.h"
#include "stat/random_stat.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

using Kind = RecordingPrompts::Kind;
using Bytes = std::vector<uint8_t>;
using NamePair = std::pair<std::string, std::string>;

namespace {

// Title of a window with an unsaved new model. The tests build the others from it: " - [mm1.qsf]"
// is added for a file and " *" for unsaved changes.
const QString kTitle = QStringLiteral("Имитационное моделирование СМО");

// A window with the dialogs as the program wires them.
struct Window {
    explicit Window(RecordingPrompts& prompts)
        : form(std::make_unique<TMainForm>(prompts)), law(new TDLawForm(prompts, form.get())),
          objects(new TAccumulatorForm(prompts, *law, form.get())) {
        MainFormWindows windows;
        windows.addObject = new TAddObjectForm(prompts, form.get());
        TMainForm* main = form.get();
        TAccumulatorForm* dialog = objects;
        // The handlers ask the form for its model at each call instead of keeping a reference, so
        // they still reach the right one after New or Open has put another model in place.
        windows.objectSettings = [main, dialog](uint8_t i) {
            return dialog->EditedObject(main->Model(), i);
        };
        windows.requestTypeSettings = [main, dialog](uint8_t t) {
            return dialog->EditedRequestType(main->Model(), t);
        };
        // Reads the experiment member when the action is triggered, so a test may set it after the
        // window is built; while it is empty, the action changes nothing. The capture of this ties
        // the handler to the Window's address, so a Window must not be moved or copied.
        windows.experiment = [this] {
            if (experiment) {
                experiment(form->Model());
            }
        };
        form->SetWindows(std::move(windows));
        form->resize(1000, 700);
        form->show();
    }
    // Members are initialised in the order of their declaration: law is built with form, and
    // objects with both. Moving form below them would hand out a pointer that is not set yet.
    std::unique_ptr<TMainForm> form;
    TDLawForm* law;
    TAccumulatorForm* objects;
    // What the experiment window does to the model while it is open.
    std::function<void(CQueuingSystem&)> experiment;
};

} // namespace

// Each test and each table row gets a window of its own from init, so no test depends on an
// earlier one. Answers to dialogs are queued in prompts_ before the action that asks for them,
// because the action does not return until it has its answer. cleanup then fails the test if a
// prompt came that was not queued, or if a queued answer was never used; a test that expects no
// question therefore needs no check of its own.
class MainFormEditingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void EveryChangeIsUndoneAndRedone_data();
    void EveryChangeIsUndoneAndRedone();
    void ADialogsOkIsUndone();
    void ModifiedMarkFollowsTheHistory();
    void NewAndOpenClearTheHistory();
    void RubberBandAndShift();
    void ChosenObjectsMoveTogether();
    void ProtectedObjectsInAChoice_data();
    void ProtectedObjectsInAChoice();
    void CopyAndPasteBetweenTwoWindows();
    void PasteAtTheMouseOrBeside();
    void CutAndDuplicate();
    void ZoomKeepsTheSchemeSharpAndTheClicksRight();
    void SchemeSavedAsSvgAndPng();
    void EditMenuItems();

private:
    CQueuingSystem& Model() const { return window_->form->Model(); }
    TMainForm& Form() const { return *window_->form; }
    SchemeImage* Drawing() const {
        return Form().findChild<SchemeImage*>(QStringLiteral("Image1"));
    }
    // Stops the whole test program on a misspelt name, with the name in the message, where a null
    // pointer would only crash at the caller.
    QAction* Action(const char* name) const {
        auto* action = Form().findChild<QAction*>(QString::fromLatin1(name));
        if (action == nullptr) {
            qFatal("no action %s", name);
        }
        return action;
    }
    // Picks the tool that the next click on the drawing uses; a link needs two clicks after it.
    void Tool(const char* name) {
        QTest::mouseClick(Form().findChild<QToolButton*>(QString::fromLatin1(name)),
                          Qt::LeftButton);
    }
    // A point of the drawing in drawing pixels, as the widget takes it at the zoom.
    QPoint At(QPoint drawing) const { return Drawing()->ToWidget(drawing); }
    // An object's x and y are its top left corner, and its middle is 24 further each way; the
    // paste under the mouse below relies on the same offset. The result is in widget coordinates,
    // ready for Click and Drag.
    QPoint Centre(uint8_t i) const {
        return At(QPoint(Model().Object(i)->x + 24, Model().Object(i)->y + 24));
    }
    void Click(QPoint at, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseClick(Drawing(), Qt::LeftButton, keys, at);
    }
    // Both points are widget coordinates, so the distance dragged equals the distance in the
    // drawing only at zoom 1. The pointer passes through the middle first: a drag by (30, 90)
    // moves by (15, 45) and then to the end.
    void Drag(QPoint from, QPoint to) {
        auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButton button,
                           Qt::MouseButtons held) {
            // As in real mouse input, a move has no button of its own but reports the left one as
            // held, and the release reports none held. sendEvent runs the handlers at once, so the
            // model is up to date when Drag returns.
            QMouseEvent event(type, at, Drawing()->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(Drawing(), &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    uint8_t Index(const char* name) const { return Model().ObjectIndex(name); }
    // The whole model as its file would hold it. Comparing two of these covers everything the file
    // format stores; state that is not stored goes unnoticed.
    Bytes BytesOf() const { return WriteModelBytes(Model(), nullptr); }
    // Receivers are stored as indices, which differ between two models holding the same objects,
    // so links are compared by the names at both ends. Being a set, it needs no particular order,
    // but two links between equally named objects would count as one.
    std::set<NamePair> LinkPairs(const CQueuingSystem& model) const {
        std::set<NamePair> pairs;
        for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
            for (uint8_t r : model.Object(i)->receivers) {
                pairs.insert({model.Object(i)->name, model.Object(r)->name});
            }
        }
        return pairs;
    }
    // A QVERIFY that fails here marks the test as failed but returns only from this helper; the
    // test itself goes on with the model it had.
    void OpenExample(const char* file) {
        QVERIFY(Form().OpenFile(QStringLiteral(EXAMPLES_DIR "/") + QString::fromLatin1(file)));
    }
    // Directory for screenshots, taken from the environment. When the variable is not set this is
    // empty and the tests skip their grabs, so the pictures play no part in passing or failing.
    QString Shots() const { return qEnvironmentVariable("SMO_SHOT_DIR"); }

    // The window keeps a reference to the prompts, so the prompts are declared before it and
    // destroyed after it.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<RecordingPrompts> prompts_;
    std::unique_ptr<Window> window_;
};

// Runs before every test and every table row. The clipboard is shared by the whole process and
// would otherwise carry objects copied by one test into the next, where pasting would be possible
// without a copy. Mouse events and grabs need a window that is really on the screen, hence the
// wait.
void MainFormEditingTest::init() {
    ResetRandomSource();
    dir_ = std::make_unique<QTemporaryDir>();
    prompts_ = std::make_unique<RecordingPrompts>();
    window_ = std::make_unique<Window>(*prompts_);
    QVERIFY(QTest::qWaitForWindowExposed(&Form()));
    QApplication::clipboard()->clear();
}

// The prompts are checked while they still exist, and the window goes before the prompts it refers
// to.
void MainFormEditingTest::cleanup() {
    QVERIFY2(!prompts_->Unexpected(), qPrintable(prompts_->UnexpectedText()));
    QCOMPARE(prompts_->Pending(), 0);
    window_.reset();
    prompts_.reset();
    dir_.reset();
}

// Each row changes the tandem example through the window; "Отменить" brings its bytes back
// exactly, "Повторить" the change again.
void MainFormEditingTest::EveryChangeIsUndoneAndRedone_data() {
    using Act = std::function<void(MainFormEditingTest&)>;
    QTest::addColumn<Act>("setup"); // before the state the undo must bring back
    QTest::addColumn<Act>("act");
    QTest::addColumn<QString>("undoText");
    const Act nothing = [](MainFormEditingTest&) {};
    // The table is built before init has made the window a row will run against. The steps
    // therefore take the test object as an argument and look up objects and widgets when they run,
    // capturing nothing here.
    QTest::newRow("placing an object") << nothing << Act([](MainFormEditingTest& t) {
        t.Tool("ChanToolButton");
        t.Click(t.At(QPoint(400, 400)));
    }) << QStringLiteral("Отменить: добавление объекта «Канал1»");
    QTest::newRow("deleting an object") << nothing << Act([](MainFormEditingTest& t) {
        t.prompts_->ExpectMessage(mbYes);
        t.Form().ConfirmDeleteObject(t.Index("Фаза 1"));
    }) << QStringLiteral("Отменить: удаление объекта «Фаза 1»");
    // The first click gives the sender and the second the receiver, as the arrow in the undo text
    // shows.
    QTest::newRow("a link") << nothing << Act([](MainFormEditingTest& t) {
        t.Tool("LinkToolButton");
        t.Click(t.Centre(t.Index("Очередь 1")));
        t.Click(t.Centre(t.Index("Фаза 2")));
    }) << QStringLiteral("Отменить: добавление связи «Очередь 1» → «Фаза 2»");
    // The point halfway between the two centres lies on the line drawn for the link and outside
    // both objects, so the right click opens the link's menu.
    QTest::newRow("deleting a link") << nothing << Act([](MainFormEditingTest& t) {
        t.prompts_->ExpectMenuChoice(QStringLiteral("Удалить связь"));
        const QPoint a = t.Centre(t.Index("Фаза 1"));
        const QPoint b = t.Centre(t.Index("Очередь 2"));
        QTest::mouseClick(t.Drawing(), Qt::RightButton, {}, (a + b) / 2);
    }) << QStringLiteral("Отменить: удаление связи «Фаза 1» → «Очередь 2»");
    QTest::newRow("moving") << nothing << Act([](MainFormEditingTest& t) {
        const QPoint from = t.Centre(t.Index("Выход"));
        t.Drag(from, from + QPoint(30, 90));
    }) << QStringLiteral("Отменить: перемещение объекта «Выход»");
    // AddByTreeSelection adds what the selected tree group stands for, so the group has to be made
    // current first. The dialog is accepted as it opens, which gives the type its suggested name.
    QTest::newRow("a request type") << nothing << Act([](MainFormEditingTest& t) {
        t.prompts_->ExpectDialog([](QDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKButton")),
                              Qt::LeftButton);
        });
        ObjectTreeWidget& tree = t.Form().Tree();
        tree.setCurrentItem(tree.Group(tgRequestTypes));
        t.Form().AddByTreeSelection();
    }) << QStringLiteral("Отменить: добавление типа заявки «Тип_заявки1»");
    // The second type goes straight into the model, past the undo history, because the test
    // requires that nothing can be undone after the setup. The tree learns nothing of such a
    // change and has to be rebuilt by hand.
    QTest::newRow("deleting a request type") << Act([](MainFormEditingTest& t) {
        t.Model().AddRequestType("Второй");
        t.Form().Tree().RebuildTree(t.Model());
    }) << Act([](MainFormEditingTest& t) {
        ObjectTreeWidget& tree = t.Form().Tree();
        tree.setCurrentItem(tree.Group(tgRequestTypes)->child(0));
        t.prompts_->ExpectMessage(mbYes);
        t.Form().ConfirmDeleteRequestType();
    }) << QStringLiteral("Отменить: удаление типа заявки «Деталь»");
    // setCurrentIndex does not emit activated, which a combo box sends only for the user's own
    // choice, so the signal is sent by hand to stand for the click.
    QTest::newRow("the refusal dispose") << nothing << Act([](MainFormEditingTest& t) {
        auto* list = t.Form().findChild<QComboBox*>(QStringLiteral("RefDisComboBox"));
        const int exit = list->findText(QStringLiteral("Выход"));
        list->setCurrentIndex(exit);
        emit list->activated(exit);
    }) << QStringLiteral("Отменить: выбор стока отказов «Выход»");
    // The experiment window changes the model directly while it is open, so the entry in the
    // history has to come from comparing or keeping the state around the call; the text names the
    // window instead of a single change.
    QTest::newRow("the experiment plan") << nothing << Act([](MainFormEditingTest& t) {
        t.window_->experiment = [](CQueuingSystem& model) { model.arrivalLimit = 777; };
        t.Action("ExperimentAction")->trigger();
    }) << QStringLiteral("Отменить: изменения в окне «Управление экспериментом»");
    // The command is named by the number of objects, here the two copied, and not by their names.
    QTest::newRow("pasting") << nothing << Act([](MainFormEditingTest& t) {
        t.Form().Choose({t.Index("Очередь 1"), t.Index("Фаза 1")});
        t.Action("CopyAction")->trigger();
        t.Action("PasteAction")->trigger();
    }) << QStringLiteral("Отменить: вставка объектов (2)");
}

void MainFormEditingTest::EveryChangeIsUndoneAndRedone() {
    using Act = std::function<void(MainFormEditingTest&)>;
    QFETCH(Act, setup);
    QFETCH(Act, act);
    QFETCH(QString, undoText);
    OpenExample("tandem.qsf");
    setup(*this);
    // Taken after the setup, since that is the state one undo has to restore.
    const Bytes before = BytesOf();
    const QString title = Form().windowTitle();
    QVERIFY(!Action("UndoAction")->isEnabled());
    act(*this);
    const Bytes after = BytesOf();
    QVERIFY(after != before);
    QCOMPARE(Action("UndoAction")->text(), undoText);
    QCOMPARE(Form().windowTitle(), title + QStringLiteral(" *"));
    // The tree is a separate view of the model, so its names are noted too: redo must bring back
    // the rows as well as the bytes.
    const QStringList tree = Form().Tree().Names(tgChannels) + Form().Tree().Names(tgQueues) +
                             Form().Tree().Names(tgRequestTypes);

    Action("UndoAction")->trigger();
    QVERIFY(BytesOf() == before);
    QCOMPARE(Form().windowTitle(), title);
    // Undo and redo name the same command: the text after "Отменить: " must follow "Повторить: "
    // unchanged.
    QCOMPARE(Action("RedoAction")->text(),
             QStringLiteral("Повторить: ") + undoText.mid(QStringLiteral("Отменить: ").size()));
    Action("RedoAction")->trigger();
    QVERIFY(BytesOf() == after);
    QCOMPARE(Form().Tree().Names(tgChannels) + Form().Tree().Names(tgQueues) +
                 Form().Tree().Names(tgRequestTypes),
             tree);
    // A second undo shows that the redone command can itself be taken back, even where the redo
    // had to create or remove an object again.
    Action("UndoAction")->trigger();
    QVERIFY(BytesOf() == before);
}

// The properties dialog edits a working copy: the model changes only through the command, which
// "Отменить" takes back.
void MainFormEditingTest::ADialogsOkIsUndone() {
    OpenExample("mm1.qsf");
    const uint8_t channel = Index("Прибор");
    const Bytes before = BytesOf();
    bool untouched = false;
    // Queued before the double click below, which does not return until this callback has closed
    // the dialog.
    prompts_->ExpectDialog([this, &before, &untouched](QDialog& dialog) {
        auto* devices = dialog.findChild<QSpinBox*>(QStringLiteral("DeviceSpin"));
        devices->setValue(3);
        dialog.findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Касса"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKButton")),
                          Qt::LeftButton);
        // Compared after OK was pressed but before the dialog call has returned to the form. A
        // dialog that wrote into the model itself would already show here.
        untouched = BytesOf() == before;
    });
    QTest::mouseDClick(Drawing(), Qt::LeftButton, {}, Centre(channel));
    QVERIFY(untouched);
    const auto* edited = static_cast<const CChannel*>(Model().Object(channel));
    QCOMPARE(edited->name, std::string("Касса"));
    QCOMPARE(edited->deviceCount, uint8_t(3));
    QVERIFY(Form().Tree().Names(tgChannels).contains(QStringLiteral("Касса")));
    // The entry carries the name the object had before the edit, not the new name "Касса".
    QCOMPARE(Action("UndoAction")->text(),
             QStringLiteral("Отменить: изменение свойств объекта «Прибор»"));
    if (!Shots().isEmpty()) {
        Form().grab().save(Shots() + QStringLiteral("/dialog_ok.png"));
    }
    Action("UndoAction")->trigger();
    QVERIFY(BytesOf() == before);
    QCOMPARE(Form().Tree().Names(tgChannels), QStringList{QStringLiteral("Прибор")});
    if (!Shots().isEmpty()) {
        Form().grab().save(Shots() + QStringLiteral("/dialog_ok_undone.png"));
    }

    // Cancel changes nothing and leaves nothing to undo.
    prompts_->ExpectDialog([](QDialog& dialog) { dialog.reject(); });
    Form().EditObject(channel);
    QVERIFY(BytesOf() == before);
    // An undo stack also counts commands that were undone and can be redone, so the edit taken
    // back above still makes 1.
    QCOMPARE(Form().History().count(), 1);
}

void MainFormEditingTest::ModifiedMarkFollowsTheHistory() {
    QCOMPARE(Form().windowTitle(), kTitle);
    Tool("QueToolButton");
    Click(QPoint(300, 300));
    QCOMPARE(Form().windowTitle(), kTitle + QStringLiteral(" *"));
    const QString path = dir_->filePath(QStringLiteral("модель.qsf"));
    QVERIFY(Form().SaveModel(path));
    const QString saved = kTitle + QStringLiteral(" - [модель.qsf]");
    QCOMPARE(Form().windowTitle(), saved);
    // Saving keeps the history; going back past the save and forth to it again.
    QVERIFY(Action("UndoAction")->isEnabled());
    // The mark follows the distance from the saved state, not the number of changes: undoing past
    // the save makes the model differ from its file, so the star returns.
    Action("UndoAction")->trigger();
    QCOMPARE(Form().windowTitle(), saved + QStringLiteral(" *"));
    Action("RedoAction")->trigger();
    QCOMPARE(Form().windowTitle(), saved);
    // The redo keys as well as the undo key.
    QApplication::setActiveWindow(&Form());
    QTest::keyClick(&Form(), Qt::Key_Z, Qt::ControlModifier);
    // A new model starts with two objects, a generator and the refusal dispose. With the queue the
    // count goes 3, 2, 3, 2, 3 through the four key presses.
    QCOMPARE(Model().ObjectCount(), uint8_t(2));
    QTest::keyClick(&Form(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Model().ObjectCount(), uint8_t(3));
    QTest::keyClick(&Form(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&Form(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Model().ObjectCount(), uint8_t(3));
}

void MainFormEditingTest::NewAndOpenClearTheHistory() {
    Tool("QueToolButton");
    Click(QPoint(300, 300));
    // The changed model makes New ask one question. Answering No still goes on to the new model,
    // and the history is emptied with the old one.
    prompts_->ExpectMessage(mbNo);
    Action("NewAction")->trigger();
    QCOMPARE(Form().History().count(), 0);
    QVERIFY(!Action("UndoAction")->isEnabled());
    QCOMPARE(Action("UndoAction")->text(), QStringLiteral("Отменить"));
    QCOMPARE(Form().windowTitle(), kTitle);
    Tool("QueToolButton");
    Click(QPoint(300, 300));
    // OpenFile replaces the changed model without asking; no answer is queued, so a question here
    // would fail in cleanup.
    OpenExample("mm1.qsf");
    QCOMPARE(Form().History().count(), 0);
    QCOMPARE(Form().windowTitle(), kTitle + QStringLiteral(" - [mm1.qsf]"));
}

void MainFormEditingTest::RubberBandAndShift() {
    OpenExample("tandem.qsf");
    const uint8_t q1 = Index("Очередь 1");
    const uint8_t f1 = Index("Фаза 1");
    const uint8_t q2 = Index("Очередь 2");
    // A band from empty room over the first queue and phase chooses the objects it touches.
    const QPoint start = At(QPoint(Model().Object(q1)->x - 10, Model().Object(q1)->y - 30));
    // The band ends 10 pixels inside the phase's left edge, well short of its centre at 24, so
    // touching an object is enough and it need not be enclosed.
    const QPoint end = At(QPoint(Model().Object(f1)->x + 10, Model().Object(f1)->y + 60));
    Drag(start, end);
    QCOMPARE(Form().Chosen(), (std::vector<uint8_t>{q1, f1}));
    QVERIFY(Action("CopyAction")->isEnabled());
    // The chosen objects are drawn on a tint.
    const QImage shown = Drawing()->grab().toImage();
    // The point lies 2 pixels from the left edge and 46 below the top of the object, near the
    // corner, where the background shows beside the picture.
    QCOMPARE(shown.pixelColor(Centre(q1) + QPoint(-22, 22)), QColor(204, 228, 247));
    QCOMPARE(shown.pixelColor(Centre(q2) + QPoint(-22, 22)), QColor(Qt::white));
    // Shift with a click adds, and takes out again.
    Click(Centre(q2), Qt::ShiftModifier);
    QCOMPARE(Form().Chosen(), (std::vector<uint8_t>{q1, f1, q2}));
    Click(Centre(q1), Qt::ShiftModifier);
    QCOMPARE(Form().Chosen(), (std::vector<uint8_t>{f1, q2}));
    // A click on one of them alone chooses it; on empty room, none.
    Click(Centre(f1));
    QCOMPARE(Form().Chosen(), std::vector<uint8_t>{f1});
    Click(At(QPoint(900, 600)));
    QVERIFY(Form().Chosen().empty());
    Action("ChooseAllAction")->trigger();
    QCOMPARE(Form().Chosen().size(), size_t(Model().ObjectCount()));
}

void MainFormEditingTest::ChosenObjectsMoveTogether() {
    OpenExample("tandem.qsf");
    const uint8_t q1 = Index("Очередь 1");
    const uint8_t f1 = Index("Фаза 1");
    Form().Choose({q1, f1});
    // Copied as values before the drag, because the objects themselves are about to change.
    const QPoint q1At(Model().Object(q1)->x, Model().Object(q1)->y);
    const QPoint f1At(Model().Object(f1)->x, Model().Object(f1)->y);
    const QPoint from = Centre(f1);
    // Only the phase is grabbed; the queue has to follow by the same offset. Both moves form one
    // command, so a single undo below brings both back.
    Drag(from, from + QPoint(20, 150));
    QCOMPARE(QPoint(Model().Object(q1)->x, Model().Object(q1)->y), q1At + QPoint(20, 150));
    QCOMPARE(QPoint(Model().Object(f1)->x, Model().Object(f1)->y), f1At + QPoint(20, 150));
    QCOMPARE(Action("UndoAction")->text(), QStringLiteral("Отменить: перемещение объектов (2)"));
    if (!Shots().isEmpty()) {
        Drawing()->grab(QRect(0, 0, 720, 420)).save(Shots() + QStringLiteral("/moved.png"));
    }
    Action("UndoAction")->trigger();
    QCOMPARE(QPoint(Model().Object(q1)->x, Model().Object(q1)->y), q1At);
    QCOMPARE(QPoint(Model().Object(f1)->x, Model().Object(f1)->y), f1At);
    // The choice stays for the next command.
    QCOMPARE(Form().Chosen(), (std::vector<uint8_t>{q1, f1}));
}

void MainFormEditingTest::ProtectedObjectsInAChoice_data() {
    QTest::addColumn<bool>("secondGenerator");
    QTest::newRow("the only generator") << false;
    QTest::newRow("two generators, both chosen") << true;
}

void MainFormEditingTest::ProtectedObjectsInAChoice() {
    QFETCH(bool, secondGenerator);
    if (secondGenerator) {
        Tool("GenToolButton");
        Click(QPoint(300, 40));
    }
    Tool("QueToolButton");
    Click(QPoint(300, 200));
    Tool("DispToolButton");
    Click(QPoint(300, 320));
    Action("ChooseAllAction")->trigger();
    // A new model already has one generator and the refusal dispose. With the queue and the second
    // dispose that makes 4 objects, of which 2 can go; a second generator makes 5, of which 3 can
    // go. Either way 2 stay, because one generator is kept even when all of them are chosen.
    const int deleted = secondGenerator ? 3 : 2;
    // Three messages are answered in order: the generator that stays, the refusal dispose that
    // stays, and the question about the rest. The two refusals do not stop the deletion.
    prompts_->ExpectMessage(mbOk);
    prompts_->ExpectMessage(mbOk);
    prompts_->ExpectMessage(mbYes);
    // The key is sent to the drawing, which also needs the focus for Delete to mean the chosen
    // objects.
    Drawing()->setFocus();
    QTest::keyClick(Drawing(), Qt::Key_Delete);
    // The refusal dispose and the generator that stays say why, in the words of a single delete.
    QCOMPARE(prompts_->MessageTexts(),
             (QStringList{QStringLiteral("Генератор заявок \"Генератор1\" является "
                                         "единственным,\nпоэтому не может быть удален."),
                          QStringLiteral("Сток \"Сток отказов\" является стоком отказов,\nпоэтому "
                                         "не может быть удален."),
                          QStringLiteral("Вы действительно хотите удалить выбранные объекты (%1)?")
                              .arg(deleted)}));
    QCOMPARE(Model().ObjectCount(), uint8_t(2));
    QCOMPARE(Model().Object(0)->name, std::string("Генератор1"));
    QCOMPARE(Model().RefusalDispose()->name, std::string("Сток отказов"));
    QCOMPARE(Form().Tree().Names(tgQueues), QStringList());
    QCOMPARE(Action("UndoAction")->text(),
             QStringLiteral("Отменить: удаление объектов (%1)").arg(deleted));
    Action("UndoAction")->trigger();
    // One undo brings back all the deleted objects, giving 4 or 5 again.
    QCOMPARE(Model().ObjectCount(), uint8_t(deleted + 2));
}

// The clipboard holds the model file's bytes of the objects copied, so a second window (or a
// second running program) pastes them: the links among them stay, the links to others go.
void MainFormEditingTest::CopyAndPasteBetweenTwoWindows() {
    OpenExample("tandem.qsf");
    Form().Choose({Index("Очередь 1"), Index("Фаза 1"), Index("Очередь 2")});
    Action("CopyAction")->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data->hasFormat(QStringLiteral("application/x-smo-objects")));
    // The names are also offered as plain text, one to a line, for programs that do not know the
    // model's own format.
    QCOMPARE(data->text(), QStringLiteral("Очередь 1\nФаза 1\nОчередь 2"));

    // These prompts are not the ones cleanup looks at, so they are checked at the end of this
    // test. They are declared before the window that refers to them and so outlive it.
    RecordingPrompts otherPrompts;
    Window other(otherPrompts);
    // Nothing was copied in this window; the action is enabled by what the shared clipboard holds.
    QVERIFY(other.form->findChild<QAction*>(QStringLiteral("PasteAction"))->isEnabled());
    other.form->findChild<QAction*>(QStringLiteral("PasteAction"))->trigger();
    CQueuingSystem& pasted = other.form->Model();
    // The new model's 2 objects and the 3 pasted ones make 5. The pasted ones are appended, so
    // they have the indices 2, 3 and 4 and are left chosen.
    QCOMPARE(pasted.ObjectCount(), uint8_t(5));
    QCOMPARE(LinkPairs(pasted),
             (std::set<NamePair>{{"Очередь 1", "Фаза 1"}, {"Фаза 1", "Очередь 2"}}));
    QCOMPARE(other.form->Chosen(), (std::vector<uint8_t>{2, 3, 4}));
    QCOMPARE(other.form->Tree().Names(tgQueues),
             (QStringList{QStringLiteral("Очередь 1"), QStringLiteral("Очередь 2")}));
    // The request type used by the copied objects comes along with them, and the type the new
    // model had stays.
    QCOMPARE(other.form->Tree().Names(tgRequestTypes),
             (QStringList{QStringLiteral("Деталь"), QStringLiteral("Тип_заявки1")}));
    // The pasted model is whole: its file reads back.
    const Bytes bytes = WriteModelBytes(pasted, nullptr);
    std::unique_ptr<CQueuingSystem> back;
    std::unique_ptr<CQueuingSystem> copy;
    QCOMPARE(ReadModelBytes(bytes.data(), bytes.size(), back, copy), LoadResult::Ok);
    QVERIFY(!otherPrompts.Unexpected());
}

void MainFormEditingTest::PasteAtTheMouseOrBeside() {
    OpenExample("mm1.qsf");
    const uint8_t queue = Index("Очередь");
    Form().Choose({queue});
    Action("CopyAction")->trigger();
    // From the menu: beside the original.
    Action("PasteAction")->trigger();
    const CQSObject* beside = Model().FindObject("Очередь (копия)");
    QVERIFY(beside != nullptr);
    // Pasted at the same place the copy would hide its original, so it is shifted by 24 both ways.
    QCOMPARE(QPoint(beside->x, beside->y),
             QPoint(Model().Object(queue)->x + 24, Model().Object(queue)->y + 24));
    // With the keys and the mouse over the drawing: centred under the mouse.
    QApplication::setActiveWindow(&Form());
    // Shortcuts reach only the active window, so the key press has to wait until the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&Form()));
    QCursor::setPos(Drawing()->mapToGlobal(At(QPoint(500, 400))));
    QTest::keyClick(&Form(), Qt::Key_V, Qt::ControlModifier);
    const CQSObject* atMouse = Model().FindObject("Очередь (копия 2)");
    QVERIFY(atMouse != nullptr);
    // The mouse is at (500, 400) in the drawing; less the 24 from corner to centre that gives
    // (476, 376). The name has the number 2 because "Очередь (копия)" is already taken.
    QCOMPARE(QPoint(atMouse->x, atMouse->y), QPoint(476, 376));
    if (!Shots().isEmpty()) {
        Drawing()->grab(QRect(0, 0, 720, 460)).save(Shots() + QStringLiteral("/pasted.png"));
    }
}

void MainFormEditingTest::CutAndDuplicate() {
    OpenExample("tandem.qsf");
    Form().Choose({Index("Очередь 2"), Index("Фаза 2")});
    Action("DuplicateAction")->trigger();
    QVERIFY(Model().FindObject("Очередь 2 (копия)") != nullptr);
    // The link between the two originals is repeated between their copies.
    QVERIFY(LinkPairs(Model()).count({"Очередь 2 (копия)", "Фаза 2 (копия)"}));
    QCOMPARE(Action("UndoAction")->text(), QStringLiteral("Отменить: дублирование объектов (2)"));
    // The duplicates are chosen; a cut asks nothing and leaves them on the clipboard.
    const Bytes duplicated = BytesOf();
    Action("CutAction")->trigger();
    QVERIFY(Model().FindObject("Фаза 2 (копия)") == nullptr);
    QCOMPARE(Action("UndoAction")->text(), QStringLiteral("Отменить: вырезание объектов (2)"));
    // The cut has freed the names, so the pasted objects come back as "(копия)" and not with a
    // number.
    Action("PasteAction")->trigger();
    QVERIFY(Model().FindObject("Фаза 2 (копия)") != nullptr);
    // The first undo takes back the paste and the second the cut, which leaves the state right
    // after the duplication.
    Action("UndoAction")->trigger();
    Action("UndoAction")->trigger();
    QVERIFY(BytesOf() == duplicated);
}

void MainFormEditingTest::ZoomKeepsTheSchemeSharpAndTheClicksRight() {
    OpenExample("tandem.qsf");
    const QSize drawing = Drawing()->DrawingSize();
    // The zoom is tested on the viewport, the part of the scroll area that shows the drawing; it
    // receives the wheel and sets the size to fit.
    QWidget* area = Form().findChild<QScrollArea*>()->viewport();
    // Ctrl with the wheel over the drawing zooms in steps.
    QWheelEvent wheel(QPointF(100, 100), area->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &wheel);
    QCOMPARE(Form().Zoom(), 1.1);
    Form().SetZoom(2.0, QPoint(0, 0));
    QCOMPARE(Drawing()->size(), Drawing()->DrawingSize() * 2);
    QVERIFY(Drawing()->DrawingSize().width() >= drawing.width());
    // The picture has a pixel for each pixel shown: drawn at the zoomed size, not stretched.
    QCOMPARE(Drawing()->Picture().size(), Drawing()->size() * Drawing()->devicePixelRatioF());
    // A click lands on the object under it at the zoom.
    const uint8_t phase = Index("Фаза 2");
    Click(Centre(phase));
    QCOMPARE(Form().Chosen(), std::vector<uint8_t>{phase});
    if (!Shots().isEmpty()) {
        Drawing()->grab(QRect(0, 0, 900, 600)).save(Shots() + QStringLiteral("/zoom_in.png"));
    }
    Action("ZoomOutAction")->trigger();
    // Zooming out goes to the next lower step of a fixed series, here from 2.0 to 1.75, and does
    // not subtract a constant: three steps down from 1.0 end at 0.67.
    QCOMPARE(Form().Zoom(), 1.75);
    Action("ZoomActualAction")->trigger();
    QCOMPARE(Form().Zoom(), 1.0);
    for (int i = 0; i < 3; ++i) {
        Action("ZoomOutAction")->trigger();
    }
    QCOMPARE(Form().Zoom(), 0.67);
    if (!Shots().isEmpty()) {
        Drawing()->grab(QRect(0, 0, 600, 300)).save(Shots() + QStringLiteral("/zoom_out.png"));
    }
    // The whole scheme fits the visible area.
    Action("ZoomToFitAction")->trigger();
    const QRect scheme = Form().View().ExportArea();
    // The share of the visible width the scheme takes at this zoom: 500 wide at zoom 1.6 in a
    // viewport of 820 gives 800 / 820, about 0.98. Neither share may pass 1, and the larger must
    // exceed 0.95, so a zoom that fits but is needlessly small fails too.
    const qreal wide = scheme.width() * Form().Zoom() / area->width();
    const qreal high = scheme.height() * Form().Zoom() / area->height();
    QVERIFY(wide <= 1.0 && high <= 1.0);
    QVERIFY2(std::max(wide, high) > 0.95, qPrintable(QString::number(Form().Zoom())));
}

void MainFormEditingTest::SchemeSavedAsSvgAndPng() {
    OpenExample("mm1.qsf");
    // An object is chosen on purpose: its tint shows in the window, and the exported picture must
    // come out without it.
    Form().Choose({0});
    const QString svg = dir_->filePath(QStringLiteral("схема.svg"));
    prompts_->ExpectSaveFile(svg);
    Action("SaveSchemeAction")->trigger();
    const auto call = prompts_->CallsOf(Kind::SaveFile).at(0);
    QCOMPARE(call.filter, QStringLiteral("Рисунок SVG (*.svg)|*.svg|Рисунок PNG (*.png)|*.png"));
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("<svg"));
    // The pictures are vectors, and the names are text.
    QVERIFY(!text.contains("<image"));
    QVERIFY(text.contains("Очередь"));

    const QString png = dir_->filePath(QStringLiteral("схема.png"));
    // The two saves differ only in the path the prompt returns, so it is the extension that
    // selects SVG or PNG.
    prompts_->ExpectSaveFile(png);
    Action("SaveSchemeAction")->trigger();
    const QImage picture(png);
    const QRect area = Form().View().ExportArea();
    // The picture has one pixel for each unit of the exported area, whatever the zoom of the
    // window.
    QCOMPARE(picture.size(), area.size());
    // Without the marks of the editing: the chosen generator has no tint.
    const CQSObject* generator = Model().Object(0);
    // Taking off the area's left and top turns drawing coordinates into picture pixels. The point
    // is again near the object's lower left corner, where the tint would be seen.
    QCOMPARE(picture.pixelColor(generator->x - area.left() + 1, generator->y - area.top() + 46),
             QColor(Qt::white));

    // The folder in this path does not exist, so the file cannot be opened and the user has to be
    // told, with the full path in the message.
    const QString nowhere = dir_->filePath(QStringLiteral("нет/схема.svg"));
    prompts_->ExpectSaveFile(nowhere);
    prompts_->ExpectMessage(mbOk);
    Action("SaveSchemeAction")->trigger();
    QCOMPARE(prompts_->MessageTexts().last(),
             QStringLiteral("Невозможно открыть файл \"%1\" для записи.").arg(nowhere));
}

// "Правка" names what it would undo.
void MainFormEditingTest::EditMenuItems() {
    OpenExample("tandem.qsf");
    prompts_->ExpectMessage(mbYes);
    Form().ConfirmDeleteObject(Index("Фаза 2"));
    // Choosing objects is not a change to the model, so the undo text checked below still names
    // the deletion that came before it.
    Form().Choose({Index("Очередь 1"), Index("Фаза 1")});
    QMenu* edit = Form().findChild<QMenu*>(QStringLiteral("EditMenu"));
    QStringList texts;
    for (QAction* action : edit->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    QCOMPARE(texts, (QStringList{QStringLiteral("Отменить: удаление объекта «Фаза 2»"),
                                 QStringLiteral("Повторить"), QStringLiteral("-"),
                                 QStringLiteral("Вырезать"), QStringLiteral("Копировать"),
                                 QStringLiteral("Вставить"), QStringLiteral("Дублировать"),
                                 QStringLiteral("Удалить"), QStringLiteral("-"),
                                 QStringLiteral("Выделить всё")}));
    // "Правка" stands between "Файл" and "Модель".
    QStringList menus;
    for (QAction* action : Form().menuBar()->actions()) {
        menus << action->text();
    }
    // Only the first three menus are compared, so menus added after them do not disturb the test.
    QCOMPARE(menus.mid(0, 3), (QStringList{QStringLiteral("Файл"), QStringLiteral("Правка"),
                                           QStringLiteral("Модель")}));
}

QTEST_MAIN(MainFormEditingTest)
#include "main_form_editing_test.moc"
