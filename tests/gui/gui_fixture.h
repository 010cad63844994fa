// Shared set-up of the window layer tests: the real layer runs on Qt's offscreen platform.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "window/gui.h"
#include "pictures/picture.h"
#include "support/test_driver.h"

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartPlatform();
        ReleasePlatform();
        driver::ClearShownDialogs();
        FreeAllImages();
    }
    void TearDown() override {
        ReleasePlatform();
        FreeAllImages();
    }

    // Fetches every queued event; returns their kinds.
    static std::vector<int> Drain() {
        std::vector<int> kinds;
        while (driver::PendingEvents() > 0) kinds.push_back(PollForEvent(0));
        return kinds;
    }

    static void MakeImage(std::int64_t id, std::int64_t width, std::int64_t height, std::uint32_t color) {
        EXPECT_TRUE(CreateBlankImage(id, width, height));
        Picture* p = GetNativeImageHandle(id);
        for (auto& px : p->Pixels) px = color;
    }

    // The real top-level widget showing a window, found by its title.
    static QWidget* FrameTitled(const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == title && w->isVisible()) return w;
        return nullptr;
    }
};
