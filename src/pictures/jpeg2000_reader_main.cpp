// mosswick-read-jpeg2000: decodes one JPEG 2000 file for Mosswick, in a process of its own that
// the kernel holds to the memory budget (jpeg2000_process.cpp starts it). Not meant to be run
// by hand: its descriptors 3, 4 and 5 are the file, the memfd for the picture and the pipe for
// the record; its arguments the pixel limit and the memory budget.
//
// Before OpenJPEG runs, the address space is limited to what the process holds now (VmSize)
// and the budget: whatever OpenJPEG allocates beyond that fails. The picture's memory (the
// memfd, mapped here) is within the budget too. Never above a hard limit already set.
//
// OpenJPEG does not always say that an allocation failed (some of its failures are reported as
// a failed decoding, or not at all), so the program is linked with its allocation functions
// wrapped (-Wl,--wrap, CMakeLists.txt): a failed allocation is noted, and a decoding that fails
// after one is out of memory, whatever OpenJPEG said.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "pictures/jpeg2000_reader.h"
#include "pictures/picture_codecs.h"

#ifndef MOSSWICK_READER_WITHOUT_LIMIT
namespace {
volatile bool g_allocationFailed = false;
}

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* memory, std::size_t size);
int __real_posix_memalign(void** memory, std::size_t alignment, std::size_t size);
void* __real_aligned_alloc(std::size_t alignment, std::size_t size);

void* __wrap_malloc(std::size_t size) {
    void* memory = __real_malloc(size);
    if (memory == nullptr) g_allocationFailed = true;
    return memory;
}
void* __wrap_calloc(std::size_t count, std::size_t size) {
    void* memory = __real_calloc(count, size);
    if (memory == nullptr) g_allocationFailed = true;
    return memory;
}
void* __wrap_realloc(void* memory, std::size_t size) {
    void* moved = __real_realloc(memory, size);
    if (moved == nullptr && size != 0) g_allocationFailed = true;
    return moved;
}
int __wrap_posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
    const int result = __real_posix_memalign(memory, alignment, size);
    if (result == ENOMEM) g_allocationFailed = true;
    return result;
}
void* __wrap_aligned_alloc(std::size_t alignment, std::size_t size) {
    void* memory = __real_aligned_alloc(alignment, size);
    if (memory == nullptr) g_allocationFailed = true;
    return memory;
}
}

bool AllocationFailed() { return g_allocationFailed; }
#else
bool AllocationFailed() { return false; }
#endif

namespace {

using namespace picture_codecs;

// The picture in the memfd: sized, its pages taken at once (so that memory the system cannot
// give is a refusal here, not a fault later), and mapped shared with its pages put in place
// at once.
class SharedTarget final : public jpeg2000::PixelTarget {
public:
    ~SharedTarget() override {
        if (map_ != nullptr) munmap(map_, bytes_);
    }
    std::uint32_t* Allocate(std::int64_t width, std::int64_t height, std::string& error) override {
        bytes_ = static_cast<std::size_t>(width * height) * 4;
        const int fd = jpeg2000::kPictureDescriptor;
        if (ftruncate(fd, static_cast<off_t>(bytes_)) != 0 ||
            (fallocate(fd, 0, 0, static_cast<off_t>(bytes_)) != 0 && errno != EOPNOTSUPP)) {
            error = kOutOfMemory;
            return nullptr;
        }
        void* map = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
        if (map == MAP_FAILED) {
            error = kOutOfMemory;
            return nullptr;
        }
        map_ = map;
        return static_cast<std::uint32_t*>(map);
    }

private:
    void* map_ = nullptr;
    std::size_t bytes_ = 0;
};

#ifndef MOSSWICK_READER_WITHOUT_LIMIT
// The address space this process holds now, from /proc/self/status; 0 when unknown.
std::int64_t AddressSpaceInUse() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) return 0;
    char line[256];
    long long kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmSize: %lld kB", &kib) == 1) break;
    }
    std::fclose(status);
    return static_cast<std::int64_t>(kib) * 1024;
}
#endif

bool LimitAddressSpace(std::int64_t budget) {
#ifdef MOSSWICK_READER_WITHOUT_LIMIT
    // A sanitizer build (CMakeLists.txt): AddressSanitizer reserves terabytes of address space
    // for its shadow memory and cannot run under a limit on it, so the reader runs without.
    (void)budget;
    return true;
#else
    const std::int64_t inUse = AddressSpaceInUse();
    rlimit limit{};
    if (inUse <= 0 || getrlimit(RLIMIT_AS, &limit) != 0) return false;
    rlim_t wanted = static_cast<rlim_t>(inUse + budget);
    if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max) wanted = limit.rlim_max;
    limit.rlim_cur = wanted;
    limit.rlim_max = wanted;
    return setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

bool SendRecord(const jpeg2000::Record& record) {
    const auto* bytes = reinterpret_cast<const char*>(&record);
    std::size_t sent = 0;
    while (sent < sizeof record) {
        const ssize_t n = write(jpeg2000::kRecordDescriptor, bytes + sent, sizeof record - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "%s: started by Mosswick only\n", argv[0]);
        return 2;
    }
    const std::int64_t maxPixels = std::strtoll(argv[1], nullptr, 10);
    const std::int64_t budget = std::strtoll(argv[2], nullptr, 10);
    jpeg2000::Record record;
    record.Magic = jpeg2000::kRecordMagic;
    std::string error;
    if (!LimitAddressSpace(budget)) {
        record.Reason = jpeg2000::ReasonCode(kJpeg2000ReaderMissing);
        return SendRecord(record) ? 0 : 1;
    }
    try {
        // The file, read with pread where the decoding asks; it says when the file ends before
        // its size (cut while it is read).
        FileSource source;
        if (source.AdoptDescriptor(jpeg2000::kFileDescriptor) != FileSource::Open::Ok) {
            record.Reason = jpeg2000::ReasonCode(kNotReadInFull);
            return SendRecord(record) ? 0 : 1;
        }
        SharedTarget target;
        jpeg2000::Decoded decoded;
        if (jpeg2000::Decode(source, maxPixels, budget, target, decoded, error)) {
            record.Ok = 1;
            record.Width = decoded.Width;
            record.Height = decoded.Height;
            record.FileWidth = decoded.FileWidth;
            record.FileHeight = decoded.FileHeight;
        }
    } catch (const std::bad_alloc&) {
        error = kOutOfMemory;
    }
    if (record.Ok == 0) record.Reason = jpeg2000::ReasonCode(AllocationFailed() ? kOutOfMemory : error);
    return SendRecord(record) ? 0 : 1;
}
