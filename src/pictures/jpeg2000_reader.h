// The JPEG 2000 reader's parts shared by its two places: the decoding, run in this process
// for data in memory and in the reader program (mosswick-read-jpeg2000) for a file, and the
// record by which the reader program reports to the process that started it.
#pragma once

#include <cstdint>
#include <string>

#include "pictures/picture_codecs.h"

namespace picture_codecs::jpeg2000 {

// Where the decoded picture goes: memory for width * height pixels (a size already checked),
// or nullptr with the reason in `error`.
class PixelTarget {
public:
    virtual ~PixelTarget() = default;
    virtual std::uint32_t* Allocate(std::int64_t width, std::int64_t height, std::string& error) = 0;
};

struct Decoded {
    std::int64_t Width = 0, Height = 0;
    std::int64_t FileWidth = 0, FileHeight = 0;  // the file's size when it was read reduced; else 0
};

// Decodes the codestream of `source` at the scale that `memoryBudget` allows, into `target`.
[[nodiscard]] bool Decode(ByteSource& source, std::int64_t maxPixels, std::int64_t memoryBudget, PixelTarget& target,
                          Decoded& decoded, std::string& error);

// The reader program's descriptors, set up by the process that starts it: the file (read
// only), the shared memory for the picture (a memfd), and the write end of the pipe for the
// record. Its arguments: the pixel limit and the memory budget, in decimal.
inline constexpr int kFileDescriptor = 3;
inline constexpr int kPictureDescriptor = 4;
inline constexpr int kRecordDescriptor = 5;

// What the reader program writes to its pipe, once, before it ends: the outcome, and for a
// picture its size (the picture's pixels, width * height of them, row by row, are in the
// shared memory from its start).
struct Record {
    std::uint32_t Magic = 0;
    std::int32_t Ok = 0;
    std::int32_t Reason = 0;  // ReasonCode of the refusal
    std::int32_t Unused = 0;
    std::int64_t Width = 0, Height = 0, FileWidth = 0, FileHeight = 0;
};
inline constexpr std::uint32_t kRecordMagic = 0x4A32524Du;  // "MR2J"

// A refusal's reason and its number in the record; a reason not in the list is kDamaged.
std::int32_t ReasonCode(const std::string& reason);
const char* ReasonText(std::int32_t code);

}  // namespace picture_codecs::jpeg2000
