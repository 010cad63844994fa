// Numbers, texts and random integers of the platform layer (no window system involved).
#pragma once

#include <cstdint>
#include <string>

// Double to signed 64-bit, toward zero. Plus and minus infinity give 0; NaN and values
// outside the 64-bit range give -2^63.
std::int64_t TruncateToInteger(double value);

// Double to signed 64-bit, rounding half to even (how a real is stored into an integer).
// NaN and values outside the range give -2^63, infinities likewise.
std::int64_t StoreRealAsInteger(double value);

// Stores a real into a signed byte: NaN gives 0, otherwise the rounded value wrapped to 8 bits.
std::int8_t StoreRealAsByte(double value);

// base^exponent with the program's rules: anything to the power 0 is 1; a negative base
// to a whole exponent keeps the sign of an odd power; a negative base to a fractional
// exponent gives NaN.
double RaiseToPower(double base, double exponent);

// Uniform random integer in [low, high] (the bounds may come in either order). The
// generator is seeded once per run, never by the program.
std::int64_t RandomBetween(std::int64_t low, std::int64_t high);
// Uniform random integer in [0, high].
std::int64_t RandomUpTo(std::int64_t high);

// Where the draws come from: the program's own generator, unless another source takes its
// place (the tests script their draws this way).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniform integer in [low, high]; low <= high.
    virtual std::int64_t Draw(std::int64_t low, std::int64_t high) = 0;
};
// Every later draw asks `source` (not owned); nullptr restores the program's generator.
void UseRandomSource(RandomSource* source);

// Texts
std::string FormatInteger(std::int64_t value);
// Skips blanks and tabs, an optional sign, then decimal digits, or "$" and hex digits, or
// "%" and binary digits, up to the first other character. No digits give 0. Saturates at
// the 64-bit limits instead of overflowing.
std::int64_t ParseInteger(const std::string& text);
// The last n characters (the whole text when it is shorter). Counts bytes.
std::string TakeRightChars(const std::string& text, std::int64_t n);
bool StringsEqual(const std::string& a, const std::string& b);
// The part after the last "\" or "/".
std::string ExtractFileName(const std::string& path);

void SleepMilliseconds(std::int64_t ms);
