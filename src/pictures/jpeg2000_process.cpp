// A JPEG 2000 file decoded in a child process: the reader program (jpeg2000_reader_main.cpp)
// started beside this one, held by the kernel to the memory budget.
//
// Why a program of its own and not a fork of this process: a fork of a multi-threaded
// process (Qt's, with its threads) may use none of the locks another thread held at the fork
// (malloc's, OpenJPEG's) in the child, and copying the page tables of a large process costs
// time with its size. posix_spawn starts the small reader program without copying anything
// (glibc clones with the memory shared, as vfork does, and executes at once), and the reader
// starts small, so the limit it sets on its address space is the budget, exactly.
//
// Descriptors: the file (the caller's, read only), a memfd for the picture and a pipe for the
// result record, each made here O_CLOEXEC and put at 3, 4 and 5 in the child only. The
// picture comes back in the memfd, never through the pipe; the record is read to the pipe's
// end, which comes when the child closes it (right after its record) or ends, and the child
// is reaped once its picture is taken. Nothing of the child's can end this process: it
// writes nothing to it (no SIGPIPE), and it is waited for by its own id.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "pictures/jpeg2000_reader.h"
#include "pictures/picture_codecs.h"

namespace picture_codecs {
namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The reader's environment: none. Nothing of the caller's changes how it reads
// (OPJ_NUM_THREADS, which OpenJPEG reads, among others: the reader sets its threads itself).
// glibc's malloc is not told to ask for large pages either (the tunable glibc.malloc.hugetlb):
// with the decoding on several threads their faults come side by side, and after another
// program's memory was freed the system's search for large pages made a load of a lossy
// 8000 by 6000 photo half as slow again (1.4 s against 0.9 s on small pages).
constexpr const char* kReaderEnvironment[] = {nullptr};

// Starts `program` with the three descriptors at their places; its id, or -1 with the
// system's reason in `failure`.
pid_t StartReader(const std::string& program, int file, int picture, int record, std::int64_t maxPixels,
                  std::int64_t budget, PictureSize fitted, int& failure) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if ((failure = posix_spawn_file_actions_init(&actions)) != 0) return -1;
    if ((failure = posix_spawnattr_init(&attributes)) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // In the child: each descriptor first copied above all three (so that no copy lands on a
    // descriptor still to be copied), then to its place, without O_CLOEXEC.
    const int above = std::max({file, picture, record, jpeg2000::kRecordDescriptor}) + 1;
    const int sources[3] = {file, picture, record};
    const int places[3] = {jpeg2000::kFileDescriptor, jpeg2000::kPictureDescriptor, jpeg2000::kRecordDescriptor};
    bool ready = true;
    for (int i = 0; i < 3; ++i) ready = ready && posix_spawn_file_actions_adddup2(&actions, sources[i], above + i) == 0;
    for (int i = 0; i < 3; ++i) ready = ready && posix_spawn_file_actions_adddup2(&actions, above + i, places[i]) == 0;
    for (int i = 0; i < 3; ++i) ready = ready && posix_spawn_file_actions_addclose(&actions, above + i) == 0;
    // Every signal at its default and none blocked, whatever this process's threads do.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ready = ready && posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
            posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    const std::string pixels = std::to_string(maxPixels);
    const std::string bytes = std::to_string(budget);
    const std::string parent = std::to_string(getpid());
    const std::string fittedWidth = std::to_string(fitted.Width);
    const std::string fittedHeight = std::to_string(fitted.Height);
    char* const arguments[] = {const_cast<char*>(program.c_str()),      const_cast<char*>(pixels.c_str()),
                               const_cast<char*>(bytes.c_str()),        const_cast<char*>(parent.c_str()),
                               const_cast<char*>(fittedWidth.c_str()), const_cast<char*>(fittedHeight.c_str()),
                               nullptr};
    pid_t child = -1;
    failure = ready ? posix_spawn(&child, program.c_str(), &actions, &attributes, arguments,
                                  const_cast<char* const*>(kReaderEnvironment))
                    : ENOMEM;  // what the set-up calls fail for
    if (failure != 0) child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// A reason with the system's words for `cause` (an errno) after it in brackets, where it has
// any.
std::string WithCause(const char* reason, int cause) {
    const char* words = cause > 0 ? strerrordesc_np(cause) : nullptr;
    return words != nullptr ? std::string(reason) + " (" + words + ")" : std::string(reason);
}

// A reason with the name of `signal` after it in brackets.
std::string WithSignal(const char* reason, int signal) {
    const char* name = sigabbrev_np(signal);
    return name != nullptr ? std::string(reason) + " (SIG" + name + ")" : std::string(reason);
}

// Whether `signal` is one a process gets for its own fault (a crash), not one sent to stop it.
bool IsCrash(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGABRT;
}

// What the child's pipe held when it ended: a record of this version, one of another
// version, or none (nothing, or not a whole record).
enum class Answer { Record, OtherVersion, None };

// The child's record, read to the pipe's end (past a record too, whatever the child sends).
Answer ReadRecord(int fd, jpeg2000::Record& record) {
    char buffer[sizeof record + 64];
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer + std::min(got, sizeof record), sizeof buffer - std::min(got, sizeof record));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    std::uint32_t head[2] = {0, 0};  // the magic and the version, first in every version
    if (got < sizeof head) return Answer::None;
    std::memcpy(head, buffer, sizeof head);
    if (head[0] != jpeg2000::kRecordMagic) return Answer::None;
    if (head[1] != jpeg2000::kRecordVersion) return Answer::OtherVersion;
    if (got != sizeof record) return Answer::None;
    std::memcpy(&record, buffer, sizeof record);
    return Answer::Record;
}

// Waits for the child to end; the signal that ended it, or 0 (it exited, or was reaped
// elsewhere, SIGCHLD being ignored by this process).
int Reap(pid_t child) {
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, 0);
        if (done == child) return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        if (done < 0 && errno == EINTR) continue;
        return 0;
    }
}

// The picture in the memfd, handed to the sink row by row from a read-only mapping.
bool FeedShared(int fd, const jpeg2000::Record& record, RowSink& sink, std::string& error, std::int64_t maxPixels) {
    if (!CheckPictureSize(record.Width, record.Height, maxPixels, error)) return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(record.Width * record.Height) * 4;
    struct stat info {};
    if (fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) < bytes) {
        error = kDamaged;
        return false;
    }
    // Its pages put in place at once: one call, not a fault for each page as it is read.
    void* map = mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) {
        // This process's own want: under a limit on its address space, that limit's.
        rlimit limit{};
        const bool limited = errno == ENOMEM && getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
        error = limited ? kJpeg2000ReaderLimited : kOutOfMemory;
        return false;
    }
    const auto* pixels = static_cast<const std::uint32_t*>(map);
    if (record.FileWidth > 0 && record.FileHeight > 0) sink.DeclareFileSize(record.FileWidth, record.FileHeight);
    const bool begun = sink.Begin(record.Width, record.Height, error);
    for (std::int64_t y = 0; begun && y < record.Height; ++y) {
        sink.Take(pixels + y * record.Width, static_cast<std::size_t>(record.Width));
    }
    munmap(map, static_cast<std::size_t>(bytes));
    return begun;
}

}  // namespace

const std::string& Jpeg2000ReaderProgram() {
    static const std::string program = [] {
        char path[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return std::string(kJpeg2000ReaderName);  // not found: starting it fails
        std::string self(path, static_cast<std::size_t>(n));
        const std::size_t slash = self.rfind('/');
        return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + kJpeg2000ReaderName;
    }();
    return program;
}

bool ReadJpeg2000File(int fd, const std::string& program, RowSink& sink, std::string& error, std::int64_t maxPixels,
                      std::int64_t memoryBudget, PictureSize fitted, Jpeg2000ReaderReport* report) {
    Descriptor picture(memfd_create("mosswick-jpeg2000-picture", MFD_CLOEXEC));
    int ends[2] = {-1, -1};
    if (picture.Get() < 0 || pipe2(ends, O_CLOEXEC) != 0) {
        error = WithCause(kJpeg2000ReaderMissing, errno);
        return false;
    }
    Descriptor recordIn(ends[0]);
    Descriptor recordOut(ends[1]);
    int failure = 0;
    const pid_t child =
        StartReader(program, fd, picture.Get(), recordOut.Get(), maxPixels, memoryBudget, fitted, failure);
    recordOut.Close();  // the pipe ends when the child closes it or ends
    if (child < 0) {
        error = WithCause(kJpeg2000ReaderMissing, failure);
        return false;
    }
    jpeg2000::Record record;
    const Answer answer = ReadRecord(recordIn.Get(), record);
    recordIn.Close();
    if (answer == Answer::Record) {
        if (report != nullptr) *report = {record.Budget, record.Decodings};
        // The reader closes the pipe before it ends: the picture is taken while the system
        // takes its memory back, and it is reaped after.
        bool ok = false;
        if (record.Ok == 0) error = WithCause(jpeg2000::ReasonText(record.Reason), record.Cause);
        else ok = FeedShared(picture.Get(), record, sink, error, maxPixels);
        (void)Reap(child);
        return ok;
    }
    // No record of this version: how the reader ended says why. SIGKILL is what the system's
    // out-of-memory killer sends; a crash signal, the reader's crash on what the file holds;
    // any other, someone stopping the reading.
    const int signal = Reap(child);
    if (answer == Answer::OtherVersion) error = kJpeg2000ReaderOtherVersion;
    else if (signal == SIGKILL) error = kJpeg2000ReaderStopped;
    else if (IsCrash(signal)) error = kDamaged;
    else if (signal != 0) error = WithSignal(kJpeg2000ReaderInterrupted, signal);
    else error = kJpeg2000ReaderSilent;
    return false;
}

}  // namespace picture_codecs
