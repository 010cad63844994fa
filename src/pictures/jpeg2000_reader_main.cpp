// mosswick-read-jpeg2000: decodes one JPEG 2000 file for Mosswick, in a process of its own that
// the kernel holds to the memory budget (jpeg2000_process.cpp starts it). Not meant to be run
// by hand: its descriptors 3, 4 and 5 are the file, the memfd for the picture and the pipe for
// the record; its arguments the pixel limit, the memory budget and the id of the process that
// started it. It ends when that process ends.
//
// Before OpenJPEG runs, the address space is limited to what the process holds now (VmSize)
// and the budget: whatever OpenJPEG allocates beyond that fails. The picture's memory (the
// memfd, mapped here) is within the budget too, and so is what its threads hold (their stacks
// and malloc's memory for them, both kept small below). A lower limit it inherits is never
// raised: the budget it then reads with, the scale it plans included, is what that limit
// leaves, and a file reads as it would at that smaller budget.
//
// OpenJPEG does not always say that an allocation failed (some of its failures are reported as
// a failed decoding, or not at all), so the program is linked with its allocation functions
// wrapped (-Wl,--wrap, CMakeLists.txt): a failed allocation is noted, with how far past the
// limit it went and the threads then, and a decoding that fails after one is out of memory,
// whatever OpenJPEG said.
//
// Each decoding at a scale runs in a process forked from this one after the codestream's walk
// (ForkedAttempts), under the same limit: every decoding starts from the same memory, so that
// the scale a file is read at depends on the file and the budget alone, not on what an earlier
// decoding left behind nor on how many threads it ran on (jpeg2000::Decode).
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory_resource>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "pictures/jpeg2000_reader.h"
#include "pictures/memory_pages.h"
#include "pictures/picture_codecs.h"
#include "pictures/safe_write.h"

#ifndef MOSSWICK_READER_WITHOUT_LIMIT
namespace {
// Written by any of the decoding threads.
std::atomic<bool> g_allocationFailed{false};
// Whether a thread other than the main one asked for a buffer (OpenJPEG's workers, taking
// their buffers of code-blocks and wavelet passes; not the few bytes each takes as it
// starts): written by any of them.
std::atomic<bool> g_workersAllocated{false};
pthread_t g_mainThread{};
constexpr std::size_t kBufferBytes = 4096;
// The first failed allocation of a decoding, as things stood: what it asked for, the address
// space in use and the threads then.
std::atomic<std::int64_t> g_failedBytes{0};
std::atomic<std::int64_t> g_spaceAtFailure{0};
std::atomic<std::int64_t> g_threadsAtFailure{0};

// The number after `key` (as "VmSize:") in /proc/self/status, 0 when unknown: read without
// allocating, for this runs where an allocation has just failed too.
std::int64_t StatusNumber(const char* key) {
    char text[4096];
    std::size_t got = 0;
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    for (ssize_t n = 0; fd >= 0 && got < sizeof text - 1; got += static_cast<std::size_t>(n)) {
        n = read(fd, text + got, sizeof text - 1 - got);
        if (n < 0 && errno == EINTR) n = 0;
        else if (n <= 0) break;
    }
    if (fd >= 0) close(fd);
    text[got] = '\0';
    const char* at = std::strstr(text, key);
    if (at == nullptr) return 0;
    at += std::strlen(key);
    while (*at == ' ' || *at == '\t') ++at;
    std::int64_t value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + (*at - '0');
    return value;
}

// The address space this process holds now; 0 when unknown.
std::int64_t AddressSpaceInUse() { return StatusNumber("VmSize:") * 1024; }

// The first failure noted with the address space in use and the threads.
void NoteFailure(std::size_t bytes) {
    if (g_allocationFailed.exchange(true)) return;
    const int saved = errno;
    g_failedBytes = static_cast<std::int64_t>(std::min<std::size_t>(bytes, INT64_MAX));
    g_spaceAtFailure = AddressSpaceInUse();
    g_threadsAtFailure = StatusNumber("Threads:");
    errno = saved;
}

void NoteAllocation(bool failed, std::size_t bytes) {
    if (failed) NoteFailure(bytes);
    if (bytes >= kBufferBytes && !g_workersAllocated.load(std::memory_order_relaxed) &&
        !pthread_equal(pthread_self(), g_mainThread)) {
        g_workersAllocated.store(true, std::memory_order_relaxed);
    }
}
}  // namespace

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* memory, std::size_t size);
int __real_posix_memalign(void** memory, std::size_t alignment, std::size_t size);
void* __real_aligned_alloc(std::size_t alignment, std::size_t size);

// A null result is a failed allocation, noted.
static void* Noted(void* memory, std::size_t bytes) {
    NoteAllocation(memory == nullptr, bytes);
    return memory;
}
void* __wrap_malloc(std::size_t size) { return Noted(__real_malloc(size), size); }
void* __wrap_calloc(std::size_t count, std::size_t size) {
    return Noted(__real_calloc(count, size), size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size);
}
void* __wrap_realloc(void* memory, std::size_t size) {
    return size == 0 ? __real_realloc(memory, size) : Noted(__real_realloc(memory, size), size);
}
void* __wrap_aligned_alloc(std::size_t alignment, std::size_t size) {
    return Noted(__real_aligned_alloc(alignment, size), size);
}
int __wrap_posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
    const int result = __real_posix_memalign(memory, alignment, size);
    NoteAllocation(result == ENOMEM, size);
    return result;
}
}

#endif

namespace {
// Each thread's stack (KeepThreadsSmall).
constexpr std::size_t kThreadStackBytes = std::size_t{256} << 10;

// What the wrappers saw.
class WrapperWatch final : public picture_codecs::jpeg2000::AllocationWatch {
public:
#ifndef MOSSWICK_READER_WITHOUT_LIMIT
    bool Failed() const override { return g_allocationFailed; }
    bool WorkersAllocated() const override { return g_workersAllocated; }
    std::int64_t Shortfall() const override {
        rlimit limit{};
        if (g_spaceAtFailure == 0 || getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
        return g_spaceAtFailure + g_failedBytes - static_cast<std::int64_t>(limit.rlim_cur);
    }
    std::int64_t WorkerStacks() const override {
        return std::max<std::int64_t>(g_threadsAtFailure - 1, 0) * static_cast<std::int64_t>(kThreadStackBytes);
    }
    void Reset() override {
        g_allocationFailed = false;
        g_workersAllocated = false;
        g_failedBytes = 0;
        g_spaceAtFailure = 0;
        g_threadsAtFailure = 0;
    }
#else
    bool Failed() const override { return false; }
    void Reset() override {}
#endif
};
}  // namespace

namespace {

using namespace picture_codecs;

constexpr int kPictureFd = jpeg2000::kPictureDescriptor;

std::size_t PageRounded(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// The memfd sized to `bytes`, its pages taken at once (so that memory the system cannot give
// is a refusal here, not a fault later).
bool SizePicture(std::size_t bytes) {
    return ftruncate(kPictureFd, static_cast<off_t>(bytes)) == 0 &&
           (fallocate(kPictureFd, 0, 0, static_cast<off_t>(bytes)) == 0 || errno == EOPNOTSUPP);
}

// The picture's pages given back.
void EmptyPicture() { (void)ftruncate(kPictureFd, 0); }

// The picture in the memfd: sized, and mapped shared with its pages put in place at once. When
// either fails, or the picture is not wanted after all, its pages are given back at once.
class SharedTarget final : public jpeg2000::PixelTarget {
public:
    ~SharedTarget() override { Unmap(); }
    bool Prepare(std::int64_t width, std::int64_t height, std::int64_t, std::int64_t, std::string& error) override {
        Release();
        bytes_ = static_cast<std::size_t>(width * height) * 4;
        void* map = MAP_FAILED;
        if (SizePicture(bytes_)) {
            map = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, kPictureFd, 0);
        }
        if (map == MAP_FAILED) {
            Release();
            error = kOutOfMemory;
            return false;
        }
        map_ = map;
        return true;
    }
    bool Take(const jpeg2000::Planes& planes, std::string&) override {
        planes.Draw(0, planes.Height, static_cast<std::uint32_t*>(map_));
        return true;
    }
    void Release() override {
        Unmap();
        EmptyPicture();
    }

private:
    void Unmap() {
        if (map_ != nullptr) munmap(map_, bytes_);
        map_ = nullptr;
    }
    void* map_ = nullptr;
    std::size_t bytes_ = 0;
};

// The picture resized here to the size the program fits it to, as its SmoothResizer would
// (the same class: the same pixels), straight into the memfd: the picture at its own size is
// drawn a band of rows at a time into the resizer and never held whole. A grey picture is drawn
// and resized in one channel, a byte a pixel (SmoothResizer::BeginGrey).
//
// The fit holds the address space of the whole picture, no more and no less, so that the
// limit refuses what it refuses for the whole picture, and a file is read at the same scale
// whether it is fitted here or handed over whole: one reservation of the whole picture's size,
// inside which the fitted picture (the memfd) and the fit's work (its sums, the band and
// their bookkeeping, in an arena) are mapped; the rest stays reserved and untouched (it costs
// no memory). Nothing of the fit is on the heap, which OpenJPEG then finds as it would.
class FittedTarget final : public jpeg2000::PixelTarget {
public:
    explicit FittedTarget(PictureSize fitted)
        : fitted_(fitted), resizer_([fitted](PictureSize) { return fitted; }) {}
    ~FittedTarget() override { Release(); }
    bool Prepare(std::int64_t width, std::int64_t height, std::int64_t fileWidth, std::int64_t fileHeight,
                 std::string& error) override {
        Release();
        // Where the fitted picture and the fit's work are not less than the whole picture (a
        // fit that makes it little smaller, or larger), the picture is handed over whole and
        // the program fits it.
        const std::size_t whole = PageRounded(static_cast<std::size_t>(width * height) * 4);
        const std::size_t picture = PageRounded(static_cast<std::size_t>(fitted_.Width * fitted_.Height) * 4);
        bandRows_ = std::clamp<std::int64_t>(std::min(kBandPixels, width * height / kBandsAtLeast) / width, 1, height);
        const std::size_t band = static_cast<std::size_t>(bandRows_ * width) * 4;
        // Whether the picture is grey is known only after the decoding: the work is a colour
        // resize's, more than a grey one takes.
        const std::size_t work = PageRounded(SmoothResizer::WorkBytes({width, height}, fitted_) +
                                             SmoothResizer::kWorkExtraBytes + band);
        resizes_ = picture + work < whole;
        if (!resizes_) return shared_.Prepare(width, height, fileWidth, fileHeight, error);
        void* reserved = mmap(nullptr, whole, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED) {
            error = kOutOfMemory;
            return false;
        }
        reserved_ = static_cast<char*>(reserved);
        reservedBytes_ = whole;
        if (!SizePicture(static_cast<std::size_t>(fitted_.Width * fitted_.Height) * 4) ||
            mmap(reserved_, picture, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED | MAP_POPULATE, kPictureFd, 0) ==
                MAP_FAILED ||
            mmap(reserved_ + picture, work, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
                MAP_FAILED) {
            Release();
            error = kOutOfMemory;
            return false;
        }
        // The work on large pages where the system gives them: on small pages, the sums of a
        // 6000 by 4000 grey picture fitted to 512 by 341 (16 MB) cost some 3,500 page faults,
        // which took 40 ms of a load of 345.
        AdviseLargePages(reserved_ + picture, work);
        // Past the arena, the heap: never needed for what WorkBytes counts, but no failure
        // either if it were.
        arena_.emplace(reserved_ + picture, work);
        band_ = arena_->allocate(band, alignof(std::uint32_t));
        resizer_.SetWorkMemory(&*arena_);
        resizer_.DeclareFileSize(fileWidth, fileHeight);
        return true;
    }
    bool Take(const jpeg2000::Planes& planes, std::string& error) override {
        if (!resizes_) return shared_.Take(planes, error);
        // The resize begins here, in the arena, in colour or in grey as the planes are drawn.
        const bool grey = planes.Grey();
        if (!(grey ? resizer_.BeginGrey(planes.Width, planes.Height, error)
                   : resizer_.Begin(planes.Width, planes.Height, error))) {
            return false;
        }
        for (std::int64_t first = 0; first < planes.Height; first += bandRows_) {
            const std::int64_t rows = std::min(bandRows_, planes.Height - first);
            if (grey) {
                planes.DrawGrey(first, rows, static_cast<std::uint8_t*>(band_));
                resizer_.TakeGreyRows(static_cast<const std::uint8_t*>(band_), rows, planes.Threads);
            } else {
                planes.Draw(first, rows, static_cast<std::uint32_t*>(band_));
                resizer_.TakeRows(static_cast<const std::uint32_t*>(band_), rows, planes.Threads);
            }
        }
        resizer_.FinishInto(reinterpret_cast<std::uint32_t*>(reserved_));  // of the fitted size: it resizes
        return true;
    }
    void Release() override {
        resizer_.Discard();  // its work is in the arena
        resizer_.SetWorkMemory(std::pmr::get_default_resource());
        arena_.reset();
        band_ = nullptr;
        if (reserved_ != nullptr) {
            munmap(reserved_, reservedBytes_);
            EmptyPicture();
        }
        reserved_ = nullptr;
        shared_.Release();
    }
    bool Fits() const override { return resizes_; }

private:
    // A band of 4 megapixels (16 MiB), or one row of a wider picture: rows enough for every
    // thread that draws them. A smaller picture in 4 bands at least, so that it is fitted here,
    // on the threads, not handed over whole (a 1536 by 1024 photo: 185 ms against 192).
    static constexpr std::int64_t kBandPixels = std::int64_t{1} << 22;
    static constexpr std::int64_t kBandsAtLeast = 4;
    PictureSize fitted_;
    bool resizes_ = false;
    SmoothResizer resizer_;
    SharedTarget shared_;
    char* reserved_ = nullptr;
    std::size_t reservedBytes_ = 0;
    std::optional<std::pmr::monotonic_buffer_resource> arena_;
    void* band_ = nullptr;  // Width by bandRows_ pixels, or as many bytes of grey
    std::int64_t bandRows_ = 1;
};

// Waits for every child process (the decodings) to end.
void ReapDecodings() {
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
}

// Each decoding attempt in a child process of its own, forked from this one as it stands
// after the walk of the codestream: every attempt starts from the same memory, whatever the
// attempts before it left behind (a decoding that ran out on threads leaves the heap grown and
// cut up), so that whether a scale fits depends on the file and the budget alone. The child
// sends its outcome through a pipe of its own and ends; its picture is in the memfd. A child
// that ends without an outcome ends this process as it ended, as if the decoding had run here,
// once every decoding is reaped. Where no child can be started (no pipe, no process), the
// reading ends at once: a smaller scale would not mend it.
class ForkedAttempts final : public jpeg2000::AttemptRunner {
public:
    jpeg2000::AttemptOutcome Run(const std::function<jpeg2000::AttemptOutcome()>& attempt) override {
        jpeg2000::AttemptOutcome outcome;
        int ends[2] = {-1, -1};
        if (pipe2(ends, O_CLOEXEC) != 0) return NotStarted(errno);
        const pid_t self = getpid();
        const pid_t child = fork();
        if (child == 0) {
            // The record is this process's to send: the child's copy of its pipe is closed, so
            // that the program waiting for it goes on while the child's memory is taken back.
            close(jpeg2000::kRecordDescriptor);
            close(ends[0]);
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != self) std::_Exit(1);
            try {
                outcome = attempt();
            } catch (const std::bad_alloc&) {
                outcome = OutOfMemory();
            }
            std::_Exit(WriteAllBytes(ends[1], reinterpret_cast<const char*>(&outcome), sizeof outcome) ? 0 : 1);
        }
        const int forkFailure = errno;
        close(ends[1]);
        if (child < 0) {
            close(ends[0]);
            return NotStarted(forkFailure);
        }
        ++decodings_;
        std::size_t got = 0;
        while (got < sizeof outcome) {
            const ssize_t n = read(ends[0], reinterpret_cast<char*>(&outcome) + got, sizeof outcome - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        close(ends[0]);
        // A child that sent its outcome is not waited for now, while its memory is taken
        // back: it is reaped before this process ends (Answer).
        if (got == sizeof outcome) return outcome;
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ReapDecodings();  // the earlier ones too, before this process ends in any way
        if (WIFSIGNALED(status)) {
            const int ended = WTERMSIG(status);
            std::signal(ended, SIG_DFL);
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, ended);
            sigprocmask(SIG_UNBLOCK, &only, nullptr);
            kill(self, ended);
        }
        std::_Exit(1);  // no answer, as the child gave none
    }
    // The decodings started.
    std::int32_t Decodings() const { return decodings_; }
    // Why the last decoding could not be started (an errno), or 0.
    int StartFailure() const { return startFailure_; }

private:
    static jpeg2000::AttemptOutcome OutOfMemory() {
        jpeg2000::AttemptOutcome outcome;
        outcome.OutOfMemory = 1;
        outcome.Reason = jpeg2000::ReasonCode(kOutOfMemory);
        return outcome;
    }
    // Not out of memory: Decode tries no other scale.
    jpeg2000::AttemptOutcome NotStarted(int failure) {
        startFailure_ = failure;
        jpeg2000::AttemptOutcome outcome;
        outcome.Reason = jpeg2000::ReasonCode(kJpeg2000DecodingNotStarted);
        return outcome;
    }
    std::int32_t decodings_ = 0;
    int startFailure_ = 0;
};

// Limits the address space to what the process holds now and the budget; never above a limit
// it inherits, soft or hard. The budget that is left under the limit (the one given, or less
// where an inherited limit leaves less), or -1 when the limit cannot be set.
std::int64_t LimitAddressSpace(std::int64_t budget) {
#ifdef MOSSWICK_READER_WITHOUT_LIMIT
    // A sanitizer build (CMakeLists.txt): AddressSanitizer reserves terabytes of address space
    // for its shadow memory and cannot run under a limit on it, so the reader runs without.
    return budget;
#else
    const std::int64_t inUse = AddressSpaceInUse();
    rlimit limit{};
    if (inUse <= 0 || getrlimit(RLIMIT_AS, &limit) != 0) return -1;
    rlim_t wanted = static_cast<rlim_t>(inUse + budget);
    if (limit.rlim_cur != RLIM_INFINITY && wanted > limit.rlim_cur) wanted = limit.rlim_cur;
    limit.rlim_cur = wanted;
    limit.rlim_max = wanted;
    if (setrlimit(RLIMIT_AS, &limit) != 0) return -1;
    return std::max<std::int64_t>(static_cast<std::int64_t>(wanted) - inUse, 0);
#endif
}

// Ties this process's life to the one that started it: the system ends it with SIGKILL when
// that one ends (strictly, when the thread that started it ends, which waits for this
// process in ReadJpeg2000File). Set after the start, so the parent may have ended already
// (this process is then another's child): false then.
bool TieToParent(long parent) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    return parent > 0 && getppid() == static_cast<pid_t>(parent);
}

// The threads OpenJPEG decodes with: one for each CPU this process may run on, at most
// kMaxThreads. Each thread costs address space within the budget (its stack, and OpenJPEG's
// buffers of a code-block and of a wavelet pass), and each one more gains less: a lossy
// 8000 by 6000 photo read in 2.0 s on one CPU, 1.45 s on 2, 0.97 s on 4 and 0.77 s on 8, as
// OpenJPEG's own decoder does at those counts. What does not spread (the reading of the
// packets, each tile's steps one after the other, the kernel's clearing of fresh pages) is
// then most of the time. Where the threads' memory is more than the budget leaves, the
// decoding is tried again on fewer (jpeg2000::Decode), down to one.
constexpr int kMaxThreads = 8;

int DecodingThreads() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
    return std::clamp(CPU_COUNT(&cpus), 1, kMaxThreads);
}

// What the threads hold, kept small: a stack of 256 KiB each (the default is the stack's soft
// limit, often 8 MiB), and malloc's memory for them in one arena, not a 64 MiB reservation of
// address space for each thread. OpenJPEG's decoding and our drawing and fitting take little
// stack: every codestream of the tests and the benchmarks' photos decode with 64 KiB. With
// 1 MiB, eight threads took 6 MiB more of the budget, and the lossy 8000 by 6280 photo at
// `-r 20` that fits the budget on four threads did not on eight: 1.8 s to load instead of 3.9.
void KeepThreadsSmall() {
#ifndef MOSSWICK_READER_WITHOUT_LIMIT  // with no limit, nothing to keep within
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        if (pthread_attr_setstacksize(&attributes, kThreadStackBytes) == 0) {
            (void)pthread_setattr_default_np(&attributes);
        }
        pthread_attr_destroy(&attributes);
    }
    (void)mallopt(M_ARENA_MAX, 1);
#endif
}

// Sends the record and ends the process. The pipe is closed first: the program that waits
// for its end goes on with the picture while the system takes the memory of this process and
// of its decodings back (which it does before it closes what is left open), and nothing is
// freed one piece at a time before. The decodings (ForkedAttempts) are reaped here: not left
// to whatever process would inherit them, which may never reap them.
[[noreturn]] void Answer(const jpeg2000::Record& record) {
    const bool sent =
        WriteAllBytes(jpeg2000::kRecordDescriptor, reinterpret_cast<const char*>(&record), sizeof record);
    close(jpeg2000::kRecordDescriptor);
    ReapDecodings();
    std::_Exit(sent ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "%s: started by Mosswick only\n", argv[0]);
        return 2;
    }
    const std::int64_t maxPixels = std::strtoll(argv[1], nullptr, 10);
    const std::int64_t budget = std::strtoll(argv[2], nullptr, 10);
    const PictureSize fitted{std::strtoll(argv[4], nullptr, 10), std::strtoll(argv[5], nullptr, 10)};
    const bool fitting = PictureSizeWithin(fitted.Width, fitted.Height);
    // Nothing to answer when the program that asked is gone.
    if (!TieToParent(std::strtol(argv[3], nullptr, 10))) return 1;
    jpeg2000::Record record;
    record.Magic = jpeg2000::kRecordMagic;
    record.Version = jpeg2000::kRecordVersion;
    std::string error;
    WrapperWatch watch;
#ifndef MOSSWICK_READER_WITHOUT_LIMIT
    g_mainThread = pthread_self();  // the same in the decodings forked from this thread
#endif
    KeepThreadsSmall();
    // The budget planned with, and where an inherited limit leaves less than the one given, what
    // it leaves: a file reads as it would at that budget, at a smaller scale than the given
    // budget reads it rather than not at all.
    const std::int64_t leftBudget = LimitAddressSpace(budget);
    if (leftBudget < 0) {
        record.Reason = jpeg2000::ReasonCode(kJpeg2000ReaderUnlimited);
        Answer(record);
    }
    record.Budget = leftBudget;
    ForkedAttempts attempts;
    try {
        // The file, read with pread where the decoding asks; it says when the file ends before
        // its size (cut while it is read).
        FileSource source;
        if (source.AdoptDescriptor(jpeg2000::kFileDescriptor) != FileSource::Open::Ok) {
            record.Reason = jpeg2000::ReasonCode(kNotReadInFull);
            Answer(record);
        }
        SharedTarget whole;
        FittedTarget fit(fitted);
        jpeg2000::PixelTarget& target = fitting ? static_cast<jpeg2000::PixelTarget&>(fit) : whole;
        jpeg2000::Decoded decoded;
        const bool read = jpeg2000::Decode(source, maxPixels, leftBudget, target, decoded, error, DecodingThreads(),
                                           &watch, &attempts);
        record.Decodings = attempts.Decodings();
        if (read) {
            const bool resized = decoded.Fitted != 0;
            record.Ok = 1;
            record.Width = resized ? fitted.Width : decoded.Width;
            record.Height = resized ? fitted.Height : decoded.Height;
            record.FileWidth = decoded.FileWidth;
            record.FileHeight = decoded.FileHeight;
            if (resized && decoded.FileWidth == 0) {  // the picture's own size, which the fit came from
                record.FileWidth = decoded.Width;
                record.FileHeight = decoded.Height;
            }
            Answer(record);
        }
    } catch (const std::bad_alloc&) {
        error = kOutOfMemory;
    }
    record.Decodings = attempts.Decodings();
    record.Reason = jpeg2000::ReasonCode(watch.Failed() ? kOutOfMemory : error);
    record.Cause = record.Reason == jpeg2000::ReasonCode(kJpeg2000DecodingNotStarted) ? attempts.StartFailure() : 0;
    // Out of memory at every scale within less than the budget, for a limit it inherited.
    if (leftBudget < budget && record.Reason == jpeg2000::ReasonCode(kOutOfMemory)) {
        record.Reason = jpeg2000::ReasonCode(kJpeg2000ReaderLimited);
    }
    Answer(record);
}
