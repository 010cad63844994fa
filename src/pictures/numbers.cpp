/*
 * Converts between reals, integers and texts by the program's rules and draws random integers.
 * Every non-finite or out-of-range conversion maps to a fixed value (0 or -2^63) instead of
 * undefined behaviour. Draws go to the source set by UseRandomSource when there is one, otherwise
 * to a generator created at first use and seeded once from std::random_device; the chosen source
 * is a plain pointer with no locking.
 */
#include "pictures/numbers.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <utility>

namespace {
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

RandomSource* ChosenSource = nullptr;  // nullptr: Generator()

std::mt19937_64& Generator() {
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}
}  // namespace

std::int64_t TruncateToInteger(double value) {
    if (std::isinf(value)) return 0;
    if (std::isnan(value)) return kMin64;
    // 2^63 is exactly representable as a double and already out of range, so it is tested with >=,
    // while -2^63 is in range and passes.
    if (value >= 9223372036854775808.0 || value < -9223372036854775808.0) return kMin64;
    return static_cast<std::int64_t>(value);
}

std::int64_t StoreRealAsInteger(double value) {
    if (!std::isfinite(value)) return kMin64;
    // With that mode 2.5 stores as 2 and -3.5 as -4.
    double rounded = std::nearbyint(value);  // default rounding mode: half to even
    if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0) return kMin64;
    return static_cast<std::int64_t>(rounded);
}

std::int8_t StoreRealAsByte(double value) {
    if (std::isnan(value)) return 0;
    std::int64_t whole = StoreRealAsInteger(value);
    // Keeps the low 8 bits of the two's-complement value: 200 gives -56, 300 gives 44, and an
    // out-of-range -2^63 gives 0.
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::uint64_t>(whole) & 0xFFu));
}

double RaiseToPower(double base, double exponent) {
    if (exponent == 0.0) return 1.0;
    return std::pow(base, exponent);  // pow already gives NaN for a negative base and a fractional exponent
}

std::int64_t RandomBetween(std::int64_t low, std::int64_t high) {
    // The swap lets either order work and keeps the low <= high that Draw and
    // uniform_int_distribution both require.
    if (low > high) std::swap(low, high);
    if (ChosenSource != nullptr) return ChosenSource->Draw(low, high);
    std::uniform_int_distribution<std::int64_t> distribution(low, high);
    return distribution(Generator());
}

std::int64_t RandomUpTo(std::int64_t high) { return RandomBetween(0, high); }

void UseRandomSource(RandomSource* source) { ChosenSource = source; }

std::string FormatInteger(std::int64_t value) { return std::to_string(value); }

std::int64_t ParseInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i < text.size() && text[i] == '%') {
        base = 2;
        ++i;
    }
    // Magnitude accumulated unsigned; saturates at the limit of the sign's side.
    const std::uint64_t limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    std::uint64_t magnitude = 0;
    bool saturated = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else break;
        if (digit >= base) break;
        // After saturating, the remaining digits are still consumed but change nothing.
        if (saturated) continue;
        // Checks for overflow before multiplying. Example in decimal: magnitude 922337203685477580
        // with digit 8 gives (limit - 8) / 10 = 922337203685477579, smaller than the magnitude, so
        // it saturates; with digit 7 it does not and ends exactly at the limit.
        if (magnitude > (limit - digit) / base) {
            magnitude = limit;
            saturated = true;
        } else {
            magnitude = magnitude * base + digit;
        }
    }
    // -2^63 has no positive counterpart, so it is returned directly rather than negated.
    if (negative) return magnitude == 9223372036854775808ull ? kMin64 : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::string TakeRightChars(const std::string& text, std::int64_t n) {
    if (n <= 0) return {};
    if (static_cast<std::uint64_t>(n) >= text.size()) return text;
    return text.substr(text.size() - static_cast<std::size_t>(n));
}

bool StringsEqual(const std::string& a, const std::string& b) { return a == b; }

std::string ExtractFileName(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/");
    // No separator gives the whole path; a trailing separator gives an empty name.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void SleepMilliseconds(std::int64_t ms) {
    // Zero and negative durations return at once without sleeping.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
