// Numbered text files.
#include "pictures/textfile.h"

#include <sys/stat.h>

#include <cstdio>
#include <map>

namespace {

// One open file. Writing records the mode it was opened in, and every reader or writer checks it.
// WriteFailed stays set after any failed WriteTextLine, so closing still reports the loss.
struct TextFile {
    std::FILE* Handle = nullptr;
    bool Writing = false;
    bool WriteFailed = false;
};

std::map<std::int64_t, TextFile>& Files() {
    static std::map<std::int64_t, TextFile> files;
    return files;
}

TextFile* Find(std::int64_t number) {
    auto it = Files().find(number);
    return it == Files().end() ? nullptr : &it->second;
}

// Closes a file; false when data written to it did not all reach the disk.
bool Close(TextFile& file) {
    // Closing succeeds only if no earlier line write failed, the final flush succeeded and fclose
    // succeeded. A failing fclose counts only for a file opened for writing.
    bool ok = !file.WriteFailed;
    if (file.Handle) {
        if (file.Writing && std::fflush(file.Handle) != 0) ok = false;
        if (std::fclose(file.Handle) != 0 && file.Writing) ok = false;
        file.Handle = nullptr;
    }
    return ok;
}

// Reusing a number closes the file it held first. The result of that close is dropped.
void Forget(std::int64_t number) {
    if (TextFile* old = Find(number)) {
        Close(*old);
        Files().erase(number);
    }
}

}  // namespace

bool CreateFileForWriting(std::int64_t fileNumber, const std::string& path) {
    // The old file under this number is closed even when the empty path or a failed open makes
    // this call return false.
    Forget(fileNumber);
    if (path.empty()) return false;
    std::FILE* handle = std::fopen(path.c_str(), "wb");
    if (!handle) return false;
    Files()[fileNumber] = TextFile{handle, true, false};
    return true;
}

bool OpenFileForReading(std::int64_t fileNumber, const std::string& path) {
    Forget(fileNumber);
    if (path.empty()) return false;
    struct stat info {};
    // Only regular files: a folder opens but cannot be read, a pipe could wait for ever.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::FILE* handle = std::fopen(path.c_str(), "rb");
    if (!handle) return false;
    Files()[fileNumber] = TextFile{handle, false, false};
    return true;
}

bool WriteTextLine(std::int64_t fileNumber, const std::string& text) {
    TextFile* file = Find(fileNumber);
    if (!file || !file->Handle || !file->Writing) return false;
    // Each line is written with a CR LF ending.
    const bool ok = std::fwrite(text.data(), 1, text.size(), file->Handle) == text.size() &&
                    std::fwrite("\r\n", 1, 2, file->Handle) == 2;
    if (!ok) file->WriteFailed = true;
    return ok;
}

std::string ReadTextLine(std::int64_t fileNumber) {
    bool tooLong = false;
    // npos as the limit means the line is never cut short.
    return ReadTextLineUpTo(fileNumber, std::string::npos, tooLong);
}

std::string ReadTextLineUpTo(std::int64_t fileNumber, std::size_t maxBytes, bool& tooLong) {
    std::string line;
    tooLong = false;
    TextFile* file = Find(fileNumber);
    if (!file || !file->Handle || file->Writing) return line;
    for (;;) {
        const int c = std::getc(file->Handle);
        // A line ends at LF, NUL, CR or the end of the file, and the ending itself is consumed. CR
        // LF counts as one ending, so "ab\r\ncd" reads as "ab" and then "cd".
        if (c == EOF || c == '\n' || c == '\0') break;
        if (c == '\r') {
            const int next = std::getc(file->Handle);
            if (next != '\n' && next != EOF) std::ungetc(next, file->Handle);
            break;
        }
        // At the limit, the extra byte is pushed back and the next call goes on from it. For
        // example, a limit of 3 on "abcdef\n" gives "abc" with tooLong set, then "def".
        if (line.size() >= maxBytes) {
            std::ungetc(c, file->Handle);
            tooLong = true;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    return line;
}

std::string PeekBytes(std::int64_t fileNumber, std::size_t count) {
    std::string bytes;
    TextFile* file = Find(fileNumber);
    if (!file || !file->Handle || file->Writing) return bytes;
    const long at = std::ftell(file->Handle);
    if (at < 0) return bytes;
    bytes.resize(count);
    // This can return fewer than `count` bytes near the end of the file. The EOF flag is cleared
    // and the position restored. If seeking back fails, the result is empty.
    bytes.resize(std::fread(bytes.data(), 1, count, file->Handle));
    std::clearerr(file->Handle);
    if (std::fseek(file->Handle, at, SEEK_SET) != 0) bytes.clear();
    return bytes;
}

bool EndOfFile(std::int64_t fileNumber) {
    TextFile* file = Find(fileNumber);
    // An unknown number, a closed file or a file open for writing all count as at the end.
    if (!file || !file->Handle || file->Writing) return true;
    const int c = std::getc(file->Handle);
    if (c == EOF) return true;
    std::ungetc(c, file->Handle);
    return false;
}

bool FlushAndCloseFile(std::int64_t fileNumber) {
    TextFile* file = Find(fileNumber);
    if (!file) return false;
    const bool ok = Close(*file);
    // The entry is erased even when the close failed, which frees the number.
    Files().erase(fileNumber);
    return ok;
}

void CloseAllFiles() {
    // The close results are discarded.
    for (auto& [number, file] : Files()) Close(file);
    Files().clear();
}

std::int64_t QueryFileSize(const std::string& path) {
    struct stat info {};
    // A missing file or an empty path gives -1, and a folder gives -2.
    if (path.empty() || stat(path.c_str(), &info) != 0) return -1;
    if (S_ISDIR(info.st_mode)) return -2;
    return static_cast<std::int64_t>(info.st_size);
}
