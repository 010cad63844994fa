// mosswick-convert IN OUT ITEM [name=value ...]
//
// Converts a picture file without a window, through the same palette items and engines as
// the program with no display: loads IN and fits it as Load Image does (aspect ratio kept),
// applies the given levels, boxes and modes by their state names (ContrastLevel=60,
// DitheringBox=1, SwapMode=3, GridMode=6, AspectRatioOff=1 ...), converts with the palette
// item ITEM and saves OUT (PNG, BMP or JPEG by OUT's ending) as the window saves a file.
// An OUT that is a pipe, a FIFO or a character device (/dev/null, a FIFO made by mkfifo) is
// no file to replace: the picture is written into it as a stream, with no temporary file,
// backup or rename, and a FIFO is waited on until a reader opens it, as `cmd > fifo` waits.
// An OUT that leads to the standard output itself (/dev/stdout, /dev/fd/1, /proc/self/fd/1)
// is written into descriptor 1 as `cmd > x` writes, whatever the descriptor is: a pipe, a
// file, a socket a service manager gave. Any other socket is refused. The line that says
// what was made goes to the error output when the picture went to the standard output; a
// line that cannot be written ends the tool with a failure, as a lost picture does. Links no
// window system.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "dispatch/palette_items.h"
#include "pictures/memory_pages.h"
#include "pictures/numbers.h"
#include "pictures/picture.h"
#include "pictures/safe_write.h"
#include "pictures/working_size.h"
#include "state/effect_boxes.h"
#include "state/state.h"

namespace {

// Memory of a one-shot run. The program state is some 14 MB of planes that a conversion
// touches almost whole, and the pictures, the entry of every pixel and the encoded file take
// a few MB more. Taken in 4 KB pages, every first touch costs a fault, and a run would spend
// more time in them than in the conversion. So, before the state is built (hence the early
// constructor), the state's pages are advised as 2 MB pages and filled in one call, and the
// heap is grown once, advised the same way, for every allocation below 64 MB. All of it is
// advice (pictures/memory_pages.h): where the kernel refuses, the pages come one by one as before.
__attribute__((constructor(101))) void AdviseMemory() {
    AdviseLargePages(&State, sizeof(ProgramState));
    PopulatePages(&State, sizeof(ProgramState));

    constexpr std::size_t kHeap = std::size_t{32} << 20;
    (void)mallopt(M_MMAP_THRESHOLD, 64 << 20);
    (void)mallopt(M_TRIM_THRESHOLD, 128 << 20);
    void* const reserve = std::malloc(kHeap);
    if (reserve == nullptr) return;
    // Only a reserve that came from the heap's end (not from a mapping of its own, as under
    // a sanitizer's allocator) is advised.
    const auto first = reinterpret_cast<std::uintptr_t>(reserve);
    const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (top > first && top - first >= kHeap && top - first <= 2 * kHeap) AdviseLargePages(reserve, top - first);
    std::free(reserve);
}

using Field = std::variant<Int*, Byte*>;

std::map<std::string, Field> Settings() {
    ProgramState& s = State;
    return {
        {"DitheringLevel", &s.DitheringLevel},
        {"ContrastLevel", &s.ContrastLevel},
        {"DarkDifferenceLevel", &s.DarkDifferenceLevel},
        {"RgbEquivalentsLevel", &s.RgbEquivalentsLevel},
        {"PenaltySaturationLevel", &s.PenaltySaturationLevel},
        {"LightLevel", &s.LightLevel},
        {"DominantColorLevel", &s.DominantColorLevel},
        {"ProximityLevel", &s.ProximityLevel},
        {"DitheringBox", &s.DitheringBox},
        {"ContrastBox", &s.ContrastBox},
        {"DarkDifferenceBox", &s.DarkDifferenceBox},
        {"RgbEquivalentsBox", &s.RgbEquivalentsBox},
        {"PenaltySaturationBox", &s.PenaltySaturationBox},
        {"LightBox", &s.LightBox},
        {"DominantColorBox", &s.DominantColorBox},
        {"ProximityBox", &s.ProximityBox},
        {"SwapMode", &s.SwapMode},
        {"GridMode", &s.GridMode},
        {"PixelColorMode", &s.PixelColorMode},
        {"CorruptionLevel", &s.CorruptionLevel},
        {"AspectRatioOff", &s.AspectRatioOff},
        {"ResolutionOriginal", &s.ResolutionOriginal},
        {"DominantCount", &s.DominantCount},
    };
}

// A box byte of an effect: a check box, which is 0 or 1.
bool IsEffectBox(const Field& field) {
    const auto* byte = std::get_if<Byte*>(&field);
    if (byte == nullptr) return false;
    for (const EffectFields& effect : kEffectFields) {
        if (*byte == &(State.*effect.Box)) return true;
    }
    return false;
}

// What the window's save refuses but a shell writes into: a pipe or FIFO, or a character
// device. Folders and block devices are left to the save, which refuses them.
bool IsStream(const struct stat& info) { return S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode); }

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

// Writes `bytes` into the stream `out`, which stat() found as `named`. Opening a FIFO waits
// for its reader. Only the stream stat() found is written: a name swapped for another file in
// between is refused. `toOutput` says whether the stream is the tool's standard output. False
// with the reason in `error`.
bool WriteStream(const std::string& out, const struct stat& named, const std::vector<std::uint8_t>& bytes,
                 bool& toOutput, std::string& error) {
    const int fd = open(out.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0) {
        error = std::strerror(errno);
        close(fd);
        return false;
    }
    if (!SameFile(opened, named)) {
        error = "it was replaced by another file while it was being opened";
        close(fd);
        return false;
    }
    struct stat output {};
    toOutput = fstat(STDOUT_FILENO, &output) == 0 && SameFile(output, opened);
    int failure = WriteAllBytes(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size()) ? 0 : errno;
    if (close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        error = std::strerror(failure);
        return false;
    }
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: mosswick-convert IN OUT ITEM [name=value ...]\n"
                 "  ITEM: a palette item id (3..348) or an Analysis item (1001, 1005, 1007, 1002)\n"
                 "  names: the levels, boxes and modes of the program (ContrastLevel, DitheringBox, SwapMode, ...)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    // A reader that has gone makes a write (of the picture or of the line) fail with EPIPE, a
    // reason to report, instead of ending the tool by the signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string in = argv[1];
    const std::string out = argv[2];
    const Int item = ParseInteger(argv[3]);

    ZeroProgramState();
    SetStartupValues();
    const auto settings = Settings();
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        const auto found = eq == std::string::npos ? settings.end() : settings.find(arg.substr(0, eq));
        if (found == settings.end()) {
            std::fprintf(stderr, "mosswick-convert: unknown setting '%s'\n", arg.c_str());
            return Usage();
        }
        const Int value = ParseInteger(arg.substr(eq + 1));
        if (IsEffectBox(found->second) && value != 0 && value != 1) {
            std::fprintf(stderr, "mosswick-convert: %s: a box is 0 or 1\n", arg.c_str());
            return Usage();
        }
        if (auto* p = std::get_if<Int*>(&found->second)) **p = value;
        else *std::get<Byte*>(found->second) = static_cast<Byte>(value);
    }
    // What the event loop does with the boxes before a conversion, without a window.
    ApplyEffectBoxes(nullptr);

    // Read and fit as Load Image does: the picture is resized while it is decoded.
    PictureSize fileSize;
    if (!ReadImageFileFitted(1, in, FitChooser(State.AspectRatioOff == 0), fileSize)) {
        std::fprintf(stderr, "mosswick-convert: %s: %s\n", in.c_str(), LastImageError().c_str());
        return 1;
    }
    State.FileWidth = fileSize.Width;
    State.FileHeight = fileSize.Height;
    State.ImageAspect = static_cast<float>(static_cast<double>(State.FileWidth) / static_cast<double>(State.FileHeight));
    State.WorkingWidth = QueryImageWidth(1);
    State.WorkingHeight = QueryImageHeight(1);
    State.ImageLoaded = 1;
    State.LastFilePath = in;

    // Start Conversion with ITEM checked, nobody watching: the item's own clears and
    // selectors come with it.
    if (item >= 1000 && item <= 1007) RunAnalysisItem(item, nullptr);
    else if (FindPaletteItem(item) != nullptr) RunPaletteItem(item, nullptr);
    else {
        std::fprintf(stderr, "mosswick-convert: %lld is not a palette item\n", static_cast<long long>(item));
        return 2;
    }
    if (!ImageExists(2)) {
        std::fprintf(stderr, "mosswick-convert: the conversion made no picture\n");
        return 1;
    }
    std::string ending = TakeRightChars(out, 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ImageFormat format = ImageFormatPng;
    if (ending == ".bmp") format = ImageFormatBmp;
    else if (ending == ".jpg" || ending == "jpeg") format = ImageFormatJpeg;
    std::string error;
    bool toOutput = false;
    struct stat named {};
    struct stat output {};
    const bool found = stat(out.c_str(), &named) == 0;
    // A file named as itself is saved as the window saves one, replaced whole, even when it is
    // the standard output too (`mosswick-convert in.jpg x.png 3 > x.png`); through a link
    // (/dev/stdout, /dev/fd/1) it is the descriptor that is meant.
    struct stat link {};
    const bool throughLink = lstat(out.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (found && fstat(STDOUT_FILENO, &output) == 0 && SameFile(named, output) &&
        (throughLink || !S_ISREG(named.st_mode))) {
        // OUT leads to what descriptor 1 is. The descriptor is written itself, not OUT opened
        // again: a socket cannot be opened by its /proc name, and a file opened again would be
        // written from its start, not where `>` or `>>` left the descriptor.
        toOutput = true;
        std::vector<std::uint8_t> bytes;
        bool written = EncodeImageForSave(2, format, bytes, error);
        if (written && !WriteAllBytes(STDOUT_FILENO, reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
            error = std::strerror(errno);
            written = false;
        }
        if (!written) {
            std::fprintf(stderr, "mosswick-convert: %s: %s\n", out.c_str(), error.c_str());
            return 1;
        }
    } else if (found && S_ISSOCK(named.st_mode)) {
        std::fprintf(stderr, "mosswick-convert: %s: it is a socket\n", out.c_str());
        return 1;
    } else if (found && IsStream(named)) {
        // Into a stream as it is: encoded before it is opened, as a save encodes before it
        // touches a file.
        std::vector<std::uint8_t> bytes;
        if (!EncodeImageForSave(2, format, bytes, error) || !WriteStream(out, named, bytes, toOutput, error)) {
            std::fprintf(stderr, "mosswick-convert: %s: %s\n", out.c_str(), error.c_str());
            return 1;
        }
    } else {
        // Saved as the window saves: the old file replaced whole or kept, its permissions and
        // owner kept, a new one made by the umask.
        bool replaced = false;
        if (!WriteImageFileSafely(2, out, format, error, &replaced)) {
            if (replaced) {
                std::fprintf(stderr, "mosswick-convert: %s holds the new picture, but %s\n", out.c_str(),
                             error.c_str());
            } else {
                std::fprintf(stderr, "mosswick-convert: %s: %s\n", out.c_str(), error.c_str());
            }
            return 1;
        }
    }
    const int said = std::fprintf(toOutput ? stderr : stdout, "%s: %lld entries, %lldx%lld\n",
                                  State.PaletteTitle.c_str(), static_cast<long long>(State.PaletteCount),
                                  static_cast<long long>(QueryImageWidth(2)),
                                  static_cast<long long>(QueryImageHeight(2)));
    if (said < 0) {
        if (!toOutput) std::fprintf(stderr, "mosswick-convert: the standard output: %s\n", std::strerror(errno));
        return 1;
    }
    // The line waits in the buffer of the standard output until it is closed here: a full
    // disk or a reader that has gone shows only then. Closing descriptor 1 also tells what a
    // file system reports only at the close of a picture written into it.
    if (std::fclose(stdout) != 0) {
        std::fprintf(stderr, "mosswick-convert: the standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
