// The picture readers and writers behind DecodePicture and EncodePicture, one per format.
// Each reader refuses pictures above `maxPixels` (and empty ones) before it allocates pixel
// memory, and turns every library failure into `false` with a short reason text.
//
// Memory: one picture read stays under 1 GiB whatever its headers claim. The BMP and PNG
// readers take their bytes from a ByteSource where they need them (a file is not read
// whole) and hand the picture over row by row to a RowSink, which keeps it whole
// (PictureSink) or resizes it while it arrives (SmoothResizer, at most about 110 MB for
// any working size of Load Image). What a reader needs besides is checked against
// kReaderMemoryBudget from the header, before it allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictures/picture.h"

namespace picture_codecs {

// Reasons given for failed reads and writes; they follow a file name ("... is damaged").
inline constexpr const char* kNotAPicture = "is not a picture Mosswick can read";
inline constexpr const char* kTooLarge = "is larger than 100 million pixels";
inline constexpr const char* kDamaged = "is damaged or truncated";
inline constexpr const char* kUnsupportedKind = "is a kind of picture Mosswick cannot read";
inline constexpr const char* kEmpty = "has no pixels";
inline constexpr const char* kOutOfMemory = "is too large to read with the memory available";
inline constexpr const char* kCannotEncode = "cannot be written in this format";
inline constexpr const char* kOverBudget = "needs more memory to read than Mosswick allows for one picture";
inline constexpr const char* kFileTooLarge = "is too large to be a picture Mosswick can read";
inline constexpr const char* kNoMemoryToWrite = "cannot be written: not enough memory";
inline constexpr const char* kJpeg2000TooPrecise =
    "is a JPEG 2000 codestream of samples over 31 bits, which Mosswick cannot read";

// What a reader may allocate for itself besides the sink: its row buffers and, for an
// interlaced PNG, the picture at its file size. With the 110 MB of the largest resize and
// the few megabytes of the program itself, a read stays under 1 GiB.
inline constexpr std::uint64_t kReaderMemoryBudget = std::uint64_t{800} << 20;

// No file Mosswick could accept is larger: the largest picture is 100 million pixels, and
// its largest honest file is a PNG of 16-bit RGBA samples stored without compression,
// 8 bytes a pixel or 800 MB, plus a byte a row and the chunk framing (an uncompressed BMP
// needs at most 4 bytes a pixel). A larger file is refused from its size before it is read.
inline constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t{1} << 30;

// The bytes of a picture file, read where a reader needs them.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Copies up to `count` bytes from `offset` and says how many it copied: fewer only at
    // the end of the data, or when the data cannot be read (Failed() then says so).
    virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) = 0;
    virtual bool Failed() const { return false; }
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Takes a decoded picture row by row.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Called once with the picture's size (checked against the pixel limit) before any
    // pixel; false, with a reason in `error`, stops the reader.
    [[nodiscard]] virtual bool Begin(std::int64_t width, std::int64_t height, std::string& error) = 0;
    // Before Begin, for a picture that a reader gives at a reduced scale (a huge JPEG or
    // JPEG 2000 within the memory budget): the size of the picture the file holds.
    virtual void DeclareFileSize(std::int64_t width, std::int64_t height) {
        (void)width;
        (void)height;
    }
    // The next `count` pixels: rows from the top, each from the left; one call never runs
    // past the end of a row. Allocates nothing.
    virtual void Take(const std::uint32_t* pixels, std::size_t count) = 0;
};

// Keeps the whole picture at its own size.
class PictureSink final : public RowSink {
public:
    [[nodiscard]] bool Begin(std::int64_t width, std::int64_t height, std::string& error) override;
    void Take(const std::uint32_t* pixels, std::size_t count) override;
    void DeclareFileSize(std::int64_t width, std::int64_t height) override { declared_ = {width, height}; }
    Picture& Result() { return picture_; }

private:
    Picture picture_;
    PictureSize declared_{};
    std::size_t filled_ = 0;
};

// Resizes smoothly while the rows arrive, to the size a SizeChooser picks from the
// picture's own size; gives exactly the pixels of ResizeSmooth on the whole picture, and a
// picture that keeps its size is copied, not resampled. Memory: 24 bytes for each pixel of
// the smaller of (source width by working height) and (working width by source height).
class SmoothResizer final : public RowSink {
public:
    explicit SmoothResizer(SizeChooser choose);
    ~SmoothResizer() override;
    [[nodiscard]] bool Begin(std::int64_t width, std::int64_t height, std::string& error) override;
    void Take(const std::uint32_t* pixels, std::size_t count) override;
    void DeclareFileSize(std::int64_t width, std::int64_t height) override { declared_ = {width, height}; }
    // After the last row: the picture at the chosen size.
    Picture Finish();
    // The file's picture size: the declared one, else the size the rows came at.
    PictureSize SourceSize() const;

private:
    struct Work;
    SizeChooser choose_;
    std::unique_ptr<Work> work_;
    PictureSize declared_{};
};

// Readers on a byte source: the picture goes to `sink`.
[[nodiscard]] bool ReadBmp(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels);
[[nodiscard]] bool ReadPng(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels);
// Format by content; the JPEG and JPEG 2000 readers take the bytes whole.
[[nodiscard]] bool ReadPicture(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels);
// A picture kept whole in memory, read at its own size by `read` (ReadBmp, ReadPng,
// ReadPicture) into `out`.
[[nodiscard]] bool ReadIntoPicture(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                                   std::int64_t maxPixels,
                                   bool (*read)(ByteSource&, RowSink&, std::string&, std::int64_t));
// Hands a whole picture to a sink.
[[nodiscard]] bool FeedPicture(const Picture& picture, RowSink& sink, std::string& error);

bool LooksLikeBmp(const std::uint8_t* data, std::size_t size);
bool LooksLikePng(const std::uint8_t* data, std::size_t size);
bool LooksLikeJpeg(const std::uint8_t* data, std::size_t size);
bool LooksLikeJpeg2000(const std::uint8_t* data, std::size_t size);

// Memory the JPEG and JPEG 2000 readers may take for one picture, the decoded pixels
// included. A picture that would need more is decoded at a reduced scale (Load Image fits it
// into the working size anyway) and carries the file's size in FileWidth and FileHeight;
// one that does not fit even so is refused (kOutOfMemory). DecodeJpeg and DecodeJpeg2000
// keep to this budget; the ...WithBudget forms take another.
inline constexpr std::int64_t kDecodeMemoryBudget = std::int64_t{768} << 20;
inline constexpr const char* kTooManyScans = "has more scans than any real JPEG needs (over 1000)";
bool DecodeJpegWithBudget(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                          std::int64_t maxPixels, std::int64_t memoryBudget);
bool DecodeJpeg2000WithBudget(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                              std::int64_t maxPixels, std::int64_t memoryBudget);

// Width and height both at least 1 and their product at most maxPixels. Sets `error`.
[[nodiscard]] bool CheckPictureSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels,
                                    std::string& error);
// Makes `out` a black picture of the given size (already checked); false when memory runs out.
[[nodiscard]] bool AllocatePicture(Picture& out, std::int64_t width, std::int64_t height, std::string& error);
// The picture's pixel table matches its size (1 or more on each side).
bool IsWellFormed(const Picture& picture);

[[nodiscard]] bool DecodeBmp(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                             std::int64_t maxPixels = kMaxPicturePixels);
[[nodiscard]] bool DecodePng(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                             std::int64_t maxPixels = kMaxPicturePixels);
[[nodiscard]] bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                              std::int64_t maxPixels = kMaxPicturePixels);
[[nodiscard]] bool DecodeJpeg2000(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                                  std::int64_t maxPixels = kMaxPicturePixels);

// DecodePicture with a chosen pixel limit.
[[nodiscard]] bool DecodePictureWithLimit(const std::uint8_t* data, std::size_t size, Picture& out,
                                          std::string& error, std::int64_t maxPixels);
// Decodes and resizes while decoding, as ReadImageFileFitted does with a file.
[[nodiscard]] bool DecodePictureFitted(const std::uint8_t* data, std::size_t size, const SizeChooser& choose,
                                       Picture& out, PictureSize& fileSize, std::string& error,
                                       std::int64_t maxPixels = kMaxPicturePixels);

[[nodiscard]] bool EncodeBmp(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error);
[[nodiscard]] bool EncodePng(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error);
[[nodiscard]] bool EncodeJpeg(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace picture_codecs
