// Load Image with files that are broken, hostile or not files at all: each gives a notice
// that names the file and the reason, and the program goes on with the picture it had.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <random>
#include <string>

#include "files/files_fixture.h"

namespace {

using driver::Control;
using fixtures::Bytes;

// Keeps the first `size` bytes. `size` must not exceed `bytes.size()`, which each caller's halving
// or subtraction of 10 bytes ensures.
Bytes Cut(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size)); }

// A failed encode is recorded by EXPECT_TRUE without stopping the test, and the bytes, possibly
// empty, are still returned.
Bytes Encoded(const Picture& picture, ImageFormat format) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(EncodePicture(picture, format, bytes, error)) << error;
    return bytes;
}

// The header claims `width` by `height`, but only two stored rows of six bytes follow. So the
// reader's verdict on each claim rests on the header's size fields alone.
Bytes BmpClaiming(std::int32_t width, std::int32_t height) {
    fixtures::BmpSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.StoredRows.assign(2, Bytes(6, 0x80));
    return fixtures::MakeBmp(spec);
}

// A BMP whose pixels are a PNG file inside it (compression 5).
Bytes BmpOfEmbeddedPng() {
    // With 0 bits per pixel and compression 5, the pixel data is the 16 by 16 PNG's bytes as they
    // stand. The expected notice names this kind instead of calling it damaged.
    fixtures::BmpSpec spec;
    spec.Width = 16;
    spec.Height = 16;
    spec.BitsPerPixel = 0;
    spec.Compression = 5;
    spec.PixelData = Encoded(fixtures::NoisyPicture(16, 16, 4), ImageFormatPng);
    return fixtures::MakeBmp(spec);
}

// A real JPEG whose frame header is changed to claim another size.
Bytes JpegClaiming(std::uint16_t width, std::uint16_t height) {
    Bytes bytes = Encoded(fixtures::SmoothPicture(16, 16), ImageFormatJpeg);
    // Scanning starts after the two-byte start-of-image marker, and `i + 8 < size` keeps the width
    // bytes in range. After 0xFF 0xC0/0xC2 come a two-byte length and a precision byte, so the
    // height is at i+5..i+6 and the width at i+7..i+8, big-endian. Only the first frame header is
    // changed.
    for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return bytes;
}

// A real JPEG whose frame header is changed to another kind: `type` is the frame marker
// (0xC1 extended, 0xC3 lossless), `precision` the bits of a sample.
Bytes JpegOfKind(std::uint8_t type, std::uint8_t precision) {
    Bytes bytes = Encoded(fixtures::SmoothPicture(16, 16), ImageFormatJpeg);
    // Only a baseline 0xC0 header is rewritten. Its marker byte becomes `type` and its precision
    // byte at i+4 becomes `precision`, while the sizes and the coded data stay as encoded.
    for (std::size_t i = 2; i + 4 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 1] = type;
            bytes[i + 4] = precision;
            break;
        }
    }
    return bytes;
}

// The fixed seed gives every run the same bytes, and each 32-bit draw keeps only its low eight
// bits.
Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

class BadPictures : public FilesTest {};

TEST_F(BadPictures, EachGivesItsNoticeAndTheProgramKeepsItsPicture) {
    const char* damaged = "is damaged or truncated";
    const char* tooLarge = "is larger than 100 million pixels";
    const char* notPicture = "is not a picture Mosswick can read";

    const Bytes png = Encoded(fixtures::NoisyPicture(64, 64, 1), ImageFormatPng);
    const Bytes jpeg = Encoded(fixtures::NoisyPicture(64, 64, 2), ImageFormatJpeg);
    const Bytes bmp = Encoded(fixtures::NoisyPicture(64, 64, 3), ImageFormatBmp);
    std::vector<std::int32_t> samples(3 * 32 * 32);
    // There is one sample for each of 3 components of 32 by 32. Values wrap at 256: i = 1 gives
    // 7919 % 256 = 239, and i = 2 gives 15838 % 256 = 222.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int32_t>(i * 7919 % 256);
    const Bytes j2k = fixtures::MakeJpeg2000(32, 32, 3, 8, samples);

    struct Case {
        std::string Name;
        Bytes Data;
        const char* Reason;  // nullptr: any reason
    };
    // The bad BMP claims get different reasons. A width of -5 is damaged, while INT32_MAX on
    // either side, or a height of INT32_MIN whose magnitude does not fit in int32, is too large.
    std::vector<Case> cases = {
        {"truncated.png", Cut(png, png.size() / 2), damaged},
        {"truncated.jpg", Cut(jpeg, jpeg.size() / 2), damaged},
        {"truncated.bmp", Cut(bmp, bmp.size() - 10), damaged},
        {"truncated-j2k.jpeg", Cut(j2k, j2k.size() / 2), damaged},
        {"negative-width.bmp", BmpClaiming(-5, 2), damaged},
        {"huge-width.BMP", BmpClaiming(INT32_MAX, 2), tooLarge},
        {"huge-height.bmp", BmpClaiming(2, INT32_MAX), tooLarge},
        {"most-negative-height.bmp", BmpClaiming(2, INT32_MIN), tooLarge},
        {"embedded-png.bmp", BmpOfEmbeddedPng(),
         "embedded-png.bmp is a BMP compressed with embedded PNG data, which Mosswick cannot read"},
        {"claims-100000-by-100000.png", fixtures::MakePngClaimingSize(100000, 100000), tooLarge},
        {"claims-60000-by-60000.jpg", JpegClaiming(60000, 60000), tooLarge},
        // Well-formed kinds that are not read are named, not called damaged.
        {"lossless.jpg", JpegOfKind(0xC3, 8), "is a lossless JPEG, which Mosswick cannot read"},
        {"12-bit.jpg", JpegOfKind(0xC1, 12), "is a 12-bit JPEG, which Mosswick cannot read"},
        {"zero-bytes.png", {}, "is empty"},
        {"zero-bytes.JPG", {}, "is empty"},
        {"zero-bytes.bmp", {}, "is empty"},
    };
    // Each ending, in both cases, gets its own seed, and the same reason is expected whatever the
    // name suggests.
    unsigned seed = 1;
    for (const char* ending : {".png", ".PNG", ".jpg", ".JPG", ".jpeg", ".JPEG", ".bmp", ".BMP"}) {
        cases.push_back({std::string("random") + ending, RandomBytes(3000, seed++), notPicture});
    }
    // These files are written before the last two cases are added, so folder.png becomes a
    // directory and missing.jpg is never created.
    for (const Case& c : cases) fixtures::WriteFile(P(c.Name), c.Data);
    std::filesystem::create_directory(P("folder.png"));
    cases.push_back({"folder.png", {}, "is a folder, not a picture file"});
    cases.push_back({"missing.jpg", {}, "cannot be opened"});

    // Loads the 300 by 200 picture that every case is checked against.
    FirstPicture first;
    ASSERT_NO_FATAL_FAILURE(LoadFirstPicture(first));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared each time, so the count sees only this load's notice.
        driver::ClearShownDialogs();
        LoadImage(P(c.Name));
        const auto notices = Notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].Title, "LOAD Image");
        EXPECT_NE(notices[0].Text.find(P(c.Name)), std::string::npos) << notices[0].Text;
        if (c.Reason) {
            EXPECT_NE(notices[0].Text.find(c.Reason), std::string::npos) << notices[0].Text;
        }

        // A refused load changes no state: the sizes, image 1's pixels and controls 1, 199 and 200
        // stay as the first load left them.
        EXPECT_EQ(State.ImageLoaded, 1);
        EXPECT_EQ(State.FileWidth, 300);
        EXPECT_EQ(State.FileHeight, 200);
        EXPECT_EQ(State.WorkingWidth, 300);
        EXPECT_EQ(State.WorkingHeight, 200);
        ASSERT_TRUE(ImageExists(1));
        EXPECT_EQ(GetNativeImageHandle(1)->Pixels, first.Image.Pixels);
        EXPECT_EQ(Control(1).Width, 304);
        EXPECT_EQ(Control(199).Text, first.SizeField);
        EXPECT_EQ(Control(200).Text, first.PathField);
    }

    // The program goes on working: the next good picture loads.
    driver::ClearShownDialogs();
    // 1024 by 768 fits to 512 by 383, the same single-precision result FitWorkingSize gives.
    WritePicture(P("after.bmp"), fixtures::SmoothPicture(1024, 768), ImageFormatBmp);
    LoadImage(P("after.bmp"));
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(Control(199).Text, " O/R:  1024x768 / 512x383");
    EXPECT_EQ(QueryImageWidth(1), 512);
}

// With no picture yet, a refused load leaves the program with nothing loaded.
TEST_F(BadPictures, ABrokenFirstLoadLeavesNothingLoaded) {
    fixtures::WriteFile(P("broken.png"), RandomBytes(100, 99));
    LoadImage(P("broken.png"));
    // Lets the menu and the controls follow the state before they are checked.
    RunPasses();
    EXPECT_EQ(Notices().size(), 1u);
    EXPECT_EQ(State.ImageLoaded, 0);
    EXPECT_FALSE(ImageExists(1));
    EXPECT_EQ(State.FileWidth, 0);
    EXPECT_EQ(State.WorkingWidth, 0);
    EXPECT_TRUE(Shown(9996));
    EXPECT_TRUE(driver::MenuItemGreyed(26)) << "no conversion on a missing picture";
}

}  // namespace
