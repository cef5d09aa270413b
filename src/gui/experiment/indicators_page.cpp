/*
 * Shows the indicators of a finished experiment in four groups: the whole system, a channel, a
 * queue and a dispose object. FullRefill rebuilds the drop-down lists from the experiment copy in
 * the context, and a choice in a list refreshes the group it belongs to. RefreshGroup turns the
 * chosen names into indices and fills the value boxes from the copy or, when the context holds
 * replications, through ShowSummary as mean and half-width. The layout has to be switched before
 * values are written, because their font is fitted to the width of the box. Saving, copying and
 * the table window also draw on the context, not on the boxes.
 */
#include "gui/experiment/indicators_page.h"

#include "analysis/application_data.h"
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"
#include "gui/experiment/result_export.h"
#include "gui/experiment/table_form.h"
#include "study/replications.h"
#include "study/summary_text.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

namespace {

// Both the entry shown in the type lists and the mark RefreshGroup compares with to tell "all
// types" from one type, so the lists must be filled from this same constant.
const QString kAllTypes = QStringLiteral("Все типы заявок");
// What the summary of replications calls their most when the precision was not reached.
const std::string kMostReplicationsAsked = "наибольшее заданное число прогонов";

// Takes a float, so the double statistics of replications are narrowed by their callers and come
// out in the same form as the indicators of a single run.
QString Format(float x) {
    return QString::fromStdString(FormatValue(x));
}

// Reads the name as UTF-8. The lookups go back with toStdString, which writes UTF-8 too, so a name
// picked in a list finds the object or type it came from.
QString Name(const std::string& name) {
    return QString::fromStdString(name);
}

// The series of the replications for a line: the report's or the extra ones. A line by a request
// type that the report does not show by type (the model, or the queue, has that one type alone)
// is the line of all types.
const IndicatorSeries* FindSeries(const ReplicationResult& result, ReportLine line) {
    // The first pass looks for the exact line, the second for the same object and indicator with
    // the request type dropped. In each pass the report's series come before the extra ones, so
    // the first match wins. The result points into the given ReplicationResult and must not
    // outlive it.
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::vector<IndicatorSeries>* list : {&result.series, &result.extraSeries}) {
            for (const IndicatorSeries& series : *list) {
                if (series.line == line) {
                    return &series;
                }
            }
        }
        // A line already without a type would be searched for again with the same key, so the
        // second pass is left out.
        if (line.requestType == kNone) {
            break;
        }
        // The line was passed by value, so the caller's key keeps its type.
        line.requestType = kNone;
    }
    // Null means that neither list has the line; ShowSummary then leaves the box blank.
    return nullptr;
}

// "4.02 ± 0.0712", each number as FormatValue writes it; with a unit after each.
QString MeanAndHalfWidth(const SampleSummary& s, const QString& unit = QString()) {
    return Format(float(s.mean)) + unit + QStringLiteral(" ± ") + Format(float(s.halfWidth)) + unit;
}

// The tooltip of a value of replications: what the box cannot hold.
QString SummaryHint(const SampleSummary& s, double confidence, const QString& unit) {
    // Each arg call binds to the literal right before it, not to the whole sum, so the count has
    // to be given twice, once for each %1.
    return QStringLiteral("Среднее по %1 прогонам: ").arg(s.count) + MeanAndHalfWidth(s, unit) +
           QStringLiteral("\n(полуширина доверительного интервала с вероятностью ") +
           QString::fromStdString(FormatGeneral(confidence, 15)) +
           QStringLiteral(")\nСтандартное отклонение: ") + Format(float(s.sd)) + unit +
           QStringLiteral("\nНаименьшее: ") + Format(float(s.min)) + unit +
           QStringLiteral(", наибольшее: ") + Format(float(s.max)) + unit +
           QStringLiteral("\nЧисло прогонов: %1").arg(s.count);
}

// Chooses the entry equal to text, if there is one.
void ChooseText(QComboBox* list, const QString& text) {
    // When the text is not found the current entry stays. In a list just filled that is the first
    // one, since a QComboBox selects the first item added to it when empty; in the type lists this
    // is the entry for all types.
    const int found = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) {
        list->setCurrentIndex(found);
    }
}

} // namespace

// Builds the page at fixed pixel positions. The widgets are children of the page, which deletes
// them. The lists stay empty here and get their entries in FullRefill.
TIndicatorsPage::TIndicatorsPage(ExperimentContext& context, QWidget* parent)
    : ExperimentPage(context, parent) {
    const auto label = [this](const QString& text, int x, int y, bool bold) {
        auto* l = new QLabel(text, this);
        QFont font = l->font();
        font.setBold(bold);
        l->setFont(font);
        l->move(x, y);
        return l;
    };
    const auto list = [this](const char* name, int x, int y, int width) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(x, y, width, 21);
        return box;
    };
    ComboBox1 = list("ComboBox1", 216, 24, 209);
    label(QStringLiteral("Показатели СМО по типу заявки"), 8, 28, true)->setBuddy(ComboBox1);
    ComboBox2 = list("ComboBox2", 160, 124, 209);
    label(QStringLiteral("Показатели канала"), 8, 128, true)->setBuddy(ComboBox2);
    ComboBox3 = list("ComboBox3", 160, 224, 209);
    label(QStringLiteral("Показатели накопителя"), 8, 228, true)->setBuddy(ComboBox3);
    ComboBox4 = list("ComboBox4", 464, 224, 209);
    label(QStringLiteral("по типу заявки"), 376, 228, false)->setBuddy(ComboBox4);
    ComboBox5 = list("ComboBox5", 160, 344, 209);
    label(QStringLiteral("Показатели стока"), 8, 348, true)->setBuddy(ComboBox5);
    ComboBox6 = list("ComboBox6", 464, 344, 209);
    label(QStringLiteral("по типу заявки"), 376, 348, false)->setBuddy(ComboBox6);
    // The lists say their chosen entry; their names tell what is chosen there.
    ComboBox1->setAccessibleName(QStringLiteral("Показатели СМО по типу заявки"));
    ComboBox2->setAccessibleName(QStringLiteral("Показатели канала"));
    ComboBox3->setAccessibleName(QStringLiteral("Показатели накопителя"));
    ComboBox4->setAccessibleName(QStringLiteral("Показатели накопителя по типу заявки"));
    ComboBox5->setAccessibleName(QStringLiteral("Показатели стока"));
    ComboBox6->setAccessibleName(QStringLiteral("Показатели стока по типу заявки"));

    // Three pairs per row: caption at 8, 232, 464; values at 158, 391, 638.
    const auto pair = [this](Group g, const char* cn, const char* caption, const char* hint,
                             const char* vn, uint8_t code, Written w, int column, int top) {
        // Indexed by column, 0 to 2. A value starts where its caption ends: 8 + 150 = 158, 232 +
        // 159 = 391, 464 + 174 = 638. A change to one of these numbers needs the matching change
        // in the others.
        static constexpr int captionLeft[] = {8, 232, 464};
        static constexpr int captionWidth[] = {150, 159, 174};
        static constexpr int valueLeft[] = {158, 391, 638};
        // The system group's second values sit further right, after its long captions.
        const bool wide = g == gSystem && column == 1;
        // The wide caption keeps to the same rule: 232 + 286 = 518, where its value begins. With a
        // width of 67 that value ends at 585, which would run into a third column, so the system
        // group can have no pair there in these rows.
        AddPair(g, cn, QString::fromUtf8(caption), QString::fromUtf8(hint), vn, code, w,
                captionLeft[column], top, wide ? 286 : captionWidth[column],
                wide ? 518 : valueLeft[column], column == 1 ? 67 : 73);
    };
    // Rows are 19 pixels apart while the boxes are 20 high, so neighbouring boxes share a border
    // line. The second name given is that of the value box, by which ValueBox finds it.
    pair(gSystem, "Edit30", "Число поступивших заявок",
         "Число заявок, поступивших на вход \nсистемы (число сгенерированных заявок).", "Edit3",
         icArrivals, wInteger, 0, 56);
    pair(gSystem, "Edit31", "Максимальное число заявок в системе",
         "Максимальное число заявок в системе, \nнаблюдаемое во время эксперимента.", "Edit2",
         icMaxInSystem, wInteger, 1, 56);
    pair(gSystem, "Edit33", "Пропускная способность",
         "Среднее число заявок, обслуживаемых\nсистемой в единицу времени.", "Edit32", icThroughput,
         wValue, 0, 75);
    pair(gSystem, "Edit24", "Среднее число заявок в системе",
         "Наиболее вероятное число заявок в системе в каждый момент времени.", "Edit1",
         icMeanInSystem, wValue, 1, 75);
    pair(gChannel, "Edit36", "Число поступивших заявок",
         "Число заявок, поступивших на вход канала.", "Edit7", icArrivals, wInteger, 0, 156);
    pair(gChannel, "Edit34", "Среднее время простоя",
         "Среднее время бездействия устройств канала\nв промежутках между обслуживанием заявок.",
         "Edit4", icMeanIdleTime, wValue, 1, 156);
    pair(gChannel, "Edit39", "Максимальное время простоя",
         "Максимальное время простоя среди всех устройств канала, \nнаблюдаемое во время "
         "эксперимента.",
         "Edit5", icMaxIdleTime, wValue, 2, 156);
    // For a pair written as a percentage the code is not read: both RefreshGroup and ShowSummary
    // work out the share from icArrivals themselves.
    pair(gChannel, "Edit38", "в % от общего числа",
         "Доля заявок, поступивших на вход канала,\nот общего числа заявок,\nпоступивших на вход "
         "системы.",
         "Edit37", icArrivals, wPercent, 0, 175);
    pair(gChannel, "Edit35", "Среднее время обслуживания",
         "Среднее время обслуживания заявки в одном устройстве.", "Edit8", icMeanServiceTime,
         wValue, 1, 175);
    pair(gChannel, "Edit40", "Коэффициент загрузки",
         "Отношение среднего суммарного времени обслуживания\nв устройствах к общему времени "
         "моделирования.",
         "Edit6", icUtilisation, wValue, 2, 175);
    pair(gQueue, "Edit41", "Число поступивших заявок",
         "Число заявок, поступивших на вход накопителя.", "Edit11", icArrivals, wInteger, 0, 256);
    pair(gQueue, "Edit44", "Средняя длина очереди",
         "Наиболее вероятное число заявок\nв накопителе в каждый момент времени.", "Edit9",
         icMeanQueueLength, wValue, 1, 256);
    pair(gQueue, "Edit47", "Максимальная длина очереди",
         "Максимальное число заявок в накопителе, \nнаблюдаемое в течение эксперимента.", "Edit10",
         icMaxQueueLength, wInteger, 2, 256);
    pair(gQueue, "Edit42", "в % от общего числа",
         "Доля заявок, поступивших на вход накопителя,\nот общего числа заявок,\nпоступивших на "
         "вход системы.",
         "Edit21", icArrivals, wPercent, 0, 275);
    pair(gQueue, "Edit45", "Среднее время ожидания",
         "Среднее время нахождения заявки в накопителе.", "Edit12", icMeanWaitTime, wValue, 1, 275);
    pair(gQueue, "Edit48", "Максимальное время ожидания",
         "Максимальное время нахождения заявки в накопителе, \nнаблюдаемое в течение "
         "эксперимента.",
         "Edit13", icMaxWaitTime, wValue, 2, 275);
    pair(gQueue, "Edit43", "Число \"нулевых\" заявок",
         "Число заявок, поступивших на вход накопителя,\nвремя ожидания которых равно 0.", "Edit23",
         icZeroWaitCount, wInteger, 0, 294);
    pair(gQueue, "Edit46", "без учета \"нулевых\" заявок",
         "Среднее время нахождения в накопителе заявок,\nвремя ожидания которых не равно 0.",
         "Edit20", icMeanWaitOfWaiters, wValue, 1, 294);
    pair(gQueue, "Edit49", "Доля заявок, получивших отказ",
         "Отношение числа заявок, получивших отказ,\nк числу заявок, поступивших на вход "
         "накопителя.",
         "Edit14", icRefusalShare, wValue, 2, 294);
    pair(gDispose, "Edit50", "Число поступивших заявок", "Число заявок, поступивших на вход стока.",
         "Edit18", icArrivals, wInteger, 0, 376);
    pair(gDispose, "Edit53", "Среднее время жизни заявки",
         "Среднее время пребывания в системе\nзаявок, поступивших на вход стока.", "Edit15",
         icMeanLifeTime, wValue, 1, 376);
    pair(gDispose, "Edit55", "Максим. время жизни заявки",
         "Максимальное время пребывания в системе поступивших в сток заявок,\nнаблюдаемое в "
         "течение эксперимента.",
         "Edit17", icMaxLifeTime, wValue, 2, 376);
    pair(gDispose, "Edit51", "в % от общего числа",
         "Доля заявок, поступивших на вход стока,\nот общего числа заявок,\nпоступивших на вход "
         "системы.",
         "Edit19", icArrivals, wPercent, 0, 395);
    pair(gDispose, "Edit56", "Миним. время жизни заявки",
         "Минимальное время пребывания в системе поступивших в сток заявок,\nнаблюдаемое в "
         "течение эксперимента.",
         "Edit16", icMinLifeTime, wValue, 2, 395);
    // The empty pair that completes the dispose group's last row.
    AddPair(gDispose, "Edit54", QString(), QString(), "Edit52", icArrivals, wValue, 232, 395, 159,
            391, 67);
    // Taken out of pairs_ so that RefreshGroup does not write an indicator into it. It is kept
    // apart because LayOutPairs still has to move it along with the others. This relies on AddPair
    // appending at the back.
    emptyPair_ = pairs_.back();
    pairs_.pop_back();

    // QComboBox::activated comes from a choice by the user, not from setCurrentIndex or addItem,
    // so refilling the lists does not run these handlers and FullRefill has to refresh the values
    // itself.
    connect(ComboBox1, &QComboBox::activated, this, [this] { RefreshGroup(gSystem); });
    connect(ComboBox2, &QComboBox::activated, this, [this] { RefreshGroup(gChannel); });
    // The types offered for a queue depend on the queue, so this choice needs its own handler. The
    // dispose group offers the same types for each object and can refresh directly.
    connect(ComboBox3, &QComboBox::activated, this, &TIndicatorsPage::ComboBox3Click);
    connect(ComboBox4, &QComboBox::activated, this, [this] { RefreshGroup(gQueue); });
    connect(ComboBox5, &QComboBox::activated, this, [this] { RefreshGroup(gDispose); });
    connect(ComboBox6, &QComboBox::activated, this, [this] { RefreshGroup(gDispose); });
}

// Creates one caption box and one value box and records them in pairs_ and captions_. The order of
// the calls does not matter to the refresh, which picks the pairs by their group.
void TIndicatorsPage::AddPair(Group group, const char* captionName, const QString& caption,
                              const QString& hint, const char* valueName, uint8_t code,
                              Written written, int left, int top, int captionWidth, int valueLeft,
                              int valueWidth) {
    // The value is named by its group and caption, as the same captions recur in each group;
    // the caption box is named by its own text, and its hint tells more.
    static const QString groupNames[] = {QStringLiteral("СМО"), QStringLiteral("Канал"),
                                         QStringLiteral("Накопитель"), QStringLiteral("Сток")};
    auto* captionBox = new QLineEdit(caption, this);
    captionBox->setObjectName(QString::fromLatin1(captionName));
    captionBox->setAccessibleName(caption.isEmpty() ? QStringLiteral("Пустое поле") : caption);
    captionBox->setReadOnly(true);
    captionBox->setToolTip(hint);
    // A line edit scrolls to its cursor, so a caption too long for its box would otherwise show
    // its end instead of its beginning.
    captionBox->setCursorPosition(0);
    captionBox->setGeometry(left, top, captionWidth, 20);
    auto* valueBox = new QLineEdit(this);
    valueBox->setObjectName(QString::fromLatin1(valueName));
    // groupNames is indexed by the group, so its entries must stay in the order of the Group
    // values.
    valueBox->setAccessibleName(caption.isEmpty()
                                    ? QStringLiteral("Пустое поле")
                                    : groupNames[group] + QStringLiteral(": ") + caption);
    valueBox->setAccessibleDescription(hint);
    valueBox->setReadOnly(true);
    valueBox->setGeometry(valueLeft, top, valueWidth, 20);
    // The geometries stored here are the ones for a single run. LayOutPairs computes from them
    // rather than from the current ones, so switching back and forth does not add up shifts.
    pairs_.push_back(Pair{group, valueBox, code, written, captionBox, valueBox->geometry(),
                          captionBox->geometry()});
    captions_.push_back(captionBox);
}

// The constructor leaves the captions in their initial font; this is where they are first fitted
// to their boxes, the empty caption included.
void TIndicatorsPage::WindowOpened() {
    for (QLineEdit* box : captions_) {
        FitCaption(box);
    }
}

// Starts from the page's font, not from the one the box has now, so a caption shrunk for a narrow
// box can grow again when the box gets wider.
void TIndicatorsPage::FitCaption(QLineEdit* box) {
    QFont small = font();
    // The box's frame and text margins take about 8 pixels.
    const int room = box->width() - 8;
    // Goes down by half a point until the text fits, and takes no further step once the size is 6
    // points or less. From 9 points it tries 8.5, 8 and so on down to 6; a text still too long is
    // then cut at its end by the box.
    while (small.pointSizeF() > 6.0 && QFontMetrics(small).horizontalAdvance(box->text()) > room) {
        small.setPointSizeF(small.pointSizeF() - 0.5);
    }
    box->setFont(small);
    box->setCursorPosition(0);
}

// Gives the value boxes more width for the "mean ± half-width" text, or takes it back for a single
// run. The captions pay for it, so they are fitted anew.
void TIndicatorsPage::LayOutPairs(bool replications) {
    // Called with every RefreshValues, so it does nothing unless the kind of result has changed.
    if (replications == wideValues_) {
        return;
    }
    wideValues_ = replications;
    constexpr int kRoom = 30;
    // The copies hold the same widget pointers, so moving the boxes through them moves the real
    // ones; the stored geometries stay as they are.
    std::vector<Pair> all = pairs_;
    all.push_back(emptyPair_);
    for (const Pair& p : all) {
        QRect caption = p.captionGeometry;
        QRect value = p.valueGeometry;
        if (replications) {
            caption.setWidth(caption.width() - kRoom);
            // setLeft moves the left edge and keeps the right one, so the value widens by what its
            // caption gives up. A caption of 150 at 8 becomes 120 wide, and its value goes from 73
            // wide at 158 to 103 wide at 128, still without a gap.
            value.setLeft(value.left() - kRoom);
        }
        p.caption->setGeometry(caption);
        p.value->setGeometry(value);
        // Has to come after setGeometry, since FitCaption reads the box's new width.
        FitCaption(p.caption);
    }
}

// Searches the page's children by object name and returns null for a name that no line edit has.
// The caption boxes are line edits as well, so their names are found too.
QLineEdit* TIndicatorsPage::ValueBox(const char* name) const {
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

// The page has something to save, copy or show once the context holds an experiment copy.
// Replications alone do not enable the buttons.
bool TIndicatorsPage::ButtonsEnabled() const {
    return Context().ExperimentCopy() != nullptr;
}

// After replications the file and the clipboard get their summary, as smo-run prints it.
void TIndicatorsPage::SaveResultsButtonClick() {
    if (const ReplicationResult* result = Context().Replications()) {
        SaveIndicatorText(Context().Dialogs(), Context().DialogParent(),
                          SummaryText(*result, kMostReplicationsAsked));
        return;
    }
    // Without replications the report is made from the experiment copy itself, whatever is chosen
    // in the lists.
    SaveIndicatorReport(Context().Dialogs(), Context().DialogParent(), Context().ExperimentCopy());
}

void TIndicatorsPage::CopyButtonClick() {
    if (const ReplicationResult* result = Context().Replications()) {
        // The same text as the one saved to a file, so both must be given the same wording for the
        // precision not reached.
        CopyIndicatorText(SummaryText(*result, kMostReplicationsAsked));
        return;
    }
    CopyIndicatorReport(Context().ExperimentCopy());
}

void TIndicatorsPage::ShowTableButtonClick() {
    TTableForm* window = Context().TableWindow();
    if (window != nullptr) {
        // Without replications SummaryTable gives an empty table, and it is handed on as it is.
        ShowResultTable(Context().Dialogs(), *window, SummaryTable());
    }
}

// One heading row, then one row for each series, independent of the choices on the page. A data
// row must list its cells in the order of the headings, as nothing else ties them together.
ResultTable TIndicatorsPage::SummaryTable() const {
    ResultTable table;
    const ReplicationResult* result = Context().Replications();
    if (result == nullptr) {
        return table;
    }
    table.caption = QStringLiteral("Таблица показателей");
    table.title = QStringLiteral("Независимые прогоны: %1; полуширина доверительного интервала "
                                 "с вероятностью %2")
                      .arg(result->streams.size())
                      .arg(QString::fromStdString(FormatGeneral(result->confidence, 15)));
    table.rows.push_back({QStringLiteral("Показатель"), QStringLiteral("Среднее"),
                          QStringLiteral("Полуширина"), QStringLiteral("Ст. откл."),
                          QStringLiteral("Минимум"), QStringLiteral("Максимум"),
                          QStringLiteral("Прогонов")});
    // Goes through the report's series alone. The extra ones, which FindSeries uses to fill boxes,
    // do not appear in the table.
    for (const IndicatorSeries& series : result->series) {
        const SampleSummary& s = series.summary;
        table.rows.push_back({Name(ReportLineLabel(result->model, series.line)),
                              Format(float(s.mean)), Format(float(s.halfWidth)),
                              Format(float(s.sd)), Format(float(s.min)), Format(float(s.max)),
                              QString::number(s.count)});
    }
    return table;
}

// Rebuilds the six lists and keeps the user's choices where the names still exist. Without an
// experiment copy the lists stay empty, and the final refresh clears the boxes.
void TIndicatorsPage::FullRefill() {
    QComboBox* lists[] = {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6};
    QString remembered[6];
    for (int i = 0; i < 6; ++i) {
        // The text must be read before clear, which drops it. Names are remembered rather than
        // positions, since the new system may have its objects in another order.
        remembered[i] = lists[i]->currentText();
        lists[i]->clear();
    }
    const CQueuingSystem* copy = Context().ExperimentCopy();
    if (copy != nullptr) {
        ComboBox1->addItem(kAllTypes);
        for (uint8_t t = 0; t < copy->RequestTypeCount(); ++t) {
            ComboBox1->addItem(Name(copy->RequestType(t)->name));
        }
        ChooseText(ComboBox1, remembered[0]);
        for (uint8_t o = 0; o < copy->ObjectCount(); ++o) {
            const CQSObject* object = copy->Object(o);
            // Sorts the objects into the lists by their kind; kinds without a group on this page
            // are skipped.
            QComboBox* target = object->kind == okChannel   ? ComboBox2
                                : object->kind == okQueue   ? ComboBox3
                                : object->kind == okDispose ? ComboBox5
                                                            : nullptr;
            if (target == nullptr) {
                continue;
            }
            const QString name = Name(object->name);
            target->addItem(name);
            const int index = target->count() - 1;
            // The first object is chosen to begin with, and a later one replaces it if it bears
            // the remembered name. The numbers 1, 2 and 4 are the places of ComboBox2, ComboBox3
            // and ComboBox5 in lists. With channels A, B, C and B remembered, A is chosen first,
            // then B, and C changes nothing.
            if (index == 0 || name == remembered[target == ComboBox2   ? 1
                                                 : target == ComboBox3 ? 2
                                                                       : 4]) {
                target->setCurrentIndex(index);
            }
        }
        // Only now is the queue chosen for good, and its admitted types are read from that choice,
        // so this call cannot move above the loop.
        FillQueueTypes(remembered[3]);
        FillDisposeTypes(remembered[5]);
    }
    // Runs without a copy too, so that the values of an earlier experiment do not stay on the
    // page.
    RefreshValues();
}

// Offers "all types" and the types the chosen queue admits. The list stays empty when there is no
// copy or no queue.
void TIndicatorsPage::FillQueueTypes(const QString& remembered) {
    ComboBox4->clear();
    const CQueuingSystem* copy = Context().ExperimentCopy();
    if (copy == nullptr || ComboBox3->count() == 0) {
        return;
    }
    // The cast gives null both for a name that is not found and for an object that is not a queue.
    const auto* queue =
        dynamic_cast<const CQueue*>(copy->FindObject(ComboBox3->currentText().toStdString()));
    if (queue == nullptr) {
        return;
    }
    ComboBox4->addItem(kAllTypes);
    // admitted is indexed by request type and may be shorter than the list of types; types beyond
    // its end are left out. With admitted = {1, 0, 1} the list gets "all types", type 0 and type
    // 2, so a position in it is not a type index, and RefreshGroup looks the type up by name.
    for (uint8_t t = 0; t < copy->RequestTypeCount() && t < queue->admitted.size(); ++t) {
        if (queue->admitted[t] != 0) {
            ComboBox4->addItem(Name(copy->RequestType(t)->name));
        }
    }
    // If the remembered type is not admitted by this queue, the choice falls back to all types.
    ChooseText(ComboBox4, remembered);
}

// Offers the full set of request types whichever dispose object is chosen; the object matters only
// in that there must be one.
void TIndicatorsPage::FillDisposeTypes(const QString& remembered) {
    ComboBox6->clear();
    const CQueuingSystem* copy = Context().ExperimentCopy();
    if (copy == nullptr || ComboBox5->count() == 0) {
        return;
    }
    ComboBox6->addItem(kAllTypes);
    for (uint8_t t = 0; t < copy->RequestTypeCount(); ++t) {
        ComboBox6->addItem(Name(copy->RequestType(t)->name));
    }
    ChooseText(ComboBox6, remembered);
}

void TIndicatorsPage::ComboBox3Click() {
    // currentText returns its own string, so the remembered type survives the clearing of the list
    // inside the call. The refresh has to follow, as it reads the type from the refilled list.
    FillQueueTypes(ComboBox4->currentText());
    RefreshGroup(gQueue);
}

void TIndicatorsPage::RefreshValues() {
    // Comes before the groups are refreshed, because ShowSummary picks the font by the width the
    // box has at that moment.
    LayOutPairs(Context().ExperimentCopy() != nullptr && Context().Replications() != nullptr);
    for (Group g : {gSystem, gChannel, gQueue, gDispose}) {
        RefreshGroup(g);
    }
}

// Writes the values of one group for what its lists show now. In the system group ComboBox1 serves
// as both lists: it tells whether there is anything to show and which type is chosen.
void TIndicatorsPage::RefreshGroup(Group group) {
    const CQueuingSystem* copy = Context().ExperimentCopy();
    QComboBox* objectList = group == gSystem    ? ComboBox1
                            : group == gChannel ? ComboBox2
                            : group == gQueue   ? ComboBox3
                                                : ComboBox5;
    QComboBox* typeList = group == gSystem    ? ComboBox1
                          : group == gQueue   ? ComboBox4
                          : group == gDispose ? ComboBox6
                                              : nullptr;
    const bool empty = copy == nullptr || objectList->count() == 0;
    // 255 remains the index where nothing narrower is chosen: as object for the system group, as
    // type for the channel group, which has no type list, and for the entry of all types.
    uint8_t object = 255;
    uint8_t type = 255;
    if (!empty) {
        if (group != gSystem) {
            object = copy->ObjectIndex(objectList->currentText().toStdString());
        }
        if (typeList != nullptr && typeList->currentText() != kAllTypes) {
            type = copy->RequestTypeIndex(typeList->currentText().toStdString());
        }
    }
    // An empty group is cleared even when replications exist, so they are not looked at for it.
    const ReplicationResult* replications = empty ? nullptr : Context().Replications();
    for (const Pair& p : pairs_) {
        if (p.group != group) {
            continue;
        }
        // ShowSummary leaves a tooltip and perhaps a smaller font on the box. Both are reset
        // first, or they would stay on a value of a single run or on a cleared box.
        p.value->setToolTip(QString());
        p.value->setFont(font());
        if (empty) {
            p.value->clear();
            continue;
        }
        if (replications != nullptr) {
            ShowSummary(p, *replications, object, type);
            continue;
        }
        QString text;
        switch (p.written) {
        case wInteger:
            text = QString::number(copy->IntIndicator(p.code, object, type));
            break;
        case wValue:
            text = Format(copy->FloatIndicator(p.code, object, type));
            break;
        case wPercent: {
            // The channel group has no type list: its share is of all generated requests.
            const uint32_t total = copy->IntIndicator(icArrivals, kNone, type);
            const uint32_t part = copy->IntIndicator(icArrivals, object, type);
            // With no arrivals there is nothing to divide by, and the share is written as zero.
            text = total == 0 ? QStringLiteral("0%")
                              : Format(float(part) / float(total) * 100.0f) + QLatin1Char('%');
            break;
        }
        }
        p.value->setText(text);
        p.value->setCursorPosition(0);
    }
}

// Shows one pair over all replications. RefreshGroup has already reset the tooltip and the font,
// so the early returns need only clear the text.
void TIndicatorsPage::ShowSummary(const Pair& p, const ReplicationResult& result, uint8_t object,
                                  uint8_t type) {
    SampleSummary summary;
    QString unit;
    // A share cannot be taken from the two stored means. With 50 of 100 requests in one run and 10
    // of 50 in another the shares are 50 and 20, mean 35, while the means 30 and 75 would give 40;
    // nor would they give a half-width.
    if (p.written == wPercent) {
        // The share of each replication, as the page writes it for one run, then their summary.
        const uint8_t shareType = p.group == gChannel ? kNone : type;
        const IndicatorSeries* total = FindSeries(result, {kNone, icArrivals, shareType});
        const IndicatorSeries* part = FindSeries(result, {object, icArrivals, shareType});
        if (total == nullptr || part == nullptr) {
            p.value->clear();
            return;
        }
        std::vector<double> shares;
        // Entry r of both series must belong to the same replication, and part must have at least
        // as many values as total.
        for (size_t r = 0; r < total->values.size(); ++r) {
            // A replication without arrivals counts as a share of 0 and stays in the sample. The
            // division is done in float, as for a single run, so both ways round alike.
            shares.push_back(total->values[r] == 0.0 ? 0.0
                                                     : double(float(part->values[r]) /
                                                              float(total->values[r]) * 100.0f));
        }
        // Uses the confidence of the whole result, the same one the tooltip names.
        summary = Summarize(shares, result.confidence);
        unit = QStringLiteral("%");
    } else {
        // Other indicators have their summary stored with the series, so nothing is computed
        // again.
        const IndicatorSeries* series = FindSeries(result, {object, IndicatorCode(p.code), type});
        if (series == nullptr) {
            p.value->clear();
            return;
        }
        summary = series->summary;
    }
    p.value->setText(MeanAndHalfWidth(summary, unit));
    p.value->setToolTip(SummaryHint(summary, result.confidence, unit));
    // A long pair of numbers gets a smaller font rather than being cut.
    QFont small = font();
    // The width is the one LayOutPairs has set: a box widened from 73 to 103 pixels leaves 95 for
    // the text. The search for a size is the same as in FitCaption, and what still does not fit
    // can be read in the tooltip.
    const int room = p.value->width() - 8;
    while (small.pointSizeF() > 6.0 &&
           QFontMetrics(small).horizontalAdvance(p.value->text()) > room) {
        small.setPointSizeF(small.pointSizeF() - 0.5);
    }
    p.value->setFont(small);
    p.value->setCursorPosition(0);
}
