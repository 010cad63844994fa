// The libjpeg and OpenJPEG writers behind the JPEG and JPEG 2000 fixtures, for fixtures that
// choose their own parameters. Kept apart from picture_fixtures.h so that the libraries'
// headers (and their macros) reach only the files that write such pictures.
#pragma once

#include <cstdio>  // before jpeglib.h

#include <jpeglib.h>
#include <openjpeg.h>

#include <cstdint>
#include <functional>

#include "pictures/picture.h"
#include "support/picture_fixtures.h"

namespace fixtures {

// Chooses the parameters, after libjpeg's defaults for the colour space.
using JpegSetup = std::function<void(jpeg_compress_struct& info)>;
// Fills row `y`: width times components samples.
using JpegRow = std::function<void(std::uint32_t y, std::uint8_t* line)>;

// A JPEG through libjpeg from rows of `components` samples a pixel in `space`.
Bytes CompressJpeg(std::uint32_t width, std::uint32_t height, int components, J_COLOR_SPACE space,
                   const JpegSetup& setup, const JpegRow& row);
// A JPEG through libjpeg of the picture's red, green and blue.
Bytes CompressRgbJpeg(const Picture& picture, const JpegSetup& setup);

// Fills component `component`'s width times height samples, row by row. Called for the
// components in order.
using Jpeg2000Fill = std::function<void(int component, OPJ_INT32* samples)>;
// Changes the encoder's parameters after the lossless, single-layer ones.
using Jpeg2000Setup = std::function<void(opj_cparameters_t& settings)>;

// A codestream through OpenJPEG of `components` unsigned components (three: sRGB, else grey)
// of `precision` bits.
Bytes EncodeJpeg2000(std::uint32_t width, std::uint32_t height, int components, int precision,
                     const Jpeg2000Fill& fill, const Jpeg2000Setup& setup);

}  // namespace fixtures
