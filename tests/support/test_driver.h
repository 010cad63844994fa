// Test driver of the window layer: acts as the user and reads back what the windows show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "window/gui.h"

class QWidget;

namespace driver {

using ::ControlKind;

struct ControlInfo {
    ControlKind Kind = ControlKind::None;
    std::int64_t Id = 0;
    std::int64_t Window = -1;
    std::int64_t X = 0, Y = 0, Width = 0, Height = 0;
    std::string Text;
    bool Hidden = false;
    bool Sunken = false;
    std::int64_t Value = 0;
    std::int64_t ImageId = -1;  // image shown (views, image buttons)
};

struct MenuItemInfo {
    std::int64_t Id = 0;         // 0 for separators and submenu entries
    std::string Label;
    std::int64_t Icon = -1;
    bool Checked = false;
    bool Greyed = false;
    bool IsSeparator = false;
    bool IsSubmenu = false;
    std::string Path;            // titles and submenus above it, joined by " > "
};

// User actions (queued as the window system would deliver them; callbacks run inside the
// next poll or wait, as for a real click).
void ChooseMenuItem(std::int64_t itemId);
void ClickControl(std::int64_t id);                 // buttons, clickable labels, image buttons
void ToggleCheckBox(std::int64_t id);               // flips the box, then reports the click
void MoveScrollBar(std::int64_t id, std::int64_t position);  // a drag: clamped, reports each step
void ScrollBarArrow(std::int64_t id, int direction);         // -1 / +1
void ScrollBarPage(std::int64_t id, int direction);          // trough click
void RequestClose(std::int64_t windowId);

// Scripted dialogs: a test program that uses any of the functions below has them in
// place of Qt's dialogs from its start. They record every dialog and web address and give the
// answers queued here, in order; a dialog without a queued answer goes to Qt's dialogs (which
// cancel or answer No at once offscreen); an address is never opened. ReleasePlatform drops
// the answers still queued.
// A file answer with an empty path is a cancel.
void AnswerNextFileDialog(const std::string& path, std::int64_t filterIndex = 0);
void AnswerNextMessageBox(bool yes);
// Every dialog and message box shown so far (title and text), oldest first.
struct ShownDialog {
    std::string Kind;  // "open", "save", "question", "notice"
    std::string Title;
    std::string Text;  // message text, or the filter list of a file dialog
    std::vector<std::string> Filters;  // file dialogs: the filters as the dialog lists them
    std::string Folder;                // file dialogs: the folder it opens in
};
const std::vector<ShownDialog>& ShownDialogs();
void ClearShownDialogs();
// Web addresses opened with LaunchExternal.
const std::vector<std::string>& LaunchedAddresses();
// From now on LaunchExternal finds no browser and reports the failure (as on a system
// without one), until called with false or until ReleasePlatform.
void MakeLaunchesFail(bool fail);

// Read back
std::vector<std::int64_t> OpenWindows();
std::string WindowTitle(std::int64_t windowId);
ControlInfo Control(std::int64_t id);  // Kind None when missing
// The widget that shows a control; nullptr when missing or before the window system runs.
QWidget* ControlWidget(std::int64_t id);
std::vector<ControlInfo> Controls(std::int64_t windowId);
std::vector<MenuItemInfo> MenuItems(std::int64_t windowId);  // in menu order, as built
bool MenuItemChecked(std::int64_t itemId);
bool MenuItemGreyed(std::int64_t itemId);
std::string MenuItemLabel(std::int64_t itemId);  // as shown by the real menu

// Number of queued events not yet fetched.
std::size_t PendingEvents();

}  // namespace driver
