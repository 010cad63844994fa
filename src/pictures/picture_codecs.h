// The picture readers and writers behind DecodePicture and EncodePicture, one per format.
// Each reader refuses pictures above `maxPixels` (and empty ones) before it allocates pixel
// memory, and turns every library failure into `false` with a short reason text.
//
// Memory: one picture read stays under 1 GiB whatever its headers claim. The BMP, PNG and
// JPEG readers take their bytes from a ByteSource where they need them (a file is not read
// whole; the JPEG reader reads it forward a piece at a time into a buffer of 64 KiB, as
// libjpeg asks for more, so the file's size costs no memory). The BMP and PNG readers hand
// the picture over row by row to a RowSink, which keeps it whole (PictureSink) or resizes it
// while it arrives (SmoothResizer, at most about 110 MB for any working size of Load Image);
// the JPEG reader decodes the picture whole and hands it on. What a reader needs for itself
// is checked against kDecodeMemoryBudget from the header, before it allocates. A JPEG 2000
// file is decoded by OpenJPEG in a reader program of its own, in a child process that the
// kernel holds to kDecodeMemoryBudget (ReadJpeg2000File).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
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
// For a file that ends, or cannot be read, before the size it had when it was opened.
inline constexpr const char* kNotReadInFull = "cannot be read in full";
// For a file that may well be sound but needs more memory than the budget below allows, or
// than the system gives: the same words for both.
inline constexpr const char* kOutOfMemory = "is too large to read with the memory available";
inline constexpr const char* kCannotEncode = "cannot be written in this format";
inline constexpr const char* kFileTooLarge = "is too large to be a picture Mosswick can read";
inline constexpr const char* kNoMemoryToWrite = "cannot be written: not enough memory";
// Well-formed JPEG kinds that libjpeg, as Mosswick uses it, does not decode.
inline constexpr const char* kJpeg12Bit = "is a 12-bit JPEG, which Mosswick cannot read";
inline constexpr const char* kJpegLossless = "is a lossless JPEG, which Mosswick cannot read";
inline constexpr const char* kJpegHierarchical = "is a hierarchical JPEG, which Mosswick cannot read";
inline constexpr const char* kJpegLs = "is a JPEG-LS picture, which Mosswick cannot read";
inline constexpr const char* kJpegUnknownColours = "is a JPEG of an unknown colour space, which Mosswick cannot read";
inline constexpr const char* kJpegTooWide = "is a JPEG wider or taller than 65500 pixels, which Mosswick cannot read";
inline constexpr const char* kJpegHeightAfterData =
    "is a JPEG that gives its height after its data (a DNL marker), which Mosswick cannot read";
// Only from a libjpeg built without these parts (Debian's has them).
inline constexpr const char* kJpegArithmetic = "is an arithmetic-coded JPEG, which Mosswick cannot read";
inline constexpr const char* kJpegProgressive = "is a progressive JPEG, which Mosswick cannot read";
// A JPEG 2000 kind that OpenJPEG, as Mosswick uses it, does not decode.
inline constexpr const char* kJpeg2000TooPrecise =
    "is a JPEG 2000 codestream of samples over 31 bits, which Mosswick cannot read";
// A JPEG 2000 file in boxes (it starts with the signature box); only raw codestreams are read.
inline constexpr const char* kJpeg2000Boxed = "is a boxed JPEG 2000 file (.jp2), which Mosswick cannot read";
// The reader program of JPEG 2000 files (mosswick-read-jpeg2000) is missing or could not run;
// the system's reason follows in brackets where there is one.
inline constexpr const char* kJpeg2000ReaderMissing =
    "cannot be read: Mosswick's JPEG 2000 reader could not be started";
// The reader program could not start the process that decodes (a fork or a pipe failed: the
// limit of processes reached, say); the system's reason follows in brackets.
inline constexpr const char* kJpeg2000DecodingNotStarted =
    "cannot be read: Mosswick's JPEG 2000 reader could not start a process to decode it";
// The reader program ended by SIGKILL: what the system's out-of-memory killer sends.
inline constexpr const char* kJpeg2000ReaderStopped =
    "cannot be read: the system stopped Mosswick's JPEG 2000 reader, most likely for lack of memory";
// The reader program ended by a signal that is no crash nor SIGKILL (SIGTERM, SIGINT, SIGHUP,
// ...): someone stopped the reading; the signal's name follows in brackets.
inline constexpr const char* kJpeg2000ReaderInterrupted = "was not read: its reading was stopped";
// Out of memory under a limit on address space that Mosswick was started with, lower than
// the budget: the picture did not fit what that limit leaves, at any scale.
inline constexpr const char* kJpeg2000ReaderLimited =
    "is too large to read within the memory limit Mosswick was started with";
// The reader program ended without a word, or answered in a record of another version of it
// (another mosswick-read-jpeg2000 beside the program): the fault is the reader's, not the file's.
inline constexpr const char* kJpeg2000ReaderSilent =
    "cannot be read: Mosswick's JPEG 2000 reader ended without an answer";
inline constexpr const char* kJpeg2000ReaderOtherVersion =
    "cannot be read: Mosswick's JPEG 2000 reader is of another version than Mosswick";
// The reader program could not hold itself to the memory budget, so it did not read the file.
inline constexpr const char* kJpeg2000ReaderUnlimited =
    "cannot be read: Mosswick's JPEG 2000 reader could not limit its memory";

// What a reader may allocate for itself while it reads one picture, besides the sink it
// hands the rows to: a PNG reader's row buffers and, for an interlaced PNG, the picture at
// its file size; for a run-length BMP its palette indices, a byte a pixel; for JPEG and
// JPEG 2000 the library's memory and the decoded picture (handed on after the library's
// memory is freed). The reader program of JPEG 2000 files is held to it by the kernel, beyond
// what it starts with. With the 110 MB of the largest resize and the program itself (some
// tens of megabytes), a read stays under 1 GiB. It is no smaller: a PNG whose two rows take
// up to 800 MiB (16-bit RGBA 52 million pixels wide) is read.
inline constexpr std::int64_t kDecodeMemoryBudget = std::int64_t{800} << 20;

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
    // An open descriptor of the file the bytes are read from (for a reader that hands the file
    // to another process), or -1. Owned by the source.
    virtual int Descriptor() const { return -1; }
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

// A source read through a window, the caller's buffer: the bytes at an offset come from the
// window when it holds them, else the window is read anew from that offset. For the walks
// over a file's markers, which take a few bytes here and there of a file of any size.
class SourceWindow {
public:
    SourceWindow(ByteSource& source, std::vector<std::uint8_t>& buffer) : source_(source), buffer_(buffer) {}
    // The `count` bytes at `offset` (count at most the buffer's size), or nullptr when the
    // data ends before them.
    const std::uint8_t* At(std::uint64_t offset, std::size_t count) {
        if (offset >= begin_ && offset - begin_ <= filled_ && count <= filled_ - (offset - begin_)) {
            return buffer_.data() + (offset - begin_);
        }
        if (count > buffer_.size()) return nullptr;
        begin_ = offset;
        filled_ = source_.ReadAt(offset, buffer_.data(), buffer_.size());
        return filled_ >= count ? buffer_.data() : nullptr;
    }
    // How many bytes the window holds from `offset` on, once At(offset, 1) has given them.
    std::size_t HeldFrom(std::uint64_t offset) const { return filled_ - static_cast<std::size_t>(offset - begin_); }

private:
    ByteSource& source_;
    std::vector<std::uint8_t>& buffer_;
    std::uint64_t begin_ = 0;
    std::size_t filled_ = 0;
};

// A picture file, read with pread where a reader needs it. A file that ends before the size
// it had when it was opened (cut or saved over in place while it is read), or whose reading
// fails, makes Failed() true: what a reader made of its bytes is not the file.
class FileSource final : public ByteSource {
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    enum class Open { Ok, CannotOpen, Folder, NotAFile, Empty, TooLarge };
    [[nodiscard]] Open OpenFile(const std::string& path);
    // The same for a descriptor already open for reading, which the source then owns.
    [[nodiscard]] Open AdoptDescriptor(int fd);

    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;
    bool Failed() const override { return failed_; }
    int Descriptor() const override { return fd_; }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    bool failed_ = false;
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
    // The size the sink makes of the picture of a file of `file` size, which a reader may make
    // itself and hand over at that size (as the JPEG 2000 reader program does, beside the
    // decoding): the sink then takes it as it is. The file's own size for a sink that keeps
    // the picture whole.
    virtual PictureSize SizeFor(PictureSize file) const { return file; }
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
// the smaller of (source width by working height) and (working width by source height); 8
// bytes for a grey picture (BeginGrey).
class SmoothResizer final : public RowSink {
public:
    explicit SmoothResizer(SizeChooser choose);
    ~SmoothResizer() override;
    [[nodiscard]] bool Begin(std::int64_t width, std::int64_t height, std::string& error) override;
    // Begin for a picture whose every pixel is grey (red, green and blue the same), whose rows
    // come as one byte a pixel through TakeGreyRows alone (not Take or TakeRows): one real a
    // sample where Begin has three, and the same pixels, since each channel's sums would be
    // the grey's.
    [[nodiscard]] bool BeginGrey(std::int64_t width, std::int64_t height, std::string& error);
    void Take(const std::uint32_t* pixels, std::size_t count) override;
    void DeclareFileSize(std::int64_t width, std::int64_t height) override { declared_ = {width, height}; }
    PictureSize SizeFor(PictureSize file) const override { return choose_ ? choose_(file) : file; }
    // The next `rows` whole rows, row after row from `pixels`, as Take takes them (the same
    // sums to the last bit), spread over up to `threads` threads where they are many.
    void TakeRows(const std::uint32_t* pixels, std::int64_t rows, int threads);
    // After BeginGrey, the same for rows of grey, `grey` holding one byte a pixel.
    void TakeGreyRows(const std::uint8_t* grey, std::int64_t rows, int threads);
    // After the last row: the picture at the chosen size.
    Picture Finish();
    // The same into `pixels` (of the chosen size), for a resize that changes the size: no
    // picture of its own is made.
    void FinishInto(std::uint32_t* pixels);
    // The file's picture size: the declared one, else the size the rows came at.
    PictureSize SourceSize() const;
    // The memory it takes for its work from Begin on, in bytes, to resize `from` to `to`: its
    // sums (WorkBytes) and a little more for their bookkeeping (kWorkExtraBytes). BeginGrey
    // takes no more.
    static std::size_t WorkBytes(PictureSize from, PictureSize to);
    static constexpr std::size_t kWorkExtraBytes = std::size_t{64} << 10;
    // Where the next Begin takes the memory of its work (the heap when none is given); the
    // work is let go (Discard) before that memory is.
    void SetWorkMemory(std::pmr::memory_resource* memory) { memory_ = memory; }
    // Lets the work of a resize begun go, as the next Begin does.
    void Discard();

private:
    struct Work;
    struct WorkDeleter {
        std::pmr::memory_resource* Memory;
        void operator()(Work* work) const;
    };
    bool Start(std::int64_t width, std::int64_t height, bool grey, std::string& error);
    // TakeRows and TakeGreyRows on whole rows of a resize that changes the size, and
    // FinishInto for it: colour or grey samples, three reals or one.
    template <typename Sample>
    void TakeWholeRows(const Sample* samples, std::int64_t rows, int threads);
    template <int Channels>
    void StoreSums(std::uint32_t* pixels) const;
    SizeChooser choose_;
    std::pmr::memory_resource* memory_ = std::pmr::get_default_resource();
    std::unique_ptr<Work, WorkDeleter> work_{nullptr, WorkDeleter{nullptr}};
    PictureSize declared_{};
};

// Readers on a byte source: the picture goes to `sink`.
[[nodiscard]] bool ReadBmp(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels);
[[nodiscard]] bool ReadPng(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels);
[[nodiscard]] bool ReadJpeg(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels);
// Format by content.
[[nodiscard]] bool ReadPicture(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels);
// A JPEG 2000 codestream: from a file (a source with a Descriptor), decoded in the reader
// program's process by ReadJpeg2000File; from any other source, decoded here, without a limit
// but the budget's arithmetic.
[[nodiscard]] bool ReadJpeg2000(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels);
// The reader program, beside the running one: mosswick-read-jpeg2000 in the folder of
// /proc/self/exe.
inline constexpr const char* kJpeg2000ReaderName = "mosswick-read-jpeg2000";
const std::string& Jpeg2000ReaderProgram();
// What the reader program tells of its work besides the picture (for tests and benchmarks).
struct Jpeg2000ReaderReport {
    // The budget it read with: `memoryBudget`, or less where a limit on address space that it
    // inherited leaves less.
    std::int64_t Budget = 0;
    // The decodings it ran, each in a process of its own (a scale, on some threads).
    std::int32_t Decodings = 0;
};
// Decodes the JPEG 2000 file open at `fd` in a child process running `program`, whose address
// space the kernel keeps within `memoryBudget` beyond what it starts with, and within a lower
// limit it inherits; the picture comes back through shared memory and goes to `sink` row by
// row. A child that runs out of memory gives kOutOfMemory (kJpeg2000ReaderLimited where an
// inherited limit left it less than the budget); one ended by SIGKILL (the system's
// out-of-memory killer), kJpeg2000ReaderStopped; by a crash signal (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT: a crash on the file's data), kDamaged; by any other signal (someone stopped
// it), kJpeg2000ReaderInterrupted with the signal's name; one that ends without a record, or
// with one of another version, kJpeg2000ReaderSilent or kJpeg2000ReaderOtherVersion; a program
// that cannot be started, kJpeg2000ReaderMissing, and one that cannot start its decoding,
// kJpeg2000DecodingNotStarted, each with the system's reason. The reader ends when this
// process does.
// When `fitted` is given (not 0 by 0), the reader program resizes the picture to it itself, as
// SmoothResizer does, and hands over only that, with the file's size declared: for a sink
// whose SizeFor the file's size is `fitted`.
[[nodiscard]] bool ReadJpeg2000File(int fd, const std::string& program, RowSink& sink, std::string& error,
                                    std::int64_t maxPixels, std::int64_t memoryBudget = kDecodeMemoryBudget,
                                    PictureSize fitted = {}, Jpeg2000ReaderReport* report = nullptr);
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
// A raw codestream (SOC and SIZ) or the start of a boxed file's signature box.
bool LooksLikeJpeg2000(const std::uint8_t* data, std::size_t size);

// The JPEG and JPEG 2000 readers keep to kDecodeMemoryBudget, the decoded pixels included.
// A picture that would need more is decoded at a reduced scale (Load Image fits it into the
// working size anyway) and carries the file's size in FileWidth and FileHeight; one that
// does not fit even so is refused (kOutOfMemory). DecodeJpeg and DecodeJpeg2000 keep to
// that budget; the ...WithBudget forms take another. For JPEG 2000 the budget chooses the
// scale from the header alone (the sample planes of the decoded components and the
// picture); what OpenJPEG takes besides is bounded by the kernel in the reader process of a
// file, and not at all when decoding from memory here (the fuzzers' own limits hold it).
inline constexpr const char* kTooManyScans = "has more scans than any real JPEG needs (over 1000)";
[[nodiscard]] bool DecodeJpegWithBudget(const std::uint8_t* data, std::size_t size, Picture& out,
                                        std::string& error, std::int64_t maxPixels, std::int64_t memoryBudget);
// The JPEG decoding itself, on a source read forward in pieces of `pieceBytes` (the marker
// walk before the decoding reads it the same way); the picture is kept whole in `out`. A
// source that fails while it is read (Failed) makes the picture refused as damaged.
inline constexpr std::size_t kJpegPieceBytes = std::size_t{64} << 10;
[[nodiscard]] bool DecodeJpegFrom(ByteSource& source, Picture& out, std::string& error, std::int64_t maxPixels,
                                  std::int64_t memoryBudget, std::size_t pieceBytes = kJpegPieceBytes);
[[nodiscard]] bool DecodeJpeg2000WithBudget(const std::uint8_t* data, std::size_t size, Picture& out,
                                            std::string& error, std::int64_t maxPixels, std::int64_t memoryBudget);

// PictureSizeWithin, with the reason when it fails: kEmpty, kDamaged (a side below 0) or
// kTooLarge. Every reader asks it about the size its file states before it allocates.
[[nodiscard]] bool CheckPictureSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels,
                                    std::string& error);
// Makes `out` a black picture of the given size (already checked); false when memory runs out.
[[nodiscard]] bool AllocatePicture(Picture& out, std::int64_t width, std::int64_t height, std::string& error);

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
