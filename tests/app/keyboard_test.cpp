// The commands a desktop program keeps on keys: Ctrl+N, Ctrl+O, Ctrl+S and F1 in the main window,
// F5 for a run in the experiment window, where the run button is offered.
#include "engine/queuing_system.h"
#include "gui/editor/about_form.h"
#include "gui/editor/main_form.h"
#include "gui/experiment/dependencies_page.h"
#include "gui/experiment/experiments_form.h"
#include "recording_prompts.h"
#include "stat/random_stat.h"

#include <QApplication>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include <memory>

using Kind = RecordingPrompts::Kind;

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void MainWindowKeys();
    void ToolButtonsByTab();
    void RunKey_data();
    void RunKey();

private:
    RecordingPrompts prompts_;
    std::unique_ptr<TMainForm> main_;
    TResultsForm* results_ = nullptr;
};

void KeyboardTest::init() {
    ResetRandomSource();
    prompts_.Clear();
    main_ = std::make_unique<TMainForm>(prompts_);
    results_ = new TResultsForm(prompts_, *main_, nullptr, main_.get());
    results_->SetDependenciesPage(new TDependenciesPage(*results_));
    MainFormWindows windows;
    windows.about = new TAboutForm(main_.get());
    main_->SetWindows(std::move(windows));
    main_->show();
    QApplication::setActiveWindow(main_.get());
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));
}

void KeyboardTest::cleanup() {
    if (results_->isVisible()) {
        results_->done(QDialog::Rejected);
    }
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    main_.reset();
}

void KeyboardTest::MainWindowKeys() {
    // Ctrl+N asks whether to save the model it replaces.
    prompts_.ExpectMessage(mbNo);
    QTest::keyClick(main_.get(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(prompts_.CallsOf(Kind::Message).size(), std::size_t(1));
    // Ctrl+O asks for a file, Ctrl+S for a name to save an unnamed model under.
    prompts_.ExpectOpenFile(QString());
    QTest::keyClick(main_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(prompts_.CallsOf(Kind::OpenFile).size(), std::size_t(1));
    prompts_.ExpectSaveFile(QString());
    QTest::keyClick(main_.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompts_.CallsOf(Kind::SaveFile).size(), std::size_t(1));
    // F1 opens the About box.
    prompts_.ExpectDialog([](QDialog& dialog) { dialog.reject(); });
    QTest::keyClick(main_.get(), Qt::Key_F1);
    const auto dialogs = prompts_.CallsOf(Kind::Dialog);
    QCOMPARE(dialogs.size(), std::size_t(1));
    QCOMPARE(dialogs.front().dialogClass, QStringLiteral("TAboutForm"));
    QCOMPARE(prompts_.Pending(), 0);
}

void KeyboardTest::ToolButtonsByTab() {
    // Tab goes through the toolbar's buttons, and Space presses the one with the focus.
    auto* generator = main_->findChild<QToolButton*>(QStringLiteral("GenToolButton"));
    QVERIFY(generator != nullptr);
    QVERIFY(!generator->isChecked());
    for (int i = 0; i < 40 && QApplication::focusWidget() != generator; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main_.get(),
                        Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), generator);
    QTest::keyClick(generator, Qt::Key_Space);
    QVERIFY(generator->isChecked());
    // A click chooses a tool without taking the focus from where it was.
    auto* pointer = main_->findChild<QToolButton*>(QStringLiteral("CursorToolButton"));
    QTest::mouseClick(pointer, Qt::LeftButton);
    QVERIFY(pointer->isChecked());
    QCOMPARE(QApplication::focusWidget(), generator);
}

void KeyboardTest::RunKey_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("runs");
    QTest::newRow("planning: no run button") << int(TResultsForm::pgPlanning) << false;
    QTest::newRow("indicators") << int(TResultsForm::pgIndicators) << true;
    QTest::newRow("distributions") << int(TResultsForm::pgDistributions) << true;
}

void KeyboardTest::RunKey() {
    QFETCH(int, page);
    QFETCH(bool, runs);
    CQueuingSystem& model = main_->Model();
    model.stopByTime = 1;
    model.timeLimit = 50.0f;
    results_->show();
    QApplication::setActiveWindow(results_);
    QVERIFY(QTest::qWaitForWindowActive(results_));
    results_->PageControl->setCurrentIndex(page);
    QTest::keyClick(results_, Qt::Key_F5);
    // The key clicks the button, which runs once its press has shown.
    QTRY_COMPARE_WITH_TIMEOUT(model.resultsPresent != 0, runs, 2000);
    QTest::qWait(300);
    QCOMPARE(model.resultsPresent != 0, runs);
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
