// A started program without its endless loop: the start-up steps and the first build of
// the main window, then single passes of the event loop driven from the tests.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "app/commands.h"
#include "app/effects.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "state/state.h"
#include "window/gui.h"
#include "pictures/picture.h"
#include "support/test_driver.h"

// Runs `action` once, from inside the window system's event handling, as soon as the
// control exists: the way to act while a window runs its own blocking loop.
inline void WhenControlAppears(std::int64_t control, std::function<void()> action) {
    auto* timer = new QTimer();
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, control, action]() {
        if (driver::Control(control).Kind == driver::ControlKind::None) return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleasePlatform();
        FreeAllImages();
        PrepareProgram();
        BuildMainWindow();
    }
    void TearDown() override { ReleasePlatform(); }

    // Runs loop passes until every queued event has been handled, at least one pass.
    static void RunPasses() {
        do {
            RunMainLoopPass();
        } while (driver::PendingEvents() > 0);
    }

    static void Choose(std::int64_t item) {
        driver::ChooseMenuItem(item);
        RunPasses();
    }

    // The checked items among first..last.
    static std::vector<std::int64_t> CheckedAmong(std::int64_t first, std::int64_t last) {
        std::vector<std::int64_t> checked;
        for (std::int64_t item = first; item <= last; ++item) {
            if (driver::MenuItemChecked(item)) checked.push_back(item);
        }
        return checked;
    }

    static std::vector<std::int64_t> CheckedPaletteItems() {
        std::vector<std::int64_t> checked;
        for (const PaletteItem& item : PaletteItems()) {
            if (driver::MenuItemChecked(item.Id)) checked.push_back(item.Id);
        }
        return checked;
    }

    static bool Shown(std::int64_t control) {
        const driver::ControlInfo info = driver::Control(control);
        return info.Kind != driver::ControlKind::None && !info.Hidden;
    }
};
