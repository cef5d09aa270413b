#include "gui/common/field_check.h"

#include "gui/common/prompts.h"
#include "real_mouse.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

// A window with two checked fields on the first page of a tab widget, a button that takes no
// focus, an ordinary button, a check box and a close button. Field a refuses the text "bad", with
// a real message box when warn_ is set.
class FieldCheckTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { window_.reset(); }
    void LeavingRunsTheCheck_data();
    void LeavingRunsTheCheck();
    void CloseButtonAndActivationDoNotCheck();
    void CheckFocusedForOk();
    void RefusedPressDropsItsRelease();
    void NextClickAfterARealWarning_data();
    void NextClickAfterARealWarning();

private:
    std::unique_ptr<QWidget> window_;
    QTabWidget* tabs_ = nullptr;
    QLineEdit* a_ = nullptr;
    QLineEdit* b_ = nullptr;
    QToolButton* tool_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* push_ = nullptr;
    QPushButton* close_ = nullptr;
    QCheckBox* tick_ = nullptr;
    FieldCheck* checks_ = nullptr;
    Prompts* warn_ = nullptr;
    int checksRun_ = 0;
    int toolClicks_ = 0;
    int pushClicks_ = 0;
    int closeClicks_ = 0;
};

void FieldCheckTest::init() {
    checksRun_ = toolClicks_ = pushClicks_ = closeClicks_ = 0;
    warn_ = nullptr;
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    tabs_ = new QTabWidget;
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    a_ = new QLineEdit;
    b_ = new QLineEdit;
    pageLayout->addWidget(a_);
    pageLayout->addWidget(b_);
    tabs_->addTab(page, QStringLiteral("Первая"));
    tabs_->addTab(new QLabel(QStringLiteral("вторая")), QStringLiteral("Вторая"));
    layout->addWidget(tabs_);
    tool_ = new QToolButton;
    tool_->setFocusPolicy(Qt::NoFocus);
    push_ = new QPushButton(QStringLiteral("Дальше"));
    close_ = new QPushButton(QStringLiteral("Отмена"));
    layout->addWidget(tool_);
    layout->addWidget(push_);
    layout->addWidget(close_);
    tick_ = new QCheckBox(QStringLiteral("Флажок"));
    layout->addWidget(tick_);
    list_ = new QListWidget;
    list_->addItems({QStringLiteral("один"), QStringLiteral("два")});
    list_->setCurrentRow(0);
    layout->addWidget(list_);
    connect(tool_, &QToolButton::clicked, this, [this] { ++toolClicks_; });
    connect(push_, &QPushButton::clicked, this, [this] { ++pushClicks_; });
    connect(close_, &QPushButton::clicked, this, [this] { ++closeClicks_; });

    checks_ = new FieldCheck(window_.get());
    checks_->Add(a_, [this] {
        ++checksRun_;
        if (a_->text() != QStringLiteral("bad")) {
            return true;
        }
        if (warn_ != nullptr) {
            warn_->Message(window_.get(), MessageIcon::Warning, QStringLiteral("Предупреждение"),
                           QStringLiteral("Плохо"), mbOk);
        }
        return false;
    });
    checks_->Add(b_, [] { return true; });
    checks_->AddCloseButton(close_);

    window_->show();
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    a_->setFocus();
}

void FieldCheckTest::LeavingRunsTheCheck_data() {
    QTest::addColumn<QString>("text");
    // 0 Tab, 1 click on b, 2 push button, 3 tool button, 4 tab, 5 list item
    QTest::addColumn<int>("leave");
    QTest::addColumn<bool>("accepted");
    for (int leave = 0; leave < 6; ++leave) {
        const QByteArray how = QList<QByteArray>{"tab key",     "click field", "push button",
                                                 "tool button", "tab page",    "list item"}
                                   .at(leave);
        QTest::newRow(("good, " + how).constData()) << QStringLiteral("good") << leave << true;
        QTest::newRow(("bad, " + how).constData()) << QStringLiteral("bad") << leave << false;
    }
}

void FieldCheckTest::LeavingRunsTheCheck() {
    QFETCH(QString, text);
    QFETCH(int, leave);
    QFETCH(bool, accepted);
    a_->setText(text);
    switch (leave) {
    case 0:
        QTest::keyClick(a_, Qt::Key_Tab);
        break;
    case 1:
        QTest::mouseClick(b_, Qt::LeftButton);
        break;
    case 2:
        QTest::mouseClick(push_, Qt::LeftButton);
        break;
    case 3:
        QTest::mouseClick(tool_, Qt::LeftButton);
        break;
    case 4: {
        QTabBar* bar = tabs_->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        break;
    }
    case 5:
        // The release of a refused press must not reach the list either.
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {},
                          list_->visualItemRect(list_->item(1)).center());
        break;
    }
    if (!accepted) {
        QCOMPARE(checksRun_, 1);
        // The focus is back and the click that left the field never arrived.
        QCOMPARE(QApplication::focusWidget(), a_);
        // The refused text is selected, so typing replaces it.
        QApplication::processEvents();
        QCOMPARE(a_->selectedText(), text);
        QTest::keyClicks(a_, "ok");
        QCOMPARE(a_->text(), QStringLiteral("ok"));
        QCOMPARE(pushClicks_ + toolClicks_, 0);
        QCOMPARE(tabs_->currentIndex(), 0);
        QCOMPARE(list_->currentRow(), 0);
        return;
    }
    // A page change may check the accepted value once more as it moves the focus.
    QVERIFY(checksRun_ >= 1);
    QCOMPARE(pushClicks_, leave == 2 ? 1 : 0);
    QCOMPARE(toolClicks_, leave == 3 ? 1 : 0);
    QCOMPARE(tabs_->currentIndex(), leave == 4 ? 1 : 0);
    QCOMPARE(list_->currentRow(), leave == 5 ? 1 : 0);
}

void FieldCheckTest::CloseButtonAndActivationDoNotCheck() {
    a_->setText(QStringLiteral("bad"));
    QTest::mouseClick(close_, Qt::LeftButton);
    QCOMPARE(closeClicks_, 1);
    QCOMPARE(QApplication::focusWidget(), a_);

    // Another window becoming active (as a message box does) is not leaving the field.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    window_->close();
    QCOMPARE(checksRun_, 0);
}

void FieldCheckTest::CheckFocusedForOk() {
    a_->setText(QStringLiteral("bad"));
    QVERIFY(!checks_->CheckFocused());
    QCOMPARE(QApplication::focusWidget(), a_);
    a_->setText(QStringLiteral("fine"));
    QVERIFY(checks_->CheckFocused());
    b_->setFocus();
    a_->setText(QStringLiteral("bad"));
    QVERIFY(checks_->CheckFocused());
    QCOMPARE(checksRun_, 3);
}

QTEST_MAIN(FieldCheckTest)

// An item view remembers the item pressed last; a release after a refused press would click it
// again, so the release goes with the press.
void FieldCheckTest::RefusedPressDropsItsRelease() {
    int listClicks = 0;
    connect(list_, &QListWidget::clicked, this, [&listClicks] { ++listClicks; });
    const QPoint second = list_->visualItemRect(list_->item(1)).center();
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(listClicks, 1);
    a_->setFocus();
    a_->setText(QStringLiteral("bad"));
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(checksRun_, 2);
    QCOMPARE(QApplication::focusWidget(), a_);
    QCOMPARE(listClicks, 1);
}

void FieldCheckTest::NextClickAfterARealWarning_data() {
    QTest::addColumn<int>("target"); // 0 push button, 1 check box, 2 tool button, 3 list item
    QTest::newRow("push button") << 0;
    QTest::newRow("check box") << 1;
    QTest::newRow("tool button without focus") << 2;
    QTest::newRow("list item") << 3;
}

// The release of a click refused with a real warning comes while the box is up and is lost; the
// next click on the same control after the value is mended must act as a whole click.
void FieldCheckTest::NextClickAfterARealWarning() {
    QFETCH(int, target);
    QtPrompts prompts;
    warn_ = &prompts;
    int listClicks = 0;
    connect(list_, &QListWidget::clicked, this, [&listClicks] { ++listClicks; });
    QWidget* const widgets[] = {push_, tick_, tool_, list_->viewport()};
    QWidget* widget = widgets[target];
    const QPoint pos = target == 3   ? list_->visualItemRect(list_->item(1)).center()
                       : target == 1 ? QPoint(6, tick_->height() / 2)
                                     : QPoint();
    a_->setText(QStringLiteral("bad"));
    QCOMPARE(RealClick(widget, pos), QStringList{QStringLiteral("Плохо")});
    QCOMPARE(QApplication::focusWidget(), a_);
    QApplication::processEvents();
    QCOMPARE(a_->selectedText(), QStringLiteral("bad"));
    QCOMPARE(pushClicks_ + toolClicks_ + listClicks, 0);
    QVERIFY(!tick_->isChecked());
    QCOMPARE(list_->currentRow(), 0);

    a_->setText(QStringLiteral("good"));
    QCOMPARE(RealClick(widget, pos), QStringList());
    QCOMPARE(pushClicks_, target == 0 ? 1 : 0);
    QCOMPARE(tick_->isChecked(), target == 1);
    QCOMPARE(toolClicks_, target == 2 ? 1 : 0);
    QCOMPARE(listClicks, target == 3 ? 1 : 0);
    QCOMPARE(list_->currentRow(), target == 3 ? 1 : 0);
    QVERIFY(!push_->isDown() && !tick_->isDown() && !tool_->isDown());
}

#include "field_check_test.moc"
