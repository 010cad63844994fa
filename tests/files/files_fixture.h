// The started program (see shell/shell_fixture.h) with a scratch folder, and the user's
// file commands driven through the menu and the dialogs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/picture.h"
#include "shell/shell_fixture.h"
#include "support/picture_fixtures.h"
#include "support/test_driver.h"

class FilesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        driver::ClearShownDialogs();
    }

    std::string P(const std::string& name) const { return folder.Path(name); }

    // Writes a picture file in one of the program's own formats.
    static void WritePicture(const std::string& path, const Picture& picture, ImageFormat format = ImageFormatPng) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(EncodePicture(picture, format, bytes, error)) << error;
        fixtures::WriteFile(path, bytes);
    }
    static void WriteText(const std::string& path, const std::string& text) {
        fixtures::WriteFile(path, fixtures::Bytes(text.begin(), text.end()));
    }
    static std::string ReadText(const std::string& path) {
        const fixtures::Bytes bytes = fixtures::ReadFile(path);
        return std::string(bytes.begin(), bytes.end());
    }

    // The user chooses a menu item and answers the file dialog it opens (an empty path
    // cancels), then any questions.
    static void ChooseWithFile(std::int64_t item, const std::string& path, std::int64_t filter = 0,
                               std::initializer_list<bool> answers = {}) {
        driver::AnswerNextFileDialog(path, filter);
        for (bool yes : answers) driver::AnswerNextMessageBox(yes);
        Choose(item);
    }
    static void LoadImage(const std::string& path) { ChooseWithFile(1, path); }
    static void SaveImage(const std::string& path, std::int64_t filter, std::initializer_list<bool> answers = {}) {
        ChooseWithFile(2, path, filter, answers);
    }
    static void LoadPalette(const std::string& path) { ChooseWithFile(101, path); }
    static void SavePalette(const std::string& path, std::initializer_list<bool> answers = {}) {
        ChooseWithFile(100, path, 0, answers);
    }

    // What a finished conversion leaves behind: image 2 and the flags that make the save
    // commands available.
    static void PretendConverted(const Picture& picture) {
        SetImage(2, picture);
        State.ConvertedPresent = 1;
        State.PalettePresent = 1;
        RunPasses();  // the menu makes the save items available
    }

    static std::vector<driver::ShownDialog> ShownOf(const std::string& kind) {
        std::vector<driver::ShownDialog> shown;
        for (const driver::ShownDialog& d : driver::ShownDialogs()) {
            if (d.Kind == kind) shown.push_back(d);
        }
        return shown;
    }
    static std::vector<driver::ShownDialog> Notices() { return ShownOf("notice"); }
    static std::vector<driver::ShownDialog> Questions() { return ShownOf("question"); }

    fixtures::TempFolder folder;
};
