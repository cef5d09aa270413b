#include "cli/run_options.h"

#include <charconv>
#include <limits>

#include "analysis/application_data.h"

namespace {

const std::string kPositiveNumberRule = "Правильным значением является любое положительное число.";
const std::string kPositiveIntegerRule = "Правильным значением является целое положительное число.";

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The time-limit field of the experiment window: a float, greater than 0.
bool ParseTimeLimit(const std::string& text, float& value, std::string& error) {
    float parsed = 0.0f;
    if (!ParseTypedNumber(text, parsed)) {
        error = "Введено некорректное значение " + Quoted(text) + ".\n" + kPositiveNumberRule;
        return false;
    }
    if (!(parsed > 0.0f)) {
        error = "Введено некорректное значение.\n" + kPositiveNumberRule;
        return false;
    }
    value = parsed;
    return true;
}

// The arrival-limit field of the experiment window: a 32-bit signed integer, greater than 0.
bool ParsePositiveInteger(const std::string& text, uint32_t& value, std::string& error) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    int32_t parsed = 0;
    const auto [end, status] = std::from_chars(first, last, parsed);
    if (first == last || status != std::errc() || end != last || parsed <= 0) {
        error = "Введено некорректное значение " + Quoted(text) + ".\n" + kPositiveIntegerRule;
        return false;
    }
    value = uint32_t(parsed);
    return true;
}

// Splits "--name=value" into its two parts; an argument without "=" has no inline value.
bool SplitInlineValue(const std::string& arg, std::string& name, std::string& value) {
    const size_t equals = arg.find('=');
    if (arg.rfind("--", 0) != 0 || equals == std::string::npos) {
        name = arg;
        return false;
    }
    name = arg.substr(0, equals);
    value = arg.substr(equals + 1);
    return true;
}

bool TakesValue(const std::string& name) {
    return name == "--time" || name == "--arrivals" || name == "--runs" || name == "--save" ||
           name == "--encoding" || name == "--max-seconds" || name == "--max-requests";
}

} // namespace

ParsedCommandLine ParseRunOptions(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    RunOptions& options = result.options;
    auto fail = [&result](std::string message) {
        result.action = ParsedCommandLine::Action::UsageError;
        result.error = std::move(message);
        return result;
    };

    bool modelSeen = false;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (modelSeen) {
                return fail("лишний аргумент " + Quoted(arg));
            }
            options.modelPath = arg;
            modelSeen = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            result.action = ParsedCommandLine::Action::Help;
            return result;
        }

        std::string name;
        std::string value;
        const bool inlineValue = SplitInlineValue(arg, name, value);
        if (TakesValue(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    return fail("у параметра " + name + " нет значения");
                }
                value = args[++i];
            }
        } else if (inlineValue) {
            return fail("параметр " + name + " не принимает значения");
        }

        std::string error;
        if (name == "--time") {
            float limit = 0.0f;
            if (!ParseTimeLimit(value, limit, error)) {
                return fail(name + ": " + error);
            }
            options.timeLimit = limit;
        } else if (name == "--arrivals") {
            uint32_t limit = 0;
            if (!ParsePositiveInteger(value, limit, error)) {
                return fail(name + ": " + error);
            }
            options.arrivalLimit = limit;
        } else if (name == "--runs") {
            if (!ParsePositiveInteger(value, options.runs, error)) {
                return fail(name + ": " + error);
            }
        } else if (name == "--save") {
            if (value.empty()) {
                return fail("у параметра --save пустое имя файла");
            }
            options.savePath = value;
        } else if (name == "--encoding") {
            if (value == "cp1251") {
                options.encoding = OutputEncoding::Cp1251;
            } else if (value == "utf-8" || value == "utf8") {
                options.encoding = OutputEncoding::Utf8;
            } else {
                return fail("неизвестная кодировка " + Quoted(value) +
                            " (допустимы utf-8 и cp1251)");
            }
        } else if (name == "--max-seconds") {
            float seconds = 0.0f;
            if (!ParseTimeLimit(value, seconds, error)) {
                return fail(name + ": " + error);
            }
            options.maxSeconds = seconds;
        } else if (name == "--max-requests") {
            uint32_t limit = 0;
            if (!ParsePositiveInteger(value, limit, error)) {
                return fail(name + ": " + error);
            }
            options.maxRequests = limit;
        } else if (name == "--quiet") {
            options.quiet = true;
        } else if (name == "--json") {
            options.json = true;
        } else if (name == "--factor") {
            options.factor = true;
        } else if (name == "--theory") {
            options.theory = true;
        } else {
            return fail("неизвестный параметр " + Quoted(arg));
        }
    }

    if (!modelSeen) {
        return fail("не указан файл модели");
    }
    if (options.timeLimit && options.arrivalLimit) {
        return fail("параметры --time и --arrivals нельзя задавать вместе");
    }
    if (options.json && options.factor) {
        return fail("параметры --json и --factor нельзя задавать вместе");
    }
    if (options.theory && options.factor) {
        return fail("параметры --theory и --factor нельзя задавать вместе");
    }
    // JSON is UTF-8 by definition; a CP1251 JSON text would be read wrongly by any parser.
    if (options.json && options.encoding == OutputEncoding::Cp1251) {
        return fail("параметр --json нельзя задавать вместе с --encoding cp1251");
    }
    return result;
}

std::string UsageText() {
    return "Использование: smo-run МОДЕЛЬ.qsf [параметры]\n"
           "\n"
           "Прогоняет модель файла МОДЕЛЬ.qsf тем же алгоритмом и с того же начального\n"
           "состояния датчика случайных чисел, что и окно управления экспериментом\n"
           "при первом прогоне после запуска программы, и выводит показатели.\n"
           "\n"
           "Параметры:\n"
           "  --time T          остановить по времени моделирования T (положительное число)\n"
           "  --arrivals N      остановить по числу поступивших заявок N (целое положительное)\n"
           "  --runs K          K прогонов подряд, датчик продолжает последовательность;\n"
           "                    выводятся показатели последнего прогона (с --factor:\n"
           "                    K экспериментов подряд, таблица последнего)\n"
           "  --json            все показатели последнего прогона в формате JSON\n"
           "  --factor          провести однофакторный эксперимент модели и вывести\n"
           "                    таблицу зависимостей в формате CSV\n"
           "  --theory          после прогона сравнить показатели с теорией массового\n"
           "                    обслуживания (M/M/c, M/M/c/K, M/G/1, приоритеты, сети\n"
           "                    Джексона) для частей модели, которые она решает точно;\n"
           "                    с --json сравнение выводится в члене \"theory\"\n"
           "  --save OUT.qsf    записать модель в том виде, в каком её оставили прогоны\n"
           "  --encoding cp1251 вывести текст в кодировке CP1251 с концами строк CR LF,\n"
           "                    как текстовый файл показателей программы (по умолчанию utf-8)\n"
           "  --max-seconds S   прервать прогон через S секунд (показатели на этот момент\n"
           "                    выводятся и записываются, как при Ctrl-C)\n"
           "  --max-requests N  остановить прогон, когда в модели одновременно больше N\n"
           "                    заявок (по умолчанию 10000000, до 400 МБ памяти)\n"
           "  --quiet           не показывать строку хода прогона (она выводится в поток\n"
           "                    ошибок, только если это терминал и прогон идёт дольше секунды)\n"
           "  -h, --help        эта справка\n"
           "\n"
           "Ctrl-C (SIGINT) и SIGTERM прерывают прогон при ближайшей проверке; показатели\n"
           "на этот момент выводятся.\n"
           "\n"
           "Коды завершения: 0 - успешно, 2 - ошибка в командной строке, 3 - файл нельзя\n"
           "открыть, прочитать или записать, 4 - модель нельзя прогнать (с --theory также:\n"
           "в модели нет частей, которые теория решает точно), 5 - прогон\n"
           "остановлен раньше критерия (прерван, истекло --max-seconds, слишком много заявок\n"
           "или не хватило памяти, модельное время перестало расти, ни одна заявка не может\n"
           "поступить; причина в сообщении), 130 - прерван по Ctrl-C (SIGINT).\n";
}
