/*
 * Drives the dependencies page of the experiment window through its own widgets, over a small
 * queuing model built anew for each test. A test first prepares the model, with Plan for the
 * experiment to come or with usedFactor and Record for results already obtained, and then calls
 * Open, since the page reads the model in WindowOpened. Then it types, clicks or chooses, and
 * compares the model's plan and responses, the widgets and the chart. Dialogs go to the recording
 * prompts: an answer must be queued before the action that asks for it, and cleanup fails the test
 * on an unexpected prompt.
 */
#include "gui/experiment/dependencies_page.h"

#include "analysis/application_data.h"
#include "engine/queuing_system.h"
#include "gui/experiment/table_form.h"
#include "recording_prompts.h"
#include "type_text.h"

#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QValueAxis>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {

// The context the experiment window gives its pages, over a model of the test.
class TestContext final : public ExperimentContext {
public:
    // The prompts are kept by reference and must outlive the context. The test class declares them
    // before it for that reason.
    explicit TestContext(RecordingPrompts& prompts) : prompts_(prompts), table_(prompts) {}

    Prompts& Dialogs() const override { return prompts_; }
    QWidget* DialogParent() const override { return nullptr; }
    CQueuingSystem& Model() const override { return model_; }
    // Null goes together with the Absent state below: there is no copy of the experiment, just the
    // model itself.
    CQueuingSystem* ExperimentCopy() const override { return nullptr; }
    ExperimentCopyState CopyState() const override { return ExperimentCopyState::Absent; }
    TTableForm* TableWindow() const override { return &table_; }
    // Counted so that a test can tell that the page asked its window to refresh the buttons.
    void UpdateBottomButtons() override { ++updates; }

    int updates = 0;

private:
    RecordingPrompts& prompts_;
    // The accessors above are const but hand out the model and the table for changing, hence
    // mutable here and below.
    mutable CQueuingSystem model_;
    mutable TTableForm table_;
};

// Objects: 0 refusal dispose, 1 generator (uniform interval), 2 queue, 3 channel (service law
// uniform for A, normal for B), 4 dispose. Request types A and B.
void BuildModel(CQueuingSystem& m) {
    // Types are numbered in order of adding: A is 0 and B is 1. These numbers index the service
    // laws and the type probabilities below.
    m.AddRequestType("A");
    m.AddRequestType("B");
    // Must exist before the next line can name it, and being added first gives it index 0. The
    // tests use object indexes directly, so the order of the Add calls here must not change.
    m.AddDispose("Сток отказов");
    m.SetRefusalDispose("Сток отказов");
    CGenerator* generator = m.AddGenerator("Генератор1");
    generator->intervalLaw = DLaw{lkUniform, 1.0f, 3.0f};
    // The generator issues type A alone, with probability 1. B is there for the type lists and for
    // its different service law.
    generator->AddType(0);
    generator->typeProbs[0] = 1.0f;
    m.AddQueue("Накопитель1");
    CChannel* channel = m.AddChannel("Канал1");
    channel->serviceLaws[0] = DLaw{lkUniform, 0.5f, 2.5f};
    channel->serviceLaws[1] = DLaw{lkNormal, 1.0f, 0.2f};
    m.AddDispose("Сток1");
    // Links take object indexes: generator to queue, queue to channel, channel to dispose.
    m.AddLink(1, 2);
    m.AddLink(2, 3);
    m.AddLink(3, 4);
    m.stopByTime = 1;
    m.timeLimit = 200.0f;
}

// Writes the plan straight into the model, past the checks of the page, so a test can also start
// from values the page would round, such as 2.6 devices.
void Plan(CQueuingSystem& m, uint8_t object, uint8_t type, uint8_t code, float start, float step,
          uint8_t levels) {
    m.factor.object = object;
    m.factor.requestType = type;
    m.factor.parameter = code;
    m.factor.start = start;
    m.factor.step = step;
    m.factor.levels = levels;
}

// Marks a response as recorded by an experiment with the given plan.
void Record(CQueuingSystem& m, uint8_t object, uint8_t type, uint8_t indicator,
            std::vector<float> values) {
    // Null is taken to mean that the model already has this response. It is then looked up, and
    // its values are replaced.
    CDependInfo* response = m.AddResponse(object, type, indicator);
    if (response == nullptr) {
        response = m.Response(uint32_t(m.responses.Find(object, type, indicator)));
    }
    // One value for each level. The plan they belong to, usedFactor, is set by the caller, with as
    // many levels as there are values.
    response->values = std::move(values);
}

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    return items;
}

QStringList Entries(const QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        entries << list->item(i)->text();
    }
    return entries;
}

// As the user picks an entry of a drop-down list.
void Choose(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    // A failure here leaves just this helper: the test is marked as failed, but its next lines
    // still run.
    QVERIFY2(i >= 0, qPrintable(text));
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand. It goes out even if the entry was current already.
    box->setCurrentIndex(i);
    emit box->activated(i);
}

bool LegendShows(QChart* chart, QLineSeries* series) {
    // A series counts as shown if it has a marker and that marker is visible. A series without
    // markers gives an empty list, and front must not be called on it.
    const QList<QLegendMarker*> markers = chart->legend()->markers(series);
    return !markers.isEmpty() && markers.front()->isVisible();
}

const QString kDevices = QStringLiteral("Число устройств");

} // namespace

class DependenciesPageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void FactorListsFollowTheLaws_data();
    void FactorListsFollowTheLaws();
    void OpeningRoundsALoadedIntegerPlan();
    void ChoosingATypeRebuildsTheFactorList();
    void StartValueKeepsTheDevicesWithin255();
    void StepField_data();
    void StepField();
    void RejectedFieldKeepsThePlanAndTheFocus_data();
    void RejectedFieldKeepsThePlanAndTheFocus();
    void LevelsShrinkTheStep();
    void ResponseSelectorsFollowTheObject();
    void AddingAndRemovingResponses();
    void PlotsAtMostThreeSelectedResponses();
    void UnrecordedResponseIsListedButNotPlotted();
    void AxesReadRoundAndKeepEndPointsWhole_data();
    void AxesReadRoundAndKeepEndPointsWhole();
    void TopLabelClearOfTheLegendAndWholeTicksForAWholeFactor_data();
    void TopLabelClearOfTheLegendAndWholeTicksForAWholeFactor();
    void FactorExperimentIsPlotted();
    void TableOfDependencies();
    void ChartColoursThroughTheColourDialog();
    void SaveAndCopyTheCharts();

private:
    // A missing widget ends the whole run with its name, so callers use the result without a null
    // check.
    template <typename T> T* Find(const char* name) const {
        T* widget = page_->findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            qFatal("no widget %s", name);
        }
        return widget;
    }
    CQueuingSystem& Model() const { return context_->Model(); }
    void Open();

    RecordingPrompts prompts_;
    std::unique_ptr<TestContext> context_;
    // Has no parent widget and is owned by hand: made in init, deleted in cleanup.
    TDependenciesPage* page_ = nullptr;
};

void DependenciesPageTest::init() {
    prompts_.Clear();
    // The formatter is shared by the whole program, and the tests compare texts such as 0.25, so
    // the separator is set anew before each test.
    Formatter().SetSeparator('.');
    context_ = std::make_unique<TestContext>(prompts_);
    BuildModel(context_->Model());
    page_ = new TDependenciesPage(*context_);
    page_->resize(720, 460);
}

void DependenciesPageTest::cleanup() {
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    // The page goes before the context it was built on.
    delete page_;
    page_ = nullptr;
    context_.reset();
}

void DependenciesPageTest::Open() {
    page_->show();
    QApplication::setActiveWindow(page_);
    // Widgets get and lose keyboard focus properly just in an active window, and the field tests
    // depend on that: leaving a field is what makes the page take its text.
    QVERIFY(QTest::qWaitForWindowActive(page_));
    // Fills the page from the model, so what a test wants to see on opening must be in the model
    // by now.
    page_->WindowOpened();
}

void DependenciesPageTest::FactorListsFollowTheLaws_data() {
    QTest::addColumn<int>("object");
    QTest::addColumn<int>("serviceKind"); // law of type A at the channel
    QTest::addColumn<int>("planCode");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<int>("wantCode");
    QTest::addColumn<bool>("typesEnabled");

    const QStringList uniformService{kDevices, QStringLiteral("Мат. ожидание времени обслуживания"),
                                     QStringLiteral("Среднекв. отклонение времени обслуж."),
                                     QStringLiteral("Нижняя граница времени обслуж."),
                                     QStringLiteral("Верхняя граница времени обслуж.")};
    // Code 8 is among the factors offered for a uniform law, so it stays. In the rows where the
    // code is not offered, the page falls back to the first entry: 12 becomes 0, 5 becomes 3, and
    // 0 at the queue becomes 1.
    QTest::newRow("uniform service law") << 3 << int(lkUniform) << 8 << uniformService << 8 << true;
    QTest::newRow("normal service law drops code 12 for the devices")
        << 3 << int(lkNormal) << 12
        << QStringList{kDevices, QStringLiteral("Мат. ожидание времени обслуживания"),
                       QStringLiteral("Среднекв. отклонение времени обслуж.")}
        << 0 << true;
    QTest::newRow("exponential service law")
        << 3 << int(lkExponential) << 10
        << QStringList{kDevices, QStringLiteral("Интенсивность обслуживания")} << 10 << true;
    QTest::newRow("uniform interval, unoffered code becomes the mean")
        << 1 << int(lkUniform) << 5
        << QStringList{QStringLiteral("Мат. ожидание интервала между событиями"),
                       QStringLiteral("Среднекв. отклонение интервала"),
                       QStringLiteral("Нижняя граница интервала"),
                       QStringLiteral("Верхняя граница интервала")}
        << 3 << false;
    // The service law is set at the channel in this row too, but has no bearing on the queue's
    // list.
    QTest::newRow("queue") << 2 << int(lkUniform) << 0
                           << QStringList{QStringLiteral("Предельная длина очереди"),
                                          QStringLiteral("Предельное время ожидания")}
                           << 1 << false;
}

void DependenciesPageTest::FactorListsFollowTheLaws() {
    QFETCH(int, object);
    QFETCH(int, serviceKind);
    QFETCH(int, planCode);
    QFETCH(QStringList, offered);
    QFETCH(int, wantCode);
    QFETCH(bool, typesEnabled);

    // Object 3 is the channel, which the cast relies on. The law is changed before opening because
    // the factor list is built from it then.
    static_cast<CChannel*>(Model().Object(3))->serviceLaws[0].kind = uint8_t(serviceKind);
    Plan(Model(), uint8_t(object), 0, uint8_t(planCode), 1.0f, 1.0f, 5);
    Open();
    auto* factors = Find<QComboBox>("ComboBox20");
    QCOMPARE(Find<QComboBox>("ComboBox18")->currentText(),
             QString::fromStdString(Model().Object(uint8_t(object))->name));
    QCOMPARE(Find<QComboBox>("ComboBox18")->count(), 3); // no disposes
    QCOMPARE(Items(factors), offered);
    QCOMPARE(int(Model().GetFactor().parameter), wantCode);
    QCOMPARE(factors->currentText(), QString::fromStdString(FactorName(uint8_t(wantCode))));
    // The type matters for the channel alone, whose service law differs by type. For the generator
    // and the queue the list is disabled.
    QCOMPARE(Find<QComboBox>("ComboBox19")->isEnabled(), typesEnabled);

    // Choosing the last factor makes it the plan's.
    Choose(factors, offered.last());
    QCOMPARE(QString::fromStdString(FactorName(Model().GetFactor().parameter)), offered.last());
}

void DependenciesPageTest::OpeningRoundsALoadedIntegerPlan() {
    // Devices are whole numbers. The start 2.6 rounds to 3, while the step 0.4 would round to 0
    // and is raised to 1.
    Plan(Model(), 3, 0, fpDeviceCount, 2.6f, 0.4f, 5);
    Open();
    QCOMPARE(Model().GetFactor().start, 3.0f);
    QCOMPARE(Model().GetFactor().step, 1.0f);
    QCOMPARE(Find<QLineEdit>("Edit28")->text(), QStringLiteral("3"));
    QCOMPARE(Find<QLineEdit>("Edit29")->text(), QStringLiteral("1"));
    QCOMPARE(Find<QSpinBox>("CSpinEdit2")->value(), 5);

    // Choosing the factor again from a real plan gives the same rounding.
    Choose(Find<QComboBox>("ComboBox20"), QStringLiteral("Мат. ожидание времени обслуживания"));
    // Written into the model while a real factor is chosen, so that it is the choice of the
    // devices two lines on that has to round them.
    Model().factor.start = 2.6f;
    Model().factor.step = 0.4f;
    Choose(Find<QComboBox>("ComboBox20"), kDevices);
    QCOMPARE(Model().GetFactor().start, 3.0f);
    QCOMPARE(Model().GetFactor().step, 1.0f);

    // A real factor is shown as it is.
    Plan(Model(), 1, 255, fpIntervalLower, 0.25f, 1.5f, 4);
    // The same page can be opened again and then reads the changed plan.
    page_->WindowOpened();
    QCOMPARE(Find<QLineEdit>("Edit28")->text(), QStringLiteral("0.25"));
    QCOMPARE(Find<QLineEdit>("Edit29")->text(), QStringLiteral("1.5"));
}

void DependenciesPageTest::ChoosingATypeRebuildsTheFactorList() {
    // The upper bound is offered for type A, whose law is uniform, so opening keeps this code.
    Plan(Model(), 3, 0, fpServiceUpper, 1.0f, 1.0f, 5);
    Open();
    auto* types = Find<QComboBox>("ComboBox19");
    QCOMPARE(Items(types), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(Model().GetFactor().parameter, uint8_t(fpServiceUpper));
    // B's law is normal: its bounds are not offered, so the plan falls back to the devices.
    Choose(types, QStringLiteral("B"));
    QCOMPARE(Model().GetFactor().requestType, uint8_t(1));
    QCOMPARE(Model().GetFactor().parameter, uint8_t(fpDeviceCount));
    // Devices, mean and deviation are left for a normal law.
    QCOMPARE(Find<QComboBox>("ComboBox20")->count(), 3);
}

void DependenciesPageTest::StartValueKeepsTheDevicesWithin255() {
    // Ten levels with step 1 fit easily from a start of 1. From 250 they would reach 250 + 10 * 1
    // = 260.
    Plan(Model(), 3, 0, fpDeviceCount, 1.0f, 1.0f, 10);
    Open();
    QCOMPARE(Find<QSpinBox>("CSpinEdit2")->value(), 10);
    auto* start = Find<QLineEdit>("Edit28");
    start->setFocus();
    start->clear();
    TypeText(start, QStringLiteral("250"));
    // Tab takes the focus away, and that makes the page check the field and store its value. The
    // start 250 is accepted as typed, and it is the step that gives way.
    QTest::keyClick(start, Qt::Key_Tab);
    QCOMPARE(Model().GetFactor().start, 250.0f);
    QCOMPARE(Model().GetFactor().step, 0.0f); // (255 - 250) div 10
    QCOMPARE(Find<QLineEdit>("Edit29")->text(), QStringLiteral("0"));
}

void DependenciesPageTest::StepField_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<float>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<float>("wantStep");
    QTest::addColumn<QString>("shown");

    // A negative whole step is corrected without a message, unlike a negative real one, which the
    // page rejects.
    QTest::newRow("negative device step becomes 1") << 0 << 1.0f << "-3" << 1.0f << "1";
    // Five steps of 20 from 200 would reach 300, so the step is cut to (255 - 200) div 5 = 11.
    QTest::newRow("device step kept within 255") << 0 << 200.0f << "20" << 11.0f << "11";
    // The start is a multiple of 128, the spacing of floats of this size, so it is stored exactly.
    // Up to the largest 32-bit signed integer 3583 remain, and 3583 div 5 = 716.
    QTest::newRow("queue length step kept within the limit")
        << 1 << 2147480064.0f << "1000" << 716.0f << "716";
    QTest::newRow("real step") << 3 << 1.0f << "0.5" << 0.5f << "0.5";
}

void DependenciesPageTest::StepField() {
    QFETCH(int, code);
    QFETCH(float, start);
    QFETCH(QString, typed);
    QFETCH(float, wantStep);
    QFETCH(QString, shown);

    // Picks an object that has the factor: devices belong to the channel, the queue length to the
    // queue, and the interval mean to the generator.
    const uint8_t object = code == 0 ? 3 : code == 1 ? 2 : 1;
    Plan(Model(), object, 0, uint8_t(code), 1.0f, 1.0f, 5);
    Open();
    // Set after opening, so the start field still shows 1. The expected 11 and 716 come out only
    // if the page takes the start from the model and not from its field.
    Model().factor.start = start;
    auto* step = Find<QLineEdit>("Edit29");
    step->setFocus();
    step->clear();
    TypeText(step, typed);
    QTest::keyClick(step, Qt::Key_Tab);
    QCOMPARE(Model().GetFactor().step, wantStep);
    QCOMPARE(step->text(), shown);
}

void DependenciesPageTest::RejectedFieldKeepsThePlanAndTheFocus_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("rule");

    // The texts are compared character by character, including the space before the line break.
    const QString devices = QStringLiteral("Правильным значением является любое целое \n"
                                           "положительное число, не превышающее 250.");
    const QString positive =
        QStringLiteral("Правильным значением является любое целое положительное число.");
    const QString nonNegative =
        QStringLiteral("Правильным значением является любое неотрицательное число.");
    // 251 is the first whole number refused. 250 is accepted, as the test of the start value
    // shows.
    QTest::newRow("start: devices above 250") << "Edit28" << 0 << "251" << devices;
    QTest::newRow("start: devices not an integer") << "Edit28" << 0 << "2.5" << devices;
    // Zero is refused for a queue length, which must be positive, while the rule for real factors
    // allows it.
    QTest::newRow("start: queue length 0") << "Edit28" << 1 << "0" << positive;
    QTest::newRow("start: negative real") << "Edit28" << 3 << "-1" << nonNegative;
    QTest::newRow("start: letters") << "Edit28" << 3 << "abc" << nonNegative;
    QTest::newRow("step: devices not an integer") << "Edit29" << 0 << "1.5" << positive;
    QTest::newRow("step: negative real") << "Edit29" << 3 << "-0.5" << nonNegative;
}

void DependenciesPageTest::RejectedFieldKeepsThePlanAndTheFocus() {
    QFETCH(QString, field);
    QFETCH(int, code);
    QFETCH(QString, typed);
    QFETCH(QString, rule);

    const uint8_t object = code == 0 ? 3 : code == 1 ? 2 : 1;
    Plan(Model(), object, 0, uint8_t(code), 2.0f, 1.0f, 5);
    Open();
    // A copy, taken after opening, so that any rounding done on opening is not mistaken for a
    // change made by the rejected text.
    const FactorPlan before = Model().GetFactor();
    auto* edit = page_->findChild<QLineEdit*>(field);
    edit->setFocus();
    edit->clear();
    TypeText(edit, typed);
    // The message appears while Tab is being handled, so its answer has to be waiting.
    prompts_.ExpectMessage(mbOk);
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{QStringLiteral("Введено некорректное значение.\n") + rule});
    QCOMPARE(prompts_.CallsOf(RecordingPrompts::Kind::Message).front().caption,
             QStringLiteral("Предупреждение"));
    // Tab had already moved on, so the page must bring the focus back to the field at fault.
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(Model().GetFactor().start, before.start);
    QCOMPARE(Model().GetFactor().step, before.step);
}

void DependenciesPageTest::LevelsShrinkTheStep() {
    // Five steps of 10 from 200 end at 250, within 255, so opening leaves the step alone.
    Plan(Model(), 3, 0, fpDeviceCount, 200.0f, 10.0f, 5);
    Open();
    auto* levels = Find<QSpinBox>("CSpinEdit2");
    levels->setValue(6); // 6 * 10 + 200 > 255
    QCOMPARE(Model().GetFactor().levels, uint8_t(6));
    QCOMPARE(Model().GetFactor().step, 9.0f); // (255 - 200) div 6
    QCOMPARE(Find<QLineEdit>("Edit29")->text(), QStringLiteral("9"));
    // With 4 levels a step of 10 would fit again, 200 + 4 * 10 = 240, but the page does not
    // remember it: a step once cut stays at 9.
    levels->setValue(4);
    QCOMPARE(Model().GetFactor().levels, uint8_t(4));
    QCOMPARE(Model().GetFactor().step, 9.0f);
}

void DependenciesPageTest::ResponseSelectorsFollowTheObject() {
    // One flag for each request type, in the order of their numbers: the queue admits B and not A.
    // That is why its type list below has no A.
    static_cast<CQueue*>(Model().Object(2))->admitted = {0, 1};
    Open();
    auto* objects = Find<QComboBox>("ComboBox16");
    auto* types = Find<QComboBox>("ComboBox15");
    auto* names = Find<QComboBox>("ComboBox14");
    // The first entry is the system as a whole. The generator is missing, as it has no responses
    // to offer.
    QCOMPARE(Items(objects), (QStringList{QStringLiteral("СМО"), QStringLiteral("Сток отказов"),
                                          QStringLiteral("Накопитель1"), QStringLiteral("Канал1"),
                                          QStringLiteral("Сток1")}));
    // Opening chooses no object. The first attempt to add a response in the next test relies on
    // this.
    QCOMPARE(objects->currentIndex(), -1);
    QVERIFY(types->isEnabled());

    Choose(objects, QStringLiteral("Накопитель1"));
    QCOMPARE(Items(names), (QStringList{QStringLiteral("Среднее время ожидания"),
                                        QStringLiteral("Средняя длина очереди"),
                                        QStringLiteral("Доля заявок, получивших отказ")}));
    QCOMPARE(Items(types), (QStringList{QStringLiteral("Все типы заявок"), QStringLiteral("B")}));
    QCOMPARE(types->currentText(), QStringLiteral("Все типы заявок"));
    Choose(names, QStringLiteral("Средняя длина очереди"));
    Choose(types, QStringLiteral("B"));

    // The dispose offers every type; the remembered type and response name are kept where they
    // exist, else the first response is chosen.
    Choose(objects, QStringLiteral("Сток1"));
    QCOMPARE(Items(types), (QStringList{QStringLiteral("Все типы заявок"), QStringLiteral("A"),
                                        QStringLiteral("B")}));
    QCOMPARE(types->currentText(), QStringLiteral("B"));
    QCOMPARE(names->currentText(), QStringLiteral("Среднее время жизни заявки"));

    Choose(objects, QStringLiteral("Канал1"));
    // The channel's responses are not split by type, so the list is emptied, and a response added
    // from here gets type 255.
    QCOMPARE(types->count(), 0);
    QCOMPARE(Items(names), (QStringList{QStringLiteral("Коэффициент загрузки"),
                                        QStringLiteral("Среднее время простоя"),
                                        QStringLiteral("Среднее время обслуживания")}));

    // One request type: no type list.
    Model().DeleteRequestType("B");
    // The page does not notice the deleted type by itself. It rebuilds its lists on being opened
    // again.
    page_->WindowOpened();
    QVERIFY(!types->isEnabled());
    Choose(objects, QStringLiteral("СМО"));
    QCOMPARE(types->count(), 0);
    QCOMPARE(Items(names), (QStringList{QStringLiteral("Среднее число заявок в системе"),
                                        QStringLiteral("Пропускная способность")}));
}

void DependenciesPageTest::AddingAndRemovingResponses() {
    Open();
    auto* list = Find<QListWidget>("DependListBox");
    auto* add = Find<QToolButton>("SpeedButton1");
    // No object is chosen right after opening, so adding has to end in a message and leave the
    // model alone.
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{QStringLiteral("Невозможно добавить отклик, потому что\n"
                                        "не выбран объект модели, определяющий отклик.")});
    QCOMPARE(prompts_.CallsOf(RecordingPrompts::Kind::Message).front().caption,
             QStringLiteral("Сообщение"));
    QCOMPARE(Model().ResponseCount(), 0u);

    Choose(Find<QComboBox>("ComboBox16"), QStringLiteral("Канал1"));
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::mouseClick(add, Qt::LeftButton); // the same again adds nothing
    Choose(Find<QComboBox>("ComboBox16"), QStringLiteral("СМО"));
    Choose(Find<QComboBox>("ComboBox15"), QStringLiteral("B"));
    Choose(Find<QComboBox>("ComboBox14"), QStringLiteral("Пропускная способность"));
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(Model().ResponseCount(), 2u);
    QCOMPARE(Model().Response(0)->object, uint8_t(3));
    // 255 means no particular type, as the channel offers no choice of one.
    QCOMPARE(Model().Response(0)->requestType, uint8_t(255));
    // No response name was picked by hand, so the first of the channel's list was added.
    QCOMPARE(Model().Response(0)->indicator, uint8_t(9));
    // 255 as the object means the whole system. The type is 1 because B was chosen.
    QCOMPARE(Model().Response(1)->object, uint8_t(255));
    QCOMPARE(Model().Response(1)->requestType, uint8_t(1));
    QCOMPARE(Model().Response(1)->indicator, uint8_t(23));
    const QString load = QString::fromStdString(ResponseCaption(3, 255, 9, Model()));
    const QString throughput = QString::fromStdString(ResponseCaption(255, 1, 23, Model()));
    QCOMPARE(Entries(list), (QStringList{load, throughput})); // sorted

    // Reopening lists the model's responses, sorted, with the first selected.
    page_->WindowOpened();
    QCOMPARE(Entries(list), (QStringList{load, throughput}));
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().front()->text(), load);

    // Removes the selected entry, which is the load after the reopening above, from the list and
    // from the model. The other response then moves to index 0.
    QTest::mouseClick(Find<QToolButton>("SpeedButton2"), Qt::LeftButton);
    QCOMPARE(Entries(list), QStringList{throughput});
    QCOMPARE(Model().ResponseCount(), 1u);
    QCOMPARE(Model().Response(0)->indicator, uint8_t(23));
}

void DependenciesPageTest::PlotsAtMostThreeSelectedResponses() {
    // The plan the recorded values were obtained with, kept apart from the factor being edited.
    // Level i is plotted at start + i * step, here at 1, 2 and 3.
    Model().usedFactor = FactorPlan{3, 0, fpDeviceCount, 1.0f, 1.0f, 3};
    Record(Model(), 255, 255, 26, {1.0f, 2.0f, 3.0f});
    Record(Model(), 3, 255, 9, {0.5f, 0.25f, 0.125f});
    Record(Model(), 2, 255, 13, {4.0f, 2.0f, 1.0f});
    Record(Model(), 4, 255, 19, {7.0f, 6.0f, 5.0f});
    Open();
    auto* list = Find<QListWidget>("DependListBox");
    // All four entries are selected, one more than the chart draws.
    list->selectAll();
    QTest::mouseClick(Find<QToolButton>("SpeedButton3"), Qt::LeftButton);
    for (int k = 0; k < 3; ++k) {
        QLineSeries* series = page_->Series(k);
        // Series follow the sorted list and not the order in which the responses were recorded.
        QCOMPARE(series->name(), list->item(k)->text());
        QVERIFY(LegendShows(page_->Chart(), series));
        // Each entry carries the object, the type and the indicator of its response, so the values
        // are found without relying on how the captions sort.
        const CDependInfo* response = Model().Response(uint32_t(
            Model().responses.Find(uint8_t(list->item(k)->data(Qt::UserRole).toUInt()),
                                   uint8_t(list->item(k)->data(Qt::UserRole + 1).toUInt()),
                                   uint8_t(list->item(k)->data(Qt::UserRole + 2).toUInt()))));
        QCOMPARE(series->count(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(series->at(i), QPointF(1.0 + i, double(response->values[std::size_t(i)])));
        }
    }
    // The fourth entry is neither plotted nor named anywhere.
    for (int k = 0; k < 3; ++k) {
        QVERIFY(page_->Series(k)->name() != list->item(3)->text());
    }
    auto* axis = qobject_cast<QValueAxis*>(page_->Chart()->axes(Qt::Horizontal).front());
    QCOMPARE(axis->titleText(), QString::fromStdString(FactorCaption(3, 0, 0, Model())));
    QVERIFY(page_->ButtonsEnabled());
}

void DependenciesPageTest::AxesReadRoundAndKeepEndPointsWhole_data() {
    QTest::addColumn<float>("start");
    QTest::addColumn<float>("step");
    QTest::addColumn<QList<float>>("values");
    // The lowest and highest values, 0 and 10, are round themselves. An axis that ended exactly
    // there would cut the markers in half.
    QTest::newRow("levels 1 to 10, values on round ends")
        << 1.0f << 1.0f << QList<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10};
    QTest::newRow("odd values") << 0.1f << 0.1f
                                << QList<float>{46545.7f, 62060.9f, 51000.0f, 70001.0f};
    // With a single point the lowest and highest values coincide, and the axis still needs a range
    // of some width.
    QTest::newRow("one level") << 3.0f << 1.0f << QList<float>{0.25f};
}

// Tick values are 1, 2 or 5 times a power of ten, and the points at both ends are drawn whole
// inside the plot area.
void DependenciesPageTest::AxesReadRoundAndKeepEndPointsWhole() {
    QFETCH(float, start);
    QFETCH(float, step);
    QFETCH(QList<float>, values);
    Model().usedFactor = FactorPlan{3, 0, fpDeviceCount, start, step, uint8_t(values.size())};
    Record(Model(), 255, 255, 26, std::vector<float>(values.begin(), values.end()));
    Open();
    // The chart lays itself out while events are processed. Before that the plot area and the
    // point positions would not be final.
    QApplication::processEvents();
    QChart* chart = page_->Chart();
    QLineSeries* series = page_->Series(0);
    QCOMPARE(series->count(), int(values.size()));
    for (const Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        auto* axis = qobject_cast<QValueAxis*>(chart->axes(o).front());
        QCOMPARE(axis->tickType(), QValueAxis::TicksDynamic);
        const double interval = axis->tickInterval();
        // Scales the interval to between 1 and 10: for 0.5 the logarithm is about -0.3, its floor
        // -1, and 0.5 / 0.1 = 5.
        const double mantissa = interval / std::pow(10.0, std::floor(std::log10(interval)));
        QVERIFY2(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                     std::fabs(mantissa - 5) < 1e-6,
                 qPrintable(QString::number(interval)));
        // Ticks are counted from the anchor, so it must be a multiple of the interval for the
        // labels to be round: with interval 2 an anchor of 4 is right, while 3 would put labels at
        // odd numbers.
        const double anchor = axis->tickAnchor() / interval;
        QVERIFY(std::fabs(anchor - std::round(anchor)) < 1e-6);
        // A range of 7.5 intervals holds at most 8 ticks, which keeps the labels from crowding.
        QVERIFY((axis->max() - axis->min()) / interval <= 7.5);
    }
    const QRectF plot = chart->plotArea();
    for (const QPointF& point : {series->at(0), series->at(series->count() - 1)}) {
        const QPointF at = chart->mapToPosition(point, series);
        // The marker size is its full width, so half of it lies on each side of the point.
        const double marker = series->markerSize() / 2.0;
        QVERIFY2(at.x() - marker >= plot.left() && at.x() + marker <= plot.right() &&
                     at.y() - marker >= plot.top() && at.y() + marker <= plot.bottom(),
                 qPrintable(QStringLiteral("%1, %2").arg(at.x()).arg(at.y())));
    }
}

void DependenciesPageTest::TopLabelClearOfTheLegendAndWholeTicksForAWholeFactor_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<float>>("values"); // empty: the response has no values yet
    QTest::addColumn<bool>("response");
    QTest::addColumn<double>("interval"); // of the factor axis
    // Nothing is plotted in this row and the next, so the axis has no levels to follow, and its
    // ticks stand at 0.2 even for a whole factor.
    QTest::newRow("empty chart of a new model")
        << int(fpDeviceCount) << QList<float>{} << false << 0.2;
    QTest::newRow("a response before the run")
        << int(fpDeviceCount) << QList<float>{} << true << 0.2;
    // This row and the next differ in the factor code alone. Levels 1 to 3 would get ticks each
    // 0.5, and the whole factor widens that to 1.
    QTest::newRow("devices 1 to 3: ticks at whole devices")
        << int(fpDeviceCount) << QList<float>{0.9f, 0.6f, 0.45f} << true << 1.0;
    QTest::newRow("a rate: ticks between whole values")
        << 6 << QList<float>{0.9f, 0.6f, 0.45f} << true << 0.5;
}

// The value label at the top of the vertical axis stands half above the plot area: all of it is
// below the legend, whose background would hide what lies under it. A whole factor gets ticks
// at whole values only.
void DependenciesPageTest::TopLabelClearOfTheLegendAndWholeTicksForAWholeFactor() {
    QFETCH(int, code);
    QFETCH(QList<float>, values);
    QFETCH(bool, response);
    QFETCH(double, interval);
    Model().usedFactor = FactorPlan{3, 0, uint8_t(code), 1.0f, 1.0f, 3};
    if (response) {
        Record(Model(), 3, 255, 9, std::vector<float>(values.begin(), values.end()));
    }
    Open();
    QApplication::processEvents();
    QChart* chart = page_->Chart();
    auto* vertical = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).front());
    const QFontMetricsF metrics(vertical->labelsFont());
    // The label is centred on the upper edge of the plot area, so half its height stands above it:
    // with the edge at 40 and a height of 16 it begins at 24 + 8 = 32.
    const double labelTop = chart->plotArea().top() - metrics.height() / 2.0;
    const QRectF legend = chart->legend()->geometry();
    QVERIFY2(labelTop >= legend.bottom(),
             qPrintable(
                 QStringLiteral("label from %1, legend to %2").arg(labelTop).arg(legend.bottom())));
    auto* horizontal = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).front());
    QCOMPARE(horizontal->tickInterval(), interval);
    // With this variable set, a picture of the page is saved for each row, to be looked at by eye.
    // The checks above do not depend on it.
    const QString dir = qEnvironmentVariable("SMO_SHOT_DIR");
    if (!dir.isEmpty()) {
        page_->grab().save(dir +
                           QStringLiteral("/dependencies_%1.png").arg(QTest::currentDataTag()));
    }
}

void DependenciesPageTest::UnrecordedResponseIsListedButNotPlotted() {
    Model().usedFactor = FactorPlan{3, 0, fpDeviceCount, 1.0f, 1.0f, 3};
    Record(Model(), 255, 255, 26, {1.0f, 2.0f, 3.0f});
    // Listed in the model but given no values.
    Model().AddResponse(255, 255, 23);
    Open();
    auto* list = Find<QListWidget>("DependListBox");
    const QString unrecorded = QString::fromStdString(ResponseCaption(255, 255, 23, Model()));
    QCOMPARE(list->item(0)->text(), unrecorded); // "Пропускная" sorts before "Среднее"
    // Opening selects the first entry, which is the one without values. It still gets a series
    // name and a legend marker, but no points.
    QCOMPARE(page_->Series(0)->name(), unrecorded);
    QVERIFY(LegendShows(page_->Chart(), page_->Series(0)));
    QVERIFY(!LegendShows(page_->Chart(), page_->Series(1)));
    QCOMPARE(page_->Series(0)->count(), 0);
    auto* axis = qobject_cast<QValueAxis*>(page_->Chart()->axes(Qt::Horizontal).front());
    // The factor is named on the axis only once something is plotted against it, and the buttons
    // for results stay disabled until then.
    QCOMPARE(axis->titleText(), QString());
    QVERIFY(!page_->ButtonsEnabled());
    QVERIFY(context_->updates > 0);

    // Nothing to show: no table window.
    page_->ShowTableButtonClick();
    // Not one dialog was asked for, neither the table nor a message.
    QVERIFY(prompts_.Calls().empty());

    // A double click selects the entry alone and plots it.
    const QPoint second = list->visualItemRect(list->item(1)).center();
    // The viewport receives the mouse in a list widget, and the item rectangles are in its
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(page_->Series(0)->name(), list->item(1)->text());
    QCOMPARE(page_->Series(0)->count(), 3);
    QVERIFY(!LegendShows(page_->Chart(), page_->Series(1)));
    QVERIFY(page_->ButtonsEnabled());
}

void DependenciesPageTest::FactorExperimentIsPlotted() {
    // Starts the random numbers from the same point each time, so the run below can be repeated.
    ResetRandomSource();
    Plan(Model(), 3, 0, fpDeviceCount, 1.0f, 1.0f, 3);
    // The response is there before the run and gets its values from it, where other tests fill
    // them in by hand.
    Model().AddResponse(3, 255, 9);
    Open();
    // Makes the run go through the levels of the plan instead of running the model once.
    Model().factorRun = 1;
    QCOMPARE(int(Model().Run()), 0);
    // The run happened in the model, without the page. This call is what makes the page plot the
    // new values.
    page_->ModelRun();
    QLineSeries* series = page_->Series(0);
    QCOMPARE(series->count(), 3);
    const CDependInfo& load = *Model().Response(0);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(series->at(i), QPointF(1.0 + i, double(load.values[std::size_t(i)])));
    }
    QVERIFY(load.values[0] > load.values[2]); // more devices, less load each
    QVERIFY(page_->ButtonsEnabled());
}

void DependenciesPageTest::TableOfDependencies() {
    // Levels 0, 0.5 and 1 make up the first row of the table.
    Model().usedFactor = FactorPlan{1, 255, fpIntervalLower, 0.0f, 0.5f, 3};
    Record(Model(), 255, 255, 26, {1.5f, 2.25f, 3.0f});
    Record(Model(), 3, 255, 9, {0.5f, 0.25f, 0.125f});
    Model().AddResponse(4, 255, 19); // selected but never recorded: no row
    Open();
    Find<QListWidget>("DependListBox")->selectAll();
    // Plots the new selection. Opening had plotted the first entry alone.
    page_->DrawCharts();
    const QString load = QString::fromStdString(ResponseCaption(3, 255, 9, Model()));
    const QString inSystem = QString::fromStdString(ResponseCaption(255, 255, 26, Model()));
    const QString factor = QString::fromStdString(FactorCaption(1, 255, 6, Model()));
    QStringList shown;
    QString caption, title;
    // Runs while the table window is open, inside the click below. What it reads is copied out
    // into the variables above, and the checks follow after the window has closed.
    prompts_.ExpectDialog([&](QDialog& dialog) {
        auto& table = static_cast<TTableForm&>(dialog);
        caption = table.windowTitle();
        title = table.findChild<QLabel*>(QStringLiteral("LabelName"))->text();
        auto* grid = table.findChild<QTableWidget*>(QStringLiteral("ResultsSG"));
        for (int r = 0; r < grid->rowCount(); ++r) {
            // CellText counts the caption of a row as column 0 and the values from 1 on, so the
            // loop goes up to columnCount itself: three levels give four texts a row.
            for (int c = 0; c <= grid->columnCount(); ++c) {
                shown << table.CellText(r, c);
            }
        }
    });
    page_->ShowTableButtonClick();
    QCOMPARE(caption, QStringLiteral("Таблица зависимостей"));
    QCOMPARE(title, QStringLiteral("Первая строка таблицы содержит значения фактора"));
    // Rows follow the sorted list, so the load comes first although it was recorded second. The
    // table writes decimal commas, while the page uses points.
    QCOMPARE(shown, (QStringList{factor, "0", "0,5", "1",      //
                                 load, "0,5", "0,25", "0,125", //
                                 inSystem, "1,5", "2,25", "3"}));
    QCOMPARE(Formatter().GetSeparator(), '.');
    QCOMPARE(QString::fromStdString(FormatValue(0.5f)), QStringLiteral("0.5"));
}

void DependenciesPageTest::ChartColoursThroughTheColourDialog() {
    Model().usedFactor = FactorPlan{3, 0, fpDeviceCount, 1.0f, 1.0f, 5};
    Record(Model(), 255, 255, 26, {1.0f, 2.0f, 3.0f, 2.0f, 1.0f});
    Open();
    QLineSeries* series = page_->Series(0);
    QChart* chart = page_->Chart();
    auto* view = Find<QChartView>("DependChart");
    QCoreApplication::processEvents(); // the chart lays itself out later
    // Takes a point of the series through the chart and the scene to a pixel of the view, so that
    // the click hits the line itself.
    const QPoint onSeries =
        view->mapFromScene(chart->mapToScene(chart->mapToPosition(series->at(1), series)));
    prompts_.ExpectColor(QColor(Qt::darkMagenta));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onSeries);
    QCOMPARE(prompts_.CallsOf(RecordingPrompts::Kind::Color).size(), std::size_t(1));
    // The dialog opens with the colour the series has at the moment, red for the first one.
    QCOMPARE(prompts_.CallsOf(RecordingPrompts::Kind::Color).front().startColor, QColor(Qt::red));
    QCOMPARE(series->color(), QColor(Qt::darkMagenta));
    QCOMPARE(series->pen().style(), Qt::SolidLine);

    // Drops the recorded calls, so that the count below covers the next click alone.
    prompts_.Clear();
    prompts_.ExpectColor(QColor(Qt::yellow));
    // A corner of the view is clear of the series, so this click asks for the background colour.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(prompts_.CallsOf(RecordingPrompts::Kind::Color).size(), std::size_t(1));
    QCOMPARE(prompts_.CallsOf(RecordingPrompts::Kind::Color).front().startColor, QColor(Qt::white));
    QCOMPARE(chart->backgroundBrush().color(), QColor(Qt::yellow));
    // The legend has a brush of its own and must change along with the chart, or it would stand
    // out as a white box.
    QCOMPARE(chart->legend()->brush().color(), QColor(Qt::yellow));
    QCOMPARE(series->color(), QColor(Qt::darkMagenta));

    prompts_.Clear();
    prompts_.ExpectColorCancel();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // A cancelled dialog leaves the colour chosen before.
    QCOMPARE(chart->backgroundBrush().color(), QColor(Qt::yellow));
}

void DependenciesPageTest::SaveAndCopyTheCharts() {
    Model().usedFactor = FactorPlan{3, 0, fpDeviceCount, 1.0f, 1.0f, 3};
    Record(Model(), 255, 255, 26, {1.0f, 3.0f, 2.0f});
    Open();
    QTemporaryDir dir;
    // A name with Cyrillic letters shows that the path reaches the disk unchanged.
    const QString path = dir.filePath(QStringLiteral("графики.bmp"));
    prompts_.ExpectSaveFile(path);
    page_->SaveResultsButtonClick();
    const auto saves = prompts_.CallsOf(RecordingPrompts::Kind::SaveFile);
    QCOMPARE(saves.size(), std::size_t(1));
    QCOMPARE(saves.front().filter, QStringLiteral("*.bmp|*.bmp"));
    QCOMPARE(saves.front().defaultSuffix, QStringLiteral("bmp"));
    QImage saved(path, "BMP");
    auto* view = Find<QChartView>("DependChart");
    // An image that failed to load has size 0 by 0, so this also proves that the file was written
    // and can be read.
    QCOMPARE(saved.size(), view->size());
    // Both are compared in one pixel format, since the format in which a file is loaded may differ
    // from that of the picture in memory.
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), ChartPicture(*view));
    // The red line of the first series is in the picture.
    bool red = false;
    // Two blank pictures would also be equal, so one clearly red pixel is searched for. The limits
    // leave room for edges blended with the background.
    for (int y = 0; y < saved.height() && !red; ++y) {
        for (int x = 0; x < saved.width() && !red; ++x) {
            const QColor c = saved.pixelColor(x, y);
            red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    }
    QVERIFY(red);

    page_->CopyButtonClick();
    // The clipboard must hold the same picture as the file, without a file dialog on the way.
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), ChartPicture(*view));
}

QTEST_MAIN(DependenciesPageTest)
#include "dependencies_page_test.moc"
