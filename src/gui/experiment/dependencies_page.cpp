/*
 * Lets the user choose responses and one factor of the model, with its start, step and number of
 * levels, and draws the response values against the factor's levels. The model holds the state:
 * the handlers write each choice straight into it, and WindowOpened refills the lists and fields
 * from it. Two plans are read: GetFactor gives the one being edited in the fields, while charts
 * and table use GetUsedFactor, so edits do not shift results already drawn. Charts are redrawn
 * after a run, after removing responses and whenever the page is refilled; the table is built on
 * demand from the same selection.
 */
#include "gui/experiment/dependencies_page.h"

#include "analysis/application_data.h"
#include "analysis/factor_plan.h"
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"
#include "gui/common/field_check.h"
#include "gui/common/prompts.h"
#include "gui/experiment/dependency_chart.h"
#include "gui/experiment/table_form.h"

#include <QAbstractItemView>
#include <QChart>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both the entry shown in the lists and the key the handlers compare against, as is the next
// constant. The choice is recognised by its text, so the caption and the comparisons must keep
// using the same constant.
const QString kSystem = QStringLiteral("СМО");
const QString kAllTypes = QStringLiteral("Все типы заявок");
const QString kWarning = QStringLiteral("Предупреждение");
// First half of a message; one of the rules below is appended to it, hence the line break at its
// end.
const QString kIncorrect = QStringLiteral("Введено некорректное значение.\n");
const QString kRuleDevices = QStringLiteral("Правильным значением является любое целое \n"
                                            "положительное число, не превышающее 250.");
const QString kRulePositive =
    QStringLiteral("Правильным значением является любое целое положительное число.");
const QString kRuleNonNegative =
    QStringLiteral("Правильным значением является любое неотрицательное число.");

// Roles of a response entry: the response it stands for, by object, request type and indicator.
constexpr int kObjectRole = Qt::UserRole;
// The three numbers travel with the entry because sorting puts entries in another order than the
// model's, so a row number cannot serve as a response index.
constexpr int kTypeRole = Qt::UserRole + 1;
constexpr int kIndicatorRole = Qt::UserRole + 2;

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Entries sort alphabetically regardless of letter case.
class ResponseItem final : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // QListWidget sorts through this operator, which replaces the default comparison of the items'
    // display data.
    bool operator<(const QListWidgetItem& other) const override {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// Looks the response up by its three numbers on each call instead of keeping an index or pointer
// in the entry, so adding or removing other responses cannot make an entry point at the wrong one.
// Returns null when the model has no such response.
const CDependInfo* FindResponse(const CQueuingSystem& model, const QListWidgetItem& item) {
    const int at = model.responses.Find(uint8_t(item.data(kObjectRole).toUInt()),
                                        uint8_t(item.data(kTypeRole).toUInt()),
                                        uint8_t(item.data(kIndicatorRole).toUInt()));
    return at < 0 ? nullptr : model.Response(uint32_t(at));
}

// These two parameters take whole numbers: their fields are parsed as integers, start and step
// have to be at least 1, and the chart is told that the factor is an integer.
bool IsIntegerCode(uint8_t code) {
    return code == fpDeviceCount || code == fpLengthLimit;
}

// Drops the fraction, so 2.9 gives "2". The 64-bit type matters at the top of the range:
// 2147483647 stored as a float becomes 2147483648, which no longer fits into 32 bits.
QString IntegerText(float value) {
    return QString::number(int64_t(value));
}

// The three little pictures of the response buttons: add, remove, show the charts.
QIcon ButtonIcon(int which) {
    // A new QImage has undefined pixels, so it is filled with transparency before anything is
    // painted.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (which == 2) {
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(QPointF(2.5, 1.5), QPointF(2.5, 13.5));
        painter.drawLine(QPointF(2.5, 13.5), QPointF(14.5, 13.5));
        painter.setPen(QPen(Qt::red, 1.5));
        painter.drawPolyline(
            QPolygonF({QPointF(4, 11), QPointF(7, 6), QPointF(10, 8), QPointF(14, 3)}));
    } else {
        painter.setPen(QPen(which == 0 ? QColor(0, 128, 0) : QColor(192, 0, 0), 2.5));
        painter.drawLine(QPointF(3, 8), QPointF(13, 8));
        if (which == 0) {
            painter.drawLine(QPointF(8, 3), QPointF(8, 13));
        }
    }
    // Painting has to be finished before the image is read, and the painter would otherwise stay
    // active until the function returns.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

// Sets the program-wide separator for the life of the guard and restores the previous one.
class SeparatorGuard {
public:
    // The old separator is read in the initialiser list, before the body overwrites it; the
    // destructor then puts it back on each way out of the scope, early returns included.
    explicit SeparatorGuard(char separator) : previous_(Formatter().GetSeparator()) {
        Formatter().SetSeparator(separator);
    }
    ~SeparatorGuard() { Formatter().SetSeparator(previous_); }
    // A copy would restore the separator a second time, possibly after someone else had set a new
    // one.
    SeparatorGuard(const SeparatorGuard&) = delete;
    SeparatorGuard& operator=(const SeparatorGuard&) = delete;

private:
    char previous_;
};

} // namespace

DependChartView::DependChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {}

// Clears the mark of a pressed curve before the base class handles the press. During that base
// call a curve under the cursor emits its pressed signal, which the page connects to
// SeriesPressed; clearing afterwards would lose that report and a click on a curve would count as
// one on the background.
void DependChartView::mousePressEvent(QMouseEvent* event) {
    seriesPressed_ = false;
    pressed_ = event->button() == Qt::LeftButton;
    QChartView::mousePressEvent(event);
}

void DependChartView::resizeEvent(QResizeEvent* event) {
    // The base class goes first so that the chart already has its new size when the legend is laid
    // out in answer to the signal.
    QChartView::resizeEvent(event);
    emit resized();
}

// A background click needs a left press that hit no curve and a left release. If the right button
// is released while the left is still held, the press is forgotten and the later left release does
// nothing.
void DependChartView::mouseReleaseEvent(QMouseEvent* event) {
    QChartView::mouseReleaseEvent(event);
    const bool background = pressed_ && !seriesPressed_ && event->button() == Qt::LeftButton;
    // Reset before the signal goes out, because the page answers it with a colour dialog and the
    // press must not still count as pending by then.
    pressed_ = false;
    if (background) {
        emit backgroundClicked();
    }
}

// Builds the widgets and connects them but reads nothing from the model; the lists stay empty
// until WindowOpened. The field checks cannot be made here either, as they need the final window.
TDependenciesPage::TDependenciesPage(ExperimentContext& context, QWidget* parent)
    : ExperimentPage(context, parent), checks_(nullptr) {
    setObjectName(QStringLiteral("DependenciesPage"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    // Choice of responses.
    responseGroup_ = new QGroupBox(QStringLiteral(" Выбор откликов "), this);
    responseGroup_->setFixedWidth(233);
    auto* responses = new QVBoxLayout(responseGroup_);
    DependListBox = new QListWidget(responseGroup_);
    DependListBox->setObjectName(QStringLiteral("DependListBox"));
    DependListBox->setAccessibleName(QStringLiteral("Отклики"));
    // Several responses can be selected at once, and each selected one becomes a curve and a table
    // row.
    DependListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DependListBox->setSortingEnabled(true);
    DependListBox->setToolTip(QStringLiteral("Для вывода графика зависимости\n"
                                             "произведите двойной щелчок мыши\n"
                                             "или нажмите кнопку \"Показать графики\"."));
    responses->addWidget(DependListBox, 1);
    auto* buttons = new QHBoxLayout;
    const std::array<QString, 3> hints{QStringLiteral("Добавить отклик в список."),
                                       QStringLiteral("Удалить выделенный отклик из списка."),
                                       QStringLiteral("Показать графики.")};
    // The buttons are collected in order, and their index also picks the hint and the picture: 0
    // adds, 1 removes, 2 shows the charts. The three members are assigned from it afterwards.
    std::array<QToolButton*, 3> speedButtons{};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(responseGroup_);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        button->setIcon(ButtonIcon(i));
        button->setToolTip(hints[std::size_t(i)]);
        button->setAutoRaise(true);
        buttons->addWidget(button);
        speedButtons[std::size_t(i)] = button;
    }
    buttons->addStretch(1);
    SpeedButton1 = speedButtons[0];
    SpeedButton2 = speedButtons[1];
    SpeedButton3 = speedButtons[2];
    responses->addLayout(buttons);
    // Makes a caption with a box under it and returns the box; the label comes back through the
    // reference, since FillResponses later disables the type's label along with its box.
    auto addSelector = [&](const QString& caption, const QString& name, QLabel*& label) {
        label = new QLabel(caption, responseGroup_);
        auto* box = new QComboBox(responseGroup_);
        box->setObjectName(name);
        label->setBuddy(box);
        box->setAccessibleName(QStringLiteral("Отклик: ") + caption);
        responses->addWidget(label);
        responses->addWidget(box);
        return box;
    };
    ComboBox16 = addSelector(QStringLiteral("Объект"), QStringLiteral("ComboBox16"), Label16);
    ComboBox15 = addSelector(QStringLiteral("Тип заявки"), QStringLiteral("ComboBox15"), Label15);
    ComboBox14 =
        addSelector(QStringLiteral("Наименование отклика"), QStringLiteral("ComboBox14"), Label14);
    layout->addWidget(responseGroup_, 0, 0);

    // Charts of the dependencies.
    chartGroup_ = new QGroupBox(QStringLiteral(" Графики зависимостей "), this);
    auto* charts = new QVBoxLayout(chartGroup_);
    charts->setContentsMargins(2, 2, 2, 2);
    chartPlot_ = new DependencyChart(this);
    chart_ = chartPlot_->Chart();
    DependChart = new DependChartView(chart_, chartGroup_);
    DependChart->setObjectName(QStringLiteral("DependChart"));
    DependChart->setAccessibleName(QStringLiteral("Графики зависимостей откликов от фактора"));
    DependChart->setRenderHint(QPainter::Antialiasing);
    // The curves are a fixed set, so they are connected once here and not at each redraw. The
    // lambda takes k by value, because the loop variable is gone by the time of a click.
    for (int k = 0; k < DependencyChart::kCurves; ++k) {
        QLineSeries* series = chartPlot_->Series(k);
        connect(series, &QLineSeries::pressed, DependChart, &DependChartView::SeriesPressed);
        connect(series, &QLineSeries::clicked, this, [this, k] { DependChartClickSeries(k); });
    }
    charts->addWidget(DependChart);
    layout->addWidget(chartGroup_, 0, 1);

    // Choice of the factor.
    factorGroup_ = new QGroupBox(QStringLiteral(" Выбор фактора "), this);
    factorGroup_->setFixedHeight(105);
    // Two rows with their own columns: the lists above, the numbers below.
    auto* factor = new QVBoxLayout(factorGroup_);
    // The row layouts are made without a parent; addLayout hands them to the group's layout, which
    // then owns them.
    std::array<QHBoxLayout*, 2> rows{new QHBoxLayout, new QHBoxLayout};
    factor->addLayout(rows[0]);
    factor->addLayout(rows[1]);
    auto addField = [&](int row, int stretch, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, factorGroup_);
        label->setBuddy(field);
        field->setAccessibleName(QStringLiteral("Фактор: ") + caption);
        rows[std::size_t(row)]->addWidget(label);
        rows[std::size_t(row)]->addWidget(field, stretch);
    };
    ComboBox18 = new QComboBox(factorGroup_);
    ComboBox18->setObjectName(QStringLiteral("ComboBox18"));
    ComboBox18->setToolTip(QStringLiteral("Наименование объекта, которому принадлежит фактор\n"
                                          "(параметром какого объекта является)."));
    addField(0, 2, QStringLiteral("Объект"), ComboBox18);
    ComboBox19 = new QComboBox(factorGroup_);
    ComboBox19->setObjectName(QStringLiteral("ComboBox19"));
    ComboBox19->setToolTip(QStringLiteral("Наименование типа заявки, с которым связан фактор."));
    // Added by hand and not through addField, because this label is kept in a member and addField
    // does not give its label back.
    Label19 = new QLabel(QStringLiteral("Тип заявки"), factorGroup_);
    Label19->setBuddy(ComboBox19);
    ComboBox19->setAccessibleName(QStringLiteral("Фактор: Тип заявки"));
    rows[0]->addWidget(Label19);
    rows[0]->addWidget(ComboBox19, 2);
    ComboBox20 = new QComboBox(factorGroup_);
    ComboBox20->setObjectName(QStringLiteral("ComboBox20"));
    ComboBox20->setToolTip(QStringLiteral("Фактор - один из параметров модели, который изменяет\n"
                                          "свое значение в течение однофакторного эксперимента."));
    addField(0, 5, QStringLiteral("Фактор"), ComboBox20);
    Edit28 = new QLineEdit(QStringLiteral("0"), factorGroup_);
    Edit28->setObjectName(QStringLiteral("Edit28"));
    addField(1, 0, QStringLiteral("Начальное значение"), Edit28);
    Edit29 = new QLineEdit(QStringLiteral("1"), factorGroup_);
    Edit29->setObjectName(QStringLiteral("Edit29"));
    Edit29->setToolTip(QStringLiteral("Величина приращения значения фактора\n"
                                      "при однофакторном эксперименте."));
    addField(1, 0, QStringLiteral("Шаг изменения значения"), Edit29);
    CSpinEdit2 = new QSpinBox(factorGroup_);
    CSpinEdit2->setObjectName(QStringLiteral("CSpinEdit2"));
    CSpinEdit2->setRange(1, 100);
    // Set before valueChanged is connected below, so this default does not reach the model.
    CSpinEdit2->setValue(5);
    addField(1, 0, QStringLiteral("Число уровней фактора"), CSpinEdit2);
    rows[1]->addStretch(1);
    for (QComboBox* box : {ComboBox18, ComboBox19, ComboBox20}) {
        // Without this the boxes would grow with the longest object or factor name and widen the
        // whole page; the factor list gets its width separately when it opens.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
    }
    // The casts give the list one element type, which the compiler cannot deduce from pointers to
    // different classes.
    for (QWidget* field : {static_cast<QWidget*>(Edit28), static_cast<QWidget*>(Edit29),
                           static_cast<QWidget*>(CSpinEdit2)}) {
        field->setFixedWidth(90);
    }
    layout->addWidget(factorGroup_, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 1);

    // The activated signal comes from the user's choice and not from setCurrentIndex, so the code
    // can refill the boxes without running their handlers.
    connect(ComboBox16, &QComboBox::activated, this, &TDependenciesPage::ComboBox16Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TDependenciesPage::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TDependenciesPage::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TDependenciesPage::SpeedButton3Click);
    connect(DependListBox, &QListWidget::itemDoubleClicked, this,
            &TDependenciesPage::DependListBoxDblClick);
    connect(ComboBox18, &QComboBox::activated, this, &TDependenciesPage::ComboBox18Click);
    connect(ComboBox19, &QComboBox::activated, this, &TDependenciesPage::ComboBox19Click);
    connect(ComboBox20, &QComboBox::activated, this, &TDependenciesPage::ComboBox20Click);
    // Unlike activated, valueChanged is also emitted by setValue, which is why FillFactor blocks
    // the signals while it shows the model's number.
    connect(CSpinEdit2, &QSpinBox::valueChanged, this, &TDependenciesPage::CSpinEdit2Change);
    connect(DependChart, &DependChartView::backgroundClicked, this,
            &TDependenciesPage::DependChartClickBackground);
    connect(DependChart, &DependChartView::resized, chartPlot_, &DependencyChart::LayoutLegend);
}

// Has to run when the page is shown for a model: it refills both halves from the model and, on the
// first call or after a move to another window, rebuilds the checks of the start and step fields.
// The old checks are deleted first so that the fields are not checked twice.
void TDependenciesPage::WindowOpened() {
    // The checks watch the window the page sits in, known only once the page is placed.
    if (checks_ == nullptr || checks_->parent() != window()) {
        delete checks_;
        checks_ = new FieldCheck(window());
        checks_->Add(Edit28, [this] { return Edit28Exit(); });
        checks_->Add(Edit29, [this] { return Edit29Exit(); });
    }
    FillResponses();
    FillFactor();
}

void TDependenciesPage::ModelRun() {
    DrawCharts();
}

// Rebuilds the list of responses and the choice boxes from the model, keeping the chosen object if
// an object of that name is still there.
void TDependenciesPage::FillResponses() {
    const CQueuingSystem& model = Context().Model();
    DependListBox->clear();
    for (uint32_t i = 0; i < model.ResponseCount(); ++i) {
        const CDependInfo& response = *model.Response(i);
        ListResponse(response.object, response.requestType, response.indicator);
    }

    // Read before clear(), which empties the current text.
    const QString previous = ComboBox16->currentText();
    ComboBox16->clear();
    ComboBox16->addItem(kSystem);
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        const CQSObject& object = *model.Object(i);
        if (object.kind == okChannel || object.kind == okQueue || object.kind == okDispose) {
            ComboBox16->addItem(Text(object.name));
        }
    }
    // Adding to an empty box selects its first entry, so the index is set explicitly. A name that
    // is gone gives -1 and leaves nothing chosen; the add button then asks for an object.
    ComboBox16->setCurrentIndex(ComboBox16->findText(previous));

    const bool severalTypes = model.RequestTypeCount() > 1;
    Label15->setEnabled(severalTypes);
    ComboBox15->setEnabled(severalTypes);
    if (DependListBox->count() > 0) {
        // Also selects the row, so the redraw below has a curve to show.
        DependListBox->setCurrentRow(0);
    }
    DrawCharts();
    ComboBox16Click();
}

// Adds an entry to the list alone; the response must already be in the model. The numbers are
// stored before addItem, so the entry is complete when the list sorts it in.
void TDependenciesPage::ListResponse(uint8_t object, uint8_t requestType, uint8_t indicator) {
    auto* item =
        new ResponseItem(Text(ResponseCaption(object, requestType, indicator, Context().Model())));
    item->setData(kObjectRole, object);
    item->setData(kTypeRole, requestType);
    item->setData(kIndicatorRole, indicator);
    DependListBox->addItem(item);
}

// Refills the indicator and type boxes to suit the chosen object's kind. The earlier choices are
// kept by name where the new lists still offer them; otherwise the first indicator and all types
// are chosen. With no object chosen both boxes end up empty.
void TDependenciesPage::ComboBox16Click() {
    const CQueuingSystem& model = Context().Model();
    const QString previousResponse = ComboBox14->currentText();
    const QString previousType = ComboBox15->currentText();
    ComboBox14->clear();
    ComboBox15->clear();
    const QString chosen = ComboBox16->currentText();
    const bool oneType = model.RequestTypeCount() == 1;
    auto addCodes = [this](std::initializer_list<IndicatorCode> codes) {
        for (const IndicatorCode code : codes) {
            ComboBox14->addItem(Text(IndicatorName(code)));
        }
    };
    // Lists the request types after the entry for all of them. A null argument admits every type;
    // otherwise a type needs a nonzero mark at its index, so marks 1, 0, 1 list types 0 and 2.
    // With a single type the box stays empty, which SpeedButton1Click reads as all types.
    auto addTypes = [&](const std::vector<uint8_t>* admitted) {
        if (oneType) {
            return;
        }
        ComboBox15->addItem(kAllTypes);
        for (uint8_t t = 0; t < model.RequestTypeCount(); ++t) {
            if (admitted == nullptr || (t < admitted->size() && (*admitted)[t] != 0)) {
                ComboBox15->addItem(Text(model.RequestType(t)->name));
            }
        }
        ComboBox15->setCurrentIndex(0);
    };
    const CQSObject* object = chosen == kSystem ? nullptr : model.FindObject(chosen.toStdString());
    if (chosen == kSystem) {
        addCodes({icMeanInSystem, icThroughput});
        addTypes(nullptr);
    } else if (object != nullptr && object->kind == okChannel) {
        addCodes({icUtilisation, icMeanIdleTime, icMeanServiceTime});
    } else if (object != nullptr && object->kind == okQueue) {
        addCodes({icMeanWaitTime, icMeanQueueLength, icRefusalShare});
        // The cast is valid because the kind was checked in the condition above.
        addTypes(&static_cast<const CQueue&>(*object).admitted);
    } else if (object != nullptr && object->kind == okDispose) {
        addCodes({icMeanLifeTime, icArrivals});
        addTypes(nullptr);
    }
    if (ComboBox14->count() > 0) {
        const int remembered = ComboBox14->findText(previousResponse);
        ComboBox14->setCurrentIndex(remembered >= 0 ? remembered : 0);
    }
    const int rememberedType = ComboBox15->findText(previousType);
    if (rememberedType >= 0) {
        ComboBox15->setCurrentIndex(rememberedType);
    }
}

// Adds the chosen response to the model first and lists it only if the model took it, so that list
// and model stay in step.
void TDependenciesPage::SpeedButton1Click() {
    CQueuingSystem& model = Context().Model();
    const QString objectText = ComboBox16->currentText();
    if (objectText.isEmpty()) {
        Context().Dialogs().Message(Context().DialogParent(), MessageIcon::Information,
                                    QStringLiteral("Сообщение"),
                                    QStringLiteral("Невозможно добавить отклик, потому что\n"
                                                   "не выбран объект модели, определяющий отклик."),
                                    mbOk);
        return;
    }
    // 255 stands for the whole system here, but ObjectIndex also returns it for an unknown name.
    // The text therefore decides which case it is, and an unknown name ends the handler before it
    // could be stored as the system.
    uint8_t object = 255;
    if (objectText != kSystem) {
        object = model.ObjectIndex(objectText.toStdString());
        if (object == 255) {
            return;
        }
    }
    const QString typeText = ComboBox15->currentText();
    // An empty box, as with a channel or a model with one type, means the same as the entry for
    // all types: 255.
    const uint8_t requestType = typeText.isEmpty() || typeText == kAllTypes
                                    ? uint8_t(255)
                                    : model.RequestTypeIndex(typeText.toStdString());
    const QString responseText = ComboBox14->currentText();
    // The box holds names without codes, so the code is found by comparing names in turn, and the
    // first match ends the search.
    for (uint8_t code = 0; code <= icMaxInSystem; ++code) {
        if (!responseText.isEmpty() && Text(IndicatorName(code)) == responseText) {
            if (model.AddResponse(object, requestType, code) != nullptr) {
                ListResponse(object, requestType, code);
            }
            return;
        }
    }
}

void TDependenciesPage::SpeedButton2Click() {
    if (DependListBox->currentItem() == nullptr && DependListBox->selectedItems().isEmpty()) {
        return;
    }
    CQueuingSystem& model = Context().Model();
    // Goes from the last row to the first, because deleting an entry moves up those after it and a
    // forward loop would skip the next one.
    for (int i = DependListBox->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = DependListBox->item(i);
        if (item->isSelected()) {
            // The model is told first, since the three numbers are read from the entry that is
            // deleted next. Deleting the entry also takes it out of the list.
            model.RemoveResponse(uint8_t(item->data(kObjectRole).toUInt()),
                                 uint8_t(item->data(kTypeRole).toUInt()),
                                 uint8_t(item->data(kIndicatorRole).toUInt()));
            delete item;
        }
    }
    DrawCharts();
}

// Draws the selected responses in list order, up to the chart's number of curves; further ones are
// left out. With nothing selected the first entry is selected, so a non-empty list always gives at
// least one curve.
void TDependenciesPage::DrawCharts() {
    const CQueuingSystem& model = Context().Model();
    if (DependListBox->count() > 0 && DependListBox->selectedItems().isEmpty()) {
        DependListBox->item(0)->setSelected(true);
    }
    const FactorPlan plan = model.GetUsedFactor();
    std::vector<DependencyCurve> curves;
    for (int i = 0; i < DependListBox->count() && curves.size() < DependencyChart::kCurves; ++i) {
        const QListWidgetItem& item = *DependListBox->item(i);
        if (!item.isSelected()) {
            continue;
        }
        // The curve is added before its response is looked up, so a response without values still
        // has its named place, with no points.
        DependencyCurve& curve = curves.emplace_back();
        curve.name = item.text();
        const CDependInfo* response = FindResponse(model, item);
        if (response == nullptr) {
            continue;
        }
        // Values from a file may disagree with the recorded plan; only levels with both count.
        const int levels = std::min(int(plan.levels), int(response->values.size()));
        for (int level = 0; level < levels; ++level) {
            curve.points.append(
                QPointF(FactorLevelValue(plan, level), response->values[std::size_t(level)]));
        }
    }
    // The result is stored before the buttons are refreshed, so that the page's state is current
    // by then.
    plotted_ =
        chartPlot_->Plot(Text(FactorCaption(plan.object, plan.requestType, plan.parameter, model)),
                         curves, IsIntegerCode(plan.parameter));
    Context().UpdateBottomButtons();
}

// Builds the table from the selected responses, one row each, under a row of factor values. Unlike
// the chart it has no limit on their number, and it leaves out responses without values. If none
// is left, the table comes back with its captions and no rows.
ResultTable TDependenciesPage::DependencyTable() const {
    const CQueuingSystem& model = Context().Model();
    const FactorPlan plan = model.GetUsedFactor();
    const int levels = plan.levels;
    ResultTable table;
    table.caption = QStringLiteral("Таблица зависимостей");
    table.title = QStringLiteral("Первая строка таблицы содержит значения фактора");
    // Holds until the function returns, so that the numbers in both loops are formatted under the
    // same separator.
    const SeparatorGuard comma(',');
    std::vector<QStringList> responses;
    for (int i = 0; i < DependListBox->count(); ++i) {
        const QListWidgetItem& item = *DependListBox->item(i);
        const CDependInfo* response = item.isSelected() ? FindResponse(model, item) : nullptr;
        if (response == nullptr || response->values.empty()) {
            continue;
        }
        QStringList row{item.text()};
        for (int level = 0; level < levels; ++level) {
            // Short responses are padded with empty cells to keep the columns under their levels:
            // 5 levels and 3 values give two empty cells at the end.
            row << (std::size_t(level) < response->values.size()
                        ? Text(FormatValue(response->values[std::size_t(level)]))
                        : QString());
        }
        responses.push_back(row);
    }
    if (responses.empty()) {
        return table;
    }
    // Made only once a response is known to have values, then placed ahead of the response rows.
    QStringList factorRow{
        Text(FactorCaption(plan.object, plan.requestType, plan.parameter, model))};
    for (int level = 0; level < levels; ++level) {
        factorRow << Text(FormatValue(FactorLevelValue(plan, level)));
    }
    table.rows.push_back(factorRow);
    table.rows.insert(table.rows.end(), responses.begin(), responses.end());
    return table;
}

void TDependenciesPage::ShowTableButtonClick() {
    TTableForm* window = Context().TableWindow();
    if (window != nullptr) {
        ShowResultTable(Context().Dialogs(), *window, DependencyTable());
    }
}

void TDependenciesPage::SaveResultsButtonClick() {
    SaveChartPicture(Context().Dialogs(), Context().DialogParent(), *DependChart);
}

void TDependenciesPage::CopyButtonClick() {
    CopyChartPicture(*DependChart);
}

// Shows the edited plan. Each object's entry carries its index in the model, and the plan's object
// is found by that index; if it is not among the listed kinds, nothing is chosen and
// BuildFactorLists leaves its lists empty.
void TDependenciesPage::FillFactor() {
    const CQueuingSystem& model = Context().Model();
    const FactorPlan plan = model.GetFactor();
    ComboBox18->clear();
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        const CQSObject& object = *model.Object(i);
        if (object.kind == okGenerator || object.kind == okChannel || object.kind == okQueue) {
            ComboBox18->addItem(Text(object.name), i);
        }
    }
    ComboBox18->setCurrentIndex(ComboBox18->findData(plan.object));
    BuildFactorLists();
    // Read again because BuildFactorLists may have changed the plan in the model; the copy taken
    // above could be out of date.
    const FactorPlan adjusted = Context().Model().GetFactor();
    Edit28->setText(Text(FormatValue(adjusted.start)));
    Edit29->setText(Text(FormatValue(adjusted.step)));
    // Showing the number must not run CSpinEdit2Change, which would write to the plan again and
    // could change the step.
    const QSignalBlocker quiet(CSpinEdit2);
    CSpinEdit2->setValue(adjusted.levels);
}

void TDependenciesPage::ComboBox18Click() {
    BuildFactorLists();
}

// Rebuilds the type and factor lists for the chosen object and writes the resulting choice into
// the model. The wanted type and parameter come from the model's plan and not from the boxes,
// which are cleared first, so a caller with a new choice has to store it before calling.
void TDependenciesPage::BuildFactorLists() {
    CQueuingSystem& model = Context().Model();
    ComboBox19->clear();
    ComboBox20->clear();
    const QVariant chosen = ComboBox18->currentData();
    if (!chosen.isValid()) {
        return;
    }
    const uint8_t object = uint8_t(chosen.toUInt());
    const FactorPlan plan = model.GetFactor();
    const FactorChoice choice = ChooseFactor(model, object, plan.requestType, plan.parameter);
    const bool channel = model.Object(object)->kind == okChannel;
    // The type can be chosen for a channel alone; for other objects the box is filled but locked.
    ComboBox19->setEnabled(channel);
    for (const uint8_t t : choice.requestTypes) {
        ComboBox19->addItem(Text(model.RequestType(t)->name), t);
    }
    ComboBox19->setCurrentIndex(ComboBox19->findData(choice.requestType));
    for (const uint8_t code : choice.codes) {
        ComboBox20->addItem(Text(FactorName(code)), code);
    }
    ComboBox20->setCurrentIndex(ComboBox20->findData(choice.code));
    // The list opens wide enough for the longest factor name.
    ComboBox20->view()->setMinimumWidth(ComboBox20->view()->sizeHintForColumn(0) + 24);
    // The choice must be in the model before the adjustment, which works on the model's current
    // factor.
    ApplyFactorChoice(model, object, choice);
    AdjustAndShowFactor();
}

// Changing to a whole-number parameter can alter the start and step in the model. The fields are
// rewritten when that happened; otherwise they keep their text.
void TDependenciesPage::AdjustAndShowFactor() {
    CQueuingSystem& model = Context().Model();
    if (AdjustIntegerFactor(model)) {
        Edit28->setText(IntegerText(model.GetFactor().start));
        Edit29->setText(IntegerText(model.GetFactor().step));
    }
}

void TDependenciesPage::ComboBox19Click() {
    CQueuingSystem& model = Context().Model();
    const uint8_t requestType = model.RequestTypeIndex(ComboBox19->currentText().toStdString());
    // The last argument picks the part of the plan to change, here the request type, which sits in
    // the second byte of the packed number: type 2 is passed as 0x200. The zeros fill places that
    // this call leaves unchanged.
    model.SetFactor(uint32_t(requestType) << 8, 0.0f, 0.0f, 0, 2);
    // Another type may have another service law: the factor list follows it.
    BuildFactorLists();
}

void TDependenciesPage::ComboBox20Click() {
    CQueuingSystem& model = Context().Model();
    const QString chosen = ComboBox20->currentText();
    for (uint8_t code = 0; code <= 12; ++code) {
        // The code is found again from its name, and it goes into the third byte of the packed
        // number, so code 3 is passed as 0x30000.
        if (Text(FactorName(code)) == chosen) {
            model.SetFactor(uint32_t(code) << 16, 0.0f, 0.0f, 0, 4);
            break;
        }
    }
    AdjustAndShowFactor();
}

void TDependenciesPage::Warn(const QString& text) {
    Context().Dialogs().Message(Context().DialogParent(), MessageIcon::Warning, kWarning, text,
                                mbOk);
}

// Changes the field's text alone; the callers store the step in the model themselves.
void TDependenciesPage::ShowStep(float step) {
    Edit29->setText(IntegerText(step));
}

// Checks the start value and stores it. On false the user has been warned and the plan is
// untouched. For a number of devices 1 to 250 is accepted, so 0 and 251 are refused; the other
// whole-number parameter has no such upper bound, and the rest accept any number from 0 up.
bool TDependenciesPage::Edit28Exit() {
    CQueuingSystem& model = Context().Model();
    const FactorPlan plan = model.GetFactor();
    const std::string text = Edit28->text().toStdString();
    const uint8_t code = plan.parameter;
    float start = 0.0f;
    if (IsIntegerCode(code)) {
        int32_t value = 0;
        const int32_t top = code == fpDeviceCount ? 250 : std::numeric_limits<int32_t>::max();
        if (!ParseTypedInteger(text, value) || value < 1 || value > top) {
            Warn(kIncorrect + (code == fpDeviceCount ? kRuleDevices : kRulePositive));
            return false;
        }
        start = float(value);
        // A higher start can push the levels past the parameter's limit. The start is kept and the
        // step gives way, in the model and in the field, without a warning.
        if (StepPassesLimit(code, start, plan.step, plan.levels)) {
            const float step = LimitedStep(code, start, plan.levels);
            model.SetFactor(0, 0.0f, step, 0, 16);
            ShowStep(step);
        }
    } else if (!ParseTypedNumber(text, start) || start < 0.0f) {
        Warn(kIncorrect + kRuleNonNegative);
        return false;
    }
    model.SetFactor(0, start, 0.0f, 0, 8);
    return true;
}

// Checks the step against the stored start and number of levels, then stores it. False means a
// warning was shown and the plan is unchanged.
bool TDependenciesPage::Edit29Exit() {
    CQueuingSystem& model = Context().Model();
    const FactorPlan plan = model.GetFactor();
    const std::string text = Edit29->text().toStdString();
    const uint8_t code = plan.parameter;
    float step = 0.0f;
    if (IsIntegerCode(code)) {
        int32_t value = 0;
        if (!ParseTypedInteger(text, value)) {
            Warn(kIncorrect + kRulePositive);
            return false;
        }
        // A whole number below 1 is corrected instead of refused: typing -5 leaves 1 in the field
        // and in the plan. Text that is not an integer has already been refused above.
        if (value <= 0) {
            value = 1;
            Edit29->setText(QStringLiteral("1"));
        }
        step = float(value);
        if (StepPassesLimit(code, plan.start, step, plan.levels)) {
            step = LimitedStep(code, plan.start, plan.levels);
            // The field has to show the reduced step, since that is the one stored below.
            ShowStep(step);
        }
    } else if (!ParseTypedNumber(text, step) || step < 0.0f) {
        Warn(kIncorrect + kRuleNonNegative);
        return false;
    }
    model.SetFactor(0, 0.0f, step, 0, 16);
    return true;
}

// Stores the number of levels, first reducing the step if the added levels would pass the
// parameter's limit. The new number is passed to the check directly, because the plan still holds
// the old one.
void TDependenciesPage::CSpinEdit2Change(int value) {
    if (value <= 0) {
        Warn(QStringLiteral("Ошибка. Повторите ввод."));
        CSpinEdit2->setFocus();
        return;
    }
    CQueuingSystem& model = Context().Model();
    const FactorPlan plan = model.GetFactor();
    if (StepPassesLimit(plan.parameter, plan.start, plan.step, value)) {
        const float step = LimitedStep(plan.parameter, plan.start, value);
        model.SetFactor(0, 0.0f, step, 0, 16);
        ShowStep(step);
    }
    // The cast loses nothing, as the box is limited to 1 to 100.
    model.SetFactor(0, 0.0f, 0.0f, uint8_t(value), 32);
}

// The dialog starts from the curve's present colour and returns the choice in the same variable;
// if it reports false, the curve is left as it was.
void TDependenciesPage::DependChartClickSeries(int k) {
    QColor color = chartPlot_->Series(k)->color();
    if (Context().Dialogs().ChooseColor(Context().DialogParent(), color)) {
        chartPlot_->SetSeriesColor(k, color);
    }
}

// Reached through the view's background click, so pressing on a curve opens that curve's colour
// and not this one as well.
void TDependenciesPage::DependChartClickBackground() {
    QColor color = chart_->backgroundBrush().color();
    if (Context().Dialogs().ChooseColor(Context().DialogParent(), color)) {
        chartPlot_->SetBackground(color);
    }
}

QLineSeries* TDependenciesPage::Series(int k) const {
    return chartPlot_->Series(k);
}
