// mosswick-convert IN OUT ITEM [name=value ...]
//
// Converts a picture file without a window, through the same palette items and engines as
// the program with no display: loads IN and fits it as Load Image does (aspect ratio kept),
// applies the given levels, boxes and modes by their state names (ContrastLevel=60,
// DitheringBox=1, SwapMode=3, GridMode=6, AspectRatioOff=1 ...), converts with the palette
// item ITEM and saves OUT (PNG, BMP or JPEG by OUT's ending) as the window saves a file.
// Links no window system.
#include <malloc.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "dispatch/palette_items.h"
#include "pictures/memory_pages.h"
#include "pictures/numbers.h"
#include "pictures/picture.h"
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
    // Saved as the window saves: the old file replaced whole or kept, its permissions and
    // owner kept, a new one made by the umask.
    std::string error;
    bool replaced = false;
    if (!WriteImageFileSafely(2, out, format, error, &replaced)) {
        if (replaced) {
            std::fprintf(stderr, "mosswick-convert: %s holds the new picture, but %s\n", out.c_str(), error.c_str());
        } else {
            std::fprintf(stderr, "mosswick-convert: %s: %s\n", out.c_str(), error.c_str());
        }
        return 1;
    }
    std::printf("%s: %lld entries, %lldx%lld\n", State.PaletteTitle.c_str(), static_cast<long long>(State.PaletteCount),
                static_cast<long long>(QueryImageWidth(2)), static_cast<long long>(QueryImageHeight(2)));
    return 0;
}
