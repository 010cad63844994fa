/*
 * Computes a picture's working size from its file size, and FitChooser wraps that as a SizeChooser
 * lambda that keeps keepAspect.
 */
#include "pictures/working_size.h"

#include "pictures/numbers.h"

WorkingSize FitWorkingSize(std::int64_t fileWidth, std::int64_t fileHeight, bool keepAspect) {
    if (!keepAspect) return {512, 384};
    std::int64_t w = fileWidth;
    std::int64_t h = fileHeight;
    // The ratio passes through float and then back to double, so the truncated sides follow float
    // precision.
    const float aspect = static_cast<float>(static_cast<double>(fileWidth) / static_cast<double>(fileHeight));
    const double a = aspect;
    // 2000 by 500 (aspect 4.0) gives w 512, h 128; 100 by 800 (aspect 0.125) gives h 384, w 48.
    if (w > h) {
        if (w > 512) {
            w = 512;
            h = TruncateToInteger(512.0 / a);
        }
        if (h > 384) {
            h = 384;
            w = TruncateToInteger(a * 384.0);
        }
    } else if (h > 384) {
        h = 384;
        w = TruncateToInteger(384.0 * a);
    }
    // A very wide or tall picture keeps at least one pixel on each side.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    return {w, h};
}

SizeChooser FitChooser(bool keepAspect) {
    return [keepAspect](PictureSize file) {
        const WorkingSize fit = FitWorkingSize(file.Width, file.Height, keepAspect);
        return PictureSize{fit.Width, fit.Height};
    };
}
