// Reading and writing pictures: format by content, files and embedded data, numbered images.
#include "platform/picture_codecs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>

namespace picture_codecs {

bool CheckPictureSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels, std::string& error) {
    // A zero side gives kEmpty and a negative side gives kDamaged. For example, 0 x 5 gives kEmpty
    // and -1 x 5 gives kDamaged.
    if (width <= 0 || height <= 0) {
        error = width == 0 || height == 0 ? kEmpty : kDamaged;
        return false;
    }
    // Both sides are at most 2^32 here (every format stores 32 bits at most), so the
    // product cannot overflow; still, test each side first.
    if (width > maxPixels || height > maxPixels || width * height > maxPixels) {
        // With maxPixels 100, 20 x 6 = 120 is refused, while 10 x 10 = 100 is accepted.
        error = kTooLarge;
        return false;
    }
    return true;
}

bool AllocatePicture(Picture& out, std::int64_t width, std::int64_t height, std::string& error) {
    try {
        // Every pixel starts at 0. When this fails, the vector is cleared and Width and Height
        // keep their old values.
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

bool IsWellFormed(const Picture& picture) {
    // The sides are checked before the product, so the multiplication only ever sees bounded
    // values.
    return picture.Width > 0 && picture.Height > 0 && picture.Width <= kMaxPicturePixels &&
           picture.Height <= kMaxPicturePixels &&
           picture.Pixels.size() == static_cast<std::size_t>(picture.Width * picture.Height);
}

bool DecodePictureWithLimit(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                            std::int64_t maxPixels) {
    // A null pointer or empty buffer is reported as not a picture, and no format test runs.
    if (data == nullptr || size == 0) {
        error = kNotAPicture;
        return false;
    }
    // The signatures are tried in this order; the first that matches chooses the decoder, and that
    // decoder's result is returned without trying the others.
    if (LooksLikeBmp(data, size)) return DecodeBmp(data, size, out, error, maxPixels);
    if (LooksLikePng(data, size)) return DecodePng(data, size, out, error, maxPixels);
    if (LooksLikeJpeg(data, size)) return DecodeJpeg(data, size, out, error, maxPixels);
    if (LooksLikeJpeg2000(data, size)) return DecodeJpeg2000(data, size, out, error, maxPixels);
    error = kNotAPicture;
    return false;
}

}  // namespace picture_codecs

using namespace picture_codecs;

namespace {

std::string& ImageError() {
    // A single error text shared by every image call; LastImageError returns a reference to it.
    static std::string error;
    return error;
}

bool Fail(const char* reason) {
    ImageError() = reason;
    return false;
}

// Files larger than this cannot hold a picture we would accept.
constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t{2} << 30;

enum class FileRead { Ok, CannotOpen, Folder, NotAFile, Empty, TooLarge, ReadError };

FileRead ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    // An empty path is reported as unopenable without calling stat.
    if (path.empty()) return FileRead::CannotOpen;
    // Look before opening: opening a pipe or device for reading could wait for ever.
    struct stat before {};
    if (stat(path.c_str(), &before) != 0) return FileRead::CannotOpen;
    if (S_ISDIR(before.st_mode)) return FileRead::Folder;
    if (!S_ISREG(before.st_mode)) return FileRead::NotAFile;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return FileRead::CannotOpen;
    struct stat info {};
    FileRead result = FileRead::Ok;
    // The type and size are checked again on the open handle, because the path may name a
    // different file than the one stat saw.
    if (fstat(fileno(file), &info) != 0) {
        result = FileRead::CannotOpen;
    } else if (!S_ISREG(info.st_mode)) {
        result = FileRead::NotAFile;
    } else if (info.st_size == 0) {
        result = FileRead::Empty;
    } else if (static_cast<std::uint64_t>(info.st_size) > kMaxPictureFileBytes) {
        result = FileRead::TooLarge;
    } else {
        try {
            // Sizes above kMaxPictureFileBytes never get here, but running out of memory below
            // that limit is still reported as TooLarge.
            bytes.resize(static_cast<std::size_t>(info.st_size));
        } catch (const std::bad_alloc&) {
            result = FileRead::TooLarge;
        }
        if (result == FileRead::Ok) {
            const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
            // A file that shrank while we read it counts as unreadable.
            if (got != bytes.size() || std::ferror(file)) result = FileRead::ReadError;
        }
    }
    // Reached on every path after a successful fopen, so the handle is always closed.
    std::fclose(file);
    return result;
}

bool StoreDecoded(std::int64_t id, const std::uint8_t* data, std::size_t size) {
    Picture picture;
    std::string error;
    // SetImage runs only after a successful decode, so a failure leaves whatever image id held
    // before, and records the decoder's reason.
    if (!DecodePicture(data, size, picture, error)) {
        ImageError() = error;
        return false;
    }
    SetImage(id, std::move(picture));
    ImageError().clear();
    return true;
}

}  // namespace

bool DecodePicture(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error) {
    return DecodePictureWithLimit(data, size, out, error, kMaxPicturePixels);
}

bool EncodePicture(const Picture& picture, ImageFormat format, std::vector<std::uint8_t>& out, std::string& error) {
    switch (format) {
        case ImageFormatPng:
            return EncodePng(picture, out, error);
        case ImageFormatBmp:
            return EncodeBmp(picture, out, error);
        case ImageFormatJpeg:
            return EncodeJpeg(picture, out, error);
    }
    // Reached only for a format value outside the three cases.
    error = kCannotEncode;
    return false;
}

bool ReadImageFile(std::int64_t id, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    // Each failure becomes a reason that follows the file name, as in "... is empty".
    switch (ReadWholeFile(path, bytes)) {
        case FileRead::Ok:
            break;
        case FileRead::CannotOpen:
            return Fail("cannot be opened");
        case FileRead::Folder:
            return Fail("is a folder, not a picture file");
        case FileRead::NotAFile:
            return Fail("is not a regular file");
        case FileRead::Empty:
            return Fail("is empty");
        case FileRead::TooLarge:
            return Fail("is too large to read");
        case FileRead::ReadError:
            return Fail("cannot be read in full");
    }
    return StoreDecoded(id, bytes.data(), bytes.size());
}

bool LoadEmbeddedImage(std::int64_t id, const std::uint8_t* data, std::size_t size) {
    return StoreDecoded(id, data, size);
}

bool WriteImageFile(std::int64_t id, const std::string& path, ImageFormat format) {
    const Picture* picture = GetNativeImageHandle(id);
    if (picture == nullptr || !IsWellFormed(*picture)) return Fail("has no picture to write");
    std::vector<std::uint8_t> bytes;
    std::string error;
    // Encoding finishes before the file is opened, so a failed encode leaves any existing file at
    // path untouched.
    if (!EncodePicture(*picture, format, bytes, error)) {
        ImageError() = error;
        return false;
    }
    if (path.empty()) return Fail("cannot be created");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return Fail("cannot be created");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // All three results are taken before they are judged, so fclose runs even after a short write.
    // A failed flush or close also counts as an incomplete write.
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed) return Fail("could not be written in full");
    ImageError().clear();
    return true;
}

const std::string& LastImageError() { return ImageError(); }

// The codecs are always built in; registering only states that a format is wanted.
void RegisterPngEncoder() {}
void RegisterPngDecoder() {}
void RegisterJpegEncoder() {}
void RegisterJpegDecoder() {}
void RegisterJpeg2000Decoder() {}
