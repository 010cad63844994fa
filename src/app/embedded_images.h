// The interface images held inside the program (PNG data), numbered 2000..2043.
#pragma once

#include <cstddef>
#include <cstdint>

struct EmbeddedImage {
    std::int64_t Number;
    const std::uint8_t* Data;
    std::size_t Size;
};

extern const EmbeddedImage kEmbeddedImages[];
extern const std::size_t kEmbeddedImageCount;
