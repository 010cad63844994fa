// mosswick_bench_photo WIDTH HEIGHT OUT.ppm
//
// Writes the benchmarks' photo at the given size as a binary PPM, for the scripts that time
// other programs on the same picture as the benchmarks (bench/jpeg2000_vs_opj.sh).
#include <cstdio>
#include <cstdlib>

#include "bench_picture.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT OUT.ppm\n", argv[0]);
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
    if (!bench::WritePpm(bench::PhotoOfSize(width, height), argv[3])) {
        std::fprintf(stderr, "%s: %s could not be written\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
