// Inside the window layer: the model of every window, menu, control and queued event, and
// the functions that mirror the model onto Qt widgets once the platform has started.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "window/gui.h"
#include "pictures/picture.h"

class QAction;
class QFileDialog;
class QFont;
class QEventLoop;
class QMenu;
class QMenuBar;
class QPixmap;
class QWidget;

namespace gui {

// Screen assumed for centring while no window system runs.
constexpr std::int64_t kModelScreenWidth = 1920;
constexpr std::int64_t kModelScreenHeight = 1080;
// Menu bar height while no window system runs (the bar keeps a fixed height).
constexpr int kModelMenuBarHeight = 20;
// Width of a sunken image view's border on each side.
constexpr std::int64_t kSunkenViewBorder = 2;
// The font of every window, menu and control: a narrow face, so that the longest lines of
// the information windows fit their labels. fonts-liberation installs it; a fixed pixel
// size keeps every text as wide on every screen as the window's fixed layout expects.
constexpr const char* kProgramFontFamily = "Liberation Sans Narrow";
constexpr int kProgramFontPixels = 13;

struct Window {
    std::int64_t Id = 0;
    std::int64_t X = 0, Y = 0;                     // outer frame's top-left corner
    std::int64_t InnerWidth = 0, InnerHeight = 0;  // client area as opened (the menu bar takes from it)
    std::string Title;
    unsigned Flags = 0;
    std::int64_t MenuId = -1;
    QPointer<QWidget> Frame;   // the top-level window
    QPointer<QWidget> Client;  // the area under the menu bar; controls are its children
};

enum class EntryKind { Title, Item, Separator, Submenu };

struct MenuEntry {
    EntryKind Kind = EntryKind::Item;
    std::int64_t Id = 0;
    std::string Label;
    std::int64_t Icon = -1;
    bool Checked = false;
    bool Greyed = false;
    int Parent = -1;  // index of the title or submenu holding it; -1 on the bar itself
    bool Dead = false;  // replaced by a later item of the same number
    QPointer<QAction> Action;
    QPointer<QMenu> Menu;  // titles and submenus
};

struct Menu {
    std::int64_t Id = 0;
    std::int64_t Window = -1;
    std::vector<MenuEntry> Entries;  // in build order
    QPointer<QMenuBar> Bar;
};

struct Control {
    ControlKind Kind = ControlKind::None;
    std::int64_t Id = 0;
    std::int64_t Window = -1;
    std::int64_t X = 0, Y = 0, Width = 0, Height = 0;
    std::string Text;
    unsigned Style = 0;  // LabelStyle bits for labels, ViewStyle bits for views
    bool Hidden = false;
    std::int64_t Value = 0;    // as the program sees it (scroll positions once delivered)
    std::int64_t Pending = 0;  // scroll bars: position after every reported move
    std::int64_t Minimum = 0, Maximum = 0, Page = 0;
    std::int64_t ImageId = -1;  // picture shown by a view or image button, -1 for none
    // The copy taken for the view or button. Its pixels go once the widget holds them (the
    // widget's pixmap is then the copy shown); the size stays.
    Picture Shown;
    std::vector<ControlCallback> Callbacks;
    int LastAction = 0;  // scroll bars: the Qt slider action that caused the next move
    std::uint64_t Sequence = 0;  // order of realization: a later widget lies above an earlier one
    QPointer<QWidget> Widget;
};

struct Event {
    int Kind = EventNone;
    std::int64_t ControlId = -1;
    std::int64_t MenuItem = -1;
    std::int64_t MenuId = -1;
    std::int64_t Window = -1;
    bool HasPosition = false;  // scroll bar moves carry the position they report
    std::int64_t Position = 0;
    bool Dispatched = false;  // the control's callbacks have run
};

struct Layer {
    std::map<std::int64_t, Window> Windows;
    std::map<std::int64_t, Control> Controls;
    std::map<std::int64_t, Menu> Menus;
    std::map<std::int64_t, std::pair<std::int64_t, int>> Items;  // item id -> menu id, entry index

    std::int64_t CurrentWindow = -1;
    std::int64_t BuildMenu = -1;
    std::vector<int> BuildStack;  // open title and submenu levels of BuildMenu

    std::deque<Event> Queue;
    Event Last;

    bool Started = false;
    int MenuBarHeight = kModelMenuBarHeight;
    int ModalDepth = 0;    // inside a dialog or message box
    int HandlerDepth = 0;  // inside a Qt signal handler
    QEventLoop* WakeLoop = nullptr;

    std::int64_t ChosenFilter = -1;
    std::string DialogFolder;  // where the last file dialog was left; empty before the first
};

Layer& L();

Window* FindWindow(std::int64_t id);
Control* FindControl(std::int64_t id);
Menu* FindMenu(std::int64_t id);
MenuEntry* FindItem(std::int64_t itemId, Menu** menu = nullptr);

// Scroll bar position range.
std::int64_t ScrollTop(const Control& c);
std::int64_t ClampScroll(const Control& c, std::int64_t position);

// What the user does, as reported by the widgets or acted by the test driver.
void UserClicked(std::int64_t controlId);
void UserToggled(std::int64_t controlId, bool checked);
void UserScrolled(std::int64_t controlId, std::int64_t position, bool reportEachStep);
void UserChoseMenuItem(std::int64_t itemId);
void UserRequestedClose(std::int64_t windowId);
void Enqueue(const Event& event);
// Runs the callbacks of every queued event whose callbacks have not run yet.
void DispatchPending();

// True when dialogs must not wait for a person (no window system, or an offscreen one).
bool UnattendedPlatform();
// Tells the dialog source that the layer was released (gui_dialogs.cpp).
void ForgetPendingDialogs();

// ---- the Qt mirror (gui_widgets.cpp) ------------------------------------------------------
// Creates the application when none exists and gives it the program's style and font.
void CreateApplication();
QFont ProgramFont();
int MeasureMenuBarHeight();
void RealizeWindow(Window& w);
void LayoutWindow(Window& w);
void DestroyWindowWidgets(Window& w);
void PushWindowTitle(Window& w);
void CentreRealizedWindow(Window& w);
void RealizeMenu(Menu& m);
void RealizeEntry(Menu& m, int index);
void DestroyMenuWidgets(Menu& m);
void DestroyEntryWidgets(MenuEntry& e);
void PushEntryState(MenuEntry& e);
void RealizeControl(Control& c);
void DestroyControlWidget(Control& c);
// Lets `c` show through the widget of the control it replaced (same kind, style and window):
// the widget shows everything of `c` and lies above every sibling it overlaps, as a new
// widget would. `showsPicture`: whether the widget shows a picture now.
void AdoptControlWidget(Control& c, QWidget* widget, bool showsPicture);
// After `c` changed its place or size: siblings that overlap stay stacked in the order their
// controls were realized.
void KeepCreationStacking(const Control& c);
void PushControlGeometry(Control& c);
void PushControlText(Control& c);
void PushControlValue(Control& c);
void PushControlHidden(Control& c);
void PushControlPicture(Control& c);
void PumpQt(bool includeUserInput);
void WaitForQueue(std::int64_t ms);
void QuitWakeLoop();
// The real frame's outer left/top and inner size; false when the window has no frame.
bool RealFrameGeometry(const Window& w, std::int64_t& left, std::int64_t& top, std::int64_t& width,
                       std::int64_t& innerHeight);

// ---- file dialogs (gui_dialogs.cpp) ---------------------------------------------------------
// "desc|pattern|desc|pattern..." as the dialog lists it: "desc (patterns)", or the
// description alone when it already ends in its patterns.
QStringList NameFilters(const std::string& filter);
// Where the next file dialog opens: the folder the last one was left in (or its nearest
// existing parent), else the user's picture folder when there is one, else home.
QString StartFolder();
// Gives a file dialog its mode, filters, folder and a width that shows its columns whole.
void PrepareFileDialog(QFileDialog& dialog, bool save, const QStringList& filters, const QString& folder);

// "&" shown literally in menus and buttons.
std::string EscapeMnemonics(const std::string& text);
std::string UnescapeMnemonics(const std::string& text);

}  // namespace gui
