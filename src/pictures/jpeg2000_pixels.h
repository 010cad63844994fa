// The JPEG 2000 reader's last step: OpenJPEG's decoded sample planes (opj_image_t: 32-bit
// samples per component, components perhaps subsampled, perhaps reduced by some resolution
// levels) made our picture's pixels (PackColor).
#pragma once

#include <openjpeg.h>

#include <cstddef>
#include <cstdint>

namespace picture_codecs::jpeg2000 {

// General: every pixel followed to its sample in each component, the path every fast one must
// equal to the last bit; tests draw with it to hold the fast paths to it.
enum class DrawPath { Fast, General };

// Whether OpenJPEG's image holds what drawing needs: the components shown, each with samples
// where it has a plane, at steps and precisions it can have. False: the image is damaged.
bool CanDraw(const opj_image_t& image);

// Rows [firstRow, firstRow + rows) of the picture, `width` pixels each, into `out` (rows *
// width pixels), from the image (CanDraw holds) decoded `reduce` levels down. `fileComponents`
// is the codestream's own number of components (Y Cb Cr is told only for a codestream of
// exactly three). `originX`, `originY`: the picture's origin on the full-resolution reference
// grid (the codestream's X0, Y0), which places its rows and columns among the components'
// samples.
void DrawRows(const opj_image_t& image, std::size_t fileComponents, std::int64_t originX, std::int64_t originY,
              int reduce, std::int64_t width, std::int64_t firstRow, std::int64_t rows, std::uint32_t* out,
              DrawPath path = DrawPath::Fast);

// The whole picture (width * height) into `pixels`, its rows spread over up to `threads`
// threads where that pays (a small picture is drawn on one).
void DrawPicture(const opj_image_t& image, std::size_t fileComponents, std::int64_t originX, std::int64_t originY,
                 int reduce, std::int64_t width, std::int64_t height, std::uint32_t* pixels, int threads);
// The same for rows [firstRow, firstRow + rows) into `out`, as DrawRows draws them.
void DrawRowsOnThreads(const opj_image_t& image, std::size_t fileComponents, std::int64_t originX,
                       std::int64_t originY, int reduce, std::int64_t width, std::int64_t firstRow, std::int64_t rows,
                       std::uint32_t* out, int threads);

// Whether every pixel DrawRows draws from the image is grey (red, green and blue the same): an
// image of one or two components, whose first is shown as grey.
bool IsGrey(const opj_image_t& image);
// Rows of an image that IsGrey as DrawRows draws them, one byte a pixel: its grey.
void DrawGreyRows(const opj_image_t& image, std::int64_t originX, std::int64_t originY, int reduce,
                  std::int64_t width, std::int64_t firstRow, std::int64_t rows, std::uint8_t* out,
                  DrawPath path = DrawPath::Fast);
// The same on up to `threads` threads, as DrawRowsOnThreads.
void DrawGreyRowsOnThreads(const opj_image_t& image, std::int64_t originX, std::int64_t originY, int reduce,
                           std::int64_t width, std::int64_t firstRow, std::int64_t rows, std::uint8_t* out,
                           int threads);

}  // namespace picture_codecs::jpeg2000
