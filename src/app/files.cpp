/*
 * Carries out the four file commands. Each opens a file dialog, stores the chosen path in
 * State.LastFilePath and returns without changes when the dialog is cancelled. Loading a picture
 * checks the last four characters of the name, reads the file fitted into image 1 and records the
 * file and working sizes. Loading a palette reads a text palette into PaletteTable and
 * CustomPalette and shows its strip. Both saves go through SaveWithQuestion, which completes the
 * name, asks before overwriting and reports a failed write.
 */
#include "app/files.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "app/dispatch.h"
#include "app/ids.h"
#include "pictures/palette_file.h"
#include "state/state.h"
#include "engine/engine.h"
#include "app/conversion_window.h"
#include "window/gui.h"
#include "pictures/numbers.h"
#include "pictures/picture.h"
#include "pictures/safe_write.h"
#include "pictures/textfile.h"
#include "pictures/working_size.h"

namespace {

// The list is compared with the last four characters of the path, so the JPEG forms have no dot:
// "photo.jpeg" ends in "jpeg". Mixed case such as ".Png" is not listed.
constexpr const char* kAcceptedEndings[] = {".jpg", ".JPG", ".png", ".PNG", "JPEG", "jpeg", ".BMP", ".bmp"};

bool HasAcceptedEnding(const std::string& extension) {
    for (const char* ending : kAcceptedEndings) {
        if (StringsEqual(extension, ending)) return true;
    }
    return false;
}

// A negative size from QueryFileSize is taken to mean that no file exists.
bool ExistsAsFile(const std::string& path) { return QueryFileSize(path) >= 0; }

// Each byte passes through unsigned char, because std::tolower is undefined for negative char
// values.
std::string Lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Entries 1..PaletteCount, at most 1024, are written as red, green, blue triples from columns
// 1..3, and Count is set to PaletteCount.
bool WriteCurrentPalette(const std::string& path, std::string& error) {
    PaletteFileContents contents;
    contents.Count = State.PaletteCount;
    for (Int i = 1; i <= State.PaletteCount && i <= 1024; ++i) {
        const auto& row = State.PaletteTable[static_cast<std::size_t>(i)];
        contents.Entries.push_back({row[1], row[2], row[3]});
    }
    return WritePaletteFile(path, contents, error);
}

// A safe write of one file to `target` (WriteFileSafely's contract).
using SafeSave = std::function<bool(const std::string& target, std::string& error, bool* replaced)>;

// The common path of both save commands after the dialog: where to write, the question,
// the safe write and its message.
void SaveWithQuestion(const std::string& typedName, const std::string& extension, const SafeSave& save) {
    const std::string target = SaveTarget(typedName, extension);
    if (ExistsAsFile(target)) {
        // Declining leaves the existing file untouched.
        if (!ShowMessageBox("Overwrite file?",
                            "File " + ExtractFileName(target) + " already exists. Overwrite existing file?")) {
            return;
        }
    }
    std::string error;
    bool replaced = false;
    if (save(target, error, &replaced)) return;
    // A failed save with `replaced` true means the new content was written but the save did not
    // complete safely.
    if (replaced) {
        ShowNotice("Save not made safe", "The file " + target + " holds the new content, but " + error + ".");
    } else {
        ShowNotice("Save failed", "Could not write " + target + ": " + error + ".");
    }
}

}  // namespace

// A name that already exists as a file is kept as typed. Otherwise the extension is added unless
// the name already ends in it, with case ignored. Examples: "pic" with ".png" gives "pic.png";
// "pic.PNG" stays as it is.
std::string SaveTarget(const std::string& typedName, const std::string& extension) {
    if (ExistsAsFile(typedName)) return typedName;
    if (typedName.size() >= extension.size() &&
        Lowercase(typedName.substr(typedName.size() - extension.size())) == Lowercase(extension)) {
        return typedName;
    }
    return typedName + extension;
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
    // The fit follows the aspect ratio menu item at the moment of loading.
    if (!ReadImageFileFitted(kSourceImage, path, FitChooser(IsMenuItemChecked(ids::kAspectRatioItem)), fileSize)) {
        ShowNotice("LOAD Image", "Could not load the picture: " + path + " " + LastImageError() + ".");
        return;
    }

    State.FileExtension = extension;
    State.ImageLoaded = 1;
    if (ControlExists(ids::kLoadPlaceholder)) SetControlHidden(ids::kLoadPlaceholder, true);
    State.FileWidth = fileSize.Width;
    State.FileHeight = fileSize.Height;
    // The aspect comes from the file's size, not from the fitted working size.
    State.ImageAspect = static_cast<float>(static_cast<double>(State.FileWidth) / static_cast<double>(State.FileHeight));
    State.WorkingWidth = QueryImageWidth(kSourceImage);
    State.WorkingHeight = QueryImageHeight(kSourceImage);
    CreateImageViewWithStyle(ids::kSourceView, 0, 0, State.WorkingWidth, State.WorkingHeight, kSourceImage, ViewSunken);
    // No palette belongs to the new picture yet, so the palette field shows only its prefix.
    WriteStatusFields("");
}

void SaveConvertedImage() {
    State.RequesterPattern = "PNG (*.png)|*.png|BMP (*.bmp)|*.bmp|JPG (*.jpg)|*.jpg";
    State.LastFilePath = ShowSaveFileDialog("SAVE Image", "", State.RequesterPattern);
    // Filter index 0, 1 and 2 map to PNG, BMP and JPG, in the order of the dialog's pattern.
    const std::int64_t filter = GetChosenFilterIndex();
    if (State.LastFilePath.empty() || State.ImageLoaded != 1 || filter < 0 || filter > 2) return;
    // Saving needs both a loaded picture and an existing converted image.
    if (!ImageExists(kConvertedImage)) return;
    static constexpr const char* kExtensions[] = {".png", ".bmp", ".jpg"};
    static constexpr ImageFormat kFormats[] = {ImageFormatPng, ImageFormatBmp, ImageFormatJpeg};
    const ImageFormat format = kFormats[filter];
    SaveWithQuestion(State.LastFilePath, kExtensions[filter],
                     [format](const std::string& target, std::string& error, bool* replaced) {
                         return WriteImageFileSafely(kConvertedImage, target, format, error, replaced);
                     });
}

void SavePaletteFile() {
    State.LastFilePath = ShowSaveFileDialog("SAVE Palette", "", ".TXT");
    // Saving a palette also requires a loaded picture.
    if (State.LastFilePath.empty() || State.ImageLoaded != 1) return;
    SaveWithQuestion(State.LastFilePath, ".txt", [](const std::string& target, std::string& error, bool* replaced) {
        return WriteFileSafely(target, WriteCurrentPalette, error, replaced);
    });
}

void LoadPaletteFile() {
    State.RequesterPattern = "All files (*.*)|*.*";
    State.LastFilePath = ShowOpenFileDialog("LOAD Palette", "", State.RequesterPattern);
    const std::string path = State.LastFilePath;
    if (path.empty()) return;  // cancelled: nothing changes
    const std::string extension = TakeRightChars(path, 4);
    // Only the exact endings ".txt" and ".TXT" are accepted.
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
    // The conversion buffers are cleared and the palette items unchecked before the custom palette
    // item is checked.
    ClearConversionBuffers();
    UncheckPaletteItems();
    SetMenuItemChecked(ids::kCustomPaletteItem, true);
    State.PaletteCount = contents.Count;
    for (Int i = 1; i <= contents.Count; ++i) {
        for (int c = 1; c <= 3; ++c) {
            State.PaletteTable[i][c] = contents.Entries[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(c - 1)];
        }
    }
    ShowPaletteStrip();
    // A loaded palette sets the native size to 1024 by 768.
    State.NativeWidth = 1024;
    State.NativeHeight = 768;
    for (Int i = 1; i <= State.PaletteCount; ++i) {
        for (int c = 1; c <= 3; ++c) {
            // Each component keeps only its low byte; for example, 300 & 0xFF gives 44.
            State.CustomPalette[i][c] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(State.PaletteTable[i][c]) & 0xFFu);
        }
    }
    State.CustomPaletteCount = State.PaletteCount;
}
