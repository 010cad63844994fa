// OpenJPEG's planes to our picture (jpeg2000_pixels.h). The general path follows each pixel to
// the sample under it in every component and brings it to 8 bits, for any sampling, precision
// and origin; the fast paths draw the common layouts a row at a time, to the same pixels.
#include "pictures/jpeg2000_pixels.h"

#include <algorithm>
#include <new>
#include <vector>

#include "pictures/parts_on_threads.h"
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

// ---- the fast paths ---------------------------------------------------------------------------------
//
// The common layouts a row at a time, in loops over whole rows of samples that the compiler
// vectorises: no division, no clamp to a plane's edge and no 64-bit arithmetic per pixel. Each
// gives the general path's pixels to the last bit (tests/pictures/test_jpeg2000_pixels.cpp holds
// them to it on a table of layouts).

// A plane of 8-bit unsigned samples at full sampling, which lies where the picture does (at dx =
// dy = 1 ComponentPlane's origin is the picture's), as wide as the picture at least and down to
// `endRow`: the sample under pixel (x, y) of the rows before `endRow` is data[y * w + x].
bool IsEightBitsAtFull(const opj_image_comp_t& comp, std::int64_t width, std::int64_t endRow) {
    return comp.dx == 1 && comp.dy == 1 && comp.prec == 8 && comp.sgnd == 0 && comp.data != nullptr &&
           std::int64_t{comp.w} >= width && std::int64_t{comp.h} >= endRow;
}

const OPJ_INT32* PlaneRow(const opj_image_comp_t& comp, std::int64_t y) {
    return comp.data + static_cast<std::size_t>(y) * comp.w;
}

// A row of grey bytes, or of pixels of grey or red, green and blue, from such planes: EightBits
// of 8-bit unsigned samples is their clamp to 0..255 (a lossy decoding may give samples past
// either end).
void EightBitsGreyRow(const OPJ_INT32* grey, std::int64_t width, std::uint8_t* out) {
    for (std::int64_t x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(std::clamp(grey[x], 0, 255));
}

void EightBitsRow(const OPJ_INT32* red, const OPJ_INT32* green, const OPJ_INT32* blue, std::int64_t width,
                  std::uint32_t* out) {
    for (std::int64_t x = 0; x < width; ++x) {
        const auto r = static_cast<std::uint32_t>(std::clamp(red[x], 0, 255));
        const auto g = static_cast<std::uint32_t>(std::clamp(green[x], 0, 255));
        const auto b = static_cast<std::uint32_t>(std::clamp(blue[x], 0, 255));
        out[x] = r | (g << 8) | (b << 16);
    }
}

// Y Cb Cr with 8-bit unsigned Y at full sampling (IsEightBitsAtFull) and chroma planes of samples,
// subsampled by any factors. Each chroma row's terms (what YccToRgb adds to Y for red and blue
// and takes from it for green) are worked out once, for the chroma samples the picture's columns
// take, in YccToRgb's own float and double arithmetic, and laid under the picture's columns; then
// each row of Y is a clamp of sums. The terms and Y are 32-bit: a chroma row with samples past
// kChromaBound is drawn by the general path, which bounds every term below 2^16, so that Y held
// to kLumaBound gives the same clamp to 0..255 as Y itself. (Y's own 8 bits make YccToRgb's range
// 0..255 and EightBits nothing more; Cb's and Cr's precisions do not enter it.)
class YccPath {
public:
    static constexpr std::int32_t kChromaBound = 1 << 15;  // terms: at most 1.772 * (2^15 + 128) < 2^16
    static constexpr std::int32_t kLumaBound = 1 << 17;    // past it, Y and a term are past 0..255

    YccPath(const opj_image_t& image, std::int64_t originX, std::int64_t originY, int reduce)
        : luma_(image.comps[0]),
          cb_(image.comps[1], originX, originY, reduce),
          cr_(image.comps[2], originX, originY, reduce) {}

    // Whether the layout is this path's for the rows before `endRow`.
    bool Fits(std::int64_t width, std::int64_t endRow) const {
        const opj_image_comp_t& cb = *cb_.Comp;
        const opj_image_comp_t& cr = *cr_.Comp;
        return IsEightBitsAtFull(luma_, width, endRow) && !cb_.Empty() && !cr_.Empty() && cb.data != nullptr &&
               cr.data != nullptr && cb.w == cr.w && cb.h == cr.h;
    }

    // The chroma column under each of the picture's columns (ComponentPlane::At's), and room for
    // the terms; false when there is no memory for them.
    bool Prepare(std::int64_t width) {
        const auto column = [&](std::int64_t x) {
            return std::clamp<std::int64_t>((cb_.GridX0 + x) / cb_.Comp->dx - cb_.OriginX, 0, cb_.Comp->w - 1);
        };
        first_ = column(0);
        const auto span = static_cast<std::size_t>(column(width - 1) - first_ + 1);
        try {
            column_.resize(static_cast<std::size_t>(width));
            for (std::vector<std::int32_t>* terms : {&red_, &green_, &blue_}) terms->resize(span);
            for (std::vector<std::int32_t>* terms : {&redAt_, &greenAt_, &blueAt_}) terms->resize(column_.size());
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (std::size_t x = 0; x < column_.size(); ++x) {
            column_[x] = static_cast<std::int32_t>(column(static_cast<std::int64_t>(x)) - first_);
        }
        // Chroma sampled 2 across: from the second cell on (the first may hold more columns than
        // its own, where the plane starts after the picture), the columns go by pairs.
        pairsFrom_ = 1;
        while (pairsFrom_ < column_.size() && column_[pairsFrom_] == column_[pairsFrom_ - 1]) ++pairsFrom_;
        pairs_ = 0;
        for (std::size_t x = pairsFrom_; x + 1 < column_.size(); x += 2, ++pairs_) {
            const std::int32_t c = column_[pairsFrom_] + static_cast<std::int32_t>(pairs_);
            if (column_[x] != c || column_[x + 1] != c) break;
        }
        return true;
    }

    // Row y of the picture into `out`; false, drawing nothing, when its chroma row holds samples
    // past kChromaBound.
    bool Row(std::int64_t y, std::uint32_t* out) {
        const std::int64_t chromaRow =
            std::clamp<std::int64_t>((cb_.GridY0 + y) / cb_.Comp->dy - cb_.OriginY, 0, cb_.Comp->h - 1);
        if (chromaRow != termsRow_) {
            termsRow_ = chromaRow;
            termsBounded_ = MakeTerms(chromaRow);
        }
        if (!termsBounded_) return false;
        const OPJ_INT32* luma = PlaneRow(luma_, y);
        const std::int32_t* red = redAt_.data();
        const std::int32_t* green = greenAt_.data();
        const std::int32_t* blue = blueAt_.data();
        for (std::size_t x = 0; x < column_.size(); ++x) {
            const std::int32_t v = std::clamp(luma[x], -kLumaBound, kLumaBound);
            const auto r = static_cast<std::uint32_t>(std::clamp(v + red[x], 0, 255));
            const auto g = static_cast<std::uint32_t>(std::clamp(v - green[x], 0, 255));
            const auto b = static_cast<std::uint32_t>(std::clamp(v + blue[x], 0, 255));
            out[x] = r | (g << 8) | (b << 16);
        }
        return true;
    }

private:
    // The terms of chroma row `chromaRow` under the picture's columns; false when its samples
    // pass kChromaBound.
    bool MakeTerms(std::int64_t chromaRow) {
        const OPJ_INT32* cb = PlaneRow(*cb_.Comp, chromaRow) + first_;
        const OPJ_INT32* cr = PlaneRow(*cr_.Comp, chromaRow) + first_;
        const std::size_t span = red_.size();
        std::int32_t lowest = 0, highest = 0;
        for (std::size_t i = 0; i < span; ++i) {
            lowest = std::min(lowest, std::min(cb[i], cr[i]));
            highest = std::max(highest, std::max(cb[i], cr[i]));
        }
        if (lowest < -kChromaBound || highest > kChromaBound) return false;
        // YccToRgb's arithmetic, with Y's offset of 128.
        for (std::size_t i = 0; i < span; ++i) {
            const double fcb = static_cast<double>(static_cast<float>(cb[i] - 128));
            const double fcr = static_cast<double>(static_cast<float>(cr[i] - 128));
            red_[i] = static_cast<int>(1.402 * fcr);
            green_[i] = static_cast<int>(0.344 * fcb + 0.714 * fcr);
            blue_[i] = static_cast<int>(1.772 * fcb);
        }
        LayTerms(red_.data(), redAt_.data());
        LayTerms(green_.data(), greenAt_.data());
        LayTerms(blue_.data(), blueAt_.data());
        return true;
    }

    // Terms of the chroma row's samples under the picture's columns: the pairs at once, the rest
    // column by column.
    void LayTerms(const std::int32_t* terms, std::int32_t* at) const {
        const std::size_t pairsEnd = pairsFrom_ + 2 * pairs_;
        for (std::size_t x = 0; x < pairsFrom_; ++x) at[x] = terms[column_[x]];
        const std::int32_t* pairTerms = terms + (pairs_ > 0 ? column_[pairsFrom_] : 0);
        std::int32_t* pairAt = at + pairsFrom_;
        for (std::size_t i = 0; i < pairs_; ++i) {
            pairAt[2 * i] = pairTerms[i];
            pairAt[2 * i + 1] = pairTerms[i];
        }
        for (std::size_t x = pairsEnd; x < column_.size(); ++x) at[x] = terms[column_[x]];
    }

    const opj_image_comp_t& luma_;
    ComponentPlane cb_, cr_;
    std::int64_t first_ = 0;            // the first chroma column the picture takes
    std::vector<std::int32_t> column_;  // for each picture column, its chroma column from first_
    std::size_t pairsFrom_ = 0, pairs_ = 0;  // columns pairsFrom_ on, by pairs, take one column after another
    std::vector<std::int32_t> red_, green_, blue_;        // the terms of the chroma row's samples
    std::vector<std::int32_t> redAt_, greenAt_, blueAt_;  // the same under each picture column
    std::int64_t termsRow_ = -1;                          // the chroma row they are of
    bool termsBounded_ = false;
};

// The least band of rows drawn on a thread of its own, in pixels: a picture of less than twice
// as many is drawn on one thread. Measured (bench_jpeg2000_draw.cpp, 8 cores), a thread cost 40
// to 60 microseconds to start and join, and the fast paths draw a pixel in 0.6 to 1.8 ns: half a
// megapixel of Y Cb Cr 4:2:0 was drawn in half the time on 2 threads, of RGB in about the same
// (and faster on 4); a quarter of a megapixel was drawn no faster on 2 than on one.
constexpr std::int64_t kBandPixels = std::int64_t{1} << 18;

// Rows [firstRow, firstRow + rows) in bands, one a thread, of kBandPixels at the least:
// draw(first, count) for each.
template <typename DrawBand>
void BandsOnThreads(std::int64_t width, std::int64_t firstRow, std::int64_t rows, int threads, DrawBand&& draw) {
    if (width < 1 || rows < 1) return;
    const std::int64_t bands =
        std::clamp<std::int64_t>(std::min<std::int64_t>(threads, width * rows / kBandPixels), 1, rows);
    RunPartsOnThreads(bands, [&](std::int64_t band) {
        const std::int64_t first = rows * band / bands;
        const std::int64_t end = rows * (band + 1) / bands;
        draw(firstRow + first, end - first);
    });
}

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
              DrawPath path) {
    const GeneralPath general(image, fileComponents, originX, originY, reduce);
    const std::int64_t endRow = firstRow + rows;
    if (path == DrawPath::Fast && width > 0 && rows > 0) {
        const opj_image_comp_t* c = image.comps;
        if (IsSubsampledYcc(image, fileComponents)) {
            YccPath ycc(image, originX, originY, reduce);
            if (ycc.Fits(width, endRow) && ycc.Prepare(width)) {
                for (std::int64_t y = firstRow; y < endRow; ++y, out += width) {
                    if (!ycc.Row(y, out)) general.Row(y, width, out);
                }
                return;
            }
        } else if (image.numcomps >= 3 ? IsEightBitsAtFull(c[0], width, endRow) &&
                                             IsEightBitsAtFull(c[1], width, endRow) &&
                                             IsEightBitsAtFull(c[2], width, endRow)
                                       : IsEightBitsAtFull(c[0], width, endRow)) {
            const opj_image_comp_t& red = c[0];
            const opj_image_comp_t& green = c[image.numcomps >= 3 ? 1 : 0];
            const opj_image_comp_t& blue = c[image.numcomps >= 3 ? 2 : 0];
            for (std::int64_t y = firstRow; y < endRow; ++y, out += width) {
                EightBitsRow(PlaneRow(red, y), PlaneRow(green, y), PlaneRow(blue, y), width, out);
            }
            return;
        }
    }
    for (std::int64_t y = firstRow; y < endRow; ++y, out += width) general.Row(y, width, out);
}

void DrawPicture(const opj_image_t& image, std::size_t fileComponents, std::int64_t originX, std::int64_t originY,
                 int reduce, std::int64_t width, std::int64_t height, std::uint32_t* pixels, int threads) {
    DrawRowsOnThreads(image, fileComponents, originX, originY, reduce, width, 0, height, pixels, threads);
}

void DrawRowsOnThreads(const opj_image_t& image, std::size_t fileComponents, std::int64_t originX,
                       std::int64_t originY, int reduce, std::int64_t width, std::int64_t firstRow, std::int64_t rows,
                       std::uint32_t* out, int threads) {
    BandsOnThreads(width, firstRow, rows, threads, [&](std::int64_t first, std::int64_t count) {
        DrawRows(image, fileComponents, originX, originY, reduce, width, first, count,
                 out + (first - firstRow) * width);
    });
}

bool IsGrey(const opj_image_t& image) { return image.numcomps < 3; }

void DrawGreyRows(const opj_image_t& image, std::int64_t originX, std::int64_t originY, int reduce,
                  std::int64_t width, std::int64_t firstRow, std::int64_t rows, std::uint8_t* out, DrawPath path) {
    const opj_image_comp_t& comp = image.comps[0];
    const std::int64_t endRow = firstRow + rows;
    if (path == DrawPath::Fast && IsEightBitsAtFull(comp, width, endRow)) {
        for (std::int64_t y = firstRow; y < endRow; ++y, out += width) EightBitsGreyRow(PlaneRow(comp, y), width, out);
        return;
    }
    // The general path's grey: its red, from the first component.
    const ComponentPlane grey(comp, originX, originY, reduce);
    for (std::int64_t y = firstRow; y < endRow; ++y, out += width) {
        for (std::int64_t x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(grey.EightBitsAt(x, y));
    }
}

void DrawGreyRowsOnThreads(const opj_image_t& image, std::int64_t originX, std::int64_t originY, int reduce,
                           std::int64_t width, std::int64_t firstRow, std::int64_t rows, std::uint8_t* out,
                           int threads) {
    BandsOnThreads(width, firstRow, rows, threads, [&](std::int64_t first, std::int64_t count) {
        DrawGreyRows(image, originX, originY, reduce, width, first, count, out + (first - firstRow) * width);
    });
}

}  // namespace picture_codecs::jpeg2000
