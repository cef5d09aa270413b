// Builds the example models of this folder through the engine's own operations and saves them
// with the model-file code, so that the checked-in files can always be made again:
//     make-examples OUTPUT_FOLDER
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

// The law's first parameter is the rate, so the mean is its reciprocal: 0.8 gives a mean interval
// of 1.25. The second parameter has no meaning for this law and stays zero.
DLaw Exponential(float intensity) {
    return DLaw{lkExponential, intensity, 0.0f};
}
// Takes the bounds in order, lower first, and does not check them; 1.0 and 2.5 give a mean of
// 1.75.
DLaw Uniform(float lower, float upper) {
    return DLaw{lkUniform, lower, upper};
}

// Objects sit on a grid of the drawing: column and row of 130 by 110 pixels.
template <typename Object> Object* Place(Object* object, int column, int row) {
    // Column 2, row 1 lands at x 300, y 150. The pointer comes back with its own type, so a call
    // can wrap the Add... call that makes the object and still reach fields such as serviceLaws.
    object->x = 40 + 130 * column;
    object->y = 40 + 110 * row;
    return object;
}

// Links from to to; afterwards every receiver of from (and every source of a channel) has an
// equal share of probability, so the editor's probability checks hold.
void Link(CQueuingSystem& model, const CQSObject* from, const CQSObject* to) {
    // The objects are found again by name, so both must already be in the model under names that
    // tell them apart. The index also gives write access to objects passed here as const.
    const uint8_t source = model.ObjectIndex(from->name);
    const uint8_t receiver = model.ObjectIndex(to->name);
    model.AddLink(source, receiver);
    CQSObject& sender = *model.Object(source);
    // Runs after AddLink, so that the count includes the new receiver. The shares of earlier links
    // are rewritten too: a second receiver turns 1.0 into 0.5 and 0.5.
    for (float& p : sender.receiverProbs) {
        p = 1.0f / float(sender.receiverCount);
    }
    // The kind is tested before the cast because only a channel has source shares to keep in step;
    // two queues feeding one channel would get 0.5 each.
    if (to->kind == okChannel) {
        auto& channel = static_cast<CChannel&>(*model.Object(receiver));
        for (float& p : channel.sourceProbs) {
            p = 1.0f / float(channel.sourceCount);
        }
    }
}

// A generator of the given request types with their shares.
CGenerator* AddGenerator(CQueuingSystem& model, const std::string& name, DLaw interval,
                         const std::vector<std::pair<uint8_t, float>>& mix) {
    CGenerator* generator = model.AddGenerator(name);
    generator->intervalLaw = interval;
    // AddType appends the entry whose share the next line fills in, so the two must stay in this
    // order. Shares are stored as given, not normalised: the caller makes them add up to 1, as 0.3
    // and 0.7 do.
    for (const auto& [type, share] : mix) {
        generator->AddType(type);
        generator->typeProbs.back() = share;
    }
    return generator;
}

// The refusal dispose every model needs, under the name the editor gives it.
void AddRefusalDispose(CQueuingSystem& model, int column, int row) {
    // The dispose is created first and then chosen by name, so the two strings must be identical.
    // No link is drawn to it.
    Place(model.AddDispose("Сток отказов"), column, row);
    model.SetRefusalDispose("Сток отказов");
}

// Clears the time criterion as well as setting the limit, so that the number of arrivals is what
// ends the run.
void StopByArrivals(CQueuingSystem& model, uint32_t limit) {
    model.stopByTime = 0;
    model.arrivalLimit = limit;
}

void MM1(CQueuingSystem& model) {
    model.name = "M/M/1";
    model.description = "Одноканальная система с неограниченной очередью: поток с интенсивностью "
                        "0,8, обслуживание с интенсивностью 1, загрузка 0,8.";
    model.AddRequestType("Заявка");
    auto* generator = Place(AddGenerator(model, "Поток", Exponential(0.8f), {{0, 1.0f}}), 0, 1);
    auto* queue = Place(model.AddQueue("Очередь"), 1, 1);
    auto* channel = Place(model.AddChannel("Прибор"), 2, 1);
    channel->serviceLaws[0] = Exponential(1.0f);
    auto* exit = Place(model.AddDispose("Выход"), 3, 1);
    AddRefusalDispose(model, 3, 2);
    Link(model, generator, queue);
    Link(model, queue, channel);
    Link(model, channel, exit);
    StopByArrivals(model, 100000);
}

// Each device is offered a load of 2.5 / 3, about 0.83. With 3 devices and 5 places the system
// holds at most 8 requests.
void MM3Limited(CQueuingSystem& model) {
    model.name = "M/M/3 с ограниченной очередью";
    model.description = "Три одинаковых прибора и очередь не длиннее 5 мест: заявки, которым не "
                        "хватило места, уходят в сток отказов.";
    model.AddRequestType("Заявка");
    auto* generator = Place(AddGenerator(model, "Поток", Exponential(2.5f), {{0, 1.0f}}), 0, 1);
    auto* queue = Place(model.AddQueue("Очередь"), 1, 1);
    queue->lengthLimited = 1;
    queue->lengthLimit = 5;
    auto* channel = Place(model.AddChannel("Приборы"), 2, 1);
    channel->deviceCount = 3;
    channel->serviceLaws[0] = Exponential(1.0f);
    auto* exit = Place(model.AddDispose("Выход"), 3, 1);
    AddRefusalDispose(model, 3, 2);
    Link(model, generator, queue);
    Link(model, queue, channel);
    Link(model, channel, exit);
    StopByArrivals(model, 100000);
}

// Both phases can keep up with the flow: the first has a load of 0.5 / 0.7, about 0.71, the second
// 0.5 * 1.75 = 0.875, which makes the second the bottleneck.
void Tandem(CQueuingSystem& model) {
    model.name = "Две фазы обслуживания";
    model.description = "Последовательные фазы: показательное обслуживание в первой, равномерное "
                        "во второй, у каждой своя очередь.";
    model.AddRequestType("Деталь");
    auto* generator =
        Place(AddGenerator(model, "Поступление", Exponential(0.5f), {{0, 1.0f}}), 0, 1);
    auto* queue1 = Place(model.AddQueue("Очередь 1"), 1, 1);
    auto* channel1 = Place(model.AddChannel("Фаза 1"), 2, 1);
    channel1->serviceLaws[0] = Exponential(0.7f);
    auto* queue2 = Place(model.AddQueue("Очередь 2"), 3, 1);
    auto* channel2 = Place(model.AddChannel("Фаза 2"), 4, 1);
    channel2->serviceLaws[0] = Uniform(1.0f, 2.5f);
    auto* exit = Place(model.AddDispose("Выход"), 5, 1);
    AddRefusalDispose(model, 5, 2);
    Link(model, generator, queue1);
    Link(model, queue1, channel1);
    Link(model, channel1, queue2);
    Link(model, queue2, channel2);
    Link(model, channel2, exit);
    StopByArrivals(model, 100000);
}

// Types are numbered in the order they are added: 0 urgent, 1 ordinary, 2 to be checked. The
// operator's load is 0.9 * (0.3 / 2.0 + 0.7 / 1.2) = 0.66, the controller's 0.9 * 0.6 = 0.54.
void Priorities(CQueuingSystem& model) {
    model.name = "Приоритеты и преобразование типа";
    model.description = "Срочные заявки (приоритет 1) обслуживаются оператором раньше обычных "
                        "(приоритет 2); после оператора каждая заявка становится проверяемой и "
                        "идёт к контролёру, который обслуживает только проверяемые.";
    model.AddRequestType("Срочная")->priority = 1;
    model.AddRequestType("Обычная")->priority = 2;
    model.AddRequestType("Проверяемая")->priority = 2;
    auto* generator =
        Place(AddGenerator(model, "Поток заявок", Exponential(0.9f), {{0, 0.3f}, {1, 0.7f}}), 0, 1);
    auto* queue = Place(model.AddQueue("Очередь к оператору"), 1, 1);
    // Makes this queue go by the priorities set above, with 1 ahead of 2.
    queue->usePriority = 1;
    auto* operatorChannel = Place(model.AddChannel("Оператор"), 2, 1);
    operatorChannel->serviceLaws[0] = Exponential(2.0f);
    operatorChannel->serviceLaws[1] = Exponential(1.2f);
    // The operator refuses type 2, which is why no service law is given for it.
    operatorChannel->accepted[2] = 0;
    operatorChannel->transformOn = 1;
    // Indexed by the type a request arrives with, the value being the type it leaves with: 0 and 1
    // both become 2. The controller accepts nothing else, so without this step no request could be
    // served there.
    operatorChannel->transform = {2, 2, 2};
    auto* controlQueue = Place(model.AddQueue("Очередь к контролёру"), 3, 1);
    auto* controller = Place(model.AddChannel("Контролёр"), 4, 1);
    controller->accepted = {0, 0, 1};
    controller->serviceLaws[2] = Uniform(0.3f, 0.9f);
    auto* exit = Place(model.AddDispose("Выход"), 5, 1);
    AddRefusalDispose(model, 5, 2);
    Link(model, generator, queue);
    Link(model, queue, operatorChannel);
    Link(model, operatorChannel, controlQueue);
    Link(model, controlQueue, controller);
    Link(model, controller, exit);
    StopByArrivals(model, 100000);
}

// The reserve is slower but still keeps up alone: 0.5 / 0.6 is a load of about 0.83.
void FailuresWithReserve(CQueuingSystem& model) {
    model.name = "Отказы канала и резервный канал";
    model.description = "Основной канал в среднем работает 200 единиц времени до отказа и "
                        "восстанавливается от 10 до 30; при отказе его заявки обслуживаются "
                        "заново в более медленном резервном канале, который в это время берёт и "
                        "заявки из очереди основного.";
    model.AddRequestType("Заявка");
    auto* generator = Place(AddGenerator(model, "Поток", Exponential(0.5f), {{0, 1.0f}}), 0, 1);
    auto* queue = Place(model.AddQueue("Очередь"), 1, 1);
    auto* mainChannel = Place(model.AddChannel("Основной канал"), 2, 1);
    mainChannel->serviceLaws[0] = Exponential(1.0f);
    auto* reserve = Place(model.AddChannel("Резервный канал"), 2, 2);
    reserve->serviceLaws[0] = Exponential(0.6f);
    mainChannel->failuresOn = 1;
    // A rate of 0.005 is a mean working time of 200; the repair below takes 20 on average.
    mainChannel->workLaw = Exponential(0.005f);
    mainChannel->repairLaw = Uniform(10.0f, 30.0f);
    mainChannel->failureRule = frRestartInReserve;
    // The reserve is held as an object index, so that channel has to be added before this line.
    mainChannel->reserve = model.ObjectIndex(reserve->name);
    auto* exit = Place(model.AddDispose("Выход"), 3, 1);
    AddRefusalDispose(model, 3, 2);
    Link(model, generator, queue);
    Link(model, queue, mainChannel);
    Link(model, mainChannel, exit);
    // Requests finished in the reserve need their own way out, as the main channel's link does not
    // serve them.
    Link(model, reserve, exit);
    StopByArrivals(model, 100000);
}

void DeviceCountExperiment(CQueuingSystem& model) {
    model.name = "Выбор числа касс";
    model.description = "Однофакторный эксперимент: число касс от 3 до 7 при потоке 2,5 и "
                        "обслуживании с интенсивностью 1; отклики - ожидание, длина очереди, "
                        "загрузка касс и число покупателей в системе.";
    model.AddRequestType("Покупатель");
    auto* generator =
        Place(AddGenerator(model, "Покупатели", Exponential(2.5f), {{0, 1.0f}}), 0, 1);
    auto* queue = Place(model.AddQueue("Очередь"), 1, 1);
    auto* channel = Place(model.AddChannel("Кассы"), 2, 1);
    // The same value as the factor's first level below. The load per device falls from about 0.83
    // with 3 devices to about 0.36 with 7.
    channel->deviceCount = 3;
    channel->serviceLaws[0] = Exponential(1.0f);
    auto* exit = Place(model.AddDispose("Выход"), 3, 1);
    AddRefusalDispose(model, 3, 2);
    Link(model, generator, queue);
    Link(model, queue, channel);
    Link(model, channel, exit);
    StopByArrivals(model, 20000);

    const uint8_t queueIndex = model.ObjectIndex(queue->name);
    const uint8_t channelIndex = model.ObjectIndex(channel->name);
    // The factor is packed into one number: the object's index in the low byte, zero in the next,
    // the parameter's code from bit 16. Starting at 3 with step 1, five levels give 3, 4, 5, 6 and
    // 7.
    model.SetFactor(uint32_t(channelIndex) | 0u << 8 | uint32_t(fpDeviceCount) << 16, 3.0f, 1.0f, 5,
                    63);
    model.AddResponse(queueIndex, kNone, icMeanWaitTime);
    model.AddResponse(queueIndex, kNone, icMeanQueueLength);
    model.AddResponse(channelIndex, kNone, icUtilisation);
    // The number in the system belongs to no single object, so kNone stands where the other
    // responses have an index.
    model.AddResponse(kNone, kNone, icMeanInSystem);
}

// Pairs a file name with its builder; the model's own title is set separately, inside the builder.
struct Example {
    const char* file;
    std::function<void(CQueuingSystem&)> build;
};

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument is accepted. Exit code 2 means wrong usage, 3 a file that could not be
    // written.
    if (argc != 2) {
        std::fprintf(stderr, "Использование: make-examples ПАПКА\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<Example> examples{
        {"mm1.qsf", MM1},
        {"mm3_limited_queue.qsf", MM3Limited},
        {"tandem.qsf", Tandem},
        {"priorities.qsf", Priorities},
        {"failures_reserve.qsf", FailuresWithReserve},
        {"factor_devices.qsf", DeviceCountExperiment},
    };
    // Each example starts from a fresh model, so nothing carries over from the one before.
    for (const Example& example : examples) {
        CQueuingSystem model;
        example.build(model);
        const std::string path = folder + "/" + example.file;
        // The first failure ends the program; files saved before it stay in the folder and later
        // ones are not attempted.
        if (!SaveModelFile(path, model, nullptr)) {
            std::fprintf(stderr, "Невозможно открыть файл \"%s\" для записи.\n", path.c_str());
            return 3;
        }
    }
    return 0;
}
