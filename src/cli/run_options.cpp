/*
 * Turns smo-run's arguments into a ParsedCommandLine: options to run with, a request for help, or
 * a usage error with its message in Russian. ParseRunOptions first walks the arguments once,
 * passing each value to a small parser that checks it alone, and then checks the combinations,
 * since an option may depend on one that comes later. The set of option names seen carries over
 * from the walk to those checks, because a stored value does not tell whether the user gave it or
 * it is a default. Distribution fitting and --merge branch off early with rules of their own; what
 * remains is a single run, batches or replications of a model. UsageText describes the same
 * options by hand and is tied to the parser by nothing but care.
 */
#include "cli/run_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <set>

#include "analysis/application_data.h"
#include "cli/summary_output.h"
#include "stat/random_stat.h"
#include "study/replications.h"

namespace {

// Closes both refusals of ParseTimeLimit, so text that is no number and a number that is not
// positive end with the same rule.
const std::string kPositiveNumberRule = "Правильным значением является любое положительное число.";
// The upper end of --batches, inclusive. The refusal message is built from it, but UsageText
// spells 1000 out, so a change here needs one there too.
constexpr uint32_t kMostBatches = 1000;
const std::string kPositiveIntegerRule = "Правильным значением является целое положительное число.";

// A value echoed in a message, cut after kMaxEchoed bytes (at a character's start) so that a
// huge argument does not flood the terminal.
std::string Quoted(const std::string& text) {
    constexpr size_t kMaxEchoed = 80;
    if (text.size() <= kMaxEchoed) {
        return "\"" + text + "\"";
    }
    // text[cut] is the first byte to be dropped. In UTF-8 a byte of the form 10xxxxxx continues a
    // character, so while the cut stands on one it would split that character, and it moves back.
    // With one Latin letter followed by two-byte Cyrillic ones, characters start at 1, 3, ... 79;
    // byte 80 is a continuation, so the cut becomes 79.
    size_t cut = kMaxEchoed;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    // The size told is that of the whole argument in bytes, not of the part shown, so the reader
    // sees how much was cut.
    return "\"" + text.substr(0, cut) + "…\" (" + std::to_string(text.size()) + " байт)";
}

// The time-limit field of the experiment window: a float, greater than 0.
bool ParseTimeLimit(const std::string& text, float& value, std::string& error) {
    // Parsed into a local first, so value keeps its old content on failure. ParseTypedNumber
    // decides which text counts as a number; the range is checked here. Besides --time, this also
    // reads --warmup and --max-seconds, so a change of its rules touches all three.
    float parsed = 0.0f;
    if (!ParseTypedNumber(text, parsed)) {
        error = "Введено некорректное значение " + Quoted(text) + ".\n" + kPositiveNumberRule;
        return false;
    }
    // Written as a negated comparison because a NaN compares false with everything: it is refused
    // here, while parsed <= 0 would let it through.
    if (!(parsed > 0.0f)) {
        error = "Введено некорректное значение.\n" + kPositiveNumberRule;
        return false;
    }
    value = parsed;
    return true;
}

// The arrival-limit field of the experiment window: a 32-bit signed integer, greater than 0.
bool ParsePositiveInteger(const std::string& text, uint32_t& value, std::string& error) {
    // std::from_chars takes no leading plus, so one is skipped by hand. "+5" gives 5; "++5" fails
    // on the second plus; "+-5" is read as -5 and refused by the sign check below.
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    int32_t parsed = 0;
    const auto [end, status] = std::from_chars(first, last, parsed);
    // All four conditions are needed: nothing left to read (an empty text or a lone "+"), a failed
    // or overflowing conversion, characters left over as in "12x", and zero or less. The parse is
    // signed, so 2147483647 is the largest value accepted and 2147483648 is out of range, though
    // the result is stored unsigned.
    if (first == last || status != std::errc() || end != last || parsed <= 0) {
        error = "Введено некорректное значение " + Quoted(text) + ".\n" + kPositiveIntegerRule;
        return false;
    }
    value = uint32_t(parsed);
    return true;
}

// A non-negative integer of at most 64 bits, digits only.
bool ParseCount(const std::string& text, uint64_t& value, std::string& error,
                const std::string& rule) {
    // For an unsigned type std::from_chars accepts neither sign and skips no spaces, so "-1", "+1"
    // and " 1" are all refused instead of wrapping or being trimmed. Zero is a valid result here,
    // unlike in ParsePositiveInteger, and a number past 2^64-1 fails as out of range. The caller
    // supplies the rule that ends the message.
    uint64_t parsed = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || status != std::errc() || end != text.data() + text.size()) {
        error = "Введено некорректное значение " + Quoted(text) + ".\n" + rule;
        return false;
    }
    value = parsed;
    return true;
}

// A real number strictly between 0 and 1, with a point as the decimal separator.
bool ParseFraction(const std::string& text, double& value, std::string& error) {
    // std::from_chars ignores the locale, so "0.95" is read the same everywhere and "0,95" stops
    // at the comma and is refused as unfinished. An exponent is allowed: "5e-2" is 0.05. The text
    // "nan" converts too, but fails the range test, which is negated for that reason.
    double parsed = 0.0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || status != std::errc() || end != text.data() + text.size() ||
        !(parsed > 0.0 && parsed < 1.0)) {
        error = "Введено некорректное значение " + Quoted(text) +
                ".\nПравильным значением является число больше 0 и меньше 1.";
        return false;
    }
    value = parsed;
    return true;
}

// Splits "--name=value" into its two parts; an argument without "=" has no inline value.
bool SplitInlineValue(const std::string& arg, std::string& name, std::string& value) {
    // The first "=" splits, so a value may contain more of them: "--save=a=b.qsf" gives the name
    // "--save" and the value "a=b.qsf". "--save=" returns true with an empty value, which the
    // caller can tell from no inline value at all. An argument with a single dash is never split.
    const size_t equals = arg.find('=');
    if (arg.rfind("--", 0) != 0 || equals == std::string::npos) {
        name = arg;
        return false;
    }
    name = arg.substr(0, equals);
    value = arg.substr(equals + 1);
    return true;
}

// Decides whether ParseRunOptions consumes the following argument, so a new option with a value
// must be added both here and to the chain of names there. Left out here, its value would be taken
// for the model file. --merge is absent on purpose of the syntax: its files are ordinary
// arguments, as many as there are.
bool TakesValue(const std::string& name) {
    return name == "--time" || name == "--arrivals" || name == "--runs" || name == "--save" ||
           name == "--report" || name == "--encoding" || name == "--stream" ||
           name == "--stream-length" || name == "--first-stream" || name == "--target" ||
           name == "--replications" || name == "--jobs" || name == "--precision" ||
           name == "--confidence" || name == "--warmup" || name == "--max-seconds" ||
           name == "--max-requests" || name == "--generator" || name == "--batches" ||
           IsFitOption(name);
}

// A report's name tells its format.
bool ReportName(const std::string& path) {
    // Compares without regard to the case of the path, so "out.PDF" passes; end itself must be
    // given in lower case. A path no longer than the ending is refused, so a bare ".pdf" is not a
    // name.
    const auto endsWith = [&path](const std::string& end) {
        if (path.size() <= end.size()) {
            return false;
        }
        for (size_t i = 0; i < end.size(); ++i) {
            const char c = path[path.size() - end.size() + i];
            // The cast keeps std::tolower defined: a byte above 127, as in a Cyrillic file name,
            // may be negative as a plain char.
            if (std::tolower(static_cast<unsigned char>(c)) != end[i]) {
                return false;
            }
        }
        return true;
    };
    return endsWith(".html") || endsWith(".htm") || endsWith(".pdf");
}

// --merge reads finished runs: what would change a run has no meaning with it.
ParsedCommandLine CheckMergeOptions(ParsedCommandLine& result, const std::set<std::string>& seen) {
    // This is a list of what is allowed, so an option added later is refused with --merge until it
    // is named here. The set is sorted, so with several unsuitable options the message names the
    // first in alphabetical order, not the first typed.
    for (const std::string& name : seen) {
        if (name != "--merge" && name != "--json" && name != "--confidence" &&
            name != "--encoding" && name != "--quiet") {
            result.action = ParsedCommandLine::Action::UsageError;
            result.error = "параметры " + name + " и --merge нельзя задавать вместе";
            return result;
        }
    }
    // Reached when --merge stands alone or with nothing but allowed options. Standard input is not
    // assumed; it has to be named as "-".
    if (result.options.mergeFiles.empty()) {
        result.action = ParsedCommandLine::Action::UsageError;
        result.error = "для --merge не указаны файлы прогонов (\"-\" - стандартный ввод)";
        return result;
    }
    if (result.options.json && result.options.encoding == OutputEncoding::Cp1251) {
        result.action = ParsedCommandLine::Action::UsageError;
        result.error = "параметр --json нельзя задавать вместе с --encoding cp1251";
    }
    return result;
}

} // namespace

// Returns at the first problem found, so one message is given per call and the order of the checks
// decides which. Errors of a single argument come in the order typed and before all conflicts
// between options. On success action is left as the result was created with.
ParsedCommandLine ParseRunOptions(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    RunOptions& options = result.options;
    // Marks the shared result and returns a copy of it, so that a check can refuse in a single
    // return statement. The options gathered so far stay in the copy; the caller has to look at
    // action before using them.
    auto fail = [&result](std::string message) {
        result.action = ParsedCommandLine::Action::UsageError;
        result.error = std::move(message);
        return result;
    };

    bool modelSeen = false;
    bool optionsEnded = false;
    // Names as typed, without their inline values. Needed by the later checks where a stored value
    // cannot answer: "--confidence 0.95" without --replications is refused for being given,
    // whatever its value.
    std::set<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" has size 1 and so counts as a file name, which is how --merge is given
        // standard input. After "--" everything is a file name, so a model called "-x.qsf" can be
        // run.
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        // Works only for files after --merge, since the flag is set when that argument is reached.
        // At most one file can come before it: that one is held as the model and moved to the list
        // after the loop, and a second fails as an extra argument.
        if (!isOption && options.merge) {
            options.mergeFiles.push_back(arg);
            continue;
        }
        if (!isOption) {
            if (modelSeen) {
                return fail("лишний аргумент " + Quoted(arg));
            }
            options.modelPath = arg;
            modelSeen = true;
            continue;
        }
        // Matched before the name is split and recorded, so "--" never enters seen and cannot be
        // taken for a conflicting option.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Help wins over whatever follows it and over the checks after the loop, such as a missing
        // model; an error in an earlier argument has already been returned.
        if (arg == "-h" || arg == "--help") {
            result.action = ParsedCommandLine::Action::Help;
            return result;
        }

        std::string name;
        std::string value;
        const bool inlineValue = SplitInlineValue(arg, name, value);
        // Recorded before the value is read, under the bare name, so "--time=5" and "--time 5"
        // look the same to the checks below.
        seen.insert(name);
        if (TakesValue(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    return fail("у параметра " + name + " нет значения");
                }
                // The next argument is taken as the value whatever it begins with, so a value may
                // be "-" or start with a dash. Advancing i keeps the loop from reading it again as
                // an option or a file.
                value = args[++i];
            }
        } else if (inlineValue) {
            // "--json=1" or "--merge=a.json" is refused here, as the value would otherwise be
            // dropped without a word.
            return fail("параметр " + name + " не принимает значения");
        }

        std::string error;
        // In this chain a repeated option replaces its earlier value, except --target, which
        // collects. Limits that depend on another option are not checked here, because that option
        // may still follow.
        if (name == "--time") {
            float limit = 0.0f;
            if (!ParseTimeLimit(value, limit, error)) {
                return fail(name + ": " + error);
            }
            options.timeLimit = limit;
        } else if (name == "--warmup" && value == "auto") {
            // This branch has to stand before the numeric one, which would refuse "auto" as no
            // number. The two forms exclude each other and the last one given wins: "--warmup 100
            // --warmup auto" leaves no number, and the reverse order clears the flag.
            options.warmupAuto = true;
            options.warmup.reset();
        } else if (name == "--warmup") {
            options.warmupAuto = false;
            float warmup = 0.0f;
            if (!ParseTimeLimit(value, warmup, error)) {
                return fail(name + ": " + error);
            }
            options.warmup = warmup;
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
            // An empty savePath means further down that no saving was asked for, so "--save=" has
            // to fail here or it would be quietly ignored.
            if (value.empty()) {
                return fail("у параметра --save пустое имя файла");
            }
            options.savePath = value;
        } else if (name == "--report") {
            if (!ReportName(value)) {
                return fail("--report: имя файла отчёта " + Quoted(value) +
                            " должно оканчиваться на .html, .htm или .pdf");
            }
            options.reportPath = value;
        } else if (name == "--encoding") {
            if (value == "cp1251") {
                options.encoding = OutputEncoding::Cp1251;
            } else if (value == "utf-8" || value == "utf8") {
                options.encoding = OutputEncoding::Utf8;
            } else {
                return fail("неизвестная кодировка " + Quoted(value) +
                            " (допустимы utf-8 и cp1251)");
            }
        } else if (name == "--stream") {
            // Only the form of the number is checked now. Whether such a stream exists depends on
            // --generator and --stream-length, which may come later, so that waits until after the
            // loop.
            if (!ParseCount(value, options.stream, error,
                            "Правильным значением является целое неотрицательное число.")) {
                return fail(name + ": " + error);
            }
        } else if (name == "--first-stream") {
            if (!ParseCount(value, options.firstStream, error,
                            "Правильным значением является целое неотрицательное число.")) {
                return fail(name + ": " + error);
            }
        } else if (name == "--stream-length") {
            // A stream longer than the values' period would repeat itself.
            const std::string rule = "Правильным значением является степень двойки от 1 до " +
                                     std::to_string(kRandomValuePeriod) + ".";
            uint64_t length = 0;
            if (!ParseCount(value, length, error, rule)) {
                return fail(name + ": " + error);
            }
            // A power of two has a single bit set, and subtracting 1 clears it and sets all lower
            // ones: 64 & 63 is 0, while 96 & 95 is 64, so 96 is refused. Zero would pass the bit
            // test and is therefore excluded by itself. A length equal to the period is still
            // accepted.
            if (length == 0 || (length & (length - 1)) != 0 || length > kRandomValuePeriod) {
                return fail(name + ": Введено некорректное значение " + Quoted(value) + ".\n" +
                            rule);
            }
            options.streamLength = length;
        } else if (name == "--generator") {
            if (value == "philox") {
                options.generator = RandomGenerator::Philox;
            } else if (value == "lcg") {
                options.generator = RandomGenerator::Lcg;
            } else {
                return fail("неизвестный датчик случайных чисел " + Quoted(value) +
                            " (допустимы lcg и philox)");
            }
        } else if (name == "--replications") {
            // Zero cannot be entered, which lets the checks below read replications == 0 as the
            // option not being given. One is accepted here and refused there with a message about
            // the confidence interval.
            if (!ParsePositiveInteger(value, options.replications, error)) {
                return fail(name + ": " + error);
            }
        } else if (name == "--jobs") {
            if (!ParsePositiveInteger(value, options.jobs, error)) {
                return fail(name + ": " + error);
            }
        } else if (name == "--precision") {
            double precision = 0.0;
            if (!ParseFraction(value, precision, error)) {
                return fail(name + ": " + error);
            }
            options.precision = precision;
        } else if (name == "--target") {
            if (value.empty()) {
                return fail("у параметра --target пустое имя показателя");
            }
            // Names are kept in the order given and duplicates are not removed. Whether the model
            // has such an indicator cannot be known here, as no model is read while parsing.
            options.targets.push_back(value);
        } else if (name == "--confidence") {
            if (!ParseFraction(value, options.confidence, error)) {
                return fail(name + ": " + error);
            }
        } else if (name == "--merge") {
            // Takes effect at once: the file names that follow go to mergeFiles instead of the
            // model path.
            options.merge = true;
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
        } else if (name == "--batches") {
            uint32_t batches = 0;
            if (!ParsePositiveInteger(value, batches, error)) {
                return fail(name + ": " + error);
            }
            // Two is the least because the interval over B batches has B-1 degrees of freedom, and
            // one batch would leave none.
            if (batches < 2 || batches > kMostBatches) {
                return fail(name + ": Введено некорректное значение " + Quoted(value) +
                            ".\nПравильным значением является целое число от 2 до " +
                            std::to_string(kMostBatches) + ".");
            }
            options.batches = batches;
        } else if (IsFitOption(name)) {
            // The options of --fit are recognised, parsed and stored by their own functions; here
            // only the option's name is put before their message.
            if (!ParseFitOption(name, value, options.fit, error)) {
                return fail(name + ": " + error);
            }
        } else if (name == "--quiet") {
            options.quiet = true;
        } else if (name == "--json") {
            options.json = true;
        } else if (name == "--factor") {
            options.factor = true;
        } else if (name == "--theory") {
            options.theory = true;
        } else if (name == "--double-time") {
            options.doubleTime = true;
        } else {
            // Echoes the argument as typed, through Quoted, so a very long one is cut. Short
            // options other than -h also end here.
            return fail("неизвестный параметр " + Quoted(arg));
        }
    }

    // Asked on every command line, even without --fit, and before the other combinations, so its
    // message comes first. An empty string means there is no conflict.
    if (const std::string conflict = FitOptionsConflict(options.fit, seen, modelSeen);
        !conflict.empty()) {
        return fail(conflict);
    }
    // Fitting needs no model, so it returns before the check for one and before all rules about
    // runs and streams. The JSON encoding rule applies to it as well and has to be repeated here,
    // since the later copy is not reached.
    if (!options.fit.path.empty()) {
        if (options.json && options.encoding == OutputEncoding::Cp1251) {
            return fail("параметр --json нельзя задавать вместе с --encoding cp1251");
        }
        return result;
    }
    if (options.merge) {
        // A model named before --merge is one more file of runs.
        if (modelSeen) {
            // Inserted at the front to keep the order typed: "a.json --merge b.json c.json" gives
            // a, b, c. The model path is then cleared, so the file is not also held as a model.
            options.mergeFiles.insert(options.mergeFiles.begin(), options.modelPath);
            options.modelPath.clear();
        }
        return CheckMergeOptions(result, seen);
    }
    if (!modelSeen) {
        return fail("не указан файл модели");
    }
    // The run takes one stopping criterion. Giving neither is not refused here.
    if (options.timeLimit && options.arrivalLimit) {
        return fail("параметры --time и --arrivals нельзя задавать вместе");
    }
    if (options.json && options.factor) {
        return fail("параметры --json и --factor нельзя задавать вместе");
    }
    const bool philox = options.generator == RandomGenerator::Philox;
    // Looks at whether the option was typed, not at the length, which holds a value in any case.
    // Even the default length spelled out is refused with Philox.
    if (philox && seen.count("--stream-length") != 0) {
        return fail("параметры --stream-length и --generator philox нельзя задавать вместе: у "
                    "потоков датчика Philox нет длины, их 2^64 независимых");
    }
    // The values repeat after 2^31 draws, so a stream past them is an earlier one again.
    const uint64_t streams = DistinctRandomStreams(options.streamLength);
    // With the default length of 2^26 described in UsageText there are 32 streams: 31 passes,
    // while 40 is refused and reported as the same as stream 40 % 32 = 8. Philox skips the test,
    // as its streams have no length.
    if (!philox && options.stream >= streams) {
        return fail("поток " + std::to_string(options.stream) + " совпал бы с потоком " +
                    std::to_string(options.stream % streams) + ": при длине потока " +
                    std::to_string(options.streamLength) + " потоки не повторяются только с 0 по " +
                    std::to_string(streams - 1));
    }
    if (options.theory && options.factor) {
        return fail("параметры --theory и --factor нельзя задавать вместе");
    }
    // JSON is UTF-8 by definition; a CP1251 JSON text would be read wrongly by any parser.
    if (options.json && options.encoding == OutputEncoding::Cp1251) {
        return fail("параметр --json нельзя задавать вместе с --encoding cp1251");
    }
    // A saved model has no place for the time its statistics started at.
    if ((options.warmup || options.warmupAuto) && !options.savePath.empty()) {
        return fail("параметры --warmup и --save нельзя задавать вместе");
    }
    if (options.batches) {
        // Batches are the statistics of one run: of one stream, one run, no experiment.
        for (const char* name :
             {"--replications", "--factor", "--theory", "--report", "--save", "--runs"}) {
            // "--runs 1" is let through, because it asks for the one run that batches are made of
            // anyway; the other names conflict by merely being given. The message names the first
            // conflict in the order of this list, not of the command line.
            if (seen.count(name) != 0 && (std::string(name) != "--runs" || options.runs > 1)) {
                return fail(std::string("параметры --batches и ") + name +
                            " нельзя задавать вместе");
            }
        }
    }
    // Without replications the options that only steer them are refused rather than ignored.
    // --jobs and --confidence are also used by --batches, so they pass when batches are asked for;
    // --precision, --first-stream and --target do not. A single run and a run with batches are
    // finished here, so everything below concerns replications.
    if (options.replications == 0) {
        for (const char* name :
             {"--jobs", "--precision", "--confidence", "--first-stream", "--target"}) {
            const bool batchOption =
                std::string(name) == "--jobs" || name == std::string("--confidence");
            if (seen.count(name) != 0 && !(options.batches && batchOption)) {
                return fail(std::string("параметр ") + name +
                            " задаётся только вместе с --replications");
            }
        }
        return result;
    }
    // Replications take consecutive streams from --first-stream on, so a single --stream has no
    // place among them.
    for (const char* name : {"--stream", "--save"}) {
        if (seen.count(name) != 0) {
            return fail(std::string("параметры ") + name +
                        " и --replications нельзя задавать вместе");
        }
    }
    // A target says which indicators the precision looks at, so without --precision it would have
    // no effect.
    if (!options.targets.empty() && !options.precision) {
        return fail("параметр --target задаётся только вместе с --precision");
    }
    if (!options.targets.empty() && options.factor) {
        // A factor experiment's precision looks at every response at every level.
        return fail("параметры --target и --factor нельзя задавать вместе");
    }
    // Only 1 can be refused here, as 0 has returned above. The interval rests on the spread
    // between runs, and one run has none.
    if (options.replications < 2) {
        return fail("--replications: для доверительного интервала нужно не меньше 2 прогонов");
    }
    if (philox) {
        // Every key is a stream of its own; only the last one bounds them.
        if (options.replications - 1 > std::numeric_limits<uint64_t>::max() - options.firstStream) {
            return fail("--replications: потоки датчика Philox кончаются на " +
                        std::to_string(std::numeric_limits<uint64_t>::max()) + ", на " +
                        ReplicationsText(options.replications) + " с потока " +
                        std::to_string(options.firstStream) + " их не хватит");
        }
        return result;
    }
    // With a precision, replications is the most there may be: all of them must be distinct.
    if (options.firstStream >= streams || options.replications > streams - options.firstStream) {
        // Works out the example for the message: the first stream number at or after the start
        // that repeats an earlier one. With 32 streams and 3 runs from stream 30, the room is 2,
        // and stream 32 would match stream 0. Starting at 40, already past the end, the example is
        // 40 itself, matching 8. The start is left out of the text when it is 0.
        const uint64_t first = options.firstStream;
        const uint64_t repeated = std::max(first, streams);
        const std::string from = first == 0 ? "" : " с потока " + std::to_string(first);
        return fail("--replications: при длине потока " + std::to_string(options.streamLength) +
                    " потоки не повторяются только с 0 по " + std::to_string(streams - 1) +
                    ", на " + ReplicationsText(options.replications) + from +
                    " их не хватит (поток " + std::to_string(repeated) + " совпал бы с потоком " +
                    std::to_string(repeated % streams) + ")");
    }
    return result;
}

bool ReportRequested(const std::vector<std::string>& args) {
    // Parses the whole command line afresh and keeps nothing of it. A usage error or a request for
    // help gives false even where --report was typed, so the answer is true only for a command
    // line that would be accepted; the error text has to come from another call of
    // ParseRunOptions.
    const ParsedCommandLine parsed = ParseRunOptions(args);
    return parsed.action == ParsedCommandLine::Action::Run && !parsed.options.reportPath.empty();
}

std::string UsageText() {
    // One string made of adjacent literals, so each line carries its own newline and would join
    // the next without it. Defaults and limits are written out as plain text, among them 67108864,
    // the 32 streams that follow from it, 0.95 and the 1000 batches; changing a value in the code
    // does not change it here.
    return "Использование: smo-run МОДЕЛЬ.qsf [параметры]\n"
           "               smo-run --merge ФАЙЛ... [--json] [--confidence C]\n"
           "               smo-run --fit ДАННЫЕ [--column N] [--intervals K] [--json]\n"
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
           "  --warmup T        разгон: статистика каждого прогона начинается заново в момент\n"
           "                    времени моделирования T (заявки остаются на местах, критерий\n"
           "                    остановки считает с начала прогона)\n"
           "  --warmup auto     найти разгон по MSER-5 на рядах числа заявок в очередях и\n"
           "                    их среднего времени ожидания первых прогонов (на потоке\n"
           "                    прогона или на первых десяти потоках --replications),\n"
           "                    вывести его в поток ошибок и прогнать, как с --warmup T\n"
           "  --batches B       средние по пакетам одного прогона: время после разгона\n"
           "                    делится на B пакетов равной длины (от 2 до 1000, обычно\n"
           "                    20-30), каждый показатель - среднее по пакетам ± полуширина\n"
           "                    интервала (t Стьюдента, B-1 степеней свободы) и корреляция\n"
           "                    соседних пакетов r1; при r1 больше 2/sqrt(B) - предупреждение;\n"
           "                    стоит около (B+1)/2 прогонов, которые делят --jobs\n"
           "  --double-time     время моделирования, моменты событий и все накапливаемые\n"
           "                    суммы и средние прогона - в двойной точности; в показатели\n"
           "                    и файлы они записываются, как обычно, с одинарной. Нужно\n"
           "                    для длинных прогонов: при одинарной точности шаг времени\n"
           "                    растёт с ним (у M/M/1 с загрузкой 0.9 среднее ожидание\n"
           "                    завышено на 2.6% после 10^7 заявок и на 8% после 2*10^7),\n"
           "                    при двойной смещения нет; событие дороже примерно в 1.1 раза\n"
           "  --json            все показатели последнего прогона в формате JSON, затем все\n"
           "                    гистограммы и квантили 0.5-0.99 времени ожидания и\n"
           "                    пребывания\n"
           "  --factor          провести однофакторный эксперимент модели и вывести\n"
           "                    таблицу зависимостей в формате CSV\n"
           "  --stream S        начать с потока S датчика случайных чисел (по умолчанию 0 -\n"
           "                    то же начальное состояние, что при запуске программы); поток S\n"
           "                    начинается через S*L чисел от начала датчика\n"
           "  --stream-length L длина потока L, степень двойки от 1 до 2^31 (по умолчанию\n"
           "                    67108864 = 2^26); прогон, взявший больше L чисел, получает\n"
           "                    предупреждение о перекрытии потоков. Числа датчика\n"
           "                    повторяются через 2^31 шагов, поэтому различных потоков\n"
           "                    2^31/L (при L по умолчанию 32, с 0 по 31); поток с большим\n"
           "                    номером не принимается. Потоки датчика связаны между собой\n"
           "                    (потоки через 2^30/L различаются только старшим битом\n"
           "                    каждого числа, у соседних совпадают младшие биты чисел), так\n"
           "                    что прогоны на них независимы лишь приближённо\n"
           "  --generator G     датчик случайных чисел: lcg - собственный датчик программы\n"
           "                    (по умолчанию, на нём сделаны все сохранённые результаты)\n"
           "                    или philox - Philox4x32-10 (Random123) с равномерными\n"
           "                    числами из 53 бит. У philox номер потока S - ключ датчика:\n"
           "                    2^64 независимых потоков (с 0 по 2^64-1), длины потока нет\n"
           "                    (--stream-length не задаётся); результат зависит только от\n"
           "                    модели и потока. Каждый генератор, канал и очередь берут\n"
           "                    числа из своего подпотока (номер объекта в счётчике), так\n"
           "                    что два варианта модели на одном потоке получают одни и те\n"
           "                    же поступления и обслуживания (общие случайные числа).\n"
           "                    Для независимых прогонов берите philox\n"
           "  --replications R  R независимых прогонов на потоках 0..R-1 (R не меньше 2):\n"
           "                    по каждому показателю отчёта среднее, полуширина\n"
           "                    доверительного интервала, стандартное отклонение, наименьшее\n"
           "                    и наибольшее значение (с --json - и значения всех прогонов;\n"
           "                    с --factor - среднее и полуширина на каждом уровне);\n"
           "                    все R потоков должны быть различны (R не больше 2^31/L)\n"
           "  --first-stream S  с --replications: прогоны на потоках S..S+R-1 (по умолчанию\n"
           "                    0), чтобы разные исследования не повторяли потоки друг друга;\n"
           "                    S+R не больше 2^31/L\n"
           "  --jobs J          прогоны (или пакеты) в J потоках выполнения (по умолчанию по\n"
           "                    числу ядер); результат от J не зависит\n"
           "  --precision P     с --replications: добавлять прогоны, пока полуширина каждого\n"
           "                    показателя не станет не больше P среднего по модулю\n"
           "                    (R - наибольшее число прогонов, и потоков должно хватить на R);\n"
           "                    без --target точность смотрит на среднее время ожидания\n"
           "                    каждой очереди и коэффициент загрузки каждого канала\n"
           "  --target \"ИМЯ\"   с --precision: смотреть только на этот показатель, названный\n"
           "                    как в отчёте, с объектом в скобках (\"Среднее время ожидания\n"
           "                    (Очередь)\", \"Число поступивших заявок (СМО)\"); можно\n"
           "                    задать несколько раз\n"
           "  --confidence C    доверительная вероятность (по умолчанию 0.95)\n"
           "  --merge ФАЙЛ...   объединить выводы --json отдельных прогонов одной модели на\n"
           "                    разных потоках (\"-\" - стандартный ввод) в такую же сводку,\n"
           "                    как у --replications; поток каждого прогона - меньше 2^31/L;\n"
           "                    каждый прочитанный член проверяется, и отказ называет файл\n"
           "                    и член\n"
           "  --theory          после прогона сравнить показатели с теорией массового\n"
           "                    обслуживания (M/M/c, M/M/c/K, M/G/1, приоритеты, сети\n"
           "                    Джексона) для частей модели, которые она решает точно;\n"
           "                    с --json сравнение выводится в члене \"theory\"; с\n"
           "                    --replications - среднее прогонов, полуширина интервала\n"
           "                    и лежит ли значение теории в интервале\n"
           "  --save OUT.qsf    записать модель в том виде, в каком её оставили прогоны\n"
           "  --report OUT.html|OUT.pdf\n"
           "                    после прогона (или --replications) записать отчёт: модель,\n"
           "                    её схему и параметры объектов, условия, показатели,\n"
           "                    гистограммы, однофакторный эксперимент и сравнение с теорией;\n"
           "                    HTML - один файл с рисунками внутри, PDF - страницы A4\n"
           "                    (пишет программа smo-report, которую smo-run запускает)\n"
           "  --encoding cp1251 вывести текст в кодировке CP1251 с концами строк CR LF,\n"
           "                    как текстовый файл показателей программы (по умолчанию utf-8)\n"
           "  --max-seconds S   прервать прогон через S секунд (показатели на этот момент\n"
           "                    выводятся и записываются, как при Ctrl-C; с --replications\n"
           "                    сводки нет)\n"
           "  --max-requests N  остановить прогон, когда в модели одновременно больше N\n"
           "                    заявок (по умолчанию 10000000, до 400 МБ памяти)\n"
           "  --quiet           не показывать строку хода прогона (она выводится в поток\n"
           "                    ошибок, только если это терминал и прогон идёт дольше секунды)\n"
           "  --fit ДАННЫЕ      подобрать закон распределения к измеренным значениям файла\n"
           "                    ДАННЫЕ (\"-\" - стандартный ввод): по числу в строке или столбец\n"
           "                    CSV; для каждого закона программы - параметры (максимального\n"
           "                    правдоподобия, для детерминированного - среднее), хи-квадрат\n"
           "                    с p-значением и степенями свободы, критерий Колмогорова-\n"
           "                    Смирнова с p-значением; законы по порядку согласия\n"
           "  --column N        с --fit: номер столбца (по умолчанию 1); поля разделяются\n"
           "                    точкой с запятой, табуляцией, пробелами и, при десятичной\n"
           "                    точке, запятой; первая строка без числа - заголовок\n"
           "  --intervals K     с --fit: число интервалов гистограммы и критерия хи-квадрат,\n"
           "                    от 2 до 200 (по умолчанию по правилу Стёрджеса 1 + log2 n)\n"
           "  --decimal D       с --fit: десятичный разделитель point, comma или auto\n"
           "                    (по умолчанию auto - по первым строкам файла)\n"
           "  -h, --help        эта справка\n"
           "\n"
           "Ctrl-C (SIGINT), SIGTERM и SIGHUP прерывают прогон при ближайшей проверке;\n"
           "показатели на этот момент выводятся. Прерванные --replications не выводят ничего:\n"
           "сводка строится только по всем прогонам, иначе она зависела бы от --jobs.\n"
           "Результаты выводятся до записи --save. Закрытый канал вывода (например,\n"
           "smo-run ... | head) даёт код 3 и \"не удалось вывести результат\", а не SIGPIPE.\n"
           "\n"
           "Коды завершения: 0 - успешно, 2 - ошибка в командной строке, 3 - файл нельзя\n"
           "открыть, прочитать или записать, результат не удалось вывести (для --merge:\n"
           "или файлы не подходят друг к другу; для --fit: или в нём нет ни одного числа,\n"
           "он двоичный или больше 1 ГБ), 4 - модель нельзя прогнать (с --theory также:\n"
           "в модели нет частей, которые теория решает точно), 5 - прогон остановлен раньше\n"
           "критерия (прерван, истекло --max-seconds, слишком много заявок или не хватило\n"
           "памяти, счётчик заявок дошёл до предела, модельное время перестало расти, ни одна\n"
           "заявка не может поступить; причина в сообщении), 130 - прерван по Ctrl-C (SIGINT).\n";
}
