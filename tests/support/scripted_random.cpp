/*
 * Routes random draws to a test script: one static ScriptedRandom holds the function, and
 * SetRandomSourceForTesting installs it, or passes nullptr when the function is empty.
 */
#include "support/scripted_random.h"

#include <utility>

#include "pictures/numbers.h"

namespace {

class ScriptedRandom final : public RandomSource {
public:
    std::int64_t Draw(std::int64_t low, std::int64_t high) override { return Script(low, high); }
    std::function<std::int64_t(std::int64_t, std::int64_t)> Script;
};

ScriptedRandom& Scripted() {
    // Static, so the pointer handed to UseRandomSource stays valid after SetRandomSourceForTesting
    // returns.
    static ScriptedRandom source;
    return source;
}

}  // namespace

void SetRandomSourceForTesting(std::function<std::int64_t(std::int64_t, std::int64_t)> source) {
    Scripted().Script = std::move(source);
    UseRandomSource(Scripted().Script ? &Scripted() : nullptr);
}
