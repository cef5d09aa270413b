/*
 * Drives the editor's main window with simulated clicks and keys, then compares the model, the
 * object tree, the refusal dispose list, the drawing's pixels and the messages shown. Each test
 * gets a window of its own from init(), which gives it a RecordingPrompts object in place of real
 * message boxes, menus and file dialogs. A test queues its answers there before the action that
 * triggers them, because the window asks while it handles the click or key. cleanup() then checks
 * that nothing unexpected was asked and that no queued answer is left over, so an Expect call is
 * also a check that the prompt came. Functions ending in _data supply the rows that the function
 * of the same stem reads with QFETCH.
 */
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "gui/editor/add_object_form.h"
#include "gui/editor/main_form.h"
#include "gui/editor/object_tree.h"
#include "gui/editor/qsview.h"
#include "recording_prompts.h"
#include "stat/random_stat.h"

#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QtTest/QTest>

#include <memory>
#include <set>
#include <string>
#include <utility>

using Kind = RecordingPrompts::Kind;
using NamePair = std::pair<std::string, std::string>;

// Qt Test calls the private slots in turn, with init() before and cleanup() after each row. A new
// test must therefore be declared among the slots, or it compiles without being run. The private
// helpers reach the window's parts by object name, so renaming such a widget in the form means
// renaming it here too.
class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void FreshModel();
    void Placement_data();
    void Placement();
    void PlacementAtLimit_data();
    void PlacementAtLimit();
    void LinkMode();
    void DeletionRefused_data();
    void DeletionRefused();
    void DeletionKeepsArrows();
    void PickedObjectsAreFramed();
    void DeleteOnTheDrawingAsks_data();
    void DeleteOnTheDrawingAsks();
    void NewShowsTheDrawingFromItsOrigin();
    void RenamingRefusalDispose_data();
    void RenamingRefusalDispose();
    void LinkMenu();
    void TreePanelHidesAndShows();
    void Drag_data();
    void Drag();
    void DrawingGrowsNeverShrinks();
    void TreeAdding();
    void OnlyRequestTypeKept();
    void SaveAsksForPathOnce();
    void RecentFilesInTheFileMenu();
    void ReplacingAfterSaveQuestion_data();
    void ReplacingAfterSaveQuestion();
    void OpeningBadFileKeepsModel_data();
    void OpeningBadFileKeepsModel();
    void OpeningShowsSortedOpenTree();
    void NumbersInNamesSortByValue();
    void OpeningNamedFile_data();
    void OpeningNamedFile();
    void OpeningPlacesUnplacedObjectsAsSmoRunDoes();
    void Exit_data();
    void Exit();
    void Screenshot();

private:
    // Asks the window afresh on each call, because New or opening a file may put another model in
    // place. A reference kept across such a step may no longer name the current model.
    CQueuingSystem& Model() const { return form_->Model(); }
    QWidget* Drawing() const { return form_->findChild<QWidget*>(QStringLiteral("Image1")); }
    QComboBox* RefusalList() const {
        return form_->findChild<QComboBox*>(QStringLiteral("RefDisComboBox"));
    }
    // A missing button marks the test as failed, but QVERIFY returns from this helper alone: the
    // calling test runs on.
    void Tool(const char* name) {
        auto* button = form_->findChild<QToolButton*>(QString::fromLatin1(name));
        QVERIFY(button != nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Positions are in the drawing's own coordinates, the same ones in which objects store x and
    // y, so scrolling does not matter.
    void Click(QPoint at) { QTest::mouseClick(Drawing(), Qt::LeftButton, {}, at); }
    void RightClick(QPoint at) { QTest::mouseClick(Drawing(), Qt::RightButton, {}, at); }
    // An object's x and y are the top left corner of a 48-pixel square, so its middle lies 24
    // pixels further on both axes. A queue placed by a click at (200, 60) stands at (176, 36), and
    // its centre is (200, 60) again.
    QPoint Centre(uint8_t i) const {
        return QPoint(Model().Object(i)->x + 24, Model().Object(i)->y + 24);
    }
    // Places an object with a toolbar button and returns its index.
    uint8_t Place(const char* tool, QPoint at) {
        // Placing puts the window back into the pointer mode, so a test that links objects has to
        // press the link button after its last Place().
        Tool(tool);
        Click(at);
        // A new object goes to the end of the model, so its index is the count less one. This
        // holds when the placement succeeded; after a refusal it would be the index of an older
        // object.
        return uint8_t(Model().ObjectCount() - 1);
    }
    // The item must outlive the press, because its rectangle is worked out once more for the
    // release. This suits menu commands that are refused, not ones that remove the item.
    void RightPressOnTreeItem(QTreeWidgetItem* item) {
        ObjectTreeWidget& tree = form_->Tree();
        // visualItemRect() is relative to the viewport, so the item has to be scrolled into view
        // before its middle can be pressed.
        tree.scrollToItem(item);
        QTest::mousePress(tree.viewport(), Qt::RightButton, {}, tree.visualItemRect(item).center());
        QTest::mouseRelease(tree.viewport(), Qt::RightButton, {},
                            tree.visualItemRect(item).center());
    }
    // Compares the whole text of the group's direct children and gives nullptr when none matches,
    // which lets a test ask whether an item is still there.
    QTreeWidgetItem* TreeItem(TreeGroup group, const QString& name) const {
        QTreeWidgetItem* parent = form_->Tree().Group(group);
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0) == name) {
                return parent->child(i);
            }
        }
        return nullptr;
    }
    // Describes the links by the names of their ends. Indices would not do, since deleting an
    // object renumbers those after it; as a set, the result does not depend on the order of the
    // objects or receivers either.
    std::set<NamePair> LinkPairs() const {
        std::set<NamePair> pairs;
        for (uint8_t i = 0; i < Model().ObjectCount(); ++i) {
            for (uint8_t r : Model().Object(i)->receivers) {
                pairs.insert({Model().Object(i)->name, Model().Object(r)->name});
            }
        }
        return pairs;
    }
    // The name is read as UTF-8 so that Cyrillic file names work. The file lies in the test's
    // temporary directory, which is removed with its contents when dir_ is reset.
    QString TempPath(const char* name) const { return dir_->filePath(QString::fromUtf8(name)); }
    // Clicks the object, which gives the drawing the keys, and presses Delete where they go.
    void PressDeleteOnTheDrawing(uint8_t i) {
        // Without an active window no widget of it has the keyboard focus, and focusWidget() below
        // could be null.
        QApplication::setActiveWindow(form_.get());
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        Click(Centre(i));
        QCOMPARE(form_->View().Current, i);
        QCOMPARE(QApplication::focusWidget(), Drawing());
        // The key goes to whichever widget has the focus, not straight to the drawing, so this
        // also relies on the click having moved the focus there. The checks above leave just this
        // helper when they fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    }
    // How many pixels of the frame's top edge, 3 pixels above the object's square, have colour c.
    int FramePixels(uint8_t i, const QColor& c) const {
        // The count is in pixels of the grabbed picture, so the expected numbers hold for a device
        // pixel ratio of 1. The object has to stand at least 3 pixels from the left and top edges
        // for the whole row to lie inside the picture.
        const QImage shown = Drawing()->grab().toImage();
        const CQSObject* o = Model().Object(i);
        int count = 0;
        // Both ends are included: for an object at x = 176 the row runs from 173 to 226, which is
        // 54 pixels. A solid frame therefore gives 54 and a dotted one clearly fewer.
        for (int x = o->x - 3; x <= o->x + 50; ++x) {
            count += shown.pixelColor(x, o->y - 3) == c ? 1 : 0;
        }
        return count;
    }
    // Meant for the functions handed to ExpectDialog(). It is static, so those lambdas need not
    // capture the test object.
    static void ClickOk(QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKButton")),
                          Qt::LeftButton);
    }

    // Members are destroyed in reverse order, so the window goes before the prompts it was given
    // by reference, and the directory goes last. Keep this order when adding members.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<RecordingPrompts> prompts_;
    std::unique_ptr<TMainForm> form_;
    // Owned by the window, its parent, and deleted along with it. Between form_.reset() and the
    // next init() the pointer is stale.
    TAddObjectForm* nameDialog_ = nullptr;
    // What the object properties dialog does when opened; true means OK.
    std::function<bool(uint8_t)> editObject_;
};

void MainFormTest::init() {
    // The random source is set by free functions and does not belong to a window. The reset keeps
    // a stream chosen by one test, as in OpeningPlacesUnplacedObjectsAsSmoRunDoes, from reaching
    // the next.
    ResetRandomSource();
    dir_ = std::make_unique<QTemporaryDir>();
    prompts_ = std::make_unique<RecordingPrompts>();
    form_ = std::make_unique<TMainForm>(*prompts_);
    nameDialog_ = new TAddObjectForm(*prompts_, form_.get());
    editObject_ = nullptr;
    MainFormWindows windows;
    windows.addObject = nameDialog_;
    // editObject_ is looked up when the window asks for the dialog, not here, so a test can set it
    // at any time after init(). While it is empty the answer is false, as if the dialog had been
    // cancelled.
    windows.editObject = [this](uint8_t i) { return editObject_ ? editObject_(i) : false; };
    form_->SetWindows(std::move(windows));
    // A known starting size, from which the tests of scrolling and growing go up to 1300 by 900
    // and down again.
    form_->resize(1000, 700);
    form_->show();
    // show() returns before the window is on the screen. Sizes, focus and visibility would not be
    // reliable without this wait.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void MainFormTest::cleanup() {
    // Catches a prompt for which no answer was queued, even when the test itself did not look at
    // the calls.
    QVERIFY2(!prompts_->Unexpected(), qPrintable(prompts_->UnexpectedText()));
    // An answer still waiting means that an expected question, menu or dialog did not come.
    QCOMPARE(prompts_->Pending(), 0);
    // The window goes first, because it works with the prompts and may hold a QSettings whose file
    // lies in the temporary directory and is written at the latest when the settings object is
    // destroyed.
    form_.reset();
    prompts_.reset();
    dir_.reset();
}

// Pins down the model a new window starts with. Other tests build on it: index 0 is the only
// generator, index 1 the refusal dispose, and the first object they place gets index 2.
void MainFormTest::FreshModel() {
    ObjectTreeWidget& tree = form_->Tree();
    QCOMPARE(tree.Names(tgGenerators), QStringList{QStringLiteral("Генератор1")});
    QVERIFY(tree.Names(tgQueues).isEmpty());
    QVERIFY(tree.Names(tgChannels).isEmpty());
    QCOMPARE(tree.Names(tgDisposes), QStringList{QStringLiteral("Сток отказов")});
    QCOMPARE(tree.Names(tgRequestTypes), QStringList{QStringLiteral("Тип_заявки1")});
    QCOMPARE(RefusalList()->count(), 1);
    QCOMPARE(RefusalList()->currentText(), QStringLiteral("Сток отказов"));
    QCOMPARE(form_->windowTitle(), QStringLiteral("Имитационное моделирование СМО"));
    QCOMPARE(form_->Mode(), tmPointer);
    QVERIFY(form_->findChild<QToolButton*>(QStringLiteral("CursorToolButton"))->isChecked());

    // The cast is not checked at run time; it is right because the fresh model puts its generator
    // first.
    const auto* generator = static_cast<const CGenerator*>(Model().Object(0));
    QCOMPARE(generator->typeCount, uint8_t(1));
    // With a single request type the whole probability falls to it.
    QCOMPARE(generator->typeProbs.at(0), 1.0f);
    // The generator's square starts at y = 15 and ends before 63, so at 83 the dispose stands 20
    // pixels below it.
    QCOMPARE(Model().RefusalDispose()->y, 83);
    QCOMPARE(form_->findChild<QPlainTextEdit*>(QStringLiteral("CommentMemo"))->toPlainText(),
             QStringLiteral("Новая модель"));
    // The generator picture is drawn where the generator stands.
    const QImage shown = Drawing()->grab().toImage();
    bool painted = false;
    // Searches the 48 by 48 square at (15, 15). One pixel that is not white is enough, and both
    // loop conditions stop the search there.
    for (int y = 15; y < 63 && !painted; ++y) {
        for (int x = 15; x < 63 && !painted; ++x) {
            painted = shown.pixelColor(x, y) != QColor(Qt::white);
        }
    }
    QVERIFY(painted);
}

// The corner is the click less 24 on each axis, but not below 1. A click at (10, 10) would give
// -14 and becomes (1, 1); (100, 60) gives (76, 36); in (300, 24) just y is raised, from 0 to 1; 25
// gives exactly 1 and needs no raising. The names take the first free number, so the second
// generator is "Генератор2" while the first added dispose is "Сток1".
void MainFormTest::Placement_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QPoint>("click");
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("group");
    QTest::newRow("near the corner")
        << "QueToolButton" << QPoint(10, 10) << QPoint(1, 1) << "Накопитель1" << int(tgQueues);
    QTest::newRow("centred") << "ChanToolButton" << QPoint(100, 60) << QPoint(76, 36) << "Канал1"
                             << int(tgChannels);
    QTest::newRow("one axis clamped") << "GenToolButton" << QPoint(300, 24) << QPoint(276, 1)
                                      << "Генератор2" << int(tgGenerators);
    QTest::newRow("dispose") << "DispToolButton" << QPoint(25, 200) << QPoint(1, 176) << "Сток1"
                             << int(tgDisposes);
}

void MainFormTest::Placement() {
    QFETCH(QString, tool);
    QFETCH(QPoint, click);
    QFETCH(QPoint, corner);
    QFETCH(QString, name);
    QFETCH(int, group);
    Tool(qPrintable(tool));
    // A name that is none of the first three counts as the dispose button, so a row with another
    // tool needs a branch here.
    QCOMPARE(form_->Mode(), ToolMode(tool == "GenToolButton"    ? tmGenerator
                                     : tool == "QueToolButton"  ? tmQueue
                                     : tool == "ChanToolButton" ? tmChannel
                                                                : tmDispose));
    Click(click);
    // The fresh model has two objects, so the new one is the third, at index 2.
    QCOMPARE(Model().ObjectCount(), uint8_t(3));
    const CQSObject* object = Model().Object(2);
    QCOMPARE(QString::fromStdString(object->name), name);
    QCOMPARE(QPoint(object->x, object->y), corner);
    QVERIFY(form_->Tree().Names(TreeGroup(group)).contains(name));
    QCOMPARE(form_->Tree().SelectedText(), name);
    QVERIFY(form_->Tree().Group(TreeGroup(group))->isExpanded());
    QCOMPARE(form_->Mode(), tmPointer);
    QVERIFY(form_->findChild<QToolButton*>(QStringLiteral("CursorToolButton"))->isChecked());
    // The refusal dispose list follows a new dispose, sorted, keeping its selection.
    QCOMPARE(RefusalList()->count(), group == tgDisposes ? 2 : 1);
    QCOMPARE(RefusalList()->currentText(), QStringLiteral("Сток отказов"));
    // A further click is a plain pointer press: nothing more is placed.
    Click(click + QPoint(200, 0));
    QCOMPARE(Model().ObjectCount(), uint8_t(3));
}

// One row for each kind of object, because the limit counts objects of whatever kind together.
void MainFormTest::PlacementAtLimit_data() {
    QTest::addColumn<QString>("tool");
    QTest::newRow("generator") << "GenToolButton";
    QTest::newRow("queue") << "QueToolButton";
    QTest::newRow("channel") << "ChanToolButton";
    QTest::newRow("dispose") << "DispToolButton";
}

void MainFormTest::PlacementAtLimit() {
    QFETCH(QString, tool);
    // The queues go straight into the model, without clicks. Two objects are there already, so
    // with the limit of 250 named in the message the loop adds Q0 to Q247.
    for (int i = 0; Model().ObjectCount() < kMaxObjects; ++i) {
        // The check also ends the loop: if AddQueue() failed, the count would stand still and the
        // condition would stay true.
        QVERIFY(Model().AddQueue("Q" + std::to_string(i)) != nullptr);
    }
    Tool(qPrintable(tool));
    // Queued before the click, because the warning is asked for and answered while the click is
    // being handled.
    prompts_->ExpectMessage(mbOk);
    Click(QPoint(300, 300));
    QCOMPARE(Model().ObjectCount(), kMaxObjects);
    const auto messages = prompts_->CallsOf(Kind::Message);
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].text, QStringLiteral("Невозможно добавить новый объект.\nМодель содержит "
                                              "максимально возможное количество объектов (250)."));
    QCOMPARE(messages[0].caption, QStringLiteral("Предупреждение"));
    QCOMPARE(messages[0].icon, MessageIcon::Warning);
}

// Follows one piece of state, LinkSource, through a chain of clicks in which each step starts from
// what the last one left. Empty space, a second click on the source and a link that already exists
// keep the pick; a refused receiver, a new link and a mode button end it.
void MainFormTest::LinkMode() {
    const uint8_t generator = 0;
    const uint8_t refusal = 1;
    // The first queue and the channel share x = 200, so the arrow between them is vertical and its
    // middle is easy to name.
    const uint8_t q1 = Place("QueToolButton", QPoint(200, 60));
    const uint8_t q2 = Place("QueToolButton", QPoint(400, 60));
    const uint8_t channel = Place("ChanToolButton", QPoint(200, 300));
    CQSView& view = form_->View();
    Tool("LinkToolButton");
    QCOMPARE(Drawing()->cursor().shape(), Qt::UpArrowCursor);

    // A dispose cannot be the first pick.
    prompts_->ExpectMessage(mbOk);
    Click(Centre(refusal));
    // A refused first pick leaves no source, so the next click on an object starts afresh.
    QCOMPARE(view.LinkSource, kNone);
    QCOMPARE(prompts_->MessageTexts().last(),
             QStringLiteral("Сток не может быть выбран в качестве источника заявок."));
    QCOMPARE(prompts_->Calls().back().icon, MessageIcon::Information);

    // Empty space and a second click on the picked object change nothing.
    Click(QPoint(600, 500));
    QCOMPARE(view.LinkSource, kNone);
    Click(Centre(q1));
    Click(Centre(q1));
    QCOMPARE(view.LinkSource, q1);

    // Queue to queue is refused and drops the pick.
    prompts_->ExpectMessage(mbOk);
    Click(Centre(q2));
    QCOMPARE(view.LinkSource, kNone);
    QCOMPARE(prompts_->MessageTexts().last(),
             QStringLiteral("Накопитель не может быть выбран \nв качестве источника заявок для "
                            "другого накопителя \n(между двумя накопителями нельзя установить "
                            "связь)."));
    QVERIFY(Model().Object(q1)->receivers.empty());

    // A link is added and drawn at once: the middle of the arrow is black.
    Click(Centre(q1));
    Click(Centre(channel));
    QCOMPARE(view.LinkSource, kNone);
    QCOMPARE(Model().Object(q1)->receivers, std::vector<uint8_t>{channel});
    // The arrow runs from (200, 60) to (200, 300), so its middle is at y = (60 + 300) / 2 = 180,
    // far from both squares.
    const QImage shown = Drawing()->grab().toImage();
    QVERIFY(shown.pixelColor(200, 180) != QColor(Qt::white));

    // The same link again is ignored and the source stays picked.
    Click(Centre(q1));
    Click(Centre(channel));
    QCOMPARE(view.LinkSource, q1);
    QCOMPARE(Model().Object(q1)->receivers.size(), size_t(1));

    // Any mode button drops the pick.
    Tool("LinkToolButton");
    QCOMPARE(view.LinkSource, kNone);

    // A generator cannot receive.
    prompts_->ExpectMessage(mbOk);
    Click(Centre(channel));
    Click(Centre(generator));
    QCOMPARE(view.LinkSource, kNone);
    QCOMPARE(prompts_->MessageTexts().last(),
             QStringLiteral("Генератор не может быть выбран в качестве приемника заявок."));
    // Three refusals spoke up: the dispose as source, queue to queue, and the generator as
    // receiver. The repeated link was ignored without a message.
    QCOMPARE(prompts_->MessageTexts().size(), 3);
}

// Two objects by four routes give eight rows, and both messages must be the same whichever way the
// deletion is asked for.
void MainFormTest::DeletionRefused_data() {
    QTest::addColumn<int>("object");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("message");
    const QString refusal = QStringLiteral(
        "Сток \"Сток отказов\" является стоком отказов,\nпоэтому не может быть удален.");
    const QString generator = QStringLiteral(
        "Генератор заявок \"Генератор1\" является единственным,\nпоэтому не может быть удален.");
    // The route's text is also what the test compares to choose its branch. A spelling it does not
    // know would run as "Delete on the drawing".
    for (const char* route : {"drawing menu", "tree menu", "Delete key", "Delete on the drawing"}) {
        QTest::addRow("refusal dispose, %s", route) << 1 << route << refusal;
        QTest::addRow("only generator, %s", route) << 0 << route << generator;
    }
}

void MainFormTest::DeletionRefused() {
    QFETCH(int, object);
    QFETCH(QString, route);
    QFETCH(QString, message);
    // With a second dispose in the model, the refusal dispose is kept for its role and not because
    // it is the last dispose. It also makes the counts below 3 objects and 2 list entries.
    Place("DispToolButton", QPoint(300, 300));
    const QString name = QString::fromStdString(Model().Object(uint8_t(object))->name);
    const TreeGroup group = object == 0 ? tgGenerators : tgDisposes;
    if (route == "drawing menu") {
        prompts_->ExpectMenuChoice(QStringLiteral("Удалить объект"));
        prompts_->ExpectMessage(mbOk);
        RightClick(Centre(uint8_t(object)));
        const auto menu = prompts_->CallsOf(Kind::Menu).at(0);
        QCOMPARE(menu.menuItems, (QStringList{QStringLiteral("Удалить объект"),
                                              QStringLiteral("Свойства объекта")}));
    } else if (route == "tree menu") {
        prompts_->ExpectMenuChoice(QStringLiteral("Удалить объект"));
        prompts_->ExpectMessage(mbOk);
        RightPressOnTreeItem(TreeItem(group, name));
        const auto menu = prompts_->CallsOf(Kind::Menu).at(0);
        QCOMPARE(menu.menuItems.size(), 3);
        // Every item is enabled even for an object that has to stay: the refusal comes as a
        // message after the choice, not as a greyed item.
        QCOMPARE(menu.enabledItems.size(), 3);
    } else if (route == "Delete key") {
        prompts_->ExpectMessage(mbOk);
        // The tree's Delete key acts on the current item, so it is set first.
        form_->Tree().setCurrentItem(TreeItem(group, name));
        form_->Tree().setFocus();
        QTest::keyClick(&form_->Tree(), Qt::Key_Delete);
    } else {
        prompts_->ExpectMessage(mbOk);
        PressDeleteOnTheDrawing(uint8_t(object));
    }
    // Comparing the whole list also shows that no question about deleting came before the refusal.
    QCOMPARE(prompts_->MessageTexts(), QStringList{message});
    QCOMPARE(Model().ObjectCount(), uint8_t(3));
    QVERIFY(TreeItem(group, name) != nullptr);
    QCOMPARE(RefusalList()->count(), 2);
}

// The object clicked in the pointer mode has a dotted focus frame, the source picked in the link
// mode a solid blue one; each goes when the pick ends.
void MainFormTest::PickedObjectsAreFramed() {
    const uint8_t queue = Place("QueToolButton", QPoint(200, 200));
    const uint8_t channel = Place("ChanToolButton", QPoint(400, 200));
    // Has to equal the colour in which the view draws the frame of a link source, since
    // FramePixels() looks for an exact match.
    const QColor blue(0, 90, 200);
    // Placing an object does not make it current, so there is no frame yet.
    QCOMPARE(FramePixels(queue, Qt::black), 0);

    Click(Centre(queue));
    QCOMPARE(form_->View().Current, queue);
    const int dots = FramePixels(queue, Qt::black);
    // None would mean no frame and 54 a solid line. The bounds accept a dotted line without fixing
    // its pattern.
    QVERIFY2(dots > 10 && dots < 45, qPrintable(QString::number(dots)));
    Click(Centre(channel));
    QCOMPARE(FramePixels(queue, Qt::black), 0);
    QVERIFY(FramePixels(channel, Qt::black) > 10);
    Click(QPoint(600, 500));
    QCOMPARE(form_->View().Current, kNone);
    QCOMPARE(FramePixels(channel, Qt::black), 0);

    Tool("LinkToolButton");
    Click(Centre(queue));
    QCOMPARE(form_->View().LinkSource, queue);
    // 54 is the full length of the row FramePixels() looks at, so the line has no gaps.
    QCOMPARE(FramePixels(queue, blue), 54);
    // Empty space keeps the pick; the link ends it.
    Click(QPoint(600, 500));
    QCOMPARE(FramePixels(queue, blue), 54);
    Click(Centre(channel));
    QCOMPARE(Model().Object(queue)->receivers, std::vector<uint8_t>{channel});
    QCOMPARE(FramePixels(queue, blue), 0);
    QCOMPARE(FramePixels(channel, blue), 0);
    // A refused link ends it too, and so does another tool.
    prompts_->ExpectMessage(mbOk);
    Click(Centre(channel));
    QCOMPARE(FramePixels(channel, blue), 54);
    // Index 0 is the generator, which cannot receive, so this second click is the refused one.
    Click(Centre(0));
    QCOMPARE(FramePixels(channel, blue), 0);
    // The refusal dropped the pick but not the link mode, so a click picks a source again at once.
    Click(Centre(queue));
    QCOMPARE(FramePixels(queue, blue), 54);
    Tool("CursorToolButton");
    QCOMPARE(FramePixels(queue, blue), 0);
    // With SMO_SHOT_DIR set, both kinds of frame are saved as pictures to look at. Nothing is
    // checked here, and the result of save() is not used.
    const QString dir = qEnvironmentVariable("SMO_SHOT_DIR");
    if (!dir.isEmpty()) {
        Tool("LinkToolButton");
        Click(Centre(queue));
        Drawing()->grab(QRect(0, 0, 520, 320)).save(dir + QStringLiteral("/link_source.png"));
        Tool("CursorToolButton");
        Click(Centre(channel));
        Drawing()->grab(QRect(0, 0, 520, 320)).save(dir + QStringLiteral("/current_object.png"));
    }
}

// The answer is kept as an int column and turned back into a MessageButton in the test.
void MainFormTest::DeleteOnTheDrawingAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("yes deletes") << int(mbYes);
    QTest::newRow("no keeps") << int(mbNo);
}

void MainFormTest::DeleteOnTheDrawingAsks() {
    QFETCH(int, answer);
    const uint8_t queue = Place("QueToolButton", QPoint(200, 200));
    prompts_->ExpectMessage(MessageButton(answer));
    PressDeleteOnTheDrawing(queue);
    const auto messages = prompts_->CallsOf(Kind::Message);
    QCOMPARE(messages.size(), std::size_t(1));
    QCOMPARE(messages[0].text, QStringLiteral("Вы действительно хотите удалить объект "
                                              "\"Накопитель1\"?"));
    QCOMPARE(messages[0].caption, QStringLiteral("Подтверждение удаления"));
    // One flag drives the checks of the model, the tree and the current object, so the three have
    // to agree in both rows.
    const bool deleted = answer == mbYes;
    QCOMPARE(Model().FindObject("Накопитель1") == nullptr, deleted);
    QCOMPARE(form_->Tree().Names(tgQueues).isEmpty(), deleted);
    // After a deletion the old index would name another object or none, so nothing stays current.
    // After "No" the queue is still the current object.
    QCOMPARE(form_->View().Current, deleted ? kNone : queue);
    // Nothing is current after a click on empty space: Delete does nothing.
    Click(QPoint(600, 500));
    QTest::keyClick(Drawing(), Qt::Key_Delete);
    QCOMPARE(prompts_->CallsOf(Kind::Message).size(), std::size_t(1));
}

// Deleting an object renumbers those behind it, and the links, stored as indices, have to follow.
// Here the queue has index 2, the channels 3 and 4 and the new dispose 5. Once the queue is gone
// they are 2, 3 and 4, so a link kept as a bare number would point to the wrong object.
void MainFormTest::DeletionKeepsArrows() {
    const uint8_t q1 = Place("QueToolButton", QPoint(200, 60));
    const uint8_t c1 = Place("ChanToolButton", QPoint(400, 60));
    const uint8_t c2 = Place("ChanToolButton", QPoint(400, 260));
    const uint8_t s1 = Place("DispToolButton", QPoint(600, 160));
    Tool("LinkToolButton");
    // 0 is the generator and 1 the refusal dispose of the fresh model. A finished link drops the
    // pick, so every pair starts with a new source.
    const std::pair<uint8_t, uint8_t> links[] = {{0, q1},  {q1, c1}, {0, c2},
                                                 {c2, c1}, {c1, s1}, {c2, 1}};
    for (auto [from, to] : links) {
        Click(Centre(from));
        Click(Centre(to));
    }
    QCOMPARE(LinkPairs().size(), size_t(6));

    // "No" keeps everything.
    prompts_->ExpectMenuChoice(QStringLiteral("Удалить объект"));
    prompts_->ExpectMessage(mbNo);
    // The window is still in the link mode, where a right click on an object offers the same menu.
    RightClick(Centre(q1));
    QCOMPARE(Model().ObjectCount(), uint8_t(6));
    QCOMPARE(prompts_->MessageTexts().last(),
             QStringLiteral("Вы действительно хотите удалить объект \"Накопитель1\"?"));

    // The second channel is picked as a link source, then the queue before it is deleted.
    Click(Centre(c2));
    QCOMPARE(form_->View().LinkSource, c2);
    // Worked out before the deletion, while the names can still be read. The two links that touch
    // the queue fall out and four of the six remain.
    std::set<NamePair> expected;
    for (const NamePair& pair : LinkPairs()) {
        if (pair.first != "Накопитель1" && pair.second != "Накопитель1") {
            expected.insert(pair);
        }
    }
    prompts_->ExpectMenuChoice(QStringLiteral("Удалить объект"));
    prompts_->ExpectMessage(mbYes);
    RightClick(Centre(q1));
    QCOMPARE(Model().ObjectCount(), uint8_t(5));
    QCOMPARE(LinkPairs(), expected);
    QVERIFY(form_->Tree().Names(tgQueues).isEmpty());
    // The picked index now names another object, so the pick is gone.
    QCOMPARE(form_->View().LinkSource, kNone);
    // The arrow from the deleted queue has gone from the drawing.
    const QImage shown = Drawing()->grab().toImage();
    QCOMPARE(shown.pixelColor(300, 60), QColor(Qt::white));
}

void MainFormTest::RenamingRefusalDispose_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("double click on the drawing") << "drawing";
    QTest::newRow("Enter in the tree") << "tree";
}

// Renames the refusal dispose as the properties dialog would and checks that the list and the tree
// follow, while the model still treats the same object as the refusal dispose.
void MainFormTest::RenamingRefusalDispose() {
    QFETCH(QString, route);
    // A second entry gives the list something to sort and a wrong choice it could fall back to.
    Place("DispToolButton", QPoint(300, 300));
    int edited = -1;
    // Stands in for the dialog: it changes the name in the model itself and returns true for OK,
    // after which the window has to refresh its own lists. It refers to a local variable, which is
    // fine because the next init() clears editObject_ before the window could call it again.
    editObject_ = [this, &edited](uint8_t i) {
        edited = i;
        Model().Object(i)->name = "Аварийный сток";
        return true;
    };
    if (route == "drawing") {
        QTest::mouseDClick(Drawing(), Qt::LeftButton, {}, Centre(1));
    } else {
        form_->Tree().setCurrentItem(TreeItem(tgDisposes, QStringLiteral("Сток отказов")));
        QTest::keyClick(&form_->Tree(), Qt::Key_Return);
    }
    QCOMPARE(edited, 1);
    QCOMPARE(Model().RefusalDispose()->name, std::string("Аварийный сток"));
    QCOMPARE(RefusalList()->count(), 2);
    // "Аварийный сток" sorts before "Сток1", so the renamed dispose comes first and is still the
    // one selected.
    QCOMPARE(RefusalList()->itemText(0), QStringLiteral("Аварийный сток"));
    QCOMPARE(RefusalList()->currentText(), QStringLiteral("Аварийный сток"));
    QCOMPARE(form_->Tree().Names(tgDisposes),
             (QStringList{QStringLiteral("Аварийный сток"), QStringLiteral("Сток1")}));
}

void MainFormTest::LinkMenu() {
    const uint8_t queue = Place("QueToolButton", QPoint(200, 60));
    const uint8_t channel = Place("ChanToolButton", QPoint(200, 300));
    Tool("LinkToolButton");
    Click(Centre(queue));
    Click(Centre(channel));
    QCOMPARE(Model().Object(queue)->receivers.size(), size_t(1));

    // The properties items open the dialog for the link's two ends.
    std::vector<int> edited;
    // Notes which object was to be edited and answers as if cancelled, so the link is the same for
    // the next right click.
    editObject_ = [&edited](uint8_t i) {
        edited.push_back(i);
        return false;
    };
    // The arrow runs along x = 200 from y = 60 to 300. This point is at half its length and one
    // pixel beside it, so it relies on the view accepting a near miss.
    const QPoint onLink(201, 180);
    prompts_->ExpectMenuChoice(QStringLiteral("Свойства источника заявок"));
    RightClick(onLink);
    prompts_->ExpectMenuChoice(QStringLiteral("Свойства приемника заявок"));
    RightClick(onLink);
    // The source's dialog was asked for first and the receiver's second, so the order shows that
    // the two menu items are not swapped.
    QCOMPARE(edited, (std::vector<int>{queue, channel}));
    QCOMPARE(
        prompts_->CallsOf(Kind::Menu).at(0).menuItems,
        (QStringList{QStringLiteral("Удалить связь"), QStringLiteral("Свойства источника заявок"),
                     QStringLiteral("Свойства приемника заявок")}));

    prompts_->ExpectMenuChoice(QStringLiteral("Удалить связь"));
    RightClick(onLink);
    QVERIFY(Model().Object(queue)->receivers.empty());
    // A link is kept at both ends, as a receiver of the queue and as a source of the channel, and
    // both entries have to go together.
    QVERIFY(static_cast<const CChannel*>(Model().Object(channel))->sources.empty());
    QCOMPARE(Drawing()->grab().toImage().pixelColor(200, 180), QColor(Qt::white));
    // Away from any object or link a right click opens nothing.
    RightClick(onLink);
    // The fourth right click fell on the same point, now empty, so the count stays at three.
    QCOMPARE(prompts_->CallsOf(Kind::Menu).size(), size_t(3));
}

void MainFormTest::TreePanelHidesAndShows() {
    QWidget* panel = form_->findChild<QWidget*>(QStringLiteral("TreePanel"));
    QWidget* area = form_->findChild<QScrollArea*>();
    const int width = area->width();
    QTest::mouseClick(form_->findChild<QToolButton*>(QStringLiteral("CloseTreeButton")),
                      Qt::LeftButton);
    // The layout is redone through posted events. Until they have run, the drawing area still has
    // its old width.
    QApplication::processEvents();
    QVERIFY(!panel->isVisible());
    QVERIFY(area->width() > width);
    form_->findChild<QAction*>(QStringLiteral("ShowTreeAction"))->trigger();
    QApplication::processEvents();
    QVERIFY(panel->isVisible());
    // The panel comes back as wide as it was before it was closed, and the tree takes the
    // keyboard.
    QCOMPARE(area->width(), width);
    QVERIFY(form_->Tree().hasFocus());
}

// Dropped at (300, 200), the object's corner goes to (276, 176), 24 pixels up and to the left. The
// cancelled row expects the generator's starting place, (15, 15).
void MainFormTest::Drag_data() {
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("rightHeld");
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("moved") << QPoint(300, 200) << false << QPoint(276, 176);
    QTest::newRow("cancelled by the right button") << QPoint(300, 200) << true << QPoint(15, 15);
}

void MainFormTest::Drag() {
    QFETCH(QPoint, to);
    QFETCH(bool, rightHeld);
    QFETCH(QPoint, corner);
    QWidget* drawing = Drawing();
    // The events are made by hand because the set of held buttons matters: the release has to be
    // able to say that the right button is still down. sendEvent() delivers at once, so the state
    // can be checked right after a call.
    auto send = [drawing](QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons held) {
        QMouseEvent event(type, at, drawing->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(drawing, &event);
    };
    const QPoint grab = Centre(0);
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    // While the button is down, Selected names the object being dragged; after the release it is
    // kNone whether or not the object moved.
    QCOMPARE(form_->View().Selected, uint8_t(0));
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    QWidget* ghost = form_->findChild<QWidget*>(QStringLiteral("DragImage"));
    QVERIFY(ghost->isVisible());
    // The object was grabbed at its centre, so the picture's corner lies 24 pixels up and to the
    // left of the pointer.
    QCOMPARE(ghost->pos(), to - QPoint(24, 24));
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton,
         rightHeld ? Qt::MouseButtons(Qt::RightButton) : Qt::MouseButtons(Qt::NoButton));
    QVERIFY(!ghost->isVisible());
    QCOMPARE(form_->View().Selected, kNone);
    QCOMPARE(QPoint(Model().Object(0)->x, Model().Object(0)->y), corner);

    // Dragged towards the right edge, the ghost stops where it is still wholly visible.
    const int clientWidth = form_->findChild<QScrollArea*>()->viewport()->width();
    // Centre(0) is asked again, since the generator stands in different places after the two rows:
    // y is 200 after the move and 39 after the cancelled one.
    const int y = Centre(0).y();
    send(QEvent::MouseButtonPress, Centre(0), Qt::LeftButton, Qt::LeftButton);
    // Moves on one pixel at a time until the pointer is 19 pixels past the edge, so the picture
    // has to be held back while the pointer goes further.
    for (int x = clientWidth - 100; x < clientWidth + 20; ++x) {
        send(QEvent::MouseMove, QPoint(x, y), Qt::NoButton, Qt::LeftButton);
    }
    // The picture is 48 pixels wide and stops with one pixel to spare. In a view 800 wide it would
    // stand at 751 and cover columns 751 to 798.
    QCOMPARE(ghost->x(), clientWidth - 49);
    send(QEvent::MouseButtonRelease, QPoint(clientWidth + 20, y), Qt::LeftButton, Qt::NoButton);
    // The object lands where the picture stopped, not under the pointer; from the release point
    // alone it would be clientWidth + 20 - 24 = clientWidth - 4.
    QCOMPARE(Model().Object(0)->x, clientWidth - 49);
}

void MainFormTest::DrawingGrowsNeverShrinks() {
    QWidget* drawing = Drawing();
    const QWidget* area = form_->findChild<QScrollArea*>()->viewport();
    QVERIFY(drawing->width() >= area->width());
    QVERIFY(drawing->height() >= area->height());
    // The drawing has to fill the larger view. After the window shrinks it keeps this size, so
    // that what was drawn further out stays reachable by scrolling.
    form_->resize(1300, 900);
    QApplication::processEvents();
    QVERIFY(drawing->width() >= area->width());
    QVERIFY(drawing->height() >= area->height());
    const QSize grown = drawing->size();
    form_->resize(700, 500);
    QApplication::processEvents();
    QCOMPARE(drawing->size(), grown);
}

// A scrolled drawing must not hide the new model's objects, which stand at the top left.
void MainFormTest::NewShowsTheDrawingFromItsOrigin() {
    auto* area = form_->findChild<QScrollArea*>();
    // Growing and then shrinking the window leaves a drawing larger than its view, as the drawing
    // does not shrink. That is what gives both scroll bars a range.
    form_->resize(1300, 900);
    QApplication::processEvents();
    form_->resize(600, 400);
    QApplication::processEvents();
    QScrollBar* bars[] = {area->horizontalScrollBar(), area->verticalScrollBar()};
    for (QScrollBar* bar : bars) {
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
    }
    // Answers the question whether to save the current model before New replaces it.
    prompts_->ExpectMessage(mbNo);
    QTest::mouseClick(form_->findChild<QToolButton*>(QStringLiteral("ToolButton1")),
                      Qt::LeftButton);
    QCOMPARE(Model().ObjectCount(), uint8_t(2));
    for (QScrollBar* bar : bars) {
        QCOMPARE(bar->value(), 0);
    }
}

void MainFormTest::TreeAdding() {
    // Fills the model without telling the tree, which is enough here because the checks look at
    // the request types and disposes.
    for (int i = 0; Model().ObjectCount() < kMaxObjects; ++i) {
        Model().AddQueue("Q" + std::to_string(i));
    }
    ObjectTreeWidget& tree = form_->Tree();
    tree.setFocus();

    // At the object limit a request type can still be added; the proposal is the first free name.
    QString proposed;
    // The function runs on the real name dialog in place of a user. It reads the proposed name
    // before pressing OK, because the dialog may be gone once the key press returns.
    prompts_->ExpectDialog([&proposed](QDialog& dialog) {
        proposed = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))->text();
        ClickOk(dialog);
    });
    tree.setCurrentItem(tree.Group(tgRequestTypes));
    QTest::keyClick(&tree, Qt::Key_Insert);
    QCOMPARE(proposed, QStringLiteral("Тип_заявки2"));
    // Request types are not objects and have a count of their own, so the object limit does not
    // hold them back.
    QCOMPARE(Model().RequestTypeCount(), uint8_t(2));
    QCOMPARE(tree.SelectedText(), QStringLiteral("Тип_заявки2"));

    // Objects are refused with M1 before any dialog opens.
    prompts_->ExpectMessage(mbOk);
    tree.setCurrentItem(tree.Group(tgChannels));
    // Plus on the numeric keypad starts the same command as Insert.
    QTest::keyClick(&tree, Qt::Key_Plus, Qt::KeypadModifier);
    QVERIFY(prompts_->MessageTexts().last().startsWith(
        QStringLiteral("Невозможно добавить новый объект.")));

    // Below the limit a dispose comes at (15, 15), in the tree and in the refusal list.
    Model().DeleteObject("Q0");
    prompts_->ExpectDialog([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("Выход"));
        ClickOk(dialog);
    });
    // An item inside the group serves as well as the group itself: the new object becomes one of
    // the same kind.
    tree.setCurrentItem(TreeItem(tgDisposes, QStringLiteral("Сток отказов")));
    QTest::keyClick(&tree, Qt::Key_Insert);
    const CQSObject* added = Model().FindObject("Выход");
    QVERIFY(added != nullptr);
    QCOMPARE(added->kind, uint8_t(okDispose));
    QCOMPARE(QPoint(added->x, added->y), QPoint(15, 15));
    QCOMPARE(tree.Names(tgDisposes),
             (QStringList{QStringLiteral("Выход"), QStringLiteral("Сток отказов")}));
    // The new dispose sorts before the refusal dispose, so the selection has to follow the name
    // and not the position.
    QCOMPARE(RefusalList()->currentText(), QStringLiteral("Сток отказов"));

    // Cancel adds nothing.
    Model().DeleteObject("Q1");
    prompts_->ExpectDialog([](QDialog& dialog) { dialog.reject(); });
    QTest::keyClick(&tree, Qt::Key_Insert);
    // From the full model Q0 went, "Выход" came and Q1 went, which leaves one below the limit.
    QCOMPARE(Model().ObjectCount(), uint8_t(kMaxObjects - 1));
}

void MainFormTest::OnlyRequestTypeKept() {
    ObjectTreeWidget& tree = form_->Tree();
    tree.setCurrentItem(TreeItem(tgRequestTypes, QStringLiteral("Тип_заявки1")));
    prompts_->ExpectMessage(mbOk);
    QTest::keyClick(&tree, Qt::Key_Delete);
    QCOMPARE(prompts_->MessageTexts().last(),
             QStringLiteral("Тип заявок \"Тип_заявки1\" является единственным,\nпоэтому не может "
                            "быть удален."));
    QCOMPARE(Model().RequestTypeCount(), uint8_t(1));

    // With two, the one asked about goes after Yes.
    Model().AddRequestType("Тип_заявки2");
    // The type was added behind the window's back, so the tree has to be rebuilt before it can
    // show both.
    tree.RebuildTree(Model());
    tree.setCurrentItem(TreeItem(tgRequestTypes, QStringLiteral("Тип_заявки1")));
    prompts_->ExpectMessage(mbYes);
    QTest::keyClick(&tree, Qt::Key_Delete);
    QCOMPARE(Model().RequestTypeCount(), uint8_t(1));
    // The remaining type moves up to index 0 when the first is deleted.
    QCOMPARE(Model().RequestType(0)->name, std::string("Тип_заявки2"));
    QCOMPARE(tree.Names(tgRequestTypes), QStringList{QStringLiteral("Тип_заявки2")});
}

void MainFormTest::SaveAsksForPathOnce() {
    const QString path = TempPath("модель.qsf");
    prompts_->ExpectSaveFile(path);
    Tool("ToolButton3");
    // The filter is a row of pairs split by "|", each a text followed by its file mask.
    QCOMPARE(prompts_->CallsOf(Kind::SaveFile).at(0).filter,
             QStringLiteral("Файл модели (*.qsf)|*.qsf|Все файлы (*.*)|*.*"));
    QVERIFY(QFile::exists(path));
    QCOMPARE(form_->FileName(), path);
    QCOMPARE(form_->windowTitle(), QStringLiteral("Имитационное моделирование СМО - [модель.qsf]"));
    // The comment goes into the model only on saving.
    form_->findChild<QPlainTextEdit*>(QStringLiteral("CommentMemo"))
        ->setPlainText(QStringLiteral("Второй вариант"));
    // With the file removed, its presence after the second save proves that it was really written
    // again.
    QFile::remove(path);
    Tool("ToolButton3");
    QVERIFY(QFile::exists(path));
    QCOMPARE(Model().description, std::string("Второй вариант"));
    // One prompt for two saves: the second reused the path from the first without asking.
    QCOMPARE(prompts_->Calls().size(), size_t(1));
}

// "Файл" lists the last five files opened or saved below the document commands, the latest
// first; choosing one opens it, and one that is gone is told and leaves the list. The list
// outlives the window in its settings.
void MainFormTest::RecentFilesInTheFileMenu() {
    QMenu* fileMenu = nullptr;
    for (QMenu* menu : form_->findChildren<QMenu*>()) {
        if (menu->title() == QStringLiteral("Файл")) {
            fileMenu = menu;
        }
    }
    QVERIFY(fileMenu != nullptr);
    // Lists the menu as a user sees it: hidden actions are left out and a separator becomes "-".
    const auto shown = [fileMenu] {
        QStringList texts;
        for (QAction* action : fileMenu->actions()) {
            if (action->isVisible()) {
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            }
        }
        return texts;
    };
    const QStringList commands{QStringLiteral("Создать"), QStringLiteral("Открыть"),
                               QStringLiteral("Сохранить"), QStringLiteral("Сохранить как"),
                               QStringLiteral("Отчёт…")};
    // With no recent files there is a single separator and no gap where the files would stand.
    QCOMPARE(shown(), (commands + QStringList{QStringLiteral("-"), QStringLiteral("Выход")}));

    // An ini file in the temporary directory keeps the test away from the settings of whoever runs
    // it.
    const QString settingsPath = TempPath("settings.ini");
    form_->KeepRecentFilesIn(std::make_unique<QSettings>(settingsPath, QSettings::IniFormat));
    QStringList paths;
    // Six saves for a list of five, so the first path has to drop out. paths counts from 0, which
    // makes paths[5] "модель6.qsf".
    for (int i = 1; i <= 6; ++i) {
        paths << TempPath(qPrintable(QStringLiteral("модель%1.qsf").arg(i)));
        prompts_->ExpectSaveFile(paths.back());
        form_->findChild<QAction*>(QStringLiteral("SaveAsAction"))->trigger();
    }
    QCOMPARE(form_->RecentFiles(), (QStringList{paths[5], paths[4], paths[3], paths[2], paths[1]}));
    QCOMPARE(
        shown(),
        (commands + QStringList{QStringLiteral("-"), QStringLiteral("&1 модель6.qsf"),
                                QStringLiteral("&2 модель5.qsf"), QStringLiteral("&3 модель4.qsf"),
                                QStringLiteral("&4 модель3.qsf"), QStringLiteral("&5 модель2.qsf"),
                                QStringLiteral("-"), QStringLiteral("Выход")}));
    auto* third = form_->findChild<QAction*>(QStringLiteral("RecentFileAction3"));
    // The menu text has just the file name, so the tool tip gives the full path with the system's
    // separators.
    QCOMPARE(third->toolTip(), QDir::toNativeSeparators(paths[3]));

    // Chosen, a file opens after the question whether to save, and comes first.
    prompts_->Clear();
    prompts_->ExpectMessage(mbNo);
    third->trigger();
    QCOMPARE(prompts_->Calls().size(), std::size_t(1));
    QCOMPARE(prompts_->Calls().front().text, QStringLiteral("Сохранить текущую модель?"));
    QCOMPARE(form_->FileName(), paths[3]);
    QCOMPARE(form_->RecentFiles().front(), paths[3]);

    // A file that is gone: the message of a file that cannot be opened, and it leaves the list.
    QVERIFY(QFile::remove(paths[2]));
    // The list is now paths[3], [5], [4], [2], [1], so the index is 3 and the action is
    // RecentFileAction4: the actions count from 1. A value of -1 would mean that the path had
    // already left the list.
    const int at = int(form_->RecentFiles().indexOf(paths[2]));
    QVERIFY(at > 0);
    prompts_->Clear();
    prompts_->ExpectMessage(mbOk);
    form_->findChild<QAction*>(QStringLiteral("RecentFileAction%1").arg(at + 1))->trigger();
    // A single message: for a recent file that is gone, the question whether to save does not come
    // first.
    QCOMPARE(
        prompts_->MessageTexts(),
        QStringList{QStringLiteral("Невозможно открыть файл \"%1\" для чтения.").arg(paths[2])});
    QCOMPARE(prompts_->Calls().front().caption, QStringLiteral("Ошибка"));
    QCOMPARE(form_->FileName(), paths[3]);
    QCOMPARE(form_->RecentFiles(), (QStringList{paths[3], paths[5], paths[4], paths[1]}));
    // Five commands and four files, plus two separators and "Выход".
    QCOMPARE(shown().size(), commands.size() + 4 + 3);
    const QString dir = qEnvironmentVariable("SMO_SHOT_DIR");
    if (!dir.isEmpty()) {
        fileMenu->popup(form_->mapToGlobal(QPoint(0, 0)));
        QApplication::processEvents();
        fileMenu->grab().save(dir + QStringLiteral("/file_menu.png"));
        fileMenu->hide();
    }

    // The next window starts from the list kept.
    TMainForm next(*prompts_);
    // QSettings objects on the same file within one process see each other's changes at once, so
    // the first window need not be closed before this one reads the list.
    next.KeepRecentFilesIn(std::make_unique<QSettings>(settingsPath, QSettings::IniFormat));
    QCOMPARE(next.RecentFiles(), form_->RecentFiles());
}

// Of the four rows just the failed write keeps the old model. Cancelling the save dialog after
// "Yes" still replaces it.
void MainFormTest::ReplacingAfterSaveQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("savePath"); // "-" when no save dialog is expected
    QTest::addColumn<bool>("replaced");
    QTest::newRow("no") << int(mbNo) << "-" << true;
    QTest::newRow("yes, saved") << int(mbYes) << "saved.qsf" << true;
    QTest::newRow("yes, dialog cancelled") << int(mbYes) << "" << true;
    // The directory "missing" is not created, so the file cannot be opened for writing.
    QTest::newRow("yes, file cannot be written") << int(mbYes) << "missing/x.qsf" << false;
}

void MainFormTest::ReplacingAfterSaveQuestion() {
    QFETCH(int, answer);
    QFETCH(QString, savePath);
    QFETCH(bool, replaced);
    // Sets up things a new model must not inherit: an extra object, a picked link source and an
    // experiment copy.
    const uint8_t queue = Place("QueToolButton", QPoint(300, 100));
    Tool("LinkToolButton");
    Click(Centre(queue));
    form_->SetExperimentCopy(std::make_unique<CQueuingSystem>());
    prompts_->ExpectMessage(MessageButton(answer));
    if (savePath != "-") {
        // An empty path stands for a cancelled dialog and is passed on as it is; TempPath() would
        // turn it into the directory's own path.
        prompts_->ExpectSaveFile(savePath.isEmpty() ? savePath : TempPath(qPrintable(savePath)));
    }
    if (!replaced) {
        // The second message is the error about the file that could not be written.
        prompts_->ExpectMessage(mbOk);
    }
    Tool("ToolButton1");
    QCOMPARE(prompts_->Calls().at(0).caption, QStringLiteral("Новая модель"));
    QCOMPARE(prompts_->Calls().at(0).text, QStringLiteral("Сохранить текущую модель?"));
    // Two objects are the fresh model; three are the old one with its queue.
    QCOMPARE(Model().ObjectCount(), uint8_t(replaced ? 2 : 3));
    QCOMPARE(form_->Tree().Names(tgQueues).isEmpty(), replaced);
    QCOMPARE(form_->ExperimentCopy() == nullptr, replaced);
    if (replaced) {
        QCOMPARE(form_->View().LinkSource, kNone);
        QCOMPARE(form_->windowTitle(), QStringLiteral("Имитационное моделирование СМО"));
    } else {
        QCOMPARE(prompts_->MessageTexts().last(),
                 QStringLiteral("Невозможно открыть файл \"%1\" для записи.")
                     .arg(TempPath("missing/x.qsf")));
        QCOMPARE(prompts_->Calls().back().caption, QStringLiteral("Ошибка"));
    }
}

void MainFormTest::OpeningBadFileKeepsModel_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged") << true << QStringLiteral("Ошибка при чтении файла \"%1\".");
    QTest::newRow("missing") << false
                             << QStringLiteral("Невозможно открыть файл \"%1\" для чтения.");
}

void MainFormTest::OpeningBadFileKeepsModel() {
    QFETCH(bool, exists);
    QFETCH(QString, message);
    Place("ChanToolButton", QPoint(300, 100));
    const QString saved = TempPath("good.qsf");
    // Saved first, so that the window has a file name and a title that the failed opening could
    // spoil.
    QVERIFY(form_->SaveModel(saved));
    const QString caption = form_->windowTitle();
    const QString bad = TempPath("bad.qsf");
    if (exists) {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The \x05 escape ends before "garbage", because g is not a hexadecimal digit.
        file.write("NAME\x05garbage and more garbage");
    }
    const CQueuingSystem* before = &Model();
    // Three prompts are queued for both rows: the file to open, "No" to saving the current model,
    // and OK for the error message.
    prompts_->ExpectOpenFile(bad);
    prompts_->ExpectMessage(mbNo);
    prompts_->ExpectMessage(mbOk);
    Tool("ToolButton2");
    QCOMPARE(prompts_->MessageTexts().last(), message.arg(bad));
    // The same address means that the model object itself was kept, not replaced by an equal one.
    QCOMPARE(&Model(), before);
    QCOMPARE(Model().ObjectCount(), uint8_t(3));
    QCOMPARE(form_->Tree().Names(tgChannels), QStringList{QStringLiteral("Канал1")});
    QCOMPARE(form_->windowTitle(), caption);
    QCOMPARE(form_->FileName(), saved);
}

void MainFormTest::OpeningShowsSortedOpenTree() {
    auto model = std::make_unique<CQueuingSystem>();
    // The names are added out of alphabetical order and in mixed case, so the order in the model
    // cannot pass for the sorted one.
    model->AddRequestType("Тип_Я");
    model->AddRequestType("Тип_Б");
    model->AddRequestType("тип_а");
    // AddType() takes the index of a request type, so the types have to be in the model before the
    // generators.
    model->AddGenerator("Генератор2")->AddType(0);
    model->AddGenerator("Генератор10")->AddType(1);
    // Code-point order would put Ё before Д.
    model->AddQueue("Жук");
    model->AddQueue("Ёлка");
    model->AddQueue("Дом");
    model->AddChannel("Канал");
    model->AddDispose("Сток отказов");
    model->AddDispose("Буфер");
    model->SetRefusalDispose("Сток отказов");
    model->description = "Открытая модель";
    for (uint8_t i = 0; i < model->ObjectCount(); ++i) {
        // Steps of 60 leave 12 pixels between the 48-pixel squares. At y = 900 the objects lie
        // below the window's 700 pixels, so the drawing has to grow when the file opens.
        model->Object(i)->x = 20 + 60 * i;
        model->Object(i)->y = 900;
    }
    const QString path = TempPath("sorted.qsf");
    // Without an experiment copy in the file, the window must have none after opening it.
    QVERIFY(SaveModelFile(path.toStdString(), *model, nullptr));

    prompts_->ExpectOpenFile(path);
    prompts_->ExpectMessage(mbNo);
    QAction* open = form_->findChild<QAction*>(QStringLiteral("OpenAction"));
    open->trigger();

    // Two generators, three queues, one channel and two disposes; request types are not counted.
    QCOMPARE(Model().ObjectCount(), uint8_t(8));
    QCOMPARE(form_->ExperimentCopy(), nullptr);
    ObjectTreeWidget& tree = form_->Tree();
    // Compares as a Russian reader would and takes digits as numbers, so that "Генератор2" comes
    // before "Генератор10".
    QCollator collator{QLocale(QLocale::Russian)};
    collator.setNumericMode(true);
    // Goes through the groups by number, which relies on the TreeGroup values following one
    // another from tgGenerators to tgRequestTypes.
    for (int g = tgGenerators; g <= tgRequestTypes; ++g) {
        QVERIFY(tree.Group(TreeGroup(g))->isExpanded());
        const QStringList names = tree.Names(TreeGroup(g));
        for (int i = 1; i < names.size(); ++i) {
            QVERIFY2(collator.compare(names[i - 1], names[i]) <= 0,
                     qPrintable(names.join(QLatin1Char(','))));
        }
    }
    QCOMPARE(tree.Names(tgQueues),
             (QStringList{QStringLiteral("Дом"), QStringLiteral("Ёлка"), QStringLiteral("Жук")}));
    QCOMPARE(tree.Group(TreeGroup(0))->text(0), QStringLiteral("Генераторы"));
    QCOMPARE(tree.topLevelItem(4), tree.Group(tgRequestTypes));
    // The last item in model order was selected last, and sorting keeps it selected.
    QCOMPARE(tree.SelectedText(), QStringLiteral("тип_а"));
    QCOMPARE(
        tree.Names(tgRequestTypes),
        (QStringList{QStringLiteral("тип_а"), QStringLiteral("Тип_Б"), QStringLiteral("Тип_Я")}));
    QCOMPARE(RefusalList()->count(), 2);
    QCOMPARE(RefusalList()->itemText(0), QStringLiteral("Буфер"));
    QCOMPARE(RefusalList()->currentText(), QStringLiteral("Сток отказов"));
    QCOMPARE(form_->findChild<QPlainTextEdit*>(QStringLiteral("CommentMemo"))->toPlainText(),
             QStringLiteral("Открытая модель"));
    QCOMPARE(form_->windowTitle(), QStringLiteral("Имитационное моделирование СМО - [sorted.qsf]"));
    // The drawing covers every object.
    QVERIFY(Drawing()->height() >= 900 + 48 + 10);

    // Choosing another refusal dispose acts on the model at once.
    QComboBox* list = RefusalList();
    // Setting the index from code does not emit activated(), which QComboBox keeps for a choice by
    // the user. The model is therefore unchanged until the signal is sent by hand below.
    list->setCurrentIndex(0);
    QCOMPARE(Model().RefusalDispose()->name, std::string("Сток отказов"));
    emit list->activated(0);
    QCOMPARE(Model().RefusalDispose()->name, std::string("Буфер"));
}

// The start-up path for a file named on the command line: nothing is asked, an unreadable file
// gets the same message as through the open dialog and leaves the fresh model.
// Names that differ in a number sort by the number's value, in the tree as it is opened and as
// objects are added, and in the refusal dispose list.
void MainFormTest::NumbersInNamesSortByValue() {
    auto model = std::make_unique<CQueuingSystem>();
    model->AddRequestType("Тип_заявки1");
    model->AddGenerator("Генератор1")->AddType(0);
    // Neither this order nor that of plain text, where "Канал100" comes before "Канал8", gives the
    // expected one.
    for (const char* name : {"Канал79", "Канал8", "Канал100", "Канал80"}) {
        model->AddChannel(name);
    }
    model->AddDispose("Сток отказов");
    model->AddDispose("Сток10");
    model->AddDispose("Сток9");
    model->SetRefusalDispose("Сток отказов");
    for (uint8_t i = 0; i < model->ObjectCount(); ++i) {
        // All positions are above zero, so none of the objects counts as unplaced when the file is
        // opened.
        model->Object(i)->x = 20 + 60 * i;
        model->Object(i)->y = 20;
    }
    const QString path = TempPath("numbers.qsf");
    QVERIFY(SaveModelFile(path.toStdString(), *model, nullptr));
    QVERIFY(form_->OpenFile(path));
    QCOMPARE(form_->Tree().Names(tgChannels),
             (QStringList{"Канал8", "Канал79", "Канал80", "Канал100"}));
    const QStringList disposes = form_->Tree().Names(tgDisposes);
    // Just the two numbered disposes are compared; where "Сток отказов" stands between them is
    // left open.
    QVERIFY2(disposes.indexOf("Сток9") < disposes.indexOf("Сток10"),
             qPrintable(disposes.join(QLatin1Char(','))));
    QStringList refusalList;
    for (int i = 0; i < RefusalList()->count(); ++i) {
        refusalList << RefusalList()->itemText(i);
    }
    QCOMPARE(refusalList, disposes);

    // A channel placed on the drawing takes the first free number and its place by value.
    Place("ChanToolButton", QPoint(300, 300));
    // No channel has the number 1, so the new one takes it instead of going on from 100.
    QCOMPARE(form_->Tree().Names(tgChannels),
             (QStringList{"Канал1", "Канал8", "Канал79", "Канал80", "Канал100"}));
}

// The content column tells four cases apart: a null string asks for a proper model, "-" for no
// file, and anything else is written as it is. An empty string that is not null thus makes an
// empty file, so QString() and QStringLiteral("") must not be swapped here.
void MainFormTest::OpeningNamedFile_data() {
    QTest::addColumn<QString>("content"); // "-" for a file that does not exist
    QTest::addColumn<QString>("message"); // empty when the file opens
    QTest::newRow("model") << QString() << QString();
    QTest::newRow("damaged") << QStringLiteral("NAME\x05garbage")
                             << QStringLiteral("Ошибка при чтении файла \"%1\".");
    QTest::newRow("empty") << QStringLiteral("")
                           << QStringLiteral("Ошибка при чтении файла \"%1\".");
    QTest::newRow("missing") << QStringLiteral("-")
                             << QStringLiteral("Невозможно открыть файл \"%1\" для чтения.");
}

void MainFormTest::OpeningNamedFile() {
    QFETCH(QString, content);
    QFETCH(QString, message);
    // A Cyrillic name with a blank, as a file manager passes it.
    const QString path = TempPath("Моя модель.qsf");
    if (content.isNull()) {
        CQueuingSystem model;
        model.AddRequestType("Тип");
        model.AddGenerator("Поток")->AddType(0);
        model.AddQueue("Очередь");
        model.AddDispose("Сток отказов");
        model.SetRefusalDispose("Сток отказов");
        // SaveModelFile() takes the path as bytes, so the Cyrillic name is put into the encoding
        // that Qt uses for file names on this system.
        QVERIFY(SaveModelFile(QFile::encodeName(path).toStdString(), model, nullptr));
    } else if (content != QStringLiteral("-")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Latin-1 turns each of these characters into one byte, so the control character reaches
        // the file unchanged.
        file.write(content.toLatin1());
    }
    if (!message.isEmpty()) {
        prompts_->ExpectMessage(mbOk);
    }
    const CQueuingSystem* before = &Model();
    QCOMPARE(form_->OpenFile(path), message.isEmpty());
    if (message.isEmpty()) {
        // Opening by path asks nothing, not even whether to save the current model, unlike the
        // open button.
        QVERIFY(prompts_->Calls().empty());
        QCOMPARE(form_->windowTitle(),
                 QStringLiteral("Имитационное моделирование СМО - [Моя модель.qsf]"));
        QCOMPARE(form_->FileName(), path);
        QCOMPARE(form_->Tree().Names(tgQueues), QStringList{QStringLiteral("Очередь")});
        QCOMPARE(RefusalList()->currentText(), QStringLiteral("Сток отказов"));
    } else {
        QCOMPARE(prompts_->Calls().size(), size_t(1));
        QCOMPARE(prompts_->Calls().back().caption, QStringLiteral("Ошибка"));
        QCOMPARE(prompts_->MessageTexts().last(), message.arg(path));
        // After a failure the fresh model is still the same object, and neither the title nor the
        // file name has taken on the path.
        QCOMPARE(&Model(), before);
        QCOMPARE(form_->Tree().Names(tgGenerators), QStringList{QStringLiteral("Генератор1")});
        QCOMPARE(form_->windowTitle(), QStringLiteral("Имитационное моделирование СМО"));
        QVERIFY(form_->FileName().isEmpty());
    }
}

// Cancel and a failed write keep the window open; "No" and a cancelled save dialog let it close.
void MainFormTest::Exit_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("savePath"); // "-" when no save dialog is expected
    QTest::addColumn<bool>("closed");
    QTest::newRow("cancel") << int(mbCancel) << "-" << false;
    QTest::newRow("no") << int(mbNo) << "-" << true;
    QTest::newRow("yes, dialog cancelled") << int(mbYes) << "" << true;
    QTest::newRow("yes, file cannot be written") << int(mbYes) << "missing/x.qsf" << false;
}

void MainFormTest::Exit() {
    QFETCH(int, answer);
    QFETCH(QString, savePath);
    QFETCH(bool, closed);
    Place("QueToolButton", QPoint(300, 100));
    prompts_->ExpectMessage(MessageButton(answer));
    if (savePath != "-") {
        prompts_->ExpectSaveFile(savePath.isEmpty() ? savePath : TempPath(qPrintable(savePath)));
        // In these rows a path that is not empty is the one that cannot be written, so the error
        // message is expected with it. A row that saves successfully would need a further column,
        // or this answer would be left over.
        if (!savePath.isEmpty()) {
            prompts_->ExpectMessage(mbOk);
        }
    }
    form_->findChild<QAction*>(QStringLiteral("ExitAction"))->trigger();
    QCOMPARE(prompts_->Calls().at(0).caption, QStringLiteral("Выход из программы"));
    QCOMPARE(prompts_->Calls().at(0).buttons, mbYes | mbNo | mbCancel);
    // Closing hides the window without deleting it, as form_ owns it. That is why the model can
    // still be read afterwards.
    QCOMPARE(form_->isVisible(), !closed);
    QCOMPARE(Model().ObjectCount(), uint8_t(3));
}

// Not a check: with SMO_SCREENSHOT set, saves a picture of the window with a small model.
void MainFormTest::Screenshot() {
    const QString target = qEnvironmentVariable("SMO_SCREENSHOT");
    if (target.isEmpty()) {
        QSKIP("SMO_SCREENSHOT not set");
    }
    // Wide enough for the tree and the whole row of objects, the last of which is centred at x =
    // 540.
    form_->resize(1200, 720);
    const uint8_t queue = Place("QueToolButton", QPoint(200, 40));
    const uint8_t c1 = Place("ChanToolButton", QPoint(360, 40));
    const uint8_t c2 = Place("ChanToolButton", QPoint(360, 180));
    const uint8_t out = Place("DispToolButton", QPoint(540, 110));
    Tool("LinkToolButton");
    // A generator feeding a queue with two channels, which both lead to one dispose, while the
    // second also sends to the refusal dispose at index 1.
    const std::pair<uint8_t, uint8_t> links[] = {{0, queue}, {queue, c1}, {queue, c2},
                                                 {c1, out},  {c2, out},   {c2, 1}};
    for (auto [from, to] : links) {
        Click(Centre(from));
        Click(Centre(to));
    }
    Tool("CursorToolButton");
    form_->Tree().OpenEveryGroup();
    form_->Tree().setCurrentItem(TreeItem(tgChannels, QStringLiteral("Канал1")));
    // Lets the pending layout and painting happen before the window is grabbed.
    QApplication::processEvents();
    QVERIFY(form_->grab().save(target));
}

// Supplies main() with an application object and runs the slots listed in the class declaration,
// so the test defined after it is run as well.
QTEST_MAIN(MainFormTest)
void MainFormTest::OpeningPlacesUnplacedObjectsAsSmoRunDoes() {
    // mm1 with every object unplaced. From stream 69 of length 1 the first value of the random
    // source is 53, whose position trunc(53 / 32767 * 500) is 0: the least position, 1, decides.
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    QCOMPARE(LoadModelFile(EXAMPLES_DIR "/mm1.qsf", model, copy), LoadResult::Ok);
    for (uint8_t i = 0; i < model->ObjectCount(); ++i) {
        // An object at zero counts as unplaced, and opening the file gives it a random position of
        // at least 1 on both axes.
        model->Object(i)->x = 0;
        model->Object(i)->y = 0;
    }
    const QString unplaced = TempPath("unplaced.qsf");
    QVERIFY(SaveModelFile(QFile::encodeName(unplaced).toStdString(), *model, nullptr));

    // Set immediately before opening, so that the first values drawn are those for the positions.
    // Whatever drew a number in between would shift the positions and the run after them.
    SetRandomStream(69, 1);
    QVERIFY(form_->OpenFile(unplaced));
    QCOMPARE(Model().Object(0)->x, 1);
    for (uint8_t i = 0; i < Model().ObjectCount(); ++i) {
        QVERIFY(Model().Object(i)->x > 0 && Model().Object(i)->y > 0);
    }
    // The first run after opening, saved with its results, is what smo-run saves.
    Model().factorRun = 0;
    Model().Run();
    const QString fromWindow = TempPath("window.qsf");
    QVERIFY(SaveModelFile(QFile::encodeName(fromWindow).toStdString(), Model(), nullptr));

    const QString fromSmoRun = TempPath("smo-run.qsf");
    QProcess smoRun;
    // Gets the same unplaced file with the same stream and length, so it has to find the same
    // positions and results by itself. SMO_RUN_PATH must be a string literal, as QStringLiteral
    // accepts nothing else.
    smoRun.start(QStringLiteral(SMO_RUN_PATH),
                 {unplaced, QStringLiteral("--stream"), QStringLiteral("69"),
                  QStringLiteral("--stream-length"), QStringLiteral("1"), QStringLiteral("--save"),
                  fromSmoRun});
    // Gives the program up to a minute. The result is also false when it could not be started.
    QVERIFY(smoRun.waitForFinished(60000));
    QCOMPARE(smoRun.exitCode(), 0);
    QFile a(fromWindow);
    QFile b(fromSmoRun);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // The files have to agree byte for byte. A difference shows up as a plain failure, without
    // saying where it lies.
    QVERIFY(a.readAll() == b.readAll());
}

#include "main_form_test.moc"
