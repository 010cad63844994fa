// Reading and writing pictures: format by content, files and embedded data, numbered images.
#include "pictures/picture_codecs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "pictures/safe_write.h"

namespace picture_codecs {

// Both sides positive means the size failed on its pixel count, so the reason is kTooLarge;
// otherwise a zero side is checked first, so 0 by -5 gives kEmpty, while -3 by 4 gives kDamaged.
bool CheckPictureSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels, std::string& error) {
    if (PictureSizeWithin(width, height, maxPixels)) return true;
    if (width > 0 && height > 0) {
        error = kTooLarge;
    } else {
        error = width == 0 || height == 0 ? kEmpty : kDamaged;
    }
    return false;
}

// The product is cast without a check, so the size must already have passed CheckPictureSize.
// Width and Height change only after the pixels are in place; on bad_alloc the pixels are emptied
// and the old sides stay.
bool AllocatePicture(Picture& out, std::int64_t width, std::int64_t height, std::string& error) {
    try {
        out.Pixels.assign(static_cast<std::size_t>(width * height), 0u);
    } catch (const std::bad_alloc&) {
        out.Pixels.clear();
        error = kOutOfMemory;
        return false;
    }
    out.Width = width;
    out.Height = height;
    return true;
}

// An offset at or past the end gives 0 bytes; otherwise the count is cut to what remains. For
// example, size 10, offset 8 and count 5 copy 2 bytes.
std::size_t MemorySource::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    if (offset >= size_) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    std::memcpy(out, data_ + offset, n);
    return n;
}

// filled_ is reset so that a reused sink starts writing at the first pixel. The declared file size
// is copied only when both of its sides are positive.
bool PictureSink::Begin(std::int64_t width, std::int64_t height, std::string& error) {
    filled_ = 0;
    if (!AllocatePicture(picture_, width, height, error)) return false;
    if (declared_.Width > 0 && declared_.Height > 0) {
        picture_.FileWidth = declared_.Width;
        picture_.FileHeight = declared_.Height;
    }
    return true;
}

// Pixels beyond the picture's end are dropped rather than written past it. For example, with 100
// pixels, 90 filled and a count of 20, only 10 are copied.
void PictureSink::Take(const std::uint32_t* pixels, std::size_t count) {
    count = std::min(count, picture_.Pixels.size() - filled_);
    std::copy(pixels, pixels + count, picture_.Pixels.begin() + static_cast<std::ptrdiff_t>(filled_));
    filled_ += count;
}

// `out` is assigned only when `read` succeeds, so a failed read leaves it as it was.
bool ReadIntoPicture(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                     std::int64_t maxPixels, bool (*read)(ByteSource&, RowSink&, std::string&, std::int64_t)) {
    MemorySource source(data, size);
    PictureSink sink;
    if (!read(source, sink, error, maxPixels)) return false;
    out = std::move(sink.Result());
    return true;
}

// The file size is declared before Begin, the order RowSink expects. Each Take hands over exactly
// one row, starting at y times Width, so no call runs past the end of a row.
bool FeedPicture(const Picture& picture, RowSink& sink, std::string& error) {
    if (!IsWellFormed(picture)) {
        error = kEmpty;
        return false;
    }
    if (picture.FileWidth > 0 && picture.FileHeight > 0) sink.DeclareFileSize(picture.FileWidth, picture.FileHeight);
    if (!sink.Begin(picture.Width, picture.Height, error)) return false;
    for (std::int64_t y = 0; y < picture.Height; ++y) {
        sink.Take(picture.Pixels.data() + y * picture.Width, static_cast<std::size_t>(picture.Width));
    }
    return true;
}

// ---- files, read where needed ----------------------------------------------------------

FileSource::~FileSource() {
    // A descriptor is held only after OpenFile or AdoptDescriptor, including one whose checks
    // failed.
    if (fd_ >= 0) close(fd_);
}

// O_NONBLOCK keeps open from waiting if the path has become something other than a regular file
// since stat. AdoptDescriptor checks the open descriptor again with fstat, so what is actually
// opened is judged too.
FileSource::Open FileSource::OpenFile(const std::string& path) {
    if (path.empty()) return Open::CannotOpen;
    // Look before opening: opening a pipe or device for reading could wait for ever.
    struct stat before {};
    if (stat(path.c_str(), &before) != 0) return Open::CannotOpen;
    if (S_ISDIR(before.st_mode)) return Open::Folder;
    if (!S_ISREG(before.st_mode)) return Open::NotAFile;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Open::CannotOpen;
    return AdoptDescriptor(fd);
}

// The new descriptor is kept even when a check fails, so the destructor closes it. size_ is set
// only on Ok, which leaves Size() at 0 for a refused file.
FileSource::Open FileSource::AdoptDescriptor(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    struct stat info {};
    if (fstat(fd_, &info) != 0) return Open::CannotOpen;
    if (!S_ISREG(info.st_mode)) return Open::NotAFile;
    if (info.st_size == 0) return Open::Empty;
    if (static_cast<std::uint64_t>(info.st_size) > kMaxPictureFileBytes) return Open::TooLarge;
    size_ = static_cast<std::uint64_t>(info.st_size);
    return Open::Ok;
}

// The loop handles pread returning fewer bytes than asked, and each call is capped at 1 GiB. For
// example, with size_ 100, offset 90 and count 50, want is 10. EINTR is retried; an error or an
// early end marks the source failed and returns what was read so far.
std::size_t FileSource::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count && offset + done < size_) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>({count - done, size_ - offset - done, std::uint64_t{1} << 30}));
        const ssize_t n = pread(fd_, out + done, want, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // an error, or a file that ends before the size it had when opened
            failed_ = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Up to 8 bytes are read from the start, and each test is given the count actually read, so a
// short file is judged only on its bytes. The first test that matches picks the reader; an
// unreadable start gives kNotAPicture.
bool ReadPicture(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels) {
    std::uint8_t head[8] = {};
    const std::size_t got = source.ReadAt(0, head, sizeof head);
    if (got == 0) {
        error = kNotAPicture;
        return false;
    }
    if (LooksLikeBmp(head, got)) return ReadBmp(source, sink, error, maxPixels);
    if (LooksLikePng(head, got)) return ReadPng(source, sink, error, maxPixels);
    if (LooksLikeJpeg(head, got)) return ReadJpeg(source, sink, error, maxPixels);
    if (LooksLikeJpeg2000(head, got)) return ReadJpeg2000(source, sink, error, maxPixels);
    error = kNotAPicture;
    return false;
}

// Null or empty data is refused before any source is built.
bool DecodePictureWithLimit(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                            std::int64_t maxPixels) {
    if (data == nullptr || size == 0) {
        error = kNotAPicture;
        return false;
    }
    return ReadIntoPicture(data, size, out, error, maxPixels, ReadPicture);
}

// Finish allocates the resized picture and may throw bad_alloc, which becomes kOutOfMemory.
// fileSize is written only on success.
bool DecodePictureFitted(const std::uint8_t* data, std::size_t size, const SizeChooser& choose, Picture& out,
                         PictureSize& fileSize, std::string& error, std::int64_t maxPixels) {
    if (data == nullptr || size == 0) {
        error = kNotAPicture;
        return false;
    }
    MemorySource source(data, size);
    SmoothResizer sink(choose);
    if (!ReadPicture(source, sink, error, maxPixels)) return false;
    try {
        out = sink.Finish();
    } catch (const std::bad_alloc&) {
        error = kOutOfMemory;
        return false;
    }
    fileSize = sink.SourceSize();
    return true;
}

}  // namespace picture_codecs

using namespace picture_codecs;

namespace {

// One reason string, local to this file, is shared by every function below and read through
// LastImageError. Each successful store or write clears it.
std::string& ImageError() {
    static std::string error;
    return error;
}

// Sets the shared reason and returns false, so a failure can be set and returned in one line.
bool Fail(const char* reason) {
    ImageError() = reason;
    return false;
}

// Opens a picture file; false, with the reason set, when it cannot be a picture.
bool OpenPictureFile(FileSource& file, const std::string& path) {
    // Maps each outcome of OpenFile to a reason that follows the file's name.
    switch (file.OpenFile(path)) {
        case FileSource::Open::Ok:
            return true;
        case FileSource::Open::CannotOpen:
            return Fail("cannot be opened");
        case FileSource::Open::Folder:
            return Fail("is a folder, not a picture file");
        case FileSource::Open::NotAFile:
            return Fail("is not a regular file");
        case FileSource::Open::Empty:
            return Fail("is empty");
        case FileSource::Open::TooLarge:
            return Fail(kFileTooLarge);
    }
    // Reached only by an Open value outside the listed cases.
    return Fail("cannot be opened");
}

// The reason for a failed read: a file that could not be read stays that, whatever the
// reader made of the bytes it got.
bool FailRead(const FileSource& file, const std::string& error) {
    // kNotReadInFull takes priority because the reader's own reason was drawn from bytes that were
    // not the whole file.
    ImageError() = file.Failed() ? kNotReadInFull : error;
    return false;
}

// SetImage may throw bad_alloc, which becomes kOutOfMemory; the reason is cleared only once the
// picture is stored.
bool Store(std::int64_t id, Picture picture) {
    try {
        SetImage(id, std::move(picture));
    } catch (const std::bad_alloc&) {
        return Fail(kOutOfMemory);
    }
    ImageError().clear();
    return true;
}

// The decoder's reason is copied into the shared one when decoding fails.
bool StoreDecoded(std::int64_t id, const std::uint8_t* data, std::size_t size) {
    Picture picture;
    std::string error;
    if (!DecodePicture(data, size, picture, error)) {
        ImageError() = error;
        return false;
    }
    return Store(id, std::move(picture));
}

}  // namespace

// The pixel limit here is kMaxPicturePixels.
bool DecodePicture(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error) {
    return DecodePictureWithLimit(data, size, out, error, kMaxPicturePixels);
}

// A format value outside the listed cases falls through to kCannotEncode.
bool EncodePicture(const Picture& picture, ImageFormat format, std::vector<std::uint8_t>& out, std::string& error) {
    switch (format) {
        case ImageFormatPng:
            return EncodePng(picture, out, error);
        case ImageFormatBmp:
            return EncodeBmp(picture, out, error);
        case ImageFormatJpeg:
            return EncodeJpeg(picture, out, error);
    }
    error = kCannotEncode;
    return false;
}

// The file is closed by FileSource's destructor on every return.
bool ReadImageFile(std::int64_t id, const std::string& path) {
    FileSource file;
    if (!OpenPictureFile(file, path)) return false;
    PictureSink sink;
    std::string error;
    if (!ReadPicture(file, sink, error, kMaxPicturePixels)) return FailRead(file, error);
    return Store(id, std::move(sink.Result()));
}

// fileSize is written only after the picture is stored, so it stays unchanged on any failure.
bool ReadImageFileFitted(std::int64_t id, const std::string& path, const SizeChooser& choose, PictureSize& fileSize) {
    FileSource file;
    if (!OpenPictureFile(file, path)) return false;
    SmoothResizer sink(choose);
    std::string error;
    if (!ReadPicture(file, sink, error, kMaxPicturePixels)) return FailRead(file, error);
    Picture picture;
    try {
        picture = sink.Finish();
    } catch (const std::bad_alloc&) {
        return Fail(kOutOfMemory);
    }
    if (!Store(id, std::move(picture))) return false;
    fileSize = sink.SourceSize();
    return true;
}

// The bytes are decoded in memory with the default pixel limit.
bool LoadEmbeddedImage(std::int64_t id, const std::uint8_t* data, std::size_t size) {
    return StoreDecoded(id, data, size);
}

namespace {

// The file of image `id` in `format`, or false with the reason (LastImageError()).
bool EncodeImage(std::int64_t id, ImageFormat format, std::vector<std::uint8_t>& bytes) {
    // A missing image and a malformed one get the same reason.
    const Picture* picture = GetNativeImageHandle(id);
    if (picture == nullptr || !IsWellFormed(*picture)) return Fail("has no picture to write");
    std::string error;
    if (!EncodePicture(*picture, format, bytes, error)) {
        ImageError() = error;
        return false;
    }
    return true;
}

// Writes `bytes` to `path`, made or cut to nothing first, or false with the reason
// (LastImageError()).
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The "wb" mode creates the file or cuts it to nothing. fclose runs even after a short write,
    // so the FILE is always released, and a failure at any of the three steps fails the write.
    if (path.empty()) return Fail("cannot be created");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return Fail("cannot be created");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed) return Fail("could not be written in full");
    ImageError().clear();
    return true;
}

}  // namespace

// The image is encoded before the file is opened, and && stops there if encoding fails, so an
// existing file is left untouched.
bool WriteImageFile(std::int64_t id, const std::string& path, ImageFormat format) {
    std::vector<std::uint8_t> bytes;
    return EncodeImage(id, format, bytes) && WriteBytes(path, bytes);
}

// The shared reason is given a "the file " prefix, making it a whole sentence in `error`.
bool EncodeImageForSave(std::int64_t id, ImageFormat format, std::vector<std::uint8_t>& bytes, std::string& error) {
    if (EncodeImage(id, format, bytes)) return true;
    error = "the file " + ImageError();
    return false;
}

// *replaced is cleared first, so it reads false whenever encoding fails.
bool WriteImageFileSafely(std::int64_t id, const std::string& path, ImageFormat format, std::string& error,
                          bool* replaced) {
    if (replaced != nullptr) *replaced = false;
    // Encoded first: a picture that cannot be written touches no file.
    std::vector<std::uint8_t> bytes;
    if (!EncodeImageForSave(id, format, bytes, error)) return false;
    // The lambda writes the already encoded bytes to whatever path WriteFileSafely passes it,
    // turning a failure into a "the file ..." reason.
    const auto write = [&bytes](const std::string& scratch, std::string& reason) {
        if (WriteBytes(scratch, bytes)) return true;
        reason = "the file " + ImageError();
        return false;
    };
    return WriteFileSafely(path, write, error, replaced);
}

// The reason of the last failure, or empty after a success that clears it.
const std::string& LastImageError() { return ImageError(); }

// The codecs are always built in; registering only states that a format is wanted.
void RegisterPngEncoder() {}
void RegisterPngDecoder() {}
void RegisterJpegEncoder() {}
void RegisterJpegDecoder() {}
void RegisterJpeg2000Decoder() {}
