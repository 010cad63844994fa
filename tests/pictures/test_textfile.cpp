// Numbered text files: line endings when reading, CR LF when writing, file sizes.
#include <gtest/gtest.h>

#include <cstdio>

#include "pictures/textfile.h"
#include "support/picture_fixtures.h"

namespace {

using fixtures::Bytes;

// Tests the numbered text files, where a small number stands for an open file.
// CreateFileForWriting or OpenFileForReading binds a number to a path, WriteTextLine and
// ReadTextLine go through that number, and FlushAndCloseFile releases it, after which reads give
// "" and writes fail. The fixture closes every number after each test, so a test that stops early
// leaves nothing open for the next one.
class TextFiles : public ::testing::Test {
protected:
    void TearDown() override { CloseAllFiles(); }
    fixtures::TempFolder temp;
};

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST_F(TextFiles, WritesEachLineAsUtf8FollowedByCrLf) {
    const std::string path = temp.Path("palette.txt");
    ASSERT_TRUE(CreateFileForWriting(0, path));
    EXPECT_TRUE(WriteTextLine(0, "16"));
    EXPECT_TRUE(WriteTextLine(0, ""));
    EXPECT_TRUE(WriteTextLine(0, "-1"));
    EXPECT_TRUE(WriteTextLine(0, "Grün"));
    EXPECT_TRUE(FlushAndCloseFile(0));
    EXPECT_EQ(fixtures::ReadFile(path), FromText("16\r\n\r\n-1\r\nGr\xC3\xBCn\r\n"));
    // 17 bytes: "16\r\n" is 4, "\r\n" is 2, "-1\r\n" is 4, and "Grün\r\n" is 7 because ü takes two
    // bytes in UTF-8.
    EXPECT_EQ(QueryFileSize(path), 17);

    // Creating again empties the file; a closed number writes nothing.
    ASSERT_TRUE(CreateFileForWriting(0, path));
    EXPECT_TRUE(FlushAndCloseFile(0));
    EXPECT_EQ(QueryFileSize(path), 0);
    EXPECT_FALSE(WriteTextLine(0, "gone"));
}

TEST_F(TextFiles, LinesEndAtCrLfCrLfOrAZeroByteAndReadEmptyPastTheEnd) {
    const std::string path = temp.Path("lines.txt");
    fixtures::WriteFile(path, Bytes{'o', 'n', 'e', '\r', 't', 'w', 'o', '\n', 't', 'h', 'r', 'e', 'e', '\r', '\n',
                                    'f', 'o', 'u', 'r', 0, 'f', 'i', 'v', 'e', '\r', '\r', '\n', 's', 'i', 'x'});
    ASSERT_TRUE(OpenFileForReading(1, path));
    // "one" ends at a lone CR, "two" at LF, "three" at CR LF, "four" at the zero byte and "five"
    // at a CR. The following CR LF gives the empty line, "six" ends at the end of the file, and
    // reads past the end give "".
    for (const char* expected : {"one", "two", "three", "four", "five", "", "six", "", ""}) {
        EXPECT_EQ(ReadTextLine(1), expected);
    }
    EXPECT_TRUE(EndOfFile(1));
    EXPECT_TRUE(FlushAndCloseFile(1));
    EXPECT_EQ(ReadTextLine(1), "");  // closed

    // A file ending in CR, or LF LF.
    fixtures::WriteFile(path, FromText("7\r"));
    ASSERT_TRUE(OpenFileForReading(1, path));
    EXPECT_FALSE(EndOfFile(1));
    EXPECT_EQ(ReadTextLine(1), "7");
    EXPECT_TRUE(EndOfFile(1));
    EXPECT_EQ(ReadTextLine(1), "");
    fixtures::WriteFile(path, FromText("\n\nx"));
    ASSERT_TRUE(OpenFileForReading(1, path));  // reopening under the same number replaces it
    // Each LF ends an empty line, and the unterminated "x" is still returned as a line.
    EXPECT_EQ(ReadTextLine(1), "");
    EXPECT_EQ(ReadTextLine(1), "");
    EXPECT_EQ(ReadTextLine(1), "x");
}

TEST_F(TextFiles, FileSizesAndFilesThatCannotBeOpened) {
    EXPECT_EQ(QueryFileSize(temp.Path("missing")), -1);
    EXPECT_EQ(QueryFileSize(""), -1);
    // A folder gives -2, which sets it apart from the -1 for a missing or empty name.
    EXPECT_EQ(QueryFileSize(temp.Folder().string()), -2);
    fixtures::WriteFile(temp.Path("three"), FromText("abc"));
    EXPECT_EQ(QueryFileSize(temp.Path("three")), 3);

    EXPECT_FALSE(OpenFileForReading(2, temp.Path("missing")));
    EXPECT_FALSE(OpenFileForReading(2, temp.Folder().string()));
    EXPECT_EQ(ReadTextLine(2), "");
    EXPECT_FALSE(CreateFileForWriting(2, temp.Path("no-folder/x.txt")));
    EXPECT_FALSE(CreateFileForWriting(2, temp.Folder().string()));
    EXPECT_FALSE(FlushAndCloseFile(2));
}

TEST_F(TextFiles, ClosingReportsDataThatCouldNotBeWritten) {
    // Opening /dev/full succeeds, but every write to it fails with no space left, so the test can
    // force a write error at the flush.
    if (std::FILE* probe = std::fopen("/dev/full", "wb")) {
        std::fclose(probe);
    } else {
        GTEST_SKIP() << "no /dev/full";
    }
    ASSERT_TRUE(CreateFileForWriting(3, "/dev/full"));
    WriteTextLine(3, "255");  // buffered; the disk-full error shows when flushing
    EXPECT_FALSE(FlushAndCloseFile(3));
}

}  // namespace
