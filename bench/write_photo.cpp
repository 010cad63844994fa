// mosswick_bench_photo WIDTH HEIGHT OUT.ppm
// mosswick_bench_photo WIDTH HEIGHT OUT.pgm
//
// Writes the benchmarks' photo at the given size as a binary PPM, or its grey as a binary PGM
// for a name ending in .pgm, for the scripts that time other programs on the same picture as
// the benchmarks (bench/jpeg2000_vs_opj.sh).
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bench_picture.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT OUT.ppm|OUT.pgm\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long long width = std::strtoll(argv[1], &end, 10);
    const bool widthRead = *end == '\0';
    const long long height = std::strtoll(argv[2], &end, 10);
    if (!widthRead || *end != '\0' || !PictureSizeWithin(width, height)) {
        std::fprintf(stderr, "%s: a size of %s by %s cannot be made\n", argv[0], argv[1], argv[2]);
        return 2;
    }
    const bool grey = std::string_view(argv[3]).ends_with(".pgm");
    if (!bench::WritePpm(bench::PhotoOfSize(width, height), argv[3], grey)) {
        std::fprintf(stderr, "%s: %s could not be written\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
