// mosswick_bench_load FILE
// mosswick_bench_load --scale FILE
//
// For the scripts that time Mosswick's loads against other programs (bench/jpeg2000_vs_opj.sh):
// the first form loads a picture file as Load Image does (decoded and fitted into the working
// size) and prints the time that took in milliseconds; the second reads it whole, as the
// program reads one, and prints the size of the picture it got and the size of the file's own
// picture ("WIDTH HEIGHT FILE_WIDTH FILE_HEIGHT"): a large JPEG or JPEG 2000 is read at a
// reduced scale, and the scripts compare at that scale.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "pictures/picture.h"
#include "pictures/working_size.h"

int main(int argc, char** argv) {
    const bool scale = argc == 3 && std::strcmp(argv[1], "--scale") == 0;
    if (argc != 2 && !scale) {
        std::fprintf(stderr, "usage: %s [--scale] FILE\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    if (!scale) {
        const auto start = std::chrono::steady_clock::now();
        PictureSize size;
        if (!ReadImageFileFitted(1, path, FitChooser(true), size)) {
            std::fprintf(stderr, "%s: %s %s\n", argv[0], path, LastImageError().c_str());
            return 1;
        }
        const auto end = std::chrono::steady_clock::now();
        std::printf("%.0f\n", std::chrono::duration<double, std::milli>(end - start).count());
        return 0;
    }
    if (!ReadImageFile(1, path)) {
        std::fprintf(stderr, "%s: %s %s\n", argv[0], path, LastImageError().c_str());
        return 1;
    }
    const Picture* picture = GetNativeImageHandle(1);
    const long long width = picture->Width, height = picture->Height;
    const long long fileWidth = picture->FileWidth > 0 ? picture->FileWidth : width;
    const long long fileHeight = picture->FileHeight > 0 ? picture->FileHeight : height;
    std::printf("%lld %lld %lld %lld\n", width, height, fileWidth, fileHeight);
    return 0;
}
