// The numbered-object window layer: windows, a menu bar with icons, controls addressed by
// number, an event queue, control callbacks, dialogs and message boxes.
//
// The layer keeps its own model of every object (texts, values, marks, places, hidden
// states) and mirrors it onto Qt widgets once StartPlatform() has run with a display
// (QT_QPA_PLATFORM=offscreen works). Without StartPlatform() every call still updates the
// model and nothing is drawn, so engines and tools can run without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- platform life -----------------------------------------------------------------------
// Starts the window system (creates the Qt application). Safe to call more than once.
void StartPlatform();
bool PlatformStarted();
// Closes every window, control and menu, drops queued events and forgets the folder of
// the last file dialog.
void ReleasePlatform();

// ---- windows -------------------------------------------------------------------------------
enum WindowFlags : unsigned {
    WindowCentered = 1u << 0,     // centre on the screen, ignoring x and y
    WindowMinimizeBox = 1u << 1,  // a minimise button (main window)
};
// Opens a top-level window with a title bar and a close box, not resizable, placed by its
// outer top-left corner and sized by its client area. Opening a number in use closes the
// old window first. Following controls are created in this window.
void CreateWindowFrame(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t innerWidth,
                       std::int64_t innerHeight, const std::string& title, unsigned flags);
void CloseWindowFrame(std::int64_t id);
bool WindowFrameExists(std::int64_t id);
// Makes an open window the one that receives newly created controls.
void UseWindowFrame(std::int64_t id);
void SetWindowFrameTitle(std::int64_t id, const std::string& title);
std::string GetWindowFrameTitle(std::int64_t id);
std::int64_t GetWindowFrameLeft(std::int64_t id);
std::int64_t GetWindowFrameTop(std::int64_t id);
std::int64_t GetWindowFrameInnerWidth(std::int64_t id);
// Client height plus the menu bar's height.
std::int64_t GetWindowFrameInnerHeight(std::int64_t id);

// ---- menus (one menu bar per window; item ids are unique program-wide) ---------------------
void CreateIconMenuBar(std::int64_t menuId, std::int64_t windowId);
void AddMenuTitle(const std::string& text);
void AddMenuItem(std::int64_t itemId, const std::string& text);
void AddIconMenuItem(std::int64_t itemId, const std::string& text, std::int64_t imageId);
void AddMenuSeparator();
void BeginSubmenu(const std::string& text);
void BeginIconSubmenu(const std::string& text, std::int64_t imageId);
void EndSubmenu();
void SetMenuItemChecked(std::int64_t itemId, bool checked);
bool IsMenuItemChecked(std::int64_t itemId);
void SetMenuItemGreyed(std::int64_t itemId, bool greyed);
bool IsMenuItemGreyed(std::int64_t itemId);

// ---- controls (numbers unique program-wide; reusing a number replaces the control) --------
enum class ControlKind { None, TextLabel, ImageView, ImageButton, PushButton, CheckBox, ProgressBar, ScrollBar };
enum LabelStyle : unsigned {
    LabelCentered = 1u << 0,
    LabelSunken = 1u << 1,
    LabelReportsClicks = 1u << 2,
};
enum ViewStyle : unsigned { ViewSunken = 1u << 0 };

void CreateTextLabelWithStyle(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width,
                              std::int64_t height, const std::string& text, unsigned style);
// An image view takes the size of its picture (plus 4 each way when sunken); the given size
// is used only when the image does not exist. The picture is copied at creation.
void CreateImageView(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                     std::int64_t imageId);
void CreateImageViewWithStyle(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width,
                              std::int64_t height, std::int64_t imageId, unsigned style);
// Shows a new picture in an existing view (copies it again). imageId -1 clears the view.
void SetImageViewImage(std::int64_t id, std::int64_t imageId);
void CreateImageButton(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                       std::int64_t imageId);
void CreatePushButton(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                      const std::string& text);
void CreateCheckBox(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                    const std::string& text);
void CreateProgressBar(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                       std::int64_t minimum, std::int64_t maximum);
// Positions run minimum .. maximum - page + 1; an arrow steps 1, the trough one page.
void CreateScrollBar(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                     std::int64_t minimum, std::int64_t maximum, std::int64_t page);
bool ControlExists(std::int64_t id);
void SetControlHidden(std::int64_t id, bool hidden);
bool IsControlHidden(std::int64_t id);
// Check box: 0/1; scroll bar: position; progress bar: value.
std::int64_t GetControlValue(std::int64_t id);
// Sets a control's value without reporting an event or running its callback.
void SetControlValue(std::int64_t id, std::int64_t value);
std::string GetControlText(std::int64_t id);
void SetControlText(std::int64_t id, const std::string& text);
void FreeControl(std::int64_t id);
// A procedure run synchronously on every event of a control (click, toggle, scroll step),
// inside PollForEvent, WaitForEvent and modal dialogs; never when the program sets a
// control's state. Binding the same procedure twice changes nothing.
using ControlCallback = void (*)();
void BindControlCallback(std::int64_t id, ControlCallback callback);

// ---- events ----------------------------------------------------------------------------------
enum EventKind : int {
    EventNone = 0,
    EventControl = 1,       // a control was activated
    EventMenu = 2,          // a menu item was chosen
    EventCloseWindow = 3,   // any window's close box
};
// Next event without blocking long: when none is pending it waits at most waitMs for one.
int PollForEvent(std::int64_t waitMs = 10);
// Next event, blocking.
int WaitForEvent();
std::int64_t GetEventControl();
std::int64_t GetEventMenuItem();
std::int64_t GetEventWindow();
// Lets the window system draw pending changes (used during long conversions); draws at
// most about 60 times a second, however often it is called.
void ProcessPendingPaint();

// ---- dialogs -----------------------------------------------------------------------------------
// Where the dialogs take their answers and where web addresses go. By default Qt's dialogs
// ask the person; with nobody to see them (no window system, or an offscreen one) a file
// dialog cancels, a question answers No and an address is not opened, all at once.
// Another source can take their place (the tests answer from a script).
struct FileRequest {
    bool Save = false;
    std::string Title;
    std::string Filter;                // "desc|pattern|desc|pattern..." as the program gives it
    std::vector<std::string> Filters;  // the filters as the dialog lists them
    std::string Folder;                // the folder the dialog opens in
    std::string InitialName;           // a file name to preselect; empty for none
};
struct FileChoice {
    std::string Path;               // empty: cancelled
    std::int64_t FilterIndex = -1;  // 0-based index of the chosen filter
    std::string LeftIn;             // after a cancel: the folder the dialog was showing, if known
};
class DialogSource {
public:
    virtual ~DialogSource() = default;
    virtual FileChoice ChooseFile(const FileRequest& request) = 0;
    virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
    virtual void Notify(const std::string& title, const std::string& text) = 0;
    // False when no handler could be started.
    virtual bool OpenAddress(const std::string& address) = 0;
    // ReleasePlatform ran: anything waiting for the next dialog is dropped.
    virtual void Forget() {}
};
// The default source: Qt's dialogs.
DialogSource& WindowSystemDialogs();
// Every later dialog asks `source` (not owned); nullptr restores WindowSystemDialogs().
void UseDialogSource(DialogSource* source);

// filter: "desc|pattern|desc|pattern..."; returns the chosen path as typed (no extension
// added, no overwrite question), empty on cancel. A dialog opens in the folder the last
// file dialog of the run was left in; the first in the user's picture folder, or home.
std::string ShowOpenFileDialog(const std::string& title, const std::string& initial, const std::string& filter);
std::string ShowSaveFileDialog(const std::string& title, const std::string& initial, const std::string& filter);
// 0-based index of the filter chosen in the last file dialog; -1 after a cancel.
std::int64_t GetChosenFilterIndex();
// Yes/No question; true for Yes.
bool ShowMessageBox(const std::string& title, const std::string& text);
// A notice with one OK button.
void ShowNotice(const std::string& title, const std::string& text);
// Opens a web address with the system's default handler, without waiting; false when no
// handler could be started.
bool LaunchExternal(const std::string& address);
