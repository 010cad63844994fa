// The working size that Load Image fits a picture into.
#pragma once

#include <cstdint>

#include "pictures/picture.h"

// The working size of a picture of the given file size: with keepAspect the ratio is kept
// and nothing is enlarged (fitting into 512 by 384), otherwise every picture becomes 512 by
// 384. Never gives a side of 0.
struct WorkingSize {
    std::int64_t Width;
    std::int64_t Height;
};
WorkingSize FitWorkingSize(std::int64_t fileWidth, std::int64_t fileHeight, bool keepAspect);
// FitWorkingSize as the picture reader takes it.
SizeChooser FitChooser(bool keepAspect);
