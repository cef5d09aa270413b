/*
 * Checks how numbers are written and read with a decimal separator the whole program shares, the
 * fixed names of indicators, factors and laws, and the texts built from them: the indicator report
 * and the captions of histograms, responses and factors. The formatting tests change shared state,
 * so their fixture puts it back after each one. The report tests build a small queueing model, run
 * it, copy it and compare the report on the copy with text put together from that copy's own
 * indicators, so they mostly pin layout and order, not numbers. The caption tests build the same
 * models but never run them.
 */
#include "analysis/application_data.h"

#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

#include "engine/queuing_system.h"
#include "stat/random_stat.h"

namespace {

// The formatter and the decimal separator are program-wide; every test leaves them at the point.
class FormatterTest : public ::testing::Test {
protected:
    // GoogleTest calls this even after a failed assertion, so a comma cannot leak into a later
    // test. The report tests rely on that: they expect the literal 0.5 and do not set the
    // separator themselves.
    void TearDown() override {
        Formatter().SetSeparator('.');
        SetDecimalSeparator('.');
    }
};

struct FormatRow {
    float value;
    const char* text;
};

// Values below 1000 get three significant digits, and from 1000 on each power of ten adds one, up
// to eight from 10000000. So 1234.5 has four digits and gives 1235, the half rounded away from
// zero, while 123456789 would need nine, gets eight and goes over to the exponent form.
TEST_F(FormatterTest, PrecisionFollowsMagnitude) {
    const FormatRow rows[] = {
        {0.0f, "0"},
        {0.123f, "0.123"},
        {12.345f, "12.3"},
        {123.0f, "123"},
        {999.95f, "1E3"}, // rounds to 1000 at three digits, whose exponent is too large
        {1000.0f, "1000"},
        {1234.5f, "1235"},
        {0.000012345f, "1.23E-5"},
        {-1234.5f, "-1.23E3"}, // negative values always get three digits
        {-0.5f, "-0.5"},
        {123456.7f, "123457"},
        {9999999.0f, "9999999"},
        {123456789.0f, "1.2345679E8"},
        // Each step of the precision starts at its power of ten; just below it the value rounds
        // up to that power with the smaller precision, which it then exceeds.
        {9999.999f, "1E4"},
        {10000.0f, "10000"},
        {100000.0f, "100000"},
        {999999.94f, "1E6"},
        {1000000.0f, "1000000"},
        {10000000.0f, "10000000"},
        {99999992.0f, "99999992"},
        {100000000.0f, "1E8"},
    };
    for (const FormatRow& row : rows) {
        EXPECT_EQ(FormatValue(row.value), row.text) << row.value;
    }
}

TEST_F(FormatterTest, FormatValueSetsTheProgramWideSeparator) {
    // This reaches only the program-wide separator. The formatter keeps its own point, writes 1.5
    // with it and puts it back as the program-wide one, so the check of DecimalSeparator has to
    // come after the FormatValue call.
    SetDecimalSeparator(',');
    EXPECT_EQ(FormatValue(1.5f), "1.5");
    EXPECT_EQ(DecimalSeparator(), '.');
    // From then on typed numbers are read with the point, whatever the locale gave.
    float value = 0.0f;
    EXPECT_TRUE(ParseTypedNumber("2.5", value));
    EXPECT_FALSE(ParseTypedNumber("2,5", value));
    // Still 2.5 from the first call: the refused text with the comma has not touched the output.
    EXPECT_EQ(value, 2.5f);
}

TEST_F(FormatterTest, SetSeparatorTakesOnlyPrintableNonBlankCharacters) {
    EXPECT_TRUE(Formatter().SetSeparator(','));
    EXPECT_EQ(Formatter().GetSeparator(), ',');
    EXPECT_EQ(FormatValue(2.25f), "2,25");
    // The law captions write their numbers through the same separator.
    EXPECT_EQ(LawCaption(DLaw{lkNormal, 1.5f, 0.25f}), "Норм. a=1,5 s=0,25");

    for (const char refused : {' ', '\t', '\0', '\x7f', '\n'}) {
        // The point is put back before each try, so that the comma found afterwards can only have
        // come from the refused call itself.
        SetDecimalSeparator('.');
        EXPECT_FALSE(Formatter().SetSeparator(refused)) << int(refused);
        EXPECT_EQ(Formatter().GetSeparator(), ',');
        // Refused or not, the program-wide separator follows the formatter's.
        EXPECT_EQ(DecimalSeparator(), ',');
    }
    // The two ends of the accepted ASCII range: '!' directly follows the blank and '~' directly
    // precedes 0x7f, both refused above.
    EXPECT_TRUE(Formatter().SetSeparator('!'));
    EXPECT_TRUE(Formatter().SetSeparator('~'));
    EXPECT_EQ(DecimalSeparator(), '~');
}

// One typed text and its outcome; where ok is false the value is not used, since the test then
// expects the output variable unchanged.
struct ParseRow {
    const char* text;
    bool ok;
    float value;
};

TEST_F(FormatterTest, TypedNumbersWithThePoint) {
    SetDecimalSeparator('.');
    // Blanks around the number, a leading plus and a missing digit group on one side of the point
    // are accepted; blanks inside, a lone sign or point and an exponent without digits are not.
    // inf, nan and hexadecimal are refused although strtof would take them. 1e39 is beyond the
    // largest float, about 3.4e38, and 1e-60 is below the smallest one and is refused instead of
    // being read as 0.
    const ParseRow rows[] = {
        {"1.5", true, 1.5f},    {"-2", true, -2.0f},
        {"+7", true, 7.0f},     {"  3 ", true, 3.0f},
        {".5", true, 0.5f},     {"5.", true, 5.0f},
        {"1E3", true, 1000.0f}, {"1.23E-5", true, 1.23e-5f},
        {"0.1", true, 0.1f},    {"3.4e38", true, 3.4e38f},
        {"0", true, 0.0f},      {"", false, 0},
        {"  ", false, 0},       {"1,5", false, 0},
        {"abc", false, 0},      {"1.5x", false, 0},
        {"1 5", false, 0},      {"1..2", false, 0},
        {"1.2.3", false, 0},    {"-", false, 0},
        {".", false, 0},        {"1e", false, 0},
        {"1e+", false, 0},      {"e5", false, 0},
        {"--1", false, 0},      {"inf", false, 0},
        {"nan", false, 0},      {"0x10", false, 0},
        {"1e39", false, 0},     {"-1e39", false, 0},
        {"1e-60", false, 0},
    };
    for (const ParseRow& row : rows) {
        // A marker that no row parses to, so a refused text that still wrote something, even 0,
        // would show.
        float value = 42.0f;
        EXPECT_EQ(ParseTypedNumber(row.text, value), row.ok) << '"' << row.text << '"';
        EXPECT_EQ(value, row.ok ? row.value : 42.0f) << '"' << row.text << '"';
    }
}

TEST_F(FormatterTest, TypedNumbersWithTheComma) {
    // Setting it on the formatter also sets the program-wide separator, which is the one the
    // parser goes by.
    Formatter().SetSeparator(',');
    float value = 0.0f;
    EXPECT_TRUE(ParseTypedNumber("1,25", value));
    EXPECT_EQ(value, 1.25f);
    EXPECT_FALSE(ParseTypedNumber("1.25", value));
    // What the formatter writes reads back.
    EXPECT_TRUE(ParseTypedNumber(FormatValue(0.000012345f), value));
    // Written as 1,23E-5, the number keeps three digits, so what comes back is the rounded value
    // and not 0.000012345.
    EXPECT_EQ(value, 1.23e-5f);
}

// Indicator codes run to 28 with a gap at 15, factor codes to 12, and only some indicators have a
// short name. A code without a name gives an empty text, up to 255, the largest a byte can hold,
// so callers need no range check before asking.
TEST(IndicatorNames, Tables) {
    EXPECT_EQ(IndicatorName(0), "Число поступивших заявок");
    EXPECT_EQ(IndicatorName(14), "Максимальное время ожидания");
    EXPECT_EQ(IndicatorName(22), "Распределение времеми жизни заявки");
    EXPECT_EQ(IndicatorName(23), "Пропускная способность");
    EXPECT_EQ(IndicatorName(28), "Распределение числа заявок в системе");
    EXPECT_EQ(ShortIndicatorName(4), "Время простоя");
    EXPECT_EQ(ShortIndicatorName(22), "Время жизни заявки");
    EXPECT_EQ(ShortIndicatorName(23), "Попускная способность");
    EXPECT_EQ(ShortIndicatorName(28), "Число заявок в системе");
    EXPECT_EQ(ShortIndicatorName(1), "");
    EXPECT_EQ(ShortIndicatorName(27), "");
    for (const uint8_t empty : {15, 29, 100, 255}) {
        // The cast prints the code as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(IndicatorName(empty), "") << int(empty);
        EXPECT_EQ(ShortIndicatorName(empty), "") << int(empty);
    }
    EXPECT_EQ(FactorName(0), "Число устройств");
    EXPECT_EQ(FactorName(9), "Среднекв. отклонение времени обслуж.");
    EXPECT_EQ(FactorName(12), "Верхняя граница времени обслуж.");
    EXPECT_EQ(FactorName(13), "");
    EXPECT_EQ(FactorName(255), "");
}

// A document names each law's parameters by the letters of the law dialog, values as the
// program writes them (with its separator).
TEST_F(FormatterTest, LawTexts) {
    // Laws with one parameter print only the first number; the second, 0 here, does not appear.
    EXPECT_EQ(LawText(DLaw{lkDeterministic, 2.0f, 0.0f}), "Детерминированный, c = 2");
    EXPECT_EQ(LawText(DLaw{lkUniform, 1.0f, 3.5f}), "Равномерный, a = 1, b = 3.5");
    EXPECT_EQ(LawText(DLaw{lkExponential, 0.25f, 0.0f}), "Показательный, λ = 0.25");
    EXPECT_EQ(LawText(DLaw{lkNormal, 5.0f, 0.125f}), "Нормальный, a = 5, σ = 0.125");
    Formatter().SetSeparator(',');
    EXPECT_EQ(LawText(DLaw{lkExponential, 0.5f, 0.0f}), "Показательный, λ = 0,5");
}

TEST(TextExport, LineFeedsBecomeCrLf) {
    // Two line feeds in a row become two full pairs, so blank lines survive, and tabs pass through
    // unchanged.
    EXPECT_EQ(ToCrLf("A\n\n\tB:\t1\n"), "A\r\n\r\n\tB:\t1\r\n");
    EXPECT_EQ(ToCrLf(""), "");
}

} // namespace

namespace {

// G -> Q1 -> K1 -> Сток, plus the refusal dispose; with two types a second queue Q2 that admits
// only the first type. Objects: G 0, Q1 1, K1 2, Сток 3, Сток отказов 4 (Q2 5).
void BuildModel(CQueuingSystem& model, bool twoTypes) {
    model.AddRequestType("A");
    if (twoTypes) {
        model.AddRequestType("B");
    }
    CGenerator* generator = model.AddGenerator("G");
    generator->AddType(0);
    // The type probabilities of the generator add up to 1 in both variants.
    generator->typeProbs[0] = twoTypes ? 0.5f : 1.0f;
    if (twoTypes) {
        generator->AddType(1);
        generator->typeProbs[1] = 0.5f;
    }
    model.AddQueue("Q1");
    model.AddChannel("K1");
    model.AddDispose("Сток");
    model.AddDispose("Сток отказов");
    model.SetRefusalDispose("Сток отказов");
    // Links go by index, and the indices follow the order of the Add calls above. An object
    // inserted earlier would shift these and every object number the tests pass; Q2 is added last
    // for that reason and leaves the others as they are.
    model.AddLink(0, 1);
    model.AddLink(1, 2);
    model.AddLink(2, 3);
    if (twoTypes) {
        CQueue* q2 = model.AddQueue("Q2");
        // With type B shut out, Q2 is left with one type, which is what makes the report list it
        // without a breakdown by type. It gets no link here.
        q2->admitted[1] = 0;
        generator->intervalLaw = DLaw{lkExponential, 1.0f, 0.0f};
        // One law per request type, so both types are served alike. The cast is unchecked and
        // holds only as long as object 2 is the channel.
        for (DLaw& law : static_cast<CChannel*>(model.Object(2))->serviceLaws) {
            law = DLaw{lkExponential, 1.2f, 0.0f};
        }
    } else {
        // A fixed service time of 0.5 is what lets the one-type report test expect exactly 0.5 for
        // the mean, least and greatest life time.
        static_cast<CChannel*>(model.Object(2))->serviceLaws[0] = DLaw{lkDeterministic, 0.5f, 0.0f};
    }
    model.stopByTime = 0;
    model.arrivalLimit = 9;
}

// Holds the model that runs and the copy the report is made from. Run must come before the
// helpers, which read the copy only.
class ReportTest : public ::testing::Test {
protected:
    void Run(bool twoTypes) {
        // Restarts the random numbers, so a run gives the same values whatever tests came before
        // it; the literal figures and the checks that the types differ depend on this.
        ResetRandomSource();
        BuildModel(current, twoTypes);
        // Overrides the limit set by BuildModel. With 9 the report is expected to show 10
        // arrivals; 200 gives the two types room to differ.
        current.arrivalLimit = twoTypes ? 200 : 9;
        current.Run();
        copy.Copy(current, true);
    }

    // Formats as the report does. Type 255 stands for all types together, and object 255 for the
    // whole system.
    std::string V(uint8_t code, uint8_t object, uint8_t type = 255) const {
        return FormatValue(copy.FloatIndicator(code, object, type));
    }

    // The block of one code: all types and then each listed type.
    std::string Block(uint8_t code, uint8_t object, std::initializer_list<uint8_t> types) const {
        std::string text = "\t" + IndicatorName(code) + ", по типам заявок:\n";
        text += "\t\tвсе типы заявок:\t" + V(code, object) + "\n";
        for (const uint8_t type : types) {
            text += "\t\t" + copy.RequestType(type)->name + ":\t" + V(code, object, type) + "\n";
        }
        return text + "\n";
    }

    // Unlike Block, this adds no blank line after itself, so the expected texts close a section
    // made of such lines with a line feed of their own.
    std::string Line(uint8_t code, uint8_t object) const {
        return "\t" + IndicatorName(code) + ":\t" + V(code, object) + "\n";
    }

    CQueuingSystem current;
    CQueuingSystem copy;
};

TEST_F(ReportTest, NoExperimentCopyGivesNoText) {
    EXPECT_EQ(IndicatorReport(nullptr), "");
}

TEST_F(ReportTest, OneRequestTypeListsOneLinePerIndicator) {
    Run(false);
    // The literal numbers, 10 arrivals, at most 1 in the system and a life time of 0.5, follow
    // from requests that never wait. The other values are taken from the copy.
    const std::string expected = "Общесистемные показатели.\n\n"
                                 "\tЧисло поступивших заявок:\t10\n"
                                 "\tПропускная способность:\t" +
                                 V(23, 255) +
                                 "\n"
                                 "\tСреднее число заявок в системе:\t" +
                                 V(26, 255) +
                                 "\n"
                                 "\tМаксимальное число заявок в системе:\t1\n"
                                 "\n"
                                 "Q1 (накопитель)\n\n" +
                                 Line(0, 1) + Line(17, 1) + Line(10, 1) + Line(13, 1) +
                                 Line(11, 1) + Line(14, 1) + Line(18, 1) + "\n" + "K1 (канал)\n\n" +
                                 Line(0, 2) + Line(1, 2) + Line(2, 2) + Line(5, 2) + Line(9, 2) +
                                 "\n" + "Сток (сток)\n\n" + Line(0, 3) +
                                 "\tСреднее время жизни заявки:\t0.5\n"
                                 "\tМинимальное время жизни заявки:\t0.5\n"
                                 "\tМаксимальное время жизни заявки:\t0.5\n"
                                 "\n"
                                 "Сток отказов (сток)\n\n" +
                                 Line(0, 4) + Line(19, 4) + Line(20, 4) + Line(21, 4) + "\n";
    EXPECT_EQ(IndicatorReport(&copy), expected);
}

TEST_F(ReportTest, SeveralRequestTypesListEveryTypeUnderEachIndicator) {
    Run(true);
    // The run must give the types different values, or a mixed-up type would go unnoticed.
    ASSERT_NE(V(0, 255, 0), V(0, 255, 1));
    ASSERT_NE(V(13, 1, 0), V(13, 1, 1));
    // Every section is broken down by type except those of the channel, which keeps single lines
    // even with two types, and of Q2.
    const std::string expected =
        "Общесистемные показатели.\n\n" + Block(0, 255, {0, 1}) + Block(23, 255, {0, 1}) +
        Block(26, 255, {0, 1}) + Block(27, 255, {0, 1}) + "Q1 (накопитель)\n\n" +
        Block(0, 1, {0, 1}) + Block(17, 1, {0, 1}) + Block(10, 1, {0, 1}) + Block(13, 1, {0, 1}) +
        Block(11, 1, {0, 1}) + Block(14, 1, {0, 1}) + Block(18, 1, {0, 1}) + "K1 (канал)\n\n" +
        Line(0, 2) + Line(1, 2) + Line(2, 2) + Line(5, 2) + Line(9, 2) + "\n" + "Сток (сток)\n\n" +
        Block(0, 3, {0, 1}) + Block(19, 3, {0, 1}) + Block(20, 3, {0, 1}) + Block(21, 3, {0, 1}) +
        "Сток отказов (сток)\n\n" + Block(0, 4, {0, 1}) + Block(19, 4, {0, 1}) +
        Block(20, 4, {0, 1}) + Block(21, 4, {0, 1}) +
        // A queue that admits one of the two types gets one line per indicator.
        "Q2 (накопитель)\n\n" + Line(0, 5) + Line(17, 5) + Line(10, 5) + Line(13, 5) + Line(11, 5) +
        Line(14, 5) + Line(18, 5) + "\n";
    EXPECT_EQ(IndicatorReport(&copy), expected);
}

TEST_F(ReportTest, QueueSectionStartsAsInTheExampleLayout) {
    Run(true);
    const std::string report = IndicatorReport(&copy);
    // The block is spelled out here instead of being built by Block, so a mistake shared by that
    // helper and the other expectations would still be caught.
    const std::string start = "Q1 (накопитель)\n"
                              "\n"
                              "\tЧисло поступивших заявок, по типам заявок:\n"
                              "\t\tвсе типы заявок:\t" +
                              V(0, 1) +
                              "\n"
                              "\t\tA:\t" +
                              V(0, 1, 0) +
                              "\n"
                              "\t\tB:\t" +
                              V(0, 1, 1) +
                              "\n"
                              "\n"
                              "\tЧисло нулевых заявок, по типам заявок:\n";
    EXPECT_NE(report.find(start), std::string::npos) << report;
    // Arrivals are small whole numbers, which a float holds exactly, so the sum can be compared
    // without a tolerance.
    EXPECT_EQ(copy.FloatIndicator(0, 1, 255),
              copy.FloatIndicator(0, 1, 0) + copy.FloatIndicator(0, 1, 1));
}

// Two models differing in the number of types, because captions name a type only when the model
// has more than one.
class CaptionTest : public ::testing::Test {
protected:
    CQueuingSystem one;
    CQueuingSystem two;

    void SetUp() override {
        BuildModel(one, false);
        BuildModel(two, true);
    }
};

// The arguments are the indicator code, object and type, then the model that supplies the names
// and the model whose type count decides whether a type is shown. Object 255 reads as СМО, and
// type 255 as all types.
TEST_F(CaptionTest, HistogramCaptions) {
    EXPECT_EQ(HistogramCaption(16, 1, 255, one, one), "Время ожидания (Q1)");
    EXPECT_EQ(HistogramCaption(16, 1, 0, two, two), "Время ожидания (Q1, A)");
    EXPECT_EQ(HistogramCaption(12, 1, 255, two, two), "Длина очереди (Q1, Все типы заявок)");
    EXPECT_EQ(HistogramCaption(28, 255, 1, two, two), "Число заявок в системе (СМО, B)");
    EXPECT_EQ(HistogramCaption(28, 255, 255, one, one), "Число заявок в системе (СМО)");
    // The idle time belongs to the whole channel and never names a type.
    EXPECT_EQ(HistogramCaption(4, 2, 255, two, two), "Время простоя (K1)");
    EXPECT_EQ(HistogramCaption(8, 2, 255, two, two), "Время обслуживания (K1, Все типы заявок)");
}

TEST_F(CaptionTest, HistogramCaptionNamesFromTheCopyTypeCountFromTheCurrentModel) {
    CQueuingSystem copy;
    // The copy has to be taken before the renaming, so that it still holds the name Q1.
    copy.Copy(two, false);
    two.Object(1)->name = "renamed";
    EXPECT_EQ(HistogramCaption(16, 1, 1, copy, two), "Время ожидания (Q1, B)");
    // The current model is down to one type, so the caption drops the type, although the copy
    // still knows B.
    two.DeleteRequestType("B");
    EXPECT_EQ(HistogramCaption(16, 1, 1, copy, two), "Время ожидания (Q1)");
}

// Here the object and type come before the code, and the full indicator names are used, not the
// short ones. Code 19 leaves the object out: with one type no parenthesis remains, with two it
// holds the type alone.
TEST_F(CaptionTest, ResponseCaptions) {
    EXPECT_EQ(ResponseCaption(2, 255, 5, one), "Среднее время обслуживания (K1)");
    EXPECT_EQ(ResponseCaption(255, 255, 0, one), "Число поступивших заявок (СМО)");
    EXPECT_EQ(ResponseCaption(3, 255, 19, one), "Среднее время жизни заявки");
    EXPECT_EQ(ResponseCaption(255, 255, 25, one), "Время моделирования");
    EXPECT_EQ(ResponseCaption(3, 0, 19, two), "Среднее время жизни заявки (A)");
    EXPECT_EQ(ResponseCaption(255, 255, 28, two),
              "Распределение числа заявок в системе (Все типы заявок)");
    EXPECT_EQ(ResponseCaption(1, 255, 10, two), "Средняя длина очереди (Q1, Все типы заявок)");
    EXPECT_EQ(ResponseCaption(1, 1, 13, two), "Среднее время ожидания (Q1, B)");
    // Code 15 has no name: only the parenthesis remains.
    EXPECT_EQ(ResponseCaption(1, 0, 15, two), " (Q1, A)");
    EXPECT_EQ(ResponseCaption(1, 255, 15, one), " (Q1)");
}

// The type is added only for service time factors, and only with several types; the device count
// names the channel alone. A 255 leaves its place in the parenthesis empty, as in "()" or "(K1,
// )".
TEST_F(CaptionTest, FactorCaptions) {
    EXPECT_EQ(FactorCaption(2, 255, 0, two), "Число устройств (K1)");
    EXPECT_EQ(FactorCaption(0, 255, 5, one), "Интенсивность потока (G)");
    EXPECT_EQ(FactorCaption(255, 255, 3, one), "Мат. ожидание интервала между событиями ()");
    EXPECT_EQ(FactorCaption(2, 1, 8, two), "Мат. ожидание времени обслуживания (K1, B)");
    EXPECT_EQ(FactorCaption(2, 255, 12, two), "Верхняя граница времени обслуж. (K1, )");
    EXPECT_EQ(FactorCaption(2, 0, 10, one), "Интенсивность обслуживания (K1)");
    // An object or type number that the model does not have, other than 255, drops the whole
    // parenthesis.
    for (const auto& [object, type] : {std::pair<uint8_t, uint8_t>{254, 0}, {2, 254}}) {
        EXPECT_EQ(FactorCaption(object, type, 9, two), "Среднекв. отклонение времени обслуж.");
    }
}

} // namespace
