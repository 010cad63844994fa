#include "app/files.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/dispatch.h"
#include "app/palette_file.h"
#include "app/state.h"
#include "engine/engine.h"
#include "engine/stages.h"
#include "platform/gui.h"
#include "platform/numbers.h"
#include "platform/picture.h"
#include "platform/textfile.h"

namespace {

constexpr const char* kAcceptedEndings[] = {".jpg", ".JPG", ".png", ".PNG", "JPEG", "jpeg", ".BMP", ".bmp"};

bool HasAcceptedEnding(const std::string& extension) {
    for (const char* ending : kAcceptedEndings) {
        if (StringsEqual(extension, ending)) return true;
    }
    return false;
}

bool ExistsAsFile(const std::string& path) { return QueryFileSize(path) >= 0; }

std::string Lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The picture being written by SaveConvertedImage, and its format.
ImageFormat PendingFormat = ImageFormatPng;

bool WriteConvertedPicture(const std::string& path, std::string& error) {
    if (!WriteImageFile(kConvertedImage, path, PendingFormat)) {
        error = "the file " + LastImageError();
        return false;
    }
    return true;
}

bool WriteCurrentPalette(const std::string& path, std::string& error) {
    if (!CreateFileForWriting(0, path)) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = WriteTextLine(0, FormatInteger(State.PaletteCount));
    ok = WriteTextLine(0, "") && ok;
    for (Int i = 1; i <= State.PaletteCount && i <= 1024; ++i) {
        for (int c = 1; c <= 3; ++c) ok = WriteTextLine(0, FormatInteger(State.PaletteTable[i][c])) && ok;
        ok = WriteTextLine(0, "") && ok;
    }
    ok = FlushAndCloseFile(0) && ok;
    if (!ok) error = "the file could not be written in full";
    return ok;
}

// The common path of both save commands after the dialog: where to write, the question,
// the safe write and its message.
void SaveWithQuestion(const std::string& typedName, const std::string& extension,
                      bool (*write)(const std::string&, std::string&)) {
    const std::string target = SaveTarget(typedName, extension);
    if (ExistsAsFile(target)) {
        if (!ShowMessageBox("Overwrite file?",
                            "File " + ExtractFileName(target) + " already exists. Overwrite existing file?")) {
            return;
        }
    }
    std::string error;
    if (!WriteFileSafely(target, write, error)) {
        ShowNotice("Save failed", "Could not write " + target + ": " + error + ".");
    }
}

}  // namespace

WorkingSize FitWorkingSize(long long fileWidth, long long fileHeight, bool keepAspect) {
    if (!keepAspect) return {512, 384};
    long long w = fileWidth;
    long long h = fileHeight;
    const float aspect = static_cast<float>(static_cast<double>(fileWidth) / static_cast<double>(fileHeight));
    const double a = aspect;
    if (w > h) {
        if (w > 512) {
            w = 512;
            h = TruncateToInteger(512.0 / a);
        }
        if (h > 384) {
            h = 384;
            w = TruncateToInteger(a * 384.0);
        }
    } else if (h > 384) {
        h = 384;
        w = TruncateToInteger(384.0 * a);
    }
    // A very wide or tall picture keeps at least one pixel on each side.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    return {w, h};
}

SizeChooser FitChooser(bool keepAspect) {
    return [keepAspect](PictureSize file) {
        const WorkingSize fit = FitWorkingSize(file.Width, file.Height, keepAspect);
        return PictureSize{fit.Width, fit.Height};
    };
}

std::string SaveTarget(const std::string& typedName, const std::string& extension) {
    if (ExistsAsFile(typedName)) return typedName;
    if (typedName.size() >= extension.size() &&
        Lowercase(typedName.substr(typedName.size() - extension.size())) == Lowercase(extension)) {
        return typedName;
    }
    return typedName + extension;
}

bool WriteFileSafely(const std::string& target, bool (*write)(const std::string& path, std::string& error),
                     std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path targetPath(target);
    // A symbolic link is followed: the file it names is replaced and the link stays.
    if (fs::is_symlink(fs::symlink_status(targetPath, ec))) {
        const fs::path resolved = fs::weakly_canonical(targetPath, ec);
        if (!ec) targetPath = resolved;
    }
    fs::path folder = targetPath.parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec)) {
        error = "the folder does not exist";
        return false;
    }
    const fs::file_status existing = fs::status(targetPath, ec);
    if (fs::is_directory(existing)) {
        error = "a folder has that name";
        return false;
    }
    // Never rename over a device, pipe or socket.
    if (fs::exists(existing) && !fs::is_regular_file(existing)) {
        error = "it is not a regular file";
        return false;
    }
    const std::string pattern = (folder / ".mosswick-save-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    close(fd);
    const std::string temporary(name.data());
    if (!write(temporary, error)) {
        fs::remove(temporary, ec);
        return false;
    }
    // Keep the permissions an existing file had; a new file gets the usual ones.
    if (fs::exists(existing)) {
        fs::permissions(temporary, existing.permissions(), ec);
    } else {
        fs::permissions(temporary,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                        ec);
    }
    fs::rename(temporary, targetPath, ec);
    if (ec) {
        error = ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

void LoadSourceImage() {
    State.RequesterPattern = "All files (*.*)|*.*";
    State.LastFilePath = ShowOpenFileDialog("LOAD Image", "", State.RequesterPattern);
    const std::string path = State.LastFilePath;
    if (path.empty()) return;  // cancelled: everything stays as it was

    const std::string extension = TakeRightChars(path, 4);
    if (!HasAcceptedEnding(extension)) {
        ShowNotice("LOAD Image", "Mosswick opens pictures whose names end in .png, .PNG, .jpg, .JPG, .jpeg, .JPEG, "
                                 ".bmp or .BMP; " + ExtractFileName(path) + " is not one of them.");
        return;
    }
    // The reader takes regular files only, fits the picture into the working area while it
    // decodes it, and keeps image 1 as it was on any failure, a lack of memory included.
    PictureSize fileSize;
    if (!ReadImageFileFitted(kSourceImage, path, FitChooser(IsMenuItemChecked(23)), fileSize)) {
        ShowNotice("LOAD Image", "Could not load the picture: " + path + " " + LastImageError() + ".");
        return;
    }

    State.FileExtension = extension;
    State.ImageLoaded = 1;
    if (ControlExists(9996)) SetControlHidden(9996, true);
    State.FileWidth = fileSize.Width;
    State.FileHeight = fileSize.Height;
    State.ImageAspect = static_cast<float>(static_cast<double>(State.FileWidth) / static_cast<double>(State.FileHeight));
    State.WorkingWidth = QueryImageWidth(kSourceImage);
    State.WorkingHeight = QueryImageHeight(kSourceImage);
    CreateImageViewWithStyle(1, 0, 0, State.WorkingWidth, State.WorkingHeight, kSourceImage, ViewSunken);
    WriteStatusFields("");
}

void SaveConvertedImage() {
    State.RequesterPattern = "PNG (*.png)|*.png|BMP (*.bmp)|*.bmp|JPG (*.jpg)|*.jpg";
    State.LastFilePath = ShowSaveFileDialog("SAVE Image", "", State.RequesterPattern);
    const std::int64_t filter = GetChosenFilterIndex();
    if (State.LastFilePath.empty() || State.ImageLoaded != 1 || filter < 0 || filter > 2) return;
    if (!ImageExists(kConvertedImage)) return;
    static constexpr const char* kExtensions[] = {".png", ".bmp", ".jpg"};
    static constexpr ImageFormat kFormats[] = {ImageFormatPng, ImageFormatBmp, ImageFormatJpeg};
    PendingFormat = kFormats[filter];
    SaveWithQuestion(State.LastFilePath, kExtensions[filter], WriteConvertedPicture);
}

void SavePaletteFile() {
    State.LastFilePath = ShowSaveFileDialog("SAVE Palette", "", ".TXT");
    if (State.LastFilePath.empty() || State.ImageLoaded != 1) return;
    SaveWithQuestion(State.LastFilePath, ".txt", WriteCurrentPalette);
}

void LoadPaletteFile() {
    State.RequesterPattern = "All files (*.*)|*.*";
    State.LastFilePath = ShowOpenFileDialog("LOAD Palette", "", State.RequesterPattern);
    const std::string path = State.LastFilePath;
    if (path.empty()) return;  // cancelled: nothing changes
    const std::string extension = TakeRightChars(path, 4);
    if (!StringsEqual(extension, ".txt") && !StringsEqual(extension, ".TXT")) {
        ShowNotice("LOAD Palette", "Mosswick reads palette files whose names end in .txt or .TXT; " +
                                       ExtractFileName(path) + " is not one of them.");
        return;
    }
    PaletteFileContents contents;
    std::string error;
    if (!ReadPaletteFile(path, contents, error)) {
        ShowNotice("LOAD Palette", "Could not read the palette " + path + ": " + error + ".");
        return;
    }

    State.FileExtension = extension;
    State.CustomPaletteLoaded = 1;
    ClearConversionBuffers();
    UncheckPaletteItems();
    SetMenuItemChecked(65, true);
    State.PaletteCount = contents.Count;
    for (Int i = 1; i <= contents.Count; ++i) {
        for (int c = 1; c <= 3; ++c) {
            State.PaletteTable[i][c] = contents.Entries[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(c - 1)];
        }
    }
    ShowPaletteStrip();
    State.NativeWidth = 1024;
    State.NativeHeight = 768;
    for (Int i = 1; i <= State.PaletteCount; ++i) {
        for (int c = 1; c <= 3; ++c) {
            State.CustomPalette[i][c] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(State.PaletteTable[i][c]) & 0xFFu);
        }
    }
    State.CustomPaletteCount = State.PaletteCount;
}
