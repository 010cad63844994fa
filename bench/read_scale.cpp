// mosswick_bench_scale FILE
//
// Reads a picture file whole, as the program reads one, and prints the size of the picture it
// got and the size of the file's own picture ("WIDTH HEIGHT FILE_WIDTH FILE_HEIGHT"): a large
// JPEG or JPEG 2000 is read at a reduced scale, and the scripts that time its loads against
// other programs (bench/jpeg2000_vs_opj.sh) compare them at that scale.
#include <cstdio>

#include "pictures/picture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    if (!ReadImageFile(1, argv[1])) {
        std::fprintf(stderr, "%s: %s %s\n", argv[0], argv[1], LastImageError().c_str());
        return 1;
    }
    const Picture* picture = GetNativeImageHandle(1);
    const long long width = picture->Width, height = picture->Height;
    const long long fileWidth = picture->FileWidth > 0 ? picture->FileWidth : width;
    const long long fileHeight = picture->FileHeight > 0 ? picture->FileHeight : height;
    std::printf("%lld %lld %lld %lld\n", width, height, fileWidth, fileHeight);
    return 0;
}
