/*
 * Reduces channel values to a few bits and spreads them back over 0..255. ChannelLevel divides by
 * the step of a b-bit channel and multiplies by about 255 / (2^b − 1). QuantisePixel picks the
 * bits per channel from the mode. In compensated 3-3-2 it switches red and green to LadderLevel
 * when the blue's remainder modulo 64 is 33 or more. It then clamps all three outputs.
 */
#include "engine/quantiser.h"

#include "engine/parameters.h"
#include "pictures/numbers.h"

namespace engine {

Int ChannelLevel(Int value, int bits) {
    double divisor = 1.0;
    double multiplier = 1.0;
    switch (bits) {
        case 2: divisor = 64.0; multiplier = 85.0; break;
        case 3: divisor = 32.0; multiplier = 36.4285714; break;
        case 4: divisor = 16.0; multiplier = 17.0; break;
        case 5: divisor = 8.0; multiplier = 8.22580645; break;
        case 6: divisor = 4.0; multiplier = 4.04761904; break;
        default: return value;
    }
    // Example with 3 bits: value 200 gives trunc(200 / 32) = 6, then trunc(6 * 36.4285714) = 218.
    // Value 255 gives 7 steps and trunc(254.9999998) = 254.
    const Int steps = TruncateToInteger(static_cast<double>(value) / divisor);
    return TruncateToInteger(static_cast<double>(steps) * multiplier);
}

namespace {

// The compensation ladder for red or green: the finer the level, the brighter the channel.
// Values below 32 (and negative ones) take 0.
Int LadderLevel(Int value) {
    // Examples: 200 gives step 6, so ChannelLevel(200, 5) = trunc(25 * 8.22580645) = 205. 100
    // gives step 3, so ChannelLevel(100, 2) = 85.
    const Int step = TruncateToInteger(static_cast<double>(value) / 32.0);
    if (step >= 7) return ChannelLevel(value, 6);
    if (step == 6) return ChannelLevel(value, 5);
    if (step == 5) return ChannelLevel(value, 4);
    if (step == 4) return ChannelLevel(value, 3);
    if (step >= 1) return ChannelLevel(value, 2);
    return 0;
}

Int Clamp255(Int value) {
    if (value < 0) return 0;
    if (value > 255) return 255;
    return value;
}

}  // namespace

void QuantisePixel(Int R, Int G, Int B, int rgbBitsMode, bool compensated, Int& outRed, Int& outGreen,
                   Int& outBlue) {
    // Bits stay 0 for any other mode, and the test below then leaves the outputs untouched.
    int redBits = 0, greenBits = 0, blueBits = 0;
    switch (rgbBitsMode) {
        case 8: redBits = 3; greenBits = 3; blueBits = 2; break;
        case 12: redBits = 4; greenBits = 4; blueBits = 4; break;
        case 15: redBits = 5; greenBits = 5; blueBits = 5; break;
        case 16: redBits = 5; greenBits = 6; blueBits = 5; break;
        default: break;
    }
    if (redBits != 0) {
        bool ladder = false;
        if (rgbBitsMode == 8 && compensated) {
            // The fractional part of B / 64 above one half: remainder of the truncating
            // division 33 or more (negative blues never qualify).
            const Int quotient = TruncateToInteger(static_cast<double>(B) / 64.0);
            const Int remainder = WrapSub(B, WrapMul(64, quotient));
            ladder = remainder >= 33;
        }
        if (ladder) {
            outBlue = ChannelLevel(B, 2);
            outGreen = LadderLevel(G);
            outRed = LadderLevel(R);
        } else {
            outBlue = ChannelLevel(B, blueBits);
            outGreen = ChannelLevel(G, greenBits);
            outRed = ChannelLevel(R, redBits);
        }
    }
    // The clamp runs in every case, including a mode that wrote nothing.
    outBlue = Clamp255(outBlue);
    outGreen = Clamp255(outGreen);
    outRed = Clamp255(outRed);
}

}  // namespace engine
