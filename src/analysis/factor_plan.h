// The choices the factor part of the experiment window offers for the one-factor experiment
// plan, and the ranges it keeps the integer factors in. Both the window and smo-run use these,
// so a plan adjusted on opening is the same in either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CQueuingSystem;
struct FactorPlan;

// The request types a channel accepts, in type order; empty for any other object.
std::vector<uint8_t> FactorRequestTypes(const CQueuingSystem& model, uint8_t object);
// The factor codes offered for an object, in list order: a generator's by its interval law, a
// channel's "number of devices" and then those of the service law of requestType (when the
// channel accepts that type), a queue's length and waiting-time limits. Empty for a dispose or an
// index that names no object.
std::vector<uint8_t> FactorCodes(const CQueuingSystem& model, uint8_t object, uint8_t requestType);

// What the factor lists choose for an object, starting from the plan's request type and code.
struct FactorChoice {
    std::vector<uint8_t> requestTypes; // offered types (channels only)
    std::vector<uint8_t> codes;        // offered codes
    uint8_t requestType = 255;         // kept when no type is offered
    uint8_t code = 0;
};
// An offered type and code are kept; otherwise the first type, and the first code (for a
// channel the number of devices).
FactorChoice ChooseFactor(const CQueuingSystem& model, uint8_t object, uint8_t requestType,
                          uint8_t code);

// Takes object, request type and code of the choice into the model's plan, then adjusts start
// and step as AdjustIntegerFactor does.
void ApplyFactorChoice(CQueuingSystem& model, uint8_t object, const FactorChoice& choice);

// For the number of devices (values up to 255, start up to 250) and the queue length limit
// (both up to 2147483648): a start out of range becomes 1, others are rounded (x + 0.5
// truncated); the step is rounded, or made smaller so the last level stays within the limit, and
// is at least 1. Other codes are left alone. True when the code is one of the two.
bool AdjustIntegerFactor(CQueuingSystem& model);

// The whole adjustment the window makes on opening: the factor lists are built for the plan's
// object and their choice taken. A plan without a generator, channel or queue is left alone.
void AdjustFactorPlan(CQueuingSystem& model);

// Upper limit of the factor values of an integer code (255 for devices, 2147483648 for the queue
// length), 0 for the real codes.
double IntegerFactorLimit(uint8_t code);
// The largest value a step may be so that levels * step + start stays within the limit of the
// integer code: (top - trunc(start)) div levels with top 255 or 2147483647. levels is at least 1.
float LimitedStep(uint8_t code, float start, int levels);
// Whether levels * step + start passes the limit of an integer code; false for real codes.
bool StepPassesLimit(uint8_t code, float start, float step, int levels);

// The factor's value at a level of the plan, as the engine sets it.
float FactorLevelValue(const FactorPlan& plan, int level);
// Whether the model holds the results of a one-factor experiment: a plan run on some levels and
// a response with values.
bool FactorRan(const CQueuingSystem& model);

// Reads a typed integer: optional blanks, an optional sign, digits, optional blanks, within the
// 32-bit signed range. False, with value unchanged, for anything else.
bool ParseTypedInteger(const std::string& text, int32_t& value);
