// Numbered raster pictures, their codecs, resizing and pixel drawing. Independent of the
// window system: views copy a picture when they are created.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// 24-bit picture, rows from the top, each pixel packed 0x00BBGGRR (red in the lowest byte).
struct Picture {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    std::vector<std::uint32_t> Pixels;  // Width * Height entries, row-major
    // The size the file states, set by a reader that decoded a large picture at a reduced
    // scale to stay within its memory budget; 0 when Width and Height are the file's size.
    std::int64_t FileWidth = 0;
    std::int64_t FileHeight = 0;

    std::uint32_t At(std::int64_t x, std::int64_t y) const { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
    std::uint32_t& At(std::int64_t x, std::int64_t y) { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
};

// The largest picture a reader accepts (width times height); larger ones are refused
// before any pixel memory is allocated.
constexpr std::int64_t kMaxPicturePixels = 100'000'000;

// The one test of a picture's size, for every reader, the resize and the numbered images:
// both sides at least 1 and width times height at most `maxPixels`. Any two values at all
// may be asked: the product is overflow-checked.
[[nodiscard]] constexpr bool PictureSizeWithin(std::int64_t width, std::int64_t height,
                                               std::int64_t maxPixels = kMaxPicturePixels) {
    std::int64_t pixels = 0;
    return width >= 1 && height >= 1 && !__builtin_mul_overflow(width, height, &pixels) && pixels <= maxPixels;
}

// The picture's size passes PictureSizeWithin and its pixel table matches it.
[[nodiscard]] inline bool IsWellFormed(const Picture& picture) {
    return PictureSizeWithin(picture.Width, picture.Height) &&
           picture.Pixels.size() == static_cast<std::size_t>(picture.Width * picture.Height);
}

struct PictureSize {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};
// Chooses the size a picture is read at from its size in the file.
using SizeChooser = std::function<PictureSize(PictureSize fileSize)>;

inline std::uint32_t PackColor(std::int64_t red, std::int64_t green, std::int64_t blue) {
    return (static_cast<std::uint32_t>(red) & 0xFFu) | ((static_cast<std::uint32_t>(green) & 0xFFu) << 8) |
           ((static_cast<std::uint32_t>(blue) & 0xFFu) << 16);
}
inline std::int64_t ColorRed(std::uint32_t c) { return c & 0xFFu; }
inline std::int64_t ColorGreen(std::uint32_t c) { return (c >> 8) & 0xFFu; }
inline std::int64_t ColorBlue(std::uint32_t c) { return (c >> 16) & 0xFFu; }

enum ImageFormat : int { ImageFormatPng = 0, ImageFormatBmp = 1, ImageFormatJpeg = 2 };

// ---- numbered images -------------------------------------------------------------------
// Creating under a number in use replaces the old picture.
// False when the size is beyond the limit or memory runs out: the number then holds an
// empty picture.
[[nodiscard]] bool CreateBlankImage(std::int64_t id, std::int64_t width, std::int64_t height);
bool ImageExists(std::int64_t id);
std::int64_t QueryImageWidth(std::int64_t id);   // 0 when the image does not exist
std::int64_t QueryImageHeight(std::int64_t id);  // 0 when the image does not exist
// The size stated in the file the image was read from: the image's own size unless the
// reader decoded it at a reduced scale. 0 when the image does not exist.
std::int64_t QueryImageFileWidth(std::int64_t id);
std::int64_t QueryImageFileHeight(std::int64_t id);
void FreeImage(std::int64_t id);
void FreeAllImages();
// The picture behind a number, or nullptr.
Picture* GetNativeImageHandle(std::int64_t id);
// Stores a picture under a number (replacing any old one).
void SetImage(std::int64_t id, Picture picture);

// ---- codecs ----------------------------------------------------------------------------
// Decodes a file's bytes, format recognised by content (BMP, PNG, JPEG, JPEG 2000
// codestream, tried in that order). On failure returns false with a short reason.
[[nodiscard]] bool DecodePicture(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error);
[[nodiscard]] bool EncodePicture(const Picture& picture, ImageFormat format, std::vector<std::uint8_t>& out,
                                 std::string& error);

// Reads a picture file into an image number. On any failure the image keeps what it held,
// the call returns false and LastImageError() says why.
[[nodiscard]] bool ReadImageFile(std::int64_t id, const std::string& path);
// Reads a picture file and resizes it smoothly while it is decoded, to the size `choose`
// picks from the file's size: the same pixels as ReadImageFile followed by ScaleImageSmooth,
// but the picture is never held at its file size when the reader can hand it over row by
// row (BMP, PNG). `fileSize` receives the size in the file. On any failure, out of memory
// included, the image and `fileSize` keep what they held and LastImageError() says why.
[[nodiscard]] bool ReadImageFileFitted(std::int64_t id, const std::string& path, const SizeChooser& choose,
                                       PictureSize& fileSize);
[[nodiscard]] bool LoadEmbeddedImage(std::int64_t id, const std::uint8_t* data, std::size_t size);
// Writes an image straight to a path. Returns false (LastImageError()) on failure.
[[nodiscard]] bool WriteImageFile(std::int64_t id, const std::string& path, ImageFormat format);
// The bytes of image `id` as a file in `format`, as a save writes them. On failure `error`
// says why, as a phrase ("the file cannot be written in this format").
[[nodiscard]] bool EncodeImageForSave(std::int64_t id, ImageFormat format, std::vector<std::uint8_t>& bytes,
                                      std::string& error);
// Saves an image to a path as the program saves every file (WriteFileSafely in
// pictures/safe_write.h: the old file replaced whole or kept, its permissions and owner
// kept, a new one made by the umask). The picture is encoded before any file is touched.
// On failure `error` says why, as a phrase ("the file is read-only"); `replaced` as there.
[[nodiscard]] bool WriteImageFileSafely(std::int64_t id, const std::string& path, ImageFormat format,
                                        std::string& error, bool* replaced = nullptr);
const std::string& LastImageError();

// Format registrations; the formats are always built in, these only mark them available.
void RegisterPngEncoder();
void RegisterPngDecoder();
void RegisterJpegEncoder();
void RegisterJpegDecoder();
void RegisterJpeg2000Decoder();

// ---- resizing --------------------------------------------------------------------------
// Smooth: area averaging when shrinking, bilinear when enlarging. Nothing happens when the
// size is unchanged. False, with the picture unchanged, when there is no picture, a side is
// below 1 or beyond the limit, or memory runs out.
[[nodiscard]] bool ScaleImageSmooth(std::int64_t id, std::int64_t width, std::int64_t height);
// Mode 0 smooth, any other mode nearest neighbour; false as above.
[[nodiscard]] bool ScaleImageWithMode(std::int64_t id, std::int64_t width, std::int64_t height, std::int64_t mode);
// The resized picture; the source itself for an unchanged or unacceptable size. Throws
// std::bad_alloc when memory runs out.
Picture ResizeSmooth(const Picture& source, std::int64_t width, std::int64_t height);
Picture ResizeNearest(const Picture& source, std::int64_t width, std::int64_t height);

// ---- drawing ---------------------------------------------------------------------------
enum DrawMode : int { DrawModePlain = 0, DrawModeGradient = 1 };

// Makes an image the drawing target; resets the foreground to white, the background to
// black and the mode to plain.
[[nodiscard]] bool BeginImageDrawing(std::int64_t id);
void EndImageDrawing();
// Pixels outside the target read as 0 and are not written.
std::uint32_t ReadPixel(std::int64_t x, std::int64_t y);
void WritePixel(std::int64_t x, std::int64_t y, std::uint32_t color);
void FillRectangle(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, std::uint32_t color);
void SetDrawMode(int mode);
void SetForegroundColor(std::uint32_t color);
void SetBackgroundColor(std::uint32_t color);
void SetGradientBox(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);
void DrawFilledCircle(std::int64_t x, std::int64_t y, std::int64_t radius, std::uint32_t color);
