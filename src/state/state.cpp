#include "state/state.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "pictures/memory_pages.h"

namespace {
// About 15 MB of planes; static storage keeps them off the stack and out of the executable
// file, and a page of it costs memory only once something is written there.
ProgramState TheState;

// The planes and the padding up to the next member: whole large pages that hold nothing else.
std::byte* PlanesBegin() { return reinterpret_cast<std::byte*>(&TheState.PixelPlanes); }
std::byte* PlanesEnd() { return reinterpret_cast<std::byte*>(&TheState.UsageCount); }

std::size_t PlanesSize() { return static_cast<std::size_t>(PlanesEnd() - PlanesBegin()); }

// Asks the system once for large pages under the planes: a conversion's first writes then
// fault in a few 2 MB pages instead of thousands of small ones.
void AdvisePlanesOnLargePages() {
    static const bool advised = [] {
        AdviseLargePages(PlanesBegin(), PlanesSize());
        return true;
    }();
    (void)advised;
}

// Gives whole pages of the planes back to the system: the state's storage is private
// anonymous memory, which reads as zero at the next touch. False when the system refused.
bool ReleasePlanePages(std::byte* begin, std::byte* end) {
    return ReleasePages(begin, static_cast<std::size_t>(end - begin));
}

void ZeroOrRelease(std::byte* begin, std::byte* end, bool resident) {
    if (begin == end) return;
    // A page that is not in memory holds nothing yet, or was written and then moved out to
    // swap: releasing it is right either way and writes nothing.
    if (resident || !ReleasePlanePages(begin, end)) std::memset(begin, 0, static_cast<std::size_t>(end - begin));
}

// Zeroes whole pages: those in memory are written (a conversion is about to use them again),
// the others are released.
void ZeroWholePages(std::byte* begin, std::byte* end) {
    const std::size_t page = SmallPageSize();
    std::array<unsigned char, 512> inMemory{};
    while (begin < end) {
        const std::size_t pages = std::min(inMemory.size(), static_cast<std::size_t>(end - begin) / page);
        if (pages == 0) break;
        const std::size_t bytes = pages * page;
        if (mincore(begin, bytes, inMemory.data()) != 0) {
            std::memset(begin, 0, bytes);
        } else {
            std::size_t run = 0;
            for (std::size_t i = 1; i <= pages; ++i) {
                const bool resident = (inMemory[run] & 1) != 0;
                if (i == pages || ((inMemory[i] & 1) != 0) != resident) {
                    ZeroOrRelease(begin + run * page, begin + i * page, resident);
                    run = i;
                }
            }
        }
        begin += bytes;
    }
}

}  // namespace

ProgramState& State = TheState;

void ZeroProgramState() {
    // Rebuilt in place (a temporary of this size would not fit on the stack), default-initialised
    // so that nothing writes the planes; their pages are released instead.
    std::destroy_at(&TheState);
    ::new (static_cast<void*>(&TheState)) ProgramState;
    AdvisePlanesOnLargePages();
    if (!ReleasePlanePages(PlanesBegin(), PlanesEnd())) std::memset(PlanesBegin(), 0, PlanesSize());
}

void ZeroWorkPlanes(void* begin, std::size_t size) {
    auto* first = static_cast<std::byte*>(begin);
    auto* last = first + size;
    const auto address = [](const std::byte* p) { return reinterpret_cast<std::uintptr_t>(p); };
    // A range that ends with the last plane of a set takes the set's padding along.
    for (PlaneSet* set : {&TheState.PixelPlanes, &TheState.OutputPlanes, &TheState.FilterPlanes}) {
        if (last == reinterpret_cast<std::byte*>(&set->Blue + 1) && first >= PlanesBegin()) {
            last = reinterpret_cast<std::byte*>(set + 1);
            size = static_cast<std::size_t>(last - first);
        }
    }
    const bool inside = address(first) >= address(PlanesBegin()) && address(last) <= address(PlanesEnd());
    const std::uintptr_t page = SmallPageSize();
    const std::uintptr_t pagesBegin = (address(first) + page - 1) / page * page;
    const std::uintptr_t pagesEnd = address(last) / page * page;
    if (!inside || pagesBegin >= pagesEnd) {
        std::memset(first, 0, size);
        return;
    }
    auto* whole = first + (pagesBegin - address(first));
    auto* wholeEnd = first + (pagesEnd - address(first));
    std::memset(first, 0, static_cast<std::size_t>(whole - first));
    ZeroWholePages(whole, wholeEnd);
    std::memset(wholeEnd, 0, static_cast<std::size_t>(last - wholeEnd));
}

void ZeroAllWorkPlanes() { ZeroWorkPlanes(PlanesBegin(), PlanesSize()); }

void SetStartupValues() {
    State.MainWindowX = -1;
    State.MainWindowY = -1;
    State.MainWindowWidth = 1027;
    State.MainWindowHeight = 515;
    State.ContrastLevel = 38;
    State.LightLevel = 38;
    State.DitheringLevel = 1;
    State.DarkDifferenceLevel = 1;
    State.RgbEquivalentsLevel = 1;
    State.PenaltySaturationLevel = 1;
    State.DominantColorLevel = 0;
    State.ProximityLevel = 0;
    State.SwapMode = 1;
    State.GridMode = 1;
    State.PixelColorMode = 1;
    State.CorruptionLevel = 0;
    State.AspectRatioOff = 0;
    State.ResolutionOriginal = 0;
}
