// Every control of every window has a name a screen reader can say: the windows are wired as at
// start-up, an example model is opened, each window is shown in turn and its widget tree is walked
// through the accessibility interfaces, which give what the desktop's accessibility bus reads.
#include "engine/queuing_system.h"
#include "gui/common/dlaw_form.h"
#include "gui/editor/about_form.h"
#include "gui/editor/add_object_form.h"
#include "gui/editor/main_form.h"
#include "gui/editor/objects_form.h"
#include "gui/experiment/dependencies_page.h"
#include "gui/experiment/experiments_form.h"
#include "gui/experiment/run_progress_form.h"
#include "gui/experiment/table_form.h"
#include "gui/experiment/theory_form.h"
#include "gui/report/report_form.h"
#include "recording_prompts.h"
#include "stat/random_stat.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest/QTest>

#include <memory>

namespace {

// A widget a person works with or reads a value from. The parts of such a widget (a spin box's
// field, a list's scroll bars, a table's headers) are spoken as part of it.
bool IsControl(const QWidget* w) {
    // Frames around controls take the focus only to pass it on.
    if (w->isWindow() || qobject_cast<const QScrollBar*>(w) != nullptr ||
        qobject_cast<const QTabWidget*>(w) != nullptr ||
        qobject_cast<const QScrollArea*>(w) != nullptr ||
        qobject_cast<const QGroupBox*>(w) != nullptr) {
        return false;
    }
    return qobject_cast<const QAbstractButton*>(w) != nullptr ||
           qobject_cast<const QComboBox*>(w) != nullptr ||
           qobject_cast<const QLineEdit*>(w) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
           qobject_cast<const QTextEdit*>(w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<const QAbstractSlider*>(w) != nullptr ||
           qobject_cast<const QAbstractItemView*>(w) != nullptr ||
           qobject_cast<const QTabBar*>(w) != nullptr ||
           qobject_cast<const QProgressBar*>(w) != nullptr ||
           qobject_cast<const QGraphicsView*>(w) != nullptr || (w->focusPolicy() & Qt::TabFocus);
}

bool InsideControl(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p != nullptr && !p->isWindow();
         p = p->parentWidget()) {
        if (IsControl(p)) {
            return true;
        }
    }
    return false;
}

// What a screen reader says for the control. A list to choose from says its chosen entry as its
// name on this desktop, so its caption comes from a label tied to it or its own name, the name
// being what it says while empty.
bool Named(QWidget* w) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
    if (accessible == nullptr) {
        return false;
    }
    if (qobject_cast<const QComboBox*>(w) != nullptr) {
        return !w->accessibleName().trimmed().isEmpty() ||
               !accessible->relations(QAccessible::Label).isEmpty();
    }
    return !accessible->text(QAccessible::Name).trimmed().isEmpty();
}

QString Describe(const QWidget* w) {
    const QWidget* window = w->window();
    QString path = w->metaObject()->className();
    if (!w->objectName().isEmpty()) {
        path += QLatin1Char(' ') + w->objectName();
    }
    for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        if (!p->objectName().isEmpty()) {
            path = p->objectName() + QLatin1Char('/') + path;
        }
    }
    return window->objectName() + QStringLiteral(": ") + path;
}

// The controls of the window whose accessible name is empty; the windows it owns are checked
// on their own.
QStringList NamelessControls(QWidget* window) {
    QStringList nameless;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        // Qt's own parts (a tab widget's bar, a tool bar's extension button) are named by Qt
        // or through the widget they belong to.
        if (w->window() != window || w->objectName().startsWith(QLatin1String("qt_")) ||
            !IsControl(w) || InsideControl(w)) {
            continue;
        }
        if (!Named(w)) {
            nameless << Describe(w);
        }
    }
    nameless.removeDuplicates();
    return nameless;
}

} // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void EveryControlIsNamed_data();
    void EveryControlIsNamed();
    void NamelessControlIsFound();

private:
    RecordingPrompts prompts_;
    std::unique_ptr<TMainForm> main_;
    TDLawForm* law_ = nullptr;
    TResultsForm* results_ = nullptr;
    TAccumulatorForm* objects_ = nullptr;
    TAddObjectForm* addObject_ = nullptr;
    TAboutForm* about_ = nullptr;
    TTableForm* table_ = nullptr;
    TTheoryForm* theory_ = nullptr;
    TReportForm* report_ = nullptr;
};

void AccessibleNamesTest::init() {
    ResetRandomSource();
    prompts_.Clear();
    // Wired as at start-up.
    main_ = std::make_unique<TMainForm>(prompts_);
    law_ = new TDLawForm(prompts_, main_.get());
    results_ = new TResultsForm(prompts_, *main_, law_, main_.get());
    results_->SetDependenciesPage(new TDependenciesPage(*results_));
    addObject_ = new TAddObjectForm(prompts_, main_.get());
    objects_ = new TAccumulatorForm(prompts_, *law_, main_.get());
    about_ = new TAboutForm(main_.get());
    table_ = new TTableForm(prompts_, main_.get());
    results_->SetTableWindow(table_);
    theory_ = new TTheoryForm(prompts_, *main_, main_.get());
    report_ = new TReportForm(prompts_, *main_, main_.get());
    QVERIFY(main_->OpenFile(QStringLiteral(EXAMPLES_DIR "/factor_devices.qsf")));
    main_->show();
}

void AccessibleNamesTest::cleanup() {
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    main_.reset();
}

void AccessibleNamesTest::EveryControlIsNamed_data() {
    QTest::addColumn<QString>("window");
    // The object dialog once per kind it edits: each kind shows other panels.
    for (const char* w :
         {"main", "experiment planning", "experiment indicators", "experiment distributions",
          "experiment dependencies", "law", "object generator", "object queue", "object channel",
          "object dispose", "object request type", "add object", "about", "table", "theory",
          "report", "progress"}) {
        QTest::newRow(w) << QString::fromLatin1(w);
    }
}

void AccessibleNamesTest::EveryControlIsNamed() {
    QFETCH(QString, window);
    CQueuingSystem& model = main_->Model();
    const auto objectOfKind = [&model](uint8_t kind) {
        for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
            if (model.Object(i)->kind == kind) {
                return i;
            }
        }
        return uint8_t(255);
    };
    QWidget* shown = main_.get();
    if (window.startsWith(QLatin1String("experiment"))) {
        static const QStringList pages = {
            QStringLiteral("experiment planning"), QStringLiteral("experiment indicators"),
            QStringLiteral("experiment distributions"), QStringLiteral("experiment dependencies")};
        results_->show();
        results_->PageControl->setCurrentIndex(int(pages.indexOf(window)));
        shown = results_;
    } else if (window == QLatin1String("law")) {
        shown = law_;
    } else if (window.startsWith(QLatin1String("object"))) {
        static const QStringList kinds = {
            QStringLiteral("object generator"), QStringLiteral("object queue"),
            QStringLiteral("object channel"), QStringLiteral("object dispose")};
        static constexpr uint8_t codes[] = {okGenerator, okQueue, okChannel, okDispose};
        const qsizetype kind = kinds.indexOf(window);
        if (kind >= 0) {
            const uint8_t object = objectOfKind(codes[kind]);
            QVERIFY(object != 255);
            objects_->Prepare(model, object, 255);
        } else {
            objects_->Prepare(model, 255, 0);
        }
        shown = objects_;
    } else if (window == QLatin1String("add object")) {
        shown = addObject_;
    } else if (window == QLatin1String("about")) {
        shown = about_;
    } else if (window == QLatin1String("table")) {
        shown = table_;
    } else if (window == QLatin1String("theory")) {
        shown = theory_;
    } else if (window == QLatin1String("report")) {
        shown = report_;
    } else if (window == QLatin1String("progress")) {
        shown = results_->Progress;
    }
    shown->show();
    QApplication::processEvents();
    const QStringList nameless = NamelessControls(shown);
    shown->hide();
    if (results_->isVisible()) {
        results_->done(QDialog::Rejected);
    }
    // Qt Test cuts a long failure text short, so the list goes to the log whole.
    for (const QString& control : nameless) {
        qWarning("without a name: %s", qPrintable(control));
    }
    QVERIFY2(nameless.isEmpty(),
             qPrintable(QStringLiteral("%1 controls without a name, the first: %2")
                            .arg(nameless.size())
                            .arg(nameless.value(0))));
}

void AccessibleNamesTest::NamelessControlIsFound() {
    // A button with only a picture and a field without a caption are what the check is for.
    QWidget window;
    window.setObjectName(QStringLiteral("Probe"));
    auto* button = new QToolButton(&window);
    button->setObjectName(QStringLiteral("PictureOnly"));
    button->setToolTip(QStringLiteral("Открыть проект"));
    auto* field = new QLineEdit(&window);
    field->setObjectName(QStringLiteral("NoCaption"));
    // A list says its chosen entry, which tells nothing of what is chosen there.
    auto* list = new QComboBox(&window);
    list->setObjectName(QStringLiteral("EntryOnly"));
    list->addItem(QStringLiteral("Сток1"));
    QCOMPARE(NamelessControls(&window),
             QStringList({QStringLiteral("Probe: QToolButton PictureOnly"),
                          QStringLiteral("Probe: QLineEdit NoCaption"),
                          QStringLiteral("Probe: QComboBox EntryOnly")}));
    button->setAccessibleName(QStringLiteral("Открыть проект"));
    field->setAccessibleName(QStringLiteral("Название"));
    (new QLabel(QStringLiteral("Сток отказов:"), &window))->setBuddy(list);
    QVERIFY(NamelessControls(&window).isEmpty());
}

QTEST_MAIN(AccessibleNamesTest)
#include "accessible_names_test.moc"
