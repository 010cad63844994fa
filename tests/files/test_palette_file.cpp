// The palette text file: Save Current Palette writes it, Load Palette reads it into the
// current and the custom palette and makes "Custom palette" the chosen item.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "files/files_fixture.h"
#include "pictures/numbers.h"

namespace {

namespace fs = std::filesystem;
using Entry = std::array<Int, 3>;

// The program's own form of a palette file.
std::string PaletteText(const std::vector<Entry>& entries, const std::string& end = "\r\n") {
    // The count line and an empty line come first, then three value lines and an empty line per
    // entry; 16 entries make 2+16*4=66 lines. The end parameter lets tests build LF and CR forms.
    std::string text = std::to_string(entries.size()) + end + end;
    for (const Entry& e : entries) text += std::to_string(e[0]) + end + std::to_string(e[1]) + end + std::to_string(e[2]) + end + end;
    return text;
}

// Builds deterministic entries from a count and a seed, with each value taken modulo 256 so that
// it lies in 0..255. For seed 1 and index 0, k is 11 and the entry is {11, 80, 148}.
std::vector<Entry> SomeEntries(std::size_t n, unsigned seed) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < n; ++i) {
        const Int k = static_cast<Int>(i * 37 + seed * 11);
        entries.push_back({k % 256, (k * 7 + 3) % 256, (k * 13 + 5) % 256});
    }
    return entries;
}

class PaletteFile : public FilesTest {
protected:
    // A loaded picture: Save Current Palette needs one.
    void LoadAPicture() {
        WritePicture(P("source.png"), fixtures::SmoothPicture(32, 24));
        LoadImage(P("source.png"));
        ASSERT_EQ(State.ImageLoaded, 1);
        // Clears the dialogs from the image load so that later checks of Notices and ShownOf see
        // only the palette command's dialogs.
        driver::ClearShownDialogs();
    }
    // What a conversion leaves in the current palette.
    static void PretendPalette(const std::vector<Entry>& entries) {
        // Rows and colour columns of PaletteTable start at 1, so entry i goes to row i+1, columns
        // 1 to 3; column 0 is not written here.
        State.PaletteCount = static_cast<Int>(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            for (int c = 0; c < 3; ++c) State.PaletteTable[i + 1][static_cast<std::size_t>(c + 1)] = entries[i][static_cast<std::size_t>(c)];
        }
        State.PalettePresent = 1;
        RunPasses();  // the menu makes Save Current Palette available
    }
    // Reads back rows 1..PaletteCount in the {r,g,b} form that SomeEntries produces, so the two
    // can be compared directly.
    static std::vector<Entry> CurrentPalette() {
        std::vector<Entry> entries;
        for (Int i = 1; i <= State.PaletteCount; ++i) {
            entries.push_back({State.PaletteTable[i][1], State.PaletteTable[i][2], State.PaletteTable[i][3]});
        }
        return entries;
    }
    // Does the same for the custom palette, bounded by CustomPaletteCount.
    static std::vector<Entry> CustomPalette() {
        std::vector<Entry> entries;
        for (Int i = 1; i <= State.CustomPaletteCount; ++i) {
            entries.push_back({State.CustomPalette[i][1], State.CustomPalette[i][2], State.CustomPalette[i][3]});
        }
        return entries;
    }
};

// Sixteen entries give 66 CR LF line ends. The save dialog shows ".TXT" as its text, and with a
// new name no overwrite question is asked.
TEST_F(PaletteFile, SavingWritesTheCountAnEmptyLineAndFourLinesPerEntry) {
    LoadAPicture();
    const std::vector<Entry> entries = SomeEntries(16, 1);
    PretendPalette(entries);
    RunPasses();
    EXPECT_FALSE(driver::MenuItemGreyed(100));
    // The typed name has no extension, so the file written is pal.txt.
    SavePalette(P("pal"));

    const std::string text = ReadText(P("pal.txt"));
    EXPECT_EQ(text, PaletteText(entries)) << "every line ends in CR LF";
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 66u);
    // The first LF must directly follow the CR of the first CR LF pair.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "no bare LF";
    const auto saves = ShownOf("save");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].Title, "SAVE Palette");
    EXPECT_EQ(saves[0].Text, ".TXT");
    EXPECT_TRUE(Questions().empty());
}

// ".txt" is added only when the typed name lacks it. For an existing file the question gives only
// the file name: No keeps the old contents and Yes writes the palette. A missing folder gives one
// notice naming the full path with .txt added. An empty name is a cancel and clears LastFilePath.
TEST_F(PaletteFile, SavingAppendsTxtOnlyWhenMissingAndAsksBeforeOverwriting) {
    LoadAPicture();
    PretendPalette(SomeEntries(3, 2));
    SavePalette(P("typed.txt"));
    EXPECT_TRUE(fs::exists(P("typed.txt")));
    EXPECT_FALSE(fs::exists(P("typed.txt.txt")));

    WriteText(P("old.txt"), "old");
    SavePalette(P("old"), {false});
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0].Title, "Overwrite file?");
    EXPECT_EQ(Questions()[0].Text, "File old.txt already exists. Overwrite existing file?");
    EXPECT_EQ(ReadText(P("old.txt")), "old");
    SavePalette(P("old"), {true});
    EXPECT_EQ(ReadText(P("old.txt")), PaletteText(SomeEntries(3, 2)));

    driver::ClearShownDialogs();
    SavePalette(P("missing-folder/pal"), {});
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_NE(Notices()[0].Text.find(P("missing-folder/pal.txt")), std::string::npos);

    SavePalette("");  // cancel
    EXPECT_TRUE(State.LastFilePath.empty());
}

// Every case starts from the same state: a native size of 320x200, an earlier title, all 512 rows
// set to {0,9,9,9} and item 3 checked. After the load, the case's entries are in both the current
// and the custom palette and the rows past them are zeroed. Item 65 alone is checked, the native
// size becomes 1024x768 and the title is kept.
TEST_F(PaletteFile, TheReaderTakesEveryFormTheFileMayHave) {
    const std::vector<Entry> two = {{255, 0, 17}, {1, 2, 3}};
    std::string fiveHundredTwelve;
    // 512 entries of 1,2,3, enough for the cases whose count is clamped to 512.
    for (std::size_t i = 0; i < 512; ++i) fiveHundredTwelve += "1\n2\n3\n\n";
    struct Case {
        const char* Name;
        std::string Text;
        Int Count;
        std::vector<Entry> Expected;  // empty: not compared entry by entry
    };
    // The count is clamped to 1..512: 0 and -5 read one entry, while 1000 and a saturated 30-digit
    // value read 512. A value may have leading blanks, a sign, decimal digits, "$" hex or "%"
    // binary, and reading stops at the first other character, so " \t+12abc" is 12. The zero-byte
    // case passes its length, 10, to keep the embedded zeros.
    const Case cases[] = {
        {"CR LF", PaletteText(two), 2, two},
        {"LF", PaletteText(two, "\n"), 2, two},
        {"CR", PaletteText(two, "\r"), 2, two},
        {"zero bytes end lines", std::string("1\0\0" "4\0" "5\0" "6\0", 10), 1, {{4, 5, 6}}},
        {"no line end at the end", "1\r\n\r\n7\r\n8\r\n9", 1, {{7, 8, 9}}},
        {"hex, binary, blanks, signs and trailing text",
         "1\n\n$ff\n%1010\n \t+12abc\n\n", 1, {{255, 10, 12}}},
        {"a value line without digits reads 0", "1\n\nnone\n\n$\n\n", 1, {{0, 0, 0}}},
        {"skipped lines need not be empty", "2\nskip me\n1\n2\n3\n99\n4\n5\n6\nanything\n", 2, {{1, 2, 3}, {4, 5, 6}}},
        {"lines after the last entry are not read", "1\n\n1\n2\n3\n\n300\n-1\nrubbish\n", 1, {{1, 2, 3}}},
        {"N of 0 reads one entry", "0\n\n10\n20\n30\n\n", 1, {{10, 20, 30}}},
        {"a negative N reads one entry", "-5\n\n10\n20\n30\n\n", 1, {{10, 20, 30}}},
        {"N in hex", "$2\n\n1\n2\n3\n\n4\n5\n6\n\n", 2, {{1, 2, 3}, {4, 5, 6}}},
        {"N of 1000 reads 512 entries", "1000\n\n" + fiveHundredTwelve, 512, {}},
        {"an N of 30 digits saturates and reads 512 entries", "123456789012345678901234567890\n\n" + fiveHundredTwelve, 512, {}},
        {"a UTF-8 byte-order mark is skipped", "\xEF\xBB\xBF" + PaletteText(two), 2, two},
        {"a byte-order mark before a blank and a sign", "\xEF\xBB\xBF +2\r\r1\r2\r3\r\r4\r5\r6\r\r", 2, {{1, 2, 3}, {4, 5, 6}}},
        {"UTF-8 text in a skipped line", "1\nvert \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8\n1\n2\n3\n\n", 1, {{1, 2, 3}}},
        {"the bytes after entry N are not looked at", "1\n\n1\n2\n3\n\n\x89PNG\x01\xFF", 1, {{1, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        driver::ClearShownDialogs();
        State.NativeWidth = 320;
        State.NativeHeight = 200;
        State.PaletteTitle = "Earlier palette";
        // The non-zero filler lets the test see that rows past the new count are cleared, not just
        // left as they were.
        for (Int i = 1; i <= 512; ++i) State.PaletteTable[i] = {0, 9, 9, 9};  // left from a conversion
        // Item 3 takes the check mark so that its move to item 65 is visible.
        Choose(3);  // another palette item carries the check mark
        WriteText(P("pal.txt"), c.Text);
        LoadPalette(P("pal.txt"));
        RunPasses();

        EXPECT_TRUE(Notices().empty()) << (Notices().empty() ? "" : Notices()[0].Text);
        EXPECT_EQ(State.PaletteCount, c.Count);
        if (!c.Expected.empty()) {
            EXPECT_EQ(CurrentPalette(), c.Expected);
            EXPECT_EQ(CustomPalette(), c.Expected);
        } else {
            // With no expected list, all 512 clamped rows must hold the 1,2,3 entry that
            // fiveHundredTwelve repeats.
            EXPECT_EQ(CurrentPalette(), std::vector<Entry>(512, Entry{1, 2, 3}));
        }
        // ASSERT stops at the first row that was not cleared instead of reporting up to 511
        // failures.
        for (Int i = c.Count + 1; i <= 512; ++i) {
            ASSERT_EQ(State.PaletteTable[i], (std::array<Int, 4>{0, 0, 0, 0})) << "row " << i << " is cleared";
        }
        EXPECT_EQ(State.CustomPaletteCount, c.Count);
        EXPECT_EQ(State.CustomPaletteLoaded, 1);
        EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{65});
        EXPECT_FALSE(driver::MenuItemGreyed(65));
        EXPECT_EQ(State.NativeWidth, 1024);
        EXPECT_EQ(State.NativeHeight, 768);
        EXPECT_EQ(State.PaletteTitle, "Earlier palette");
    }
    const auto opened = ShownOf("open");
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().Title, "LOAD Palette");
    EXPECT_EQ(opened.back().Text, "All files (*.*)|*.*");
}

// ".TXT" is accepted as well as ".txt"; ".Txt" is refused in the next test.
TEST_F(PaletteFile, BothUpperAndLowerCaseTxtAreAccepted) {
    WriteText(P("PAL.TXT"), "1\n\n1\n1\n1\n\n");
    LoadPalette(P("PAL.TXT"));
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(State.CustomPaletteLoaded, 1);
}

TEST_F(PaletteFile, RejectedFilesChangeNothing) {
    // A custom palette in place, then a conversion to another item.
    const std::vector<Entry> custom = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    WriteText(P("custom.txt"), PaletteText(custom));
    LoadPalette(P("custom.txt"));
    ASSERT_EQ(State.CustomPaletteCount, 3);
    Choose(3);
    const std::vector<Entry> current = SomeEntries(5, 3);
    PretendPalette(current);
    RunPasses();
    const auto customRows = State.CustomPalette;
    const auto currentRows = State.PaletteTable;

    // A folder named folder.txt exists but cannot be opened as a file.
    fs::create_directory(P("folder.txt"));
    WriteText(P("short.txt"), "3\r\n\r\n1\r\n2\r\n3\r\n\r\n4\r\n5\r\n");
    WriteText(P("ends-after-count.txt"), "2");
    WriteText(P("empty.txt"), "");
    WriteText(P("big.txt"), "2\n\n1\n2\n3\n\n4\n300\n6\n\n");
    WriteText(P("negative.txt"), "1\n\n-1\n0\n0\n\n");
    WriteText(P("huge.txt"), "1\n\n0\n123456789012345678901234567890\n0\n\n");
    // The content is in the program's own form, but the ending is ".Txt".
    WriteText(P("wrong.Txt"), PaletteText(custom));
    struct Case {
        std::string Name;
        std::string MustSay;  // besides the file's name; empty for a cancel
    };
    const Case cases[] = {
        {"missing.txt", "cannot be opened"},
        {"folder.txt", "cannot be opened"},
        {"short.txt", "line 9"},
        {"ends-after-count.txt", "line 3"},
        {"empty.txt", "line 3"},
        {"big.txt", "line 8 holds 300"},
        {"negative.txt", "line 3 holds -1"},
        {"huge.txt", "line 4 holds 9223372036854775807"},
        {"wrong.Txt", ".txt or .TXT"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        driver::ClearShownDialogs();
        // An empty Name is a cancel, so it is passed as an empty path rather than as a path into
        // the folder.
        LoadPalette(c.Name.empty() ? "" : P(c.Name));
        RunPasses();
        const auto notices = Notices();
        if (c.MustSay.empty()) {
            EXPECT_TRUE(notices.empty());
        } else {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].Title, "LOAD Palette");
            EXPECT_NE(notices[0].Text.find(c.Name), std::string::npos) << notices[0].Text;
            EXPECT_NE(notices[0].Text.find(c.MustSay), std::string::npos) << notices[0].Text;
        }
        EXPECT_EQ(State.PaletteCount, 5);
        EXPECT_EQ(State.PaletteTable, currentRows);
        EXPECT_EQ(State.CustomPalette, customRows);
        EXPECT_EQ(State.CustomPaletteCount, 3);
        EXPECT_EQ(State.CustomPaletteLoaded, 1);
        EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{3});
        EXPECT_FALSE(driver::MenuItemGreyed(65));
    }
}

// Files that are not palette text: binary files, UTF-16 text and text without a count.
// Each is refused with a notice naming the file and why, and changes nothing.
TEST_F(PaletteFile, FilesThatAreNotPaletteTextAreRefused) {
    const std::vector<Entry> custom = {{1, 2, 3}, {4, 5, 6}};
    WriteText(P("custom.txt"), PaletteText(custom));
    LoadPalette(P("custom.txt"));
    ASSERT_EQ(State.CustomPaletteCount, 2);
    Choose(3);
    PretendPalette(SomeEntries(4, 7));
    const auto customRows = State.CustomPalette;
    const auto currentRows = State.PaletteTable;

    // The same two-entry palette as other programs might save it.
    const auto utf16 = [](const std::string& text, bool bigEndian, bool mark) {
        // With mark set, the two-byte mark for the chosen order comes first. Each byte then
        // becomes a two-byte unit whose other byte is zero, placed in that order.
        std::string out = mark ? (bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) : std::string();
        for (char c : text) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    const std::string two = PaletteText({{200, 100, 50}, {7, 8, 9}});
    std::string pngStart = "\x89PNG\r\n\x1A\n";
    // Passing the length 21 keeps the embedded zero bytes; a plain literal would stop at the first
    // of them.
    pngStart += std::string("\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 21);
    struct Case {
        const char* Why;
        std::string Text;
        std::string MustSay;
    };
    // UTF-16 is recognised with or without a mark. Bytes that are not text are reported with the
    // line, the byte's decimal value and its 1-based position, as in "gr\xFCn", where the byte is
    // third. A count line that is empty, a word, a lone sign or "$" without hex digits is not a
    // number, and a line over 4096 bytes is refused.
    const Case cases[] = {
        {"UTF-16, little-endian with its mark", utf16(two, false, true), "UTF-16"},
        {"UTF-16, big-endian with its mark", utf16(two, true, true), "UTF-16"},
        {"UTF-16, little-endian without a mark", utf16(two, false, false), "UTF-16"},
        {"UTF-16, big-endian without a mark", utf16(two, true, false), "UTF-16"},
        {"the start of a PNG file", pngStart, "not a text file (line 1 holds the byte 137 at position 1"},
        {"zero bytes only", std::string(64, '\0'), "first line, the number of entries, is not a number"},
        {"control bytes in a value line", std::string("1\n\n1\n\x01\x02\n3\n\n"), "not a text file (line 4 holds the byte 1"},
        {"a Latin-1 byte in a skipped line", "1\ngr\xFCn\n1\n2\n3\n\n", "not a text file (line 2 holds the byte 252 at position 3"},
        {"a truncated UTF-8 sequence", "2\n\n1\n2\n3\n\xE2\x82\n4\n5\n6\n\n", "line 6 holds the byte 226"},
        {"an overlong UTF-8 form", "1\n\n\xC0\xB1\n2\n3\n\n", "line 3 holds the byte 192"},
        {"a first line of words", "many\n\n10\n20\n30\n\n", "first line, the number of entries, is not a number"},
        {"a first line with a sign alone", "-\n\n10\n20\n30\n\n", "is not a number"},
        {"a first line of \"$\" without hex digits", "$g\n\n10\n20\n30\n\n", "is not a number"},
        {"a byte-order mark and then words", "\xEF\xBB\xBF" "colours\n\n1\n2\n3\n\n", "is not a number"},
        {"an empty first line", "\n2\n\n1\n2\n3\n\n", "is not a number"},
        {"a line of 5000 digits", "1\n\n" + std::string(5000, '7') + "\n2\n3\n\n", "line 3 is longer than 4096 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        driver::ClearShownDialogs();
        WriteText(P("odd.txt"), c.Text);
        LoadPalette(P("odd.txt"));
        RunPasses();
        const auto notices = Notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].Title, "LOAD Palette");
        EXPECT_NE(notices[0].Text.find(P("odd.txt")), std::string::npos) << notices[0].Text;
        EXPECT_NE(notices[0].Text.find(c.MustSay), std::string::npos) << notices[0].Text;
        // The four-entry current palette from PretendPalette, the two-entry custom palette and
        // item 3's check mark all remain.
        EXPECT_EQ(State.PaletteCount, 4);
        EXPECT_EQ(State.PaletteTable, currentRows);
        EXPECT_EQ(State.CustomPalette, customRows);
        EXPECT_EQ(State.CustomPaletteCount, 2);
        EXPECT_EQ(State.CustomPaletteLoaded, 1);
        EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{3});
    }
}

// A saved 37-entry palette loads back into both tables unchanged, even after the current palette
// was replaced.
TEST_F(PaletteFile, SaveThenLoadGivesTheSamePalette) {
    LoadAPicture();
    const std::vector<Entry> entries = SomeEntries(37, 4);
    PretendPalette(entries);
    SavePalette(P("round"));
    PretendPalette(SomeEntries(9, 5));
    LoadPalette(P("round.txt"));
    EXPECT_EQ(CurrentPalette(), entries);
    EXPECT_EQ(CustomPalette(), entries);

    // A file in another form is written back in the program's own form.
    WriteText(P("odd.txt"), "$2\nskip\n$ff\n%11\n 7x\nskip\n0\n1\n2");
    // The odd file reads as 2 entries, with "$ff" as 255, "%11" as 3 and " 7x" as 7, then 0, 1 and
    // 2 from a file with no final line end. Saving writes them back in CR LF form.
    LoadPalette(P("odd.txt"));
    SavePalette(P("odd-again"));
    EXPECT_EQ(ReadText(P("odd-again.txt")), PaletteText({{255, 3, 7}, {0, 1, 2}}));
}

// With the custom palette loaded and checked, a conversion (26) copies the file's entries back
// into the current palette over the seven pretended ones and sets the title.
TEST_F(PaletteFile, StartConversionWithTheCustomPaletteUsesTheFile) {
    LoadAPicture();
    const std::vector<Entry> entries = {{10, 20, 30}, {40, 50, 60}};
    WriteText(P("custom.txt"), PaletteText(entries));
    LoadPalette(P("custom.txt"));
    PretendPalette(SomeEntries(7, 6));  // the current palette changes meanwhile
    Choose(26);
    EXPECT_EQ(State.PaletteTitle, "Custom palette");
    EXPECT_EQ(CurrentPalette(), entries);
}

// Digits past the 64-bit range clamp to INT64_MAX or INT64_MIN by their sign, and hex clamps the
// same way; values at the limits, and one below, are read exactly.
TEST(ParseInteger, SaturatesInsteadOfOverflowing) {
    EXPECT_EQ(ParseInteger("123456789012345678901234567890"), INT64_MAX);
    EXPECT_EQ(ParseInteger("-123456789012345678901234567890"), INT64_MIN);
    EXPECT_EQ(ParseInteger("$FFFFFFFFFFFFFFFFFFFF"), INT64_MAX);
    EXPECT_EQ(ParseInteger("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(ParseInteger("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(ParseInteger("9223372036854775806"), INT64_MAX - 1);
}

}  // namespace

namespace {

class WholeStory : public FilesTest {};

// Load a picture and a palette file, convert, save: the saved picture holds only the
// file's colours, and the saved palette is the file's.
TEST_F(WholeStory, LoadConvertAndSave) {
    // Loads a 200x150 JPEG and a four-entry palette file, then converts with item 26.
    WritePicture(P("photo.jpg"), fixtures::SmoothPicture(200, 150), ImageFormatJpeg);
    LoadImage(P("photo.jpg"));
    WriteText(P("four.txt"), "4\n\n0\n0\n0\n\n255\n255\n255\n\n255\n0\n0\n\n0\n0\n255\n\n");
    LoadPalette(P("four.txt"));
    Choose(26);
    ASSERT_EQ(State.ConvertedPresent, 1);
    ASSERT_TRUE(ImageExists(2));
    RunPasses();

    SaveImage(P("result"), 0);
    const fixtures::Bytes bytes = fixtures::ReadFile(P("result.png"));
    Picture saved;
    std::string error;
    // Decoded, the saved PNG must match image 2 in size and pixels, and every pixel must be one of
    // the four palette colours.
    ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), saved, error)) << error;
    EXPECT_EQ(saved.Width, QueryImageWidth(2));
    EXPECT_EQ(saved.Height, QueryImageHeight(2));
    EXPECT_EQ(saved.Pixels, GetNativeImageHandle(2)->Pixels);
    for (std::uint32_t px : saved.Pixels) {
        ASSERT_TRUE(px == 0x000000 || px == 0xFFFFFF || px == 0x0000FF || px == 0xFF0000) << std::hex << px;
    }

    // The palette saved after the conversion holds the file's four entries, now with CR LF line
    // ends.
    SavePalette(P("used"));
    EXPECT_EQ(ReadText(P("used.txt")), "4\r\n\r\n0\r\n0\r\n0\r\n\r\n255\r\n255\r\n255\r\n\r\n255\r\n0\r\n0\r\n\r\n0\r\n0\r\n255\r\n\r\n");
    EXPECT_TRUE(Notices().empty());
}

}  // namespace
