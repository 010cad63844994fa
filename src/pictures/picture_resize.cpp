// Resizing pictures: smooth (area average when shrinking, bilinear when enlarging, chosen
// per axis) and nearest neighbour.
//
// The smooth resize runs in two passes, one axis after the other, and takes the source a
// row at a time, so that a picture being decoded never has to be held whole:
//  - across first (the usual order): each source row is reduced to the working width in a
//    row of reals, which is added into the working rows it weighs in;
//  - down first (when the reals between the passes are fewer that way, as for tall
//    pictures): each source row is added into the working rows it weighs in at the full
//    source width, and the rows are reduced across at the end.
// Every sum starts at zero and takes its terms in ascending source order, in both passes,
// whichever way the rows arrive; so the result is the same to the last bit as summing the
// taps of each output sample in turn over the whole picture.
// A grey picture (every pixel's red, green and blue the same) is resized in one channel: its
// sums are those each of the three would have, so storing one as red, green and blue gives
// the pixels of the colour resize, with a third of the work and memory.
// The taps of an axis are computed when needed, not tabled: a strip of 100 million pixels
// costs no table of 100 million entries.
#include <algorithm>
#include <cmath>
#include <new>

#include "pictures/parts_on_threads.h"

#include "pictures/picture.h"
#include "pictures/picture_codecs.h"

namespace {

// How the output samples along one axis are made from the source samples.
class Axis {
public:
    Axis() = default;
    Axis(std::int64_t from, std::int64_t to)
        : from_(from), to_(to), scale_(static_cast<double>(from) / static_cast<double>(to)) {}

    std::int64_t To() const { return to_; }

    // The first and last source sample output sample i may take.
    void Range(std::int64_t i, std::int64_t& first, std::int64_t& last) const {
        if (from_ == to_) {
            first = last = i;
        } else if (to_ < from_) {
            // Area average: output sample i covers the source span [i * scale, (i + 1) * scale).
            const double left = static_cast<double>(i) * scale_;
            const double right = static_cast<double>(i + 1) * scale_;
            first = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(left)), 0, from_ - 1);
            last = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(right)) - 1, first, from_ - 1);
        } else {
            double fraction;
            first = EnlargeLeft(i, fraction);
            last = fraction > 0 && first + 1 < from_ ? first + 1 : first;
        }
    }

    // The weight of source sample s in output sample i; false when s is none of its taps.
    bool Weight(std::int64_t i, std::int64_t s, double& weight) const {
        if (from_ == to_) {
            weight = 1.0;
            return s == i;
        }
        if (to_ < from_) {
            std::int64_t first, last;
            Range(i, first, last);
            if (s < first || s > last) return false;
            const double left = static_cast<double>(i) * scale_;
            const double right = static_cast<double>(i + 1) * scale_;
            const double overlap = std::min(right, static_cast<double>(s + 1)) - std::max(left, static_cast<double>(s));
            if (!(overlap > 0)) return false;
            weight = overlap / scale_;
            return true;
        }
        // Bilinear between the two nearest source samples, centres aligned.
        double fraction;
        const std::int64_t left = EnlargeLeft(i, fraction);
        const bool two = fraction > 0 && left + 1 < from_;
        if (s == left) {
            weight = two ? 1.0 - fraction : 1.0;
            return true;
        }
        if (two && s == left + 1) {
            weight = fraction;
            return true;
        }
        return false;
    }

    // Calls take(i, weight) for every output sample i that source sample s weighs in: a run
    // of consecutive ones, since the ranges only move forward. `next` carries the start of
    // the run from one source sample to the next; it starts at 0 and s must not go back.
    // With `end`, only the output samples before it.
    template <typename Take>
    void Visit(std::int64_t s, std::int64_t& next, Take&& take) const {
        Visit(s, next, to_, take);
    }
    template <typename Take>
    void Visit(std::int64_t s, std::int64_t& next, std::int64_t end, Take&& take) const {
        std::int64_t first, last;
        while (next < end) {
            Range(next, first, last);
            if (last >= s) break;
            ++next;
        }
        for (std::int64_t i = next; i < end; ++i) {
            Range(i, first, last);
            if (first > s) break;
            double weight;
            if (Weight(i, s, weight)) take(i, weight);
        }
    }

private:
    std::int64_t EnlargeLeft(std::int64_t i, double& fraction) const {
        double position = (static_cast<double>(i) + 0.5) * scale_ - 0.5;
        position = std::clamp(position, 0.0, static_cast<double>(from_ - 1));
        const std::int64_t left = static_cast<std::int64_t>(std::floor(position));
        fraction = position - static_cast<double>(left);
        return left;
    }

    std::int64_t from_ = 1;
    std::int64_t to_ = 1;
    double scale_ = 1.0;
};

std::uint32_t StoreChannel(double value) {
    const double rounded = std::nearbyint(value);
    return static_cast<std::uint32_t>(std::clamp(rounded, 0.0, 255.0));
}

std::uint32_t StoreColor(const double* rgb) {
    return PackColor(StoreChannel(rgb[0]), StoreChannel(rgb[1]), StoreChannel(rgb[2]));
}

// A source sample's channels as the sums take them: a pixel's red, green and blue, or a grey
// pixel's one, given as a byte.
template <typename Sample>
struct SampleChannels;
template <>
struct SampleChannels<std::uint32_t> {
    static constexpr int kCount = 3;
    static void Get(std::uint32_t c, double* v) {
        v[0] = static_cast<double>(ColorRed(c));
        v[1] = static_cast<double>(ColorGreen(c));
        v[2] = static_cast<double>(ColorBlue(c));
    }
};
template <>
struct SampleChannels<std::uint8_t> {
    static constexpr int kCount = 1;
    static void Get(std::uint8_t grey, double* v) { v[0] = static_cast<double>(grey); }
};

// The pixel of an output sample's sums: red, green and blue, or grey.
template <int Channels>
std::uint32_t PixelOf(const double* sums) {
    if constexpr (Channels == 1) {
        const std::uint32_t grey = StoreChannel(sums[0]);
        return PackColor(grey, grey, grey);
    } else {
        return StoreColor(sums);
    }
}

}  // namespace

namespace picture_codecs {

struct SmoothResizer::Work {
    explicit Work(std::pmr::memory_resource* memory) : Sums(memory), Row(memory), RowTaps(memory) {}
    PictureSize From;
    PictureSize To;
    bool Copy = false;     // the size stays: the rows are kept as they come
    bool DownFirst = false;
    int Channels = 3;      // reals a sample: 1 for a grey picture (BeginGrey)
    Axis Across;
    Axis Down;
    std::pmr::vector<double> Sums;  // Channels reals a sample: To.Width by To.Height, or From.Width by To.Height
    std::pmr::vector<double> Row;   // across first: the current source row reduced across
    Picture Kept;                   // Copy: the picture itself
    std::int64_t X = 0;             // where the next pixel goes
    std::int64_t Y = 0;
    std::int64_t DownNext = 0;    // Axis::Visit's place along the rows
    std::int64_t AcrossNext = 0;  // and along the current row
    // Down first: the working rows the current source row weighs in, and its weights.
    std::pmr::vector<std::pair<std::int64_t, double>> RowTaps;
};

void SmoothResizer::WorkDeleter::operator()(Work* work) const {
    std::pmr::polymorphic_allocator<Work>(Memory).delete_object(work);
}

SmoothResizer::SmoothResizer(SizeChooser choose) : choose_(std::move(choose)) {}
SmoothResizer::~SmoothResizer() = default;

void SmoothResizer::Discard() { work_.reset(); }

namespace {

// Whether the resize goes down first: the order whose reals between the passes are fewer, as
// resizing the whole picture would take it.
bool DownFirst(PictureSize from, PictureSize to) { return from.Width * to.Height < to.Width * from.Height; }

}  // namespace

std::size_t SmoothResizer::WorkBytes(PictureSize from, PictureSize to) {
    if (from == to) return static_cast<std::size_t>(from.Width * from.Height) * sizeof(std::uint32_t);
    const std::int64_t reals = DownFirst(from, to) ? from.Width * to.Height : to.Width * (to.Height + 1);
    return static_cast<std::size_t>(reals) * 3 * sizeof(double);
}

PictureSize SmoothResizer::SourceSize() const {
    if (!work_) return PictureSize{};
    return declared_.Width > 0 && declared_.Height > 0 ? declared_ : work_->From;
}

bool SmoothResizer::Begin(std::int64_t width, std::int64_t height, std::string& error) {
    return Start(width, height, false, error);
}

bool SmoothResizer::BeginGrey(std::int64_t width, std::int64_t height, std::string& error) {
    return Start(width, height, true, error);
}

bool SmoothResizer::Start(std::int64_t width, std::int64_t height, bool grey, std::string& error) {
    work_.reset();
    const PictureSize from{width, height};
    // A picture read at a reduced scale is fitted by the size its file holds.
    const PictureSize own = declared_.Width > 0 && declared_.Height > 0 ? declared_ : from;
    const PictureSize to = choose_ ? choose_(own) : from;
    if (!PictureSizeWithin(width, height) || !PictureSizeWithin(to.Width, to.Height)) {
        error = kTooLarge;
        return false;
    }
    try {
        std::unique_ptr<Work, WorkDeleter> work(std::pmr::polymorphic_allocator<Work>(memory_).new_object<Work>(memory_),
                                                WorkDeleter{memory_});
        work->From = from;
        work->To = to;
        work->Channels = grey ? 1 : 3;
        if (from == to) {
            work->Copy = true;
            if (!AllocatePicture(work->Kept, width, height, error)) return false;
        } else {
            work->Across = Axis(width, to.Width);
            work->Down = Axis(height, to.Height);
            work->DownFirst = DownFirst(from, to);
            const auto channels = static_cast<std::size_t>(work->Channels);
            if (work->DownFirst) {
                work->Sums.assign(static_cast<std::size_t>(width * to.Height) * channels, 0.0);
                work->RowTaps.reserve(static_cast<std::size_t>(std::min<std::int64_t>(to.Height, 1024)));
            } else {
                work->Sums.assign(static_cast<std::size_t>(to.Width * to.Height) * channels, 0.0);
                work->Row.assign(static_cast<std::size_t>(to.Width) * channels, 0.0);
            }
        }
        work_ = std::move(work);
    } catch (const std::bad_alloc&) {
        error = kOutOfMemory;
        return false;
    }
    return true;
}

void SmoothResizer::Take(const std::uint32_t* pixels, std::size_t count) {
    Work& w = *work_;
    if (w.Y >= w.From.Height) return;
    count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), w.From.Width - w.X));
    if (w.Copy) {
        std::copy(pixels, pixels + count, w.Kept.Pixels.begin() + (w.Y * w.From.Width + w.X));
    } else if (w.DownFirst) {
        if (w.X == 0) {
            // The working rows this source row weighs in, in ascending order: two at most
            // when shrinking, more only when a short source is spread out.
            w.RowTaps.clear();
            w.Down.Visit(w.Y, w.DownNext, [&](std::int64_t i, double weight) { w.RowTaps.emplace_back(i, weight); });
        }
        for (const auto& [row, weight] : w.RowTaps) {
            double* sums = w.Sums.data() + static_cast<std::size_t>(row * w.From.Width + w.X) * 3;
            for (std::size_t k = 0; k < count; ++k) {
                const std::uint32_t c = pixels[k];
                sums[3 * k] += weight * static_cast<double>(ColorRed(c));
                sums[3 * k + 1] += weight * static_cast<double>(ColorGreen(c));
                sums[3 * k + 2] += weight * static_cast<double>(ColorBlue(c));
            }
        }
    } else {
        // Across: each source sample adds into the row sums it weighs in.
        double* row = w.Row.data();
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t c = pixels[k];
            const double r = static_cast<double>(ColorRed(c));
            const double g = static_cast<double>(ColorGreen(c));
            const double b = static_cast<double>(ColorBlue(c));
            w.Across.Visit(w.X + static_cast<std::int64_t>(k), w.AcrossNext, [&](std::int64_t i, double weight) {
                row[3 * i] += weight * r;
                row[3 * i + 1] += weight * g;
                row[3 * i + 2] += weight * b;
            });
        }
    }
    w.X += static_cast<std::int64_t>(count);
    if (w.X < w.From.Width) return;

    // The row is complete.
    if (!w.Copy && !w.DownFirst) {
        w.Down.Visit(w.Y, w.DownNext, [&](std::int64_t i, double weight) {
            double* sums = w.Sums.data() + static_cast<std::size_t>(i * w.To.Width) * 3;
            for (std::int64_t k = 0; k < 3 * w.To.Width; ++k) sums[k] += weight * w.Row[static_cast<std::size_t>(k)];
        });
        std::fill(w.Row.begin(), w.Row.end(), 0.0);
        w.AcrossNext = 0;
    }
    w.X = 0;
    ++w.Y;
}

void SmoothResizer::TakeRows(const std::uint32_t* pixels, std::int64_t rows, int threads) {
    Work& w = *work_;
    rows = std::min(rows, w.From.Height - w.Y);
    if (rows <= 0) return;
    if (w.Copy || w.X != 0) {
        for (std::int64_t r = 0; r < rows; ++r) Take(pixels + r * w.From.Width, static_cast<std::size_t>(w.From.Width));
        return;
    }
    TakeWholeRows(pixels, rows, threads);
}

void SmoothResizer::TakeGreyRows(const std::uint8_t* grey, std::int64_t rows, int threads) {
    Work& w = *work_;
    rows = std::min(rows, w.From.Height - w.Y);
    if (rows <= 0) return;
    if (w.Copy) {
        std::uint32_t* kept = w.Kept.Pixels.data() + w.Y * w.From.Width;
        for (std::int64_t i = 0; i < rows * w.From.Width; ++i) kept[i] = PackColor(grey[i], grey[i], grey[i]);
        w.Y += rows;
        return;
    }
    TakeWholeRows(grey, rows, threads);
}

template <typename Sample>
void SmoothResizer::TakeWholeRows(const Sample* samples, std::int64_t rows, int threads) {
    constexpr int n = SampleChannels<Sample>::kCount;
    Work& w = *work_;
    // Parts of at least kPartSamples source samples: a thread costs more than a smaller part.
    constexpr std::int64_t kPartSamples = std::int64_t{1} << 18;
    const std::int64_t parts = std::clamp<std::int64_t>(w.From.Width * rows / kPartSamples, 1, threads);
    const std::int64_t startRow = w.Y;
    const std::int64_t startNext = w.DownNext;
    std::int64_t endNext = startNext;
    // Each part takes a range of columns in every row: of the source (down first) or of the
    // working picture (across first), so that no two parts add into the same sum, and each
    // sum takes its terms in the order Take gives them.
    RunPartsOnThreads(parts, [&](std::int64_t part) {
        std::int64_t downNext = startNext;
        if (w.DownFirst) {
            const std::int64_t first = w.From.Width * part / parts;
            const std::int64_t end = w.From.Width * (part + 1) / parts;
            for (std::int64_t r = 0; r < rows; ++r) {
                const Sample* row = samples + r * w.From.Width;
                w.Down.Visit(startRow + r, downNext, [&](std::int64_t i, double weight) {
                    double* sums = w.Sums.data() + static_cast<std::size_t>(i * w.From.Width) * n;
                    for (std::int64_t k = first; k < end; ++k) {
                        double v[n];
                        SampleChannels<Sample>::Get(row[k], v);
                        for (int c = 0; c < n; ++c) sums[n * k + c] += weight * v[c];
                    }
                });
            }
        } else {
            const std::int64_t first = w.To.Width * part / parts;
            const std::int64_t end = w.To.Width * (part + 1) / parts;
            std::int64_t from = 0, last = 0, unused = 0;
            w.Across.Range(first, from, unused);
            w.Across.Range(end - 1, unused, last);
            double* reduced = w.Row.data();
            for (std::int64_t r = 0; r < rows; ++r) {
                const Sample* row = samples + r * w.From.Width;
                std::int64_t acrossNext = first;
                for (std::int64_t k = from; k <= last; ++k) {
                    double v[n];
                    SampleChannels<Sample>::Get(row[k], v);
                    w.Across.Visit(k, acrossNext, end, [&](std::int64_t i, double weight) {
                        for (int c = 0; c < n; ++c) reduced[n * i + c] += weight * v[c];
                    });
                }
                w.Down.Visit(startRow + r, downNext, [&](std::int64_t i, double weight) {
                    double* sums = w.Sums.data() + static_cast<std::size_t>(i * w.To.Width) * n;
                    for (std::int64_t k = n * first; k < n * end; ++k) sums[k] += weight * reduced[k];
                });
                std::fill(reduced + n * first, reduced + n * end, 0.0);
            }
        }
        if (part == 0) endNext = downNext;
    });
    w.Y += rows;
    w.DownNext = endNext;
}

Picture SmoothResizer::Finish() {
    Work& w = *work_;
    if (w.Copy) return std::move(w.Kept);
    Picture result;
    result.Width = w.To.Width;
    result.Height = w.To.Height;
    result.Pixels.resize(static_cast<std::size_t>(w.To.Width * w.To.Height));
    FinishInto(result.Pixels.data());
    return result;
}

void SmoothResizer::FinishInto(std::uint32_t* pixels) {
    Work& w = *work_;
    if (w.Copy) {
        std::copy(w.Kept.Pixels.begin(), w.Kept.Pixels.end(), pixels);
    } else if (w.Channels == 1) {
        StoreSums<1>(pixels);
    } else {
        StoreSums<3>(pixels);
    }
}

template <int Channels>
void SmoothResizer::StoreSums(std::uint32_t* pixels) const {
    constexpr int n = Channels;
    const Work& w = *work_;
    if (!w.DownFirst) {
        const auto count = static_cast<std::size_t>(w.To.Width * w.To.Height);
        for (std::size_t i = 0; i < count; ++i) pixels[i] = PixelOf<n>(w.Sums.data() + n * i);
        return;
    }
    // Down first: reduce each working row across, each output sample summing its taps in
    // ascending order.
    for (std::int64_t y = 0; y < w.To.Height; ++y) {
        const double* sums = w.Sums.data() + static_cast<std::size_t>(y * w.From.Width) * n;
        for (std::int64_t x = 0; x < w.To.Width; ++x) {
            std::int64_t first, last;
            w.Across.Range(x, first, last);
            double reduced[n] = {};
            for (std::int64_t s = first; s <= last; ++s) {
                double weight;
                if (!w.Across.Weight(x, s, weight)) continue;
                for (int c = 0; c < n; ++c) reduced[c] += weight * sums[n * s + c];
            }
            pixels[y * w.To.Width + x] = PixelOf<n>(reduced);
        }
    }
}

}  // namespace picture_codecs

Picture ResizeSmooth(const Picture& source, std::int64_t width, std::int64_t height) {
    if (!PictureSizeWithin(width, height) || !IsWellFormed(source)) return source;
    if (width == source.Width && height == source.Height) return source;
    picture_codecs::SmoothResizer resizer([&](PictureSize) { return PictureSize{width, height}; });
    std::string error;
    if (!resizer.Begin(source.Width, source.Height, error)) throw std::bad_alloc();
    for (std::int64_t y = 0; y < source.Height; ++y) {
        resizer.Take(source.Pixels.data() + y * source.Width, static_cast<std::size_t>(source.Width));
    }
    return resizer.Finish();
}

Picture ResizeNearest(const Picture& source, std::int64_t width, std::int64_t height) {
    if (!PictureSizeWithin(width, height) || !IsWellFormed(source)) return source;
    if (width == source.Width && height == source.Height) return source;
    Picture result;
    result.Width = width;
    result.Height = height;
    result.Pixels.resize(static_cast<std::size_t>(width * height));
    // The source sample whose span holds the centre of the output sample. Sizes are at most
    // 10^8, so the products stay far inside 64 bits.
    std::vector<std::int64_t> column(static_cast<std::size_t>(width));
    for (std::int64_t x = 0; x < width; ++x) column[x] = std::min((2 * x + 1) * source.Width / (2 * width), source.Width - 1);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::int64_t sy = std::min((2 * y + 1) * source.Height / (2 * height), source.Height - 1);
        const std::uint32_t* row = source.Pixels.data() + sy * source.Width;
        for (std::int64_t x = 0; x < width; ++x) result.At(x, y) = row[column[x]];
    }
    return result;
}

bool ScaleImageSmooth(std::int64_t id, std::int64_t width, std::int64_t height) {
    return ScaleImageWithMode(id, width, height, 0);
}

bool ScaleImageWithMode(std::int64_t id, std::int64_t width, std::int64_t height, std::int64_t mode) {
    Picture* picture = GetNativeImageHandle(id);
    if (picture == nullptr || !PictureSizeWithin(width, height) || !IsWellFormed(*picture)) return false;
    if (picture->Width == width && picture->Height == height) return true;
    try {
        Picture resized = mode == 0 ? ResizeSmooth(*picture, width, height) : ResizeNearest(*picture, width, height);
        *picture = std::move(resized);
    } catch (const std::bad_alloc&) {
        return false;  // not enough memory for the new size: the picture stays as it was
    }
    return true;
}
