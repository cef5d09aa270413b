// The drawing as a screen reader or a test robot sees it: one child per object, named and placed
// as drawn, and the current object (clicked, placed or chosen with the arrow keys) told.
#include "engine/queuing_system.h"
#include "gui/editor/main_form.h"
#include "gui/editor/qsview.h"
#include "recording_prompts.h"
#include "stat/random_stat.h"

#include <QAccessible>
#include <QApplication>
#include <QToolButton>
#include <QtTest/QTest>

#include <memory>

// Every test starts from a freshly opened copy of the mm1 example in a real window, asks Qt for
// the accessible interface of the drawing and compares it with the model held by the form. Input
// goes in as mouse clicks and key presses on the drawing.
class SchemeAccessibleTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ObjectsAreChildren();
    void CurrentObjectFollowsClicksAndKeys();
    void KeysActOnCurrentObject();

private:
    // Looked up by object name at each call, so no pointer to the widget is kept when init
    // replaces the form.
    SchemeImage* Drawing() const {
        return form_->findChild<SchemeImage*>(QStringLiteral("Image1"));
    }
    QAccessibleInterface* Scheme() const {
        return QAccessible::queryAccessibleInterface(Drawing());
    }
    // An object's x and y are its top left corner and its picture is 48 by 48, so 24 more each way
    // is the middle: an object at (100, 60) gives (124, 84). The point is local to the drawing, as
    // mouseClick wants it.
    QPoint Centre(uint8_t i) const {
        const CQSObject* o = form_->Model().Object(i);
        return QPoint(o->x + 24, o->y + 24);
    }
    void Tool(const char* name) {
        QTest::mouseClick(form_->findChild<QToolButton*>(QString::fromLatin1(name)),
                          Qt::LeftButton);
    }

    RecordingPrompts prompts_;
    std::unique_ptr<TMainForm> form_;
    // Indexes passed to the edit callback, in order of the calls.
    QList<uint8_t> edited_;
};

void SchemeAccessibleTest::init() {
    ResetRandomSource();
    prompts_.Clear();
    edited_.clear();
    form_ = std::make_unique<TMainForm>(prompts_);
    MainFormWindows windows;
    // Stands in for the edit window: it notes which object was to be edited and returns false
    // without opening anything.
    windows.editObject = [this](uint8_t object) {
        edited_ << object;
        return false;
    };
    form_->SetWindows(std::move(windows));
    QVERIFY(form_->OpenFile(QStringLiteral(EXAMPLES_DIR "/mm1.qsf")));
    form_->resize(1000, 700);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void SchemeAccessibleTest::cleanup() {
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    form_.reset();
}

void SchemeAccessibleTest::ObjectsAreChildren() {
    QAccessibleInterface* scheme = Scheme();
    QVERIFY(scheme != nullptr);
    QCOMPARE(scheme->role(), QAccessible::Canvas);
    QCOMPARE(scheme->text(QAccessible::Name), QStringLiteral("Схема модели"));
    const CQueuingSystem& model = form_->Model();
    QCOMPARE(scheme->childCount(), int(model.ObjectCount()));
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        QAccessibleInterface* child = scheme->child(i);
        QVERIFY(child != nullptr);
        QCOMPARE(child->text(QAccessible::Name), QString::fromStdString(model.Object(i)->name));
        // Accessible rectangles are in screen coordinates, hence the mapping from the drawing's
        // own.
        QCOMPARE(child->rect(),
                 QRect(Drawing()->mapToGlobal(QPoint(model.Object(i)->x, model.Object(i)->y)),
                       QSize(48, 48)));
        // Index to child and back must agree, and so must the search by screen point.
        QCOMPARE(scheme->indexOfChild(child), int(i));
        QCOMPARE(scheme->childAt(child->rect().center().x(), child->rect().center().y()), child);
        // The same object keeps the same interface.
        QCOMPARE(scheme->child(i), child);
    }
    // Taken while the model is still as loaded. After the deletion below the same number serves as
    // a position, not as the queue.
    const uint8_t queue = model.ObjectIndex("Очередь");
    QCOMPARE(scheme->child(queue)->text(QAccessible::Description),
             QStringLiteral("Накопитель, заявки уходят в: Прибор"));
    QCOMPARE(scheme->child(model.ObjectIndex("Сток отказов"))->text(QAccessible::Description),
             QStringLiteral("Сток отказов"));

    // A placed object is one more child; a deleted one is gone.
    Tool("QueToolButton");
    QTest::mouseClick(Drawing(), Qt::LeftButton, {}, QPoint(400, 300));
    QCOMPARE(scheme->childCount(), int(model.ObjectCount()));
    // A new object goes to the end of the model, so it is the last child.
    QCOMPARE(scheme->child(scheme->childCount() - 1)->text(QAccessible::Name),
             QStringLiteral("Накопитель1"));
    // The answer is queued first because the confirmation is asked inside the next call.
    prompts_.ExpectMessage(mbYes);
    form_->ConfirmDeleteObject(queue);
    QCOMPARE(scheme->childCount(), int(form_->Model().ObjectCount()));
    // Objects after the deleted one move down by one, so the queue's old index now leads to the
    // channel.
    QCOMPARE(scheme->child(queue)->text(QAccessible::Name), QStringLiteral("Прибор"));
}

void SchemeAccessibleTest::CurrentObjectFollowsClicksAndKeys() {
    QAccessibleInterface* scheme = Scheme();
    const CQueuingSystem& model = form_->Model();
    QCOMPARE(scheme->focusChild(), nullptr);
    QCOMPARE(scheme->text(QAccessible::Description), QString());

    const uint8_t channel = model.ObjectIndex("Прибор");
    QTest::mouseClick(Drawing(), Qt::LeftButton, {}, Centre(channel));
    QCOMPARE(scheme->focusChild(), scheme->child(channel));
    QCOMPARE(scheme->text(QAccessible::Description),
             QStringLiteral("Текущий объект: Канал Прибор"));
    QVERIFY(scheme->child(channel)->state().selected);
    // A click on empty room keeps the current object.
    QTest::mouseClick(Drawing(), Qt::LeftButton, {}, QPoint(590, 390));
    QCOMPARE(scheme->focusChild(), scheme->child(channel));

    Drawing()->setFocus();
    QTest::keyClick(Drawing(), Qt::Key_Right);
    QCOMPARE(scheme->focusChild(), scheme->child(channel + 1));
    QVERIFY(scheme->focusChild()->state().focused);
    // Two steps back from channel + 1 end at channel - 1, which tells a real move left from a mere
    // return to the start.
    QTest::keyClick(Drawing(), Qt::Key_Left);
    QTest::keyClick(Drawing(), Qt::Key_Left);
    QCOMPARE(scheme->focusChild(), scheme->child(channel - 1));
    // Round at the ends.
    Drawing()->SetCurrent(0);
    QTest::keyClick(Drawing(), Qt::Key_Up);
    QCOMPARE(scheme->focusChild(), scheme->child(model.ObjectCount() - 1));

    // In link mode the picked source is told beside the current object.
    Tool("LinkToolButton");
    const uint8_t queue = model.ObjectIndex("Очередь");
    // The first click in link mode does two things: it makes the queue current and picks it as the
    // source.
    QTest::mouseClick(Drawing(), Qt::LeftButton, {}, Centre(queue));
    QCOMPARE(scheme->text(QAccessible::Description),
             QStringLiteral("Текущий объект: Накопитель Очередь; источник связи: Очередь"));
    QVERIFY(scheme->child(queue)->state().selected);
    // A new model has no current object.
    form_->NewModel(true);
    QCOMPARE(scheme->focusChild(), nullptr);
}

void SchemeAccessibleTest::KeysActOnCurrentObject() {
    const CQueuingSystem& model = form_->Model();
    const uint8_t queue = model.ObjectIndex("Очередь");
    const uint8_t channel = model.ObjectIndex("Прибор");
    const uint8_t exit = model.ObjectIndex("Выход");
    Drawing()->setFocus();
    // Enter without a current object does nothing.
    QTest::keyClick(Drawing(), Qt::Key_Return);
    QVERIFY(edited_.isEmpty());
    Drawing()->SetCurrent(channel);
    QTest::keyClick(Drawing(), Qt::Key_Return);
    QCOMPARE(edited_, QList<uint8_t>{channel});

    // In link mode Enter on two objects links them, as two clicks do.
    CQueuingSystem& m = form_->Model();
    // The example already has this link. It is removed first, so that finding it again below
    // proves that the keys made it.
    QCOMPARE(m.RemoveLink(queue, channel), uint8_t(0));
    Tool("LinkToolButton");
    Drawing()->SetCurrent(queue);
    // Space picks the source and Return the target, so both keys are covered. Moving the current
    // object between them must not drop the picked source.
    QTest::keyClick(Drawing(), Qt::Key_Space);
    Drawing()->SetCurrent(channel);
    QTest::keyClick(Drawing(), Qt::Key_Return);
    QCOMPARE(m.Object(queue)->receivers, std::vector<uint8_t>{channel});
    // The list has not grown: in link mode Enter links and does not open the editing.
    QCOMPARE(edited_, QList<uint8_t>{channel});

    // The menu key opens the object's menu.
    Tool("CursorToolButton");
    Drawing()->SetCurrent(exit);
    // The choice made in the menu leads to the same edit callback as Enter, so exit joins the list
    // below.
    prompts_.ExpectMenuChoice(QStringLiteral("Свойства объекта"));
    QTest::keyClick(Drawing(), Qt::Key_Menu);
    // Zero means that the queued menu choice was used, so the menu did open.
    QCOMPARE(prompts_.Pending(), 0);
    QCOMPARE(edited_, (QList<uint8_t>{channel, exit}));
}

QTEST_MAIN(SchemeAccessibleTest)
#include "scheme_accessible_test.moc"
