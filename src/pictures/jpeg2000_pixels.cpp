// OpenJPEG's planes to our picture (jpeg2000_pixels.h). The general path follows each pixel to
// the sample under it in every component and brings it to 8 bits, for any sampling, precision
// and origin.
#include "pictures/jpeg2000_pixels.h"

#include <algorithm>

#include "pictures/picture.h"

namespace picture_codecs::jpeg2000 {
namespace {

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }
std::int64_t CeilShift(std::int64_t a, int n) { return (a + (std::int64_t{1} << n) - 1) >> n; }

// A sample of `precision` bits at 8 bits: signed samples moved up by half their range, then
// more bits cut off, or fewer stretched to the whole range with rounding.
std::uint32_t EightBits(std::int64_t v, int precision, bool isSigned) {
    if (isSigned) v += std::int64_t{1} << (precision - 1);
    const std::int64_t top = (std::int64_t{1} << precision) - 1;
    v = std::clamp<std::int64_t>(v, 0, top);
    if (precision > 8) return static_cast<std::uint32_t>(v >> (precision - 8));
    if (precision < 8) return static_cast<std::uint32_t>((v * 255 + top / 2) / top);
    return static_cast<std::uint32_t>(v);
}

// Where a component's samples lie under the picture. The picture is on the reference grid
// reduced by `reduce` resolution levels, from `gridX0`, `gridY0`; a subsampled component's
// sample covers dx by dy pixels of that grid (its cell), its first at `OriginX`, `OriginY` of
// its own grid. A pixel takes the sample whose cell covers it; where the picture starts
// inside a cell whose sample lies before it, or ends past the plane, the nearest sample of
// the plane.
struct ComponentPlane {
    const opj_image_comp_t* Comp = nullptr;
    std::int64_t GridX0 = 0, GridY0 = 0;
    std::int64_t OriginX = 0, OriginY = 0;

    ComponentPlane(const opj_image_comp_t& comp, std::int64_t originX, std::int64_t originY, int reduce)
        : Comp(&comp),
          GridX0(CeilShift(originX, reduce)),
          GridY0(CeilShift(originY, reduce)),
          OriginX(CeilShift(CeilDiv(originX, comp.dx), reduce)),
          OriginY(CeilShift(CeilDiv(originY, comp.dy), reduce)) {}

    bool Empty() const { return Comp->w == 0 || Comp->h == 0; }
    // The raw sample under picture pixel (x, y); the plane is not empty.
    std::int64_t At(std::int64_t x, std::int64_t y) const {
        const std::int64_t cx = std::clamp<std::int64_t>((GridX0 + x) / Comp->dx - OriginX, 0, Comp->w - 1);
        const std::int64_t cy = std::clamp<std::int64_t>((GridY0 + y) / Comp->dy - OriginY, 0, Comp->h - 1);
        return Comp->data[static_cast<std::size_t>(cy) * Comp->w + static_cast<std::size_t>(cx)];
    }
    // The same at 8 bits; a component without samples in the picture reads 0.
    std::uint32_t EightBitsAt(std::int64_t x, std::int64_t y) const {
        return EightBits(Empty() ? 0 : At(x, y), static_cast<int>(Comp->prec), Comp->sgnd != 0);
    }
};

// ---- Y, Cb, Cr with subsampled chroma ------------------------------------------------------------
//
// Three components, the first (Y) at full resolution and the second and third (Cb, Cr)
// subsampled alike (4:2:2, 4:2:0, 4:1:1, 4:1:0, any factors), are the Y'CbCr of video and
// cameras. They become red, green and blue through the sYCC matrix as OpenJPEG's
// command-line decoder (opj_decompress) computes it, to the last bit: its own rounding, in
// float and double. Each pixel takes the chroma sample whose cell covers it (ComponentPlane),
// so no pixel is without chroma, whatever the picture's origin and size; at even origins this
// is opj_decompress's own pairing for 4:2:2 and 4:2:0. Chroma planes without a sample in the
// picture give no colour (Cb and Cr at the middle of their range).

bool IsSubsampledYcc(const opj_image_t& image, std::size_t components) {
    if (components != 3 || image.numcomps != 3) return false;
    const opj_image_comp_t* c = image.comps;
    return c[0].dx == 1 && c[0].dy == 1 && c[1].dx == c[2].dx && c[1].dy == c[2].dy && (c[1].dx > 1 || c[1].dy > 1);
}

// opj_decompress's sycc_to_rgb: Cb and Cr centred on half the range, the matrix in its own
// float and double arithmetic, each result truncated and clamped to the precision's range.
void YccToRgb(std::int64_t offset, std::int64_t top, std::int64_t y, std::int64_t cb, std::int64_t cr,
              std::int64_t rgb[3]) {
    cb -= offset;
    cr -= offset;
    const double fcb = static_cast<double>(static_cast<float>(cb));
    const double fcr = static_cast<double>(static_cast<float>(cr));
    rgb[0] = y + static_cast<std::int64_t>(static_cast<int>(1.402 * fcr));
    rgb[1] = y - static_cast<std::int64_t>(static_cast<int>(0.344 * fcb + 0.714 * fcr));
    rgb[2] = y + static_cast<std::int64_t>(static_cast<int>(1.772 * fcb));
    for (int i = 0; i < 3; ++i) rgb[i] = std::clamp<std::int64_t>(rgb[i], 0, top);
}

// ---- the general path ----------------------------------------------------------------------------

// Grey (with or without alpha or more) or the first three components as red, green and blue,
// or Y, Cb, Cr made red, green and blue, a pixel at a time.
class GeneralPath {
public:
    GeneralPath(const opj_image_t& image, std::size_t fileComponents, std::int64_t originX, std::int64_t originY,
                int reduce)
        : ycc_(IsSubsampledYcc(image, fileComponents)),
          first_(image.comps[0], originX, originY, reduce),
          second_(image.comps[image.numcomps >= 3 ? 1 : 0], originX, originY, reduce),
          third_(image.comps[image.numcomps >= 3 ? 2 : 0], originX, originY, reduce),
          precision_(static_cast<int>(image.comps[0].prec)),
          isSigned_(image.comps[0].sgnd != 0),
          offset_(std::int64_t{1} << (precision_ - 1)),
          top_((std::int64_t{1} << precision_) - 1),
          chroma_(!second_.Empty() && !third_.Empty()) {}

    // Row y of the picture, `width` pixels, into `out`.
    void Row(std::int64_t y, std::int64_t width, std::uint32_t* out) const {
        if (ycc_) {
            const ComponentPlane& luma = first_;
            const ComponentPlane& cb = second_;
            const ComponentPlane& cr = third_;
            for (std::int64_t x = 0; x < width; ++x) {
                std::int64_t rgb[3];
                YccToRgb(offset_, top_, luma.At(x, y), chroma_ ? cb.At(x, y) : offset_,
                         chroma_ ? cr.At(x, y) : offset_, rgb);
                out[x] = PackColor(EightBits(rgb[0], precision_, isSigned_), EightBits(rgb[1], precision_, isSigned_),
                                   EightBits(rgb[2], precision_, isSigned_));
            }
            return;
        }
        const ComponentPlane& red = first_;
        const ComponentPlane& green = second_;
        const ComponentPlane& blue = third_;
        for (std::int64_t x = 0; x < width; ++x) {
            out[x] = PackColor(red.EightBitsAt(x, y), green.EightBitsAt(x, y), blue.EightBitsAt(x, y));
        }
    }

private:
    bool ycc_;
    ComponentPlane first_, second_, third_;
    int precision_;  // Y's, for Y Cb Cr
    bool isSigned_;
    std::int64_t offset_, top_;
    bool chroma_;
};

}  // namespace

bool CanDraw(const opj_image_t& image) {
    const OPJ_UINT32 colours = image.numcomps >= 3 ? 3 : 1;
    if (image.numcomps < 1 || image.comps == nullptr) return false;
    for (OPJ_UINT32 c = 0; c < colours; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        const bool empty = comp.w == 0 || comp.h == 0;
        if ((!empty && !comp.data) || comp.dx < 1 || comp.dy < 1 || comp.prec < 1 || comp.prec > 31) return false;
    }
    // Y Cb Cr is drawn from its Y, which must have samples. The image's own number of
    // components stands for the codestream's here: a full-resolution plane, as Y is, is never
    // empty in an image OpenJPEG decoded.
    const opj_image_comp_t& luma = image.comps[0];
    return !(IsSubsampledYcc(image, image.numcomps) && (luma.w == 0 || luma.h == 0));
}

void DrawRows(const opj_image_t& image, std::size_t fileComponents, std::int64_t originX, std::int64_t originY,
              int reduce, std::int64_t width, std::int64_t firstRow, std::int64_t rows, std::uint32_t* out,
              DrawPath) {
    const GeneralPath general(image, fileComponents, originX, originY, reduce);
    for (std::int64_t i = 0; i < rows; ++i) general.Row(firstRow + i, width, out + i * width);
}

void DrawPicture(const opj_image_t& image, std::size_t fileComponents, std::int64_t originX, std::int64_t originY,
                 int reduce, std::int64_t width, std::int64_t height, std::uint32_t* pixels, int) {
    DrawRows(image, fileComponents, originX, originY, reduce, width, 0, height, pixels);
}

}  // namespace picture_codecs::jpeg2000
