// Start-up and end of the program.
#include "app/shell.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>
#if defined(__GLIBC__)  // known once a C library header is in
#include <malloc.h>
#endif

#include "app/embedded_images.h"
#include "app/ids.h"
#include "app/main_window.h"
#include "window/gui.h"
#include "pictures/picture.h"
#include "pictures/textfile.h"
#include "state/state.h"

namespace {

struct DecodedImage {
    Int Number = 0;
    Picture Image;
};

// The 44 interface images decoded from the program's own bytes, not yet stored.
std::vector<DecodedImage> DecodeInterfaceImages() {
    std::vector<DecodedImage> decoded;
    try {
        decoded.reserve(kEmbeddedImageCount);
        for (Int number = ids::kInterfaceImages.First; number <= ids::kInterfaceImages.Last; ++number) {
            for (std::size_t i = 0; i < kEmbeddedImageCount; ++i) {
                if (kEmbeddedImages[i].Number != number) continue;
                DecodedImage image{number, {}};
                std::string error;
                if (DecodePicture(kEmbeddedImages[i].Data, kEmbeddedImages[i].Size, image.Image, error))
                    decoded.push_back(std::move(image));
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // The program's own images are known to decode; only a lack of memory at start can
        // stop one, and then the places of the rest stay empty.
    }
    return decoded;
}

// The decoding runs on a thread of its own while the window system starts, which takes far
// longer; on this thread when no thread can be had.
std::future<std::vector<DecodedImage>> StartDecodingInterfaceImages() {
    try {
        return std::async(std::launch::async, DecodeInterfaceImages);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, DecodeInterfaceImages);
    }
}

// Memory that start-up used for a while (decoding, the copies handed to the views) and freed
// stays with the process inside the heap; the free pages go back to the system.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

void PrepareProgram() {
    ZeroProgramState();
    std::future<std::vector<DecodedImage>> interfaceImages = StartDecodingInterfaceImages();
    StartPlatform();
    // The work tables live inside the state: nothing to allocate.
    RegisterPngEncoder();
    RegisterPngDecoder();
    RegisterJpegEncoder();
    RegisterJpegDecoder();
    RegisterJpeg2000Decoder();
    SetStartupValues();
    for (DecodedImage& image : interfaceImages.get()) SetImage(image.Number, std::move(image.Image));
    ForgetMainWindow();
}

void StartProgram() {
    PrepareProgram();
    RunMainWindow();
}

void EndProgram() {
    ReleasePlatform();
    CloseAllFiles();
    FreeAllImages();
    std::fflush(nullptr);
    std::exit(0);
}

void RunMainWindow() {
    BuildMainWindow();
    ReturnFreedMemory();
    for (;;) {
        RunMainLoopPass();
    }
}
