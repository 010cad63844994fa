// The JPEG 2000 reader's parts shared by its two places: the decoding, run in this process
// for data in memory and in the reader program (mosswick-read-jpeg2000) for a file, and the
// record by which the reader program reports to the process that started it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pictures/picture_codecs.h"

namespace picture_codecs::jpeg2000 {

// The decoded codestream at the scale it was read, drawn as our picture of Width by Height.
class Planes {
public:
    Planes(std::int64_t width, std::int64_t height, int threads) : Width(width), Height(height), Threads(threads) {}
    virtual ~Planes() = default;
    // Rows [firstRow, firstRow + rows) into `out` (rows * Width pixels), on the decoding's
    // threads where that pays.
    virtual void Draw(std::int64_t firstRow, std::int64_t rows, std::uint32_t* out) const = 0;
    // Whether every pixel Draw draws is grey (red, green and blue the same); DrawGrey then
    // draws the same rows one byte a pixel, its grey (rows * Width bytes).
    virtual bool Grey() const = 0;
    virtual void DrawGrey(std::int64_t firstRow, std::int64_t rows, std::uint8_t* out) const = 0;
    const std::int64_t Width, Height;
    const int Threads;  // the decoding's, for what is done with the picture
};

// Where the decoded picture goes. Prepare comes before the decoding, with the size of the
// picture (already checked) and that of the file's picture (the same unless it is read
// reduced): it takes the memory, or gives the reason in `error`. Take comes after it, and
// Release when the decoding is tried again at a smaller scale.
class PixelTarget {
public:
    virtual ~PixelTarget() = default;
    [[nodiscard]] virtual bool Prepare(std::int64_t width, std::int64_t height, std::int64_t fileWidth,
                                       std::int64_t fileHeight, std::string& error) = 0;
    [[nodiscard]] virtual bool Take(const Planes& planes, std::string& error) = 0;
    virtual void Release() = 0;
    // Whether the picture it holds after Take is fitted to another size than the one decoded.
    virtual bool Fits() const { return false; }
};

// Tells whether an allocation failed since the last Reset, whatever the decoder said of it.
class AllocationWatch {
public:
    virtual ~AllocationWatch() = default;
    virtual bool Failed() const = 0;
    // Whether threads other than the one that decodes allocated memory since the last Reset.
    virtual bool WorkersAllocated() const { return false; }
    // Of the first allocation that failed since the last Reset: the bytes by which the address
    // space in use then and what it asked for went past the limit (0 or less: they did not,
    // as far as could be seen), and the stacks of the threads besides the one that decodes
    // then. 0 and 0 when unknown.
    virtual std::int64_t Shortfall() const { return 0; }
    virtual std::int64_t WorkerStacks() const { return 0; }
    virtual void Reset() = 0;
};

struct Decoded {
    std::int64_t Width = 0, Height = 0;
    std::int64_t FileWidth = 0, FileHeight = 0;  // the file's size when it was read reduced; else 0
    std::int32_t Fitted = 0;  // the target holds the picture fitted (PixelTarget::Fits)
};

// What one decoding at one scale came to, as plain data that can cross from one process to
// another.
struct AttemptOutcome {
    std::int32_t Ok = 0;
    std::int32_t OutOfMemory = 0;  // it failed for want of memory
    // It failed while more than one thread was at work, whose memory varies with how the work
    // fell to them.
    std::int32_t OnThreads = 0;
    std::int32_t Reason = 0;  // ReasonCode of a failure
    // It failed after threads other than the decoding one had taken memory of their own.
    std::int32_t WorkersAllocated = 0;
    // Where it ran out, what the watch saw of the first allocation that failed
    // (AllocationWatch::Shortfall, WorkerStacks).
    std::int64_t Shortfall = 0;
    std::int64_t WorkerStacks = 0;
    Decoded Result;
};

// Runs each decoding at a scale, the attempts of Decode: in this process, one after the other,
// or (the reader program) each in a process of its own.
class AttemptRunner {
public:
    virtual ~AttemptRunner() = default;
    virtual AttemptOutcome Run(const std::function<AttemptOutcome()>& attempt) { return attempt(); }
};

// Decodes the codestream of `source` into `target`, at the scale that `memoryBudget` allows by
// the header's numbers, or smaller where the memory runs out; with OpenJPEG on up to `threads`
// threads (1: this one alone). A decoding on threads that runs out of memory is tried again on
// fewer, down to one, before the scale is given up: the scale does not depend on the threads
// (a file cut while it is read is kNotReadInFull, whichever process read it). `watch`, when
// given, sees allocations fail that OpenJPEG does not report; `runner` runs each attempt
// (none: here).
[[nodiscard]] bool Decode(ByteSource& source, std::int64_t maxPixels, std::int64_t memoryBudget, PixelTarget& target,
                          Decoded& decoded, std::string& error, int threads = 1, AllocationWatch* watch = nullptr,
                          AttemptRunner* runner = nullptr);

// The reader program's descriptors, set up by the process that starts it: the file (read
// only), the shared memory for the picture (a memfd), and the write end of the pipe for the
// record. Its arguments, in decimal: the pixel limit, the memory budget, the id of the process
// that started it, and the size to fit the picture to (0 and 0: none).
inline constexpr int kFileDescriptor = 3;
inline constexpr int kPictureDescriptor = 4;
inline constexpr int kRecordDescriptor = 5;

// What the reader program writes to its pipe, once, before it ends: the outcome, and for a
// picture its size (the picture's pixels, width * height of them, row by row, are in the
// shared memory from its start). The magic and the version come first in every version, so
// that a reader of another version (another program left beside this one) is told apart
// from one that sent nothing.
struct Record {
    std::uint32_t Magic = 0;
    std::uint32_t Version = 0;
    std::int32_t Ok = 0;
    std::int32_t Reason = 0;  // ReasonCode of the refusal
    std::int32_t Cause = 0;   // the errno behind the refusal, where the system gave one
    std::int32_t Decodings = 0;  // Jpeg2000ReaderReport
    std::int64_t Budget = 0;     // Jpeg2000ReaderReport
    std::int64_t Width = 0, Height = 0, FileWidth = 0, FileHeight = 0;
};
inline constexpr std::uint32_t kRecordMagic = 0x4A32524Du;  // "MR2J"
inline constexpr std::uint32_t kRecordVersion = 3;

// A refusal's reason and its number in the record; a reason not in the list is kDamaged.
std::int32_t ReasonCode(std::string_view reason);
const char* ReasonText(std::int32_t code);

}  // namespace picture_codecs::jpeg2000
