// The picture readers and writers behind DecodePicture and EncodePicture, one per format.
// Each reader refuses pictures above `maxPixels` (and empty ones) before it allocates pixel
// memory, and turns every library failure into `false` with a short reason text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace picture_codecs {

// Reasons given for failed reads and writes; they follow a file name ("... is damaged").
inline constexpr const char* kNotAPicture = "is not a picture Mosswick can read";
inline constexpr const char* kTooLarge = "is larger than 100 million pixels";
inline constexpr const char* kDamaged = "is damaged or truncated";
inline constexpr const char* kUnsupportedKind = "is a kind of picture Mosswick cannot read";
inline constexpr const char* kEmpty = "has no pixels";
inline constexpr const char* kOutOfMemory = "is too large to read with the memory available";
inline constexpr const char* kCannotEncode = "cannot be written in this format";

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
bool CheckPictureSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels, std::string& error);
// Makes `out` a black picture of the given size (already checked); false when memory runs out.
bool AllocatePicture(Picture& out, std::int64_t width, std::int64_t height, std::string& error);
// The picture's pixel table matches its size (1 or more on each side).
bool IsWellFormed(const Picture& picture);

bool DecodeBmp(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
               std::int64_t maxPixels = kMaxPicturePixels);
bool DecodePng(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
               std::int64_t maxPixels = kMaxPicturePixels);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                std::int64_t maxPixels = kMaxPicturePixels);
bool DecodeJpeg2000(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                    std::int64_t maxPixels = kMaxPicturePixels);

// DecodePicture with a chosen pixel limit (the fuzz targets use a smaller one).
bool DecodePictureWithLimit(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                            std::int64_t maxPixels);

bool EncodeBmp(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error);
bool EncodePng(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error);
bool EncodeJpeg(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace picture_codecs
