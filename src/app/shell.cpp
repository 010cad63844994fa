// Start-up and end of the program.
#include "app/shell.h"

#include <cstdio>
#include <cstdlib>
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

void LoadInterfaceImages() {
    for (Int number = ids::kInterfaceImages.First; number <= ids::kInterfaceImages.Last; ++number) {
        for (std::size_t i = 0; i < kEmbeddedImageCount; ++i) {
            if (kEmbeddedImages[i].Number == number) {
                // The program's own images are known to decode; only a lack of memory at
                // start could stop one, and then its place stays empty.
                static_cast<void>(LoadEmbeddedImage(number, kEmbeddedImages[i].Data, kEmbeddedImages[i].Size));
                break;
            }
        }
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
    StartPlatform();
    // The work tables live inside the state, zero-filled above; nothing to allocate.
    RegisterPngEncoder();
    RegisterPngDecoder();
    RegisterJpegEncoder();
    RegisterJpegDecoder();
    RegisterJpeg2000Decoder();
    SetStartupValues();
    LoadInterfaceImages();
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
