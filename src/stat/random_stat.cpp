#include "stat/random_stat.h"

namespace {

// The state before the first use: seeded with 1, one value drawn and discarded.
constexpr uint32_t kStartState = 22695478u;
uint32_t randomState = kStartState;

} // namespace

int RandomInt() {
    randomState = randomState * 22695477u + 1u;
    return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

double RandomUniform() { return RandomInt() / 32767.0; }

void ResetRandomSource() { randomState = kStartState; }
