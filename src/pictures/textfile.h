// Numbered text files: lines written as UTF-8 followed by CR LF, lines read up to CR, LF,
// CR LF, a zero byte or the end of the file.
#pragma once

#include <cstdint>
#include <string>

bool CreateFileForWriting(std::int64_t fileNumber, const std::string& path);
bool OpenFileForReading(std::int64_t fileNumber, const std::string& path);
bool WriteTextLine(std::int64_t fileNumber, const std::string& text);
// A line asked for after the end reads as empty.
std::string ReadTextLine(std::int64_t fileNumber);
// The same, but a line of more than `maxBytes` bytes gives its first `maxBytes` bytes and
// sets `tooLong`; the rest of it stays unread.
std::string ReadTextLineUpTo(std::int64_t fileNumber, std::size_t maxBytes, bool& tooLong);
// Up to `count` bytes from where reading stands, as they are (zero bytes included),
// without moving on.
std::string PeekBytes(std::int64_t fileNumber, std::size_t count);
bool EndOfFile(std::int64_t fileNumber);
// Flushes and closes; returns false when the data could not be written in full.
bool FlushAndCloseFile(std::int64_t fileNumber);
void CloseAllFiles();
// Size in bytes; -1 for a missing name, -2 for a folder.
std::int64_t QueryFileSize(const std::string& path);
