// The window layer's model: windows, menus, controls, the event queue and the callbacks.
// Every call updates the model first and then, once the platform runs, its Qt mirror.
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "window/gui_internal.h"

namespace gui {

// The one model of the layer, built on first use; every function here reaches windows, controls,
// menus, the queue and the build state through it.
Layer& L() {
    static Layer layer;
    return layer;
}

// Returns a pointer into the model's window map, or nullptr for an unknown number; FindControl and
// FindMenu below work the same way.
Window* FindWindow(std::int64_t id) {
    auto it = L().Windows.find(id);
    return it == L().Windows.end() ? nullptr : &it->second;
}

Control* FindControl(std::int64_t id) {
    auto it = L().Controls.find(id);
    return it == L().Controls.end() ? nullptr : &it->second;
}

Menu* FindMenu(std::int64_t id) {
    auto it = L().Menus.find(id);
    return it == L().Menus.end() ? nullptr : &it->second;
}

// Items maps an item number to its menu number and the entry's index in that menu. An item whose
// menu is gone, or whose index lies outside the entries, counts as unknown. `menu` may be nullptr
// when the caller needs only the entry.
MenuEntry* FindItem(std::int64_t itemId, Menu** menu) {
    auto it = L().Items.find(itemId);
    if (it == L().Items.end()) return nullptr;
    Menu* m = FindMenu(it->second.first);
    if (m == nullptr || it->second.second < 0 || it->second.second >= static_cast<int>(m->Entries.size()))
        return nullptr;
    if (menu != nullptr) *menu = m;
    return &m->Entries[static_cast<std::size_t>(it->second.second)];
}

// The highest position a scroll bar can reach is Maximum - page + 1, never below Minimum, and a
// page under 1 counts as 1. Example: minimum 0, maximum 100, page 10 gives 91; maximum 5, page 10
// gives 0.
std::int64_t ScrollTop(const Control& c) {
    const std::int64_t page = std::max<std::int64_t>(c.Page, 1);
    return std::max(c.Minimum, c.Maximum - page + 1);
}

std::int64_t ClampScroll(const Control& c, std::int64_t position) {
    return std::clamp(position, c.Minimum, ScrollTop(c));
}

namespace {

// Erases every queued event that `match` accepts for `key`, so events of a removed object are
// never fetched or dispatched. The lambdas passed here capture nothing, which lets them convert to
// the plain function pointer.
void DropEvents(bool (*match)(const Event&, std::int64_t), std::int64_t key) {
    auto& q = L().Queue;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const Event& e) { return match(e, key); }), q.end());
}

// Destroys the widget before erasing the model entry, then drops the control's queued events,
// including those whose callbacks have not run yet.
void RemoveControl(std::int64_t id) {
    auto it = L().Controls.find(id);
    if (it == L().Controls.end()) return;
    DestroyControlWidget(it->second);
    L().Controls.erase(it);
    DropEvents([](const Event& e, std::int64_t key) { return e.Kind == EventControl && e.ControlId == key; }, id);
}

// Order matters. Item numbers that point at this menu are forgotten first. The widgets go while
// `m` still refers to the stored menu. The owning window loses its bar and is laid out again, and
// a build in progress on this menu ends. Only then is the entry erased and its queued events
// dropped.
void RemoveMenu(std::int64_t menuId) {
    auto it = L().Menus.find(menuId);
    if (it == L().Menus.end()) return;
    Menu& m = it->second;
    for (auto item = L().Items.begin(); item != L().Items.end();) {
        if (item->second.first == menuId)
            item = L().Items.erase(item);
        else
            ++item;
    }
    DestroyMenuWidgets(m);
    if (Window* w = FindWindow(m.Window); w != nullptr && w->MenuId == menuId) {
        w->MenuId = -1;
        LayoutWindow(*w);
    }
    if (L().BuildMenu == menuId) {
        L().BuildMenu = -1;
        L().BuildStack.clear();
    }
    L().Menus.erase(it);
    DropEvents([](const Event& e, std::int64_t key) { return e.Kind == EventMenu && e.MenuId == key; }, menuId);
}

// The widget of a control that is being replaced, kept for its replacement when both show
// the same kind of display-only control with the same style in the same window (the palette
// strip and the status fields are re-created on every conversion). The replacement is a new
// control all the same: the old bindings, queued events and state are gone.
struct SpareWidget {
    // A QPointer, so it reads as null if Qt deletes the widget while it waits.
    QPointer<QWidget> Widget;
    // The number of the control the widget came from; Realize reuses the widget only for a control
    // with the same number.
    std::int64_t Id = -1;
    unsigned Style = 0;
    // Whether the old control showed a picture; this is passed on to AdoptControlWidget.
    bool HasPicture = false;
};
// A single slot: at most one widget waits for reuse, and each NewControl or Realize empties it.
SpareWidget& Spare() {
    static SpareWidget spare;
    return spare;
}

// Controls that report nothing the user does (a clickable label does).
bool DisplayOnly(const Control& c) {
    switch (c.Kind) {
        case ControlKind::TextLabel: return (c.Style & LabelReportsClicks) == 0;
        case ControlKind::ImageView:
        case ControlKind::ProgressBar: return true;
        default: return false;
    }
}

// Wraps the spare widget in a throwaway Control so that DestroyControlWidget can delete it, then
// resets the slot; with no spare, the wrapper holds a null widget.
void DisposeSpare() {
    Control gone;
    gone.Widget = std::exchange(Spare().Widget, nullptr);
    Spare().Id = -1;
    Spare().HasPicture = false;
    DestroyControlWidget(gone);
}

// The control's window is the current one if it still exists, else -1. Any earlier spare is
// disposed of first. An old control under the same number then gives up its widget if it has one,
// is of the same kind, sits in the same window and is display-only, and no handler is running
// (HandlerDepth 0). The widget pointer is moved out before RemoveControl, so that removal does not
// destroy it. Sizes below 0 become 0.
Control& NewControl(ControlKind kind, std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width,
                    std::int64_t height) {
    const std::int64_t window = FindWindow(L().CurrentWindow) != nullptr ? L().CurrentWindow : -1;
    DisposeSpare();
    if (Control* old = FindControl(id); old != nullptr && old->Widget != nullptr && old->Kind == kind &&
                                        old->Window == window && DisplayOnly(*old) && L().HandlerDepth == 0) {
        Spare().Widget = std::exchange(old->Widget, nullptr);
        Spare().Id = id;
        Spare().Style = old->Style;
        Spare().HasPicture = old->ImageId >= 0;
    }
    RemoveControl(id);
    Control c;
    c.Kind = kind;
    c.Id = id;
    c.Window = window;
    c.X = x;
    c.Y = y;
    c.Width = std::max<std::int64_t>(width, 0);
    c.Height = std::max<std::int64_t>(height, 0);
    // Returns the stored control; the caller sets text, style or picture on it and then calls
    // Realize.
    return L().Controls[id] = std::move(c);
}

// Kind and window were matched in NewControl; here the number and style must match too, so every
// Create function sets Style before calling Realize. Without a spare, a widget is made only once
// the platform runs; otherwise the control lives in the model alone until StartPlatform realizes
// it.
void Realize(Control& c) {
    if (Spare().Widget != nullptr && Spare().Id == c.Id && Spare().Style == c.Style) {
        QWidget* widget = std::exchange(Spare().Widget, nullptr);
        AdoptControlWidget(c, widget, Spare().HasPicture);
        // The widget was taken out of the slot above, so this only resets the slot's number and
        // flag.
        DisposeSpare();
        return;
    }
    DisposeSpare();
    if (L().Started) RealizeControl(c);
}

// Copies a picture into a view or button; returns false when the image does not exist.
bool TakePicture(Control& c, std::int64_t imageId) {
    const Picture* p = GetNativeImageHandle(imageId);
    if (p == nullptr) {
        // An unknown image empties the picture and records -1, which is how a view or button shows
        // nothing.
        c.Shown = Picture{};
        c.ImageId = -1;
        return false;
    }
    c.Shown = *p;
    c.ImageId = imageId;
    return true;
}

void FitViewToPicture(Control& c) {
    // A sunken view adds kSunkenViewBorder on each side, so twice the border is added to width and
    // height; the size given at creation is overwritten.
    const std::int64_t border = (c.Style & ViewSunken) != 0 ? 2 * kSunkenViewBorder : 0;
    c.Width = c.Shown.Width + border;
    c.Height = c.Shown.Height + border;
}

// Appends to the menu being built (BuildMenu) and does nothing when there is none. BuildStack
// holds the indices of the open title and submenus; the new entry's parent is the innermost of
// them, or -1.
void AddEntry(EntryKind kind, std::int64_t id, const std::string& label, std::int64_t icon) {
    Menu* m = FindMenu(L().BuildMenu);
    if (m == nullptr) return;
    auto& stack = L().BuildStack;
    // A title starts a new top level, closing whatever title and submenus were open.
    if (kind == EntryKind::Title) stack.clear();
    if (kind == EntryKind::Item) {
        Menu* oldMenu = nullptr;
        // An item number already in use anywhere is taken from its old entry. That entry is marked
        // Dead and loses its widgets but stays in its vector, so the indices stored in Items for
        // later entries stay right.
        if (MenuEntry* old = FindItem(id, &oldMenu)) {
            old->Dead = true;
            DestroyEntryWidgets(*old);
            L().Items.erase(id);
        }
    }
    MenuEntry e;
    e.Kind = kind;
    // Only items carry a number; titles, separators and submenus get 0.
    e.Id = (kind == EntryKind::Item) ? id : 0;
    e.Label = label;
    e.Icon = icon;
    e.Parent = stack.empty() ? -1 : stack.back();
    m->Entries.push_back(std::move(e));
    const int index = static_cast<int>(m->Entries.size()) - 1;
    if (kind == EntryKind::Item) L().Items[id] = {m->Id, index};
    // Titles and submenus open a level that later entries hang under until EndSubmenu or the next
    // title.
    if (kind == EntryKind::Title || kind == EntryKind::Submenu) stack.push_back(index);
    if (L().Started) RealizeEntry(*m, index);
}

// Runs only for control events of a control that still exists. A scroll event's position becomes
// the control's value now, at dispatch, so a callback reading GetControlValue sees the step it was
// called for.
void RunCallbacks(const Event& e) {
    if (e.Kind != EventControl) return;
    Control* c = FindControl(e.ControlId);
    if (c == nullptr) return;
    if (e.HasPosition) c->Value = e.Position;
    // Walks a copy, because a callback may bind another callback or free this very control, which
    // would change or destroy the vector.
    const std::vector<ControlCallback> callbacks = c->Callbacks;
    for (ControlCallback cb : callbacks) cb();
}

// Pops the oldest event and keeps it as Last for the GetEvent functions. An event already
// dispatched inside a modal dialog is returned without its callbacks running a second time.
// Returns EventNone on an empty queue.
int Fetch() {
    if (L().Queue.empty()) return EventNone;
    Event e = L().Queue.front();
    L().Queue.pop_front();
    L().Last = e;
    if (!e.Dispatched) RunCallbacks(e);
    return e.Kind;
}

}  // namespace

// ---- events ---------------------------------------------------------------------------------

void Enqueue(const Event& event) {
    // Inside a modal dialog nobody fetches, so callbacks run at once. The event stays queued,
    // marked Dispatched, and a later fetch only reports it.
    L().Queue.push_back(event);
    if (L().ModalDepth > 0) DispatchPending();
    // Wakes a poll or wait that sleeps for the next event.
    if (L().WakeLoop != nullptr) QuitWakeLoop();
}

// Searches from the front on every round instead of keeping an iterator, because a callback can
// enqueue or drop events. The event is marked before its callbacks run and is copied out of the
// queue, so a callback that re-enters here does not run it twice.
void DispatchPending() {
    for (;;) {
        auto& q = L().Queue;
        auto it = std::find_if(q.begin(), q.end(), [](const Event& e) { return !e.Dispatched; });
        if (it == q.end()) return;
        it->Dispatched = true;
        const Event e = *it;
        RunCallbacks(e);
    }
}

void UserClicked(std::int64_t controlId) {
    // Unknown numbers are ignored. The event carries the control's window, so closing that window
    // drops it.
    Control* c = FindControl(controlId);
    if (c == nullptr) return;
    Event e;
    e.Kind = EventControl;
    e.ControlId = controlId;
    e.Window = c->Window;
    Enqueue(e);
}

void UserToggled(std::int64_t controlId, bool checked) {
    Control* c = FindControl(controlId);
    if (c == nullptr) return;
    // The value changes before the event is queued, so callbacks and the program read the new
    // state.
    c->Value = checked ? 1 : 0;
    UserClicked(controlId);
}

// Pending is the last position reported, while Value changes only when an event is dispatched. The
// position is clamped, and nothing is reported when it equals Pending. With reportEachStep, one
// event goes out per unit: from 3 to 6 the positions 4, 5 and 6 are queued, and from 6 to 3 the
// positions 5, 4 and 3. Otherwise one event carries the final position.
void UserScrolled(std::int64_t controlId, std::int64_t position, bool reportEachStep) {
    Control* c = FindControl(controlId);
    if (c == nullptr || c->Kind != ControlKind::ScrollBar) return;
    position = ClampScroll(*c, position);
    const std::int64_t from = c->Pending;
    if (position == from) return;
    c->Pending = position;
    Event e;
    e.Kind = EventControl;
    e.ControlId = controlId;
    e.Window = c->Window;
    e.HasPosition = true;
    if (!reportEachStep) {
        e.Position = position;
        Enqueue(e);
        return;
    }
    const std::int64_t step = position > from ? 1 : -1;
    for (std::int64_t p = from + step;; p += step) {
        e.Position = p;
        Enqueue(e);
        if (p == position) break;
    }
}

void UserChoseMenuItem(std::int64_t itemId) {
    Menu* m = nullptr;
    MenuEntry* entry = FindItem(itemId, &m);
    // Unknown and greyed items report nothing.
    if (entry == nullptr || entry->Greyed) return;
    // A chosen item keeps its mark: only the program changes marks.
    PushEntryState(*entry);
    Event e;
    e.Kind = EventMenu;
    e.MenuItem = itemId;
    // The menu number lets RemoveMenu drop this event if the menu goes before the event is
    // fetched.
    e.MenuId = m->Id;
    e.Window = m->Window;
    Enqueue(e);
}

// Only reports the request; the window stays open until the program closes it.
void UserRequestedClose(std::int64_t windowId) {
    if (FindWindow(windowId) == nullptr) return;
    Event e;
    e.Kind = EventCloseWindow;
    e.Window = windowId;
    Enqueue(e);
}

}  // namespace gui

using namespace gui;

// ---- platform life ----------------------------------------------------------------------------

void StartPlatform() {
    // Runs once. The menu bar height is measured after the application exists. Whatever the
    // program built before is mirrored in this order: windows, then menus, then window layouts,
    // which account for the menu bars, then controls.
    if (L().Started) return;
    CreateApplication();
    L().Started = true;
    L().MenuBarHeight = MeasureMenuBarHeight();
    // Mirror whatever the program built before the window system ran.
    for (auto& [id, w] : L().Windows) RealizeWindow(w);
    for (auto& [id, m] : L().Menus) RealizeMenu(m);
    for (auto& [id, w] : L().Windows) LayoutWindow(w);
    for (auto& [id, c] : L().Controls) RealizeControl(c);
}

bool PlatformStarted() { return L().Started; }

void ReleasePlatform() {
    // Numbers are collected before closing or freeing, because those calls erase from the maps
    // being walked. Closing a window also frees its controls and removes its menu bar. The
    // remaining controls and menus are freed next, and then the build, event and dialog state goes
    // back to its start values.
    std::vector<std::int64_t> windows;
    for (const auto& [id, w] : L().Windows) windows.push_back(id);
    for (std::int64_t id : windows) CloseWindowFrame(id);
    std::vector<std::int64_t> menus, controls;
    for (const auto& [id, m] : L().Menus) menus.push_back(id);
    for (const auto& [id, c] : L().Controls) controls.push_back(id);
    for (std::int64_t id : controls) FreeControl(id);
    for (std::int64_t id : menus) {
        if (Menu* m = FindMenu(id)) DestroyMenuWidgets(*m);
    }
    L().Menus.clear();
    L().Items.clear();
    L().Queue.clear();
    L().Last = Event{};
    L().CurrentWindow = -1;
    L().BuildMenu = -1;
    L().BuildStack.clear();
    L().ChosenFilter = -1;
    ForgetPendingDialogs();
    L().DialogFolder.clear();
    if (L().Started) PumpQt(false);
}

// ---- windows ----------------------------------------------------------------------------------

void CreateWindowFrame(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t innerWidth,
                       std::int64_t innerHeight, const std::string& title, unsigned flags) {
    // Closing first frees the old window's controls and menu bar and drops its queued events.
    CloseWindowFrame(id);
    Window w;
    w.Id = id;
    w.InnerWidth = std::max<std::int64_t>(innerWidth, 0);
    w.InnerHeight = std::max<std::int64_t>(innerHeight, 0);
    w.Title = title;
    w.Flags = flags;
    // Centred windows ignore x and y. The model centres them on kModelScreenWidth by
    // kModelScreenHeight, and a window larger than that screen sits at 0. Once the platform runs,
    // CentreRealizedWindow places the real window.
    if ((flags & WindowCentered) != 0) {
        w.X = (kModelScreenWidth - std::min(kModelScreenWidth, w.InnerWidth)) / 2;
        w.Y = (kModelScreenHeight - std::min(kModelScreenHeight, w.InnerHeight)) / 2;
    } else {
        w.X = x;
        w.Y = y;
    }
    Window& stored = L().Windows[id] = std::move(w);
    // The new window receives the controls created next.
    L().CurrentWindow = id;
    if (L().Started) {
        RealizeWindow(stored);
        if ((flags & WindowCentered) != 0) CentreRealizedWindow(stored);
    }
}

// Frees the window's controls and its own menu bar; any other menu that named this window is kept
// but detached (-1). Every queued event of the window is dropped, and if it was the current
// window, no window is current afterwards.
void CloseWindowFrame(std::int64_t id) {
    Window* w = FindWindow(id);
    if (w == nullptr) return;
    std::vector<std::int64_t> controls;
    for (const auto& [cid, c] : L().Controls)
        if (c.Window == id) controls.push_back(cid);
    for (std::int64_t cid : controls) FreeControl(cid);
    if (w->MenuId >= 0) RemoveMenu(w->MenuId);
    for (auto& [mid, m] : L().Menus)
        if (m.Window == id) m.Window = -1;
    DestroyWindowWidgets(*w);
    L().Windows.erase(id);
    DropEvents([](const Event& e, std::int64_t key) { return e.Window == key; }, id);
    if (L().CurrentWindow == id) L().CurrentWindow = -1;
}

bool WindowFrameExists(std::int64_t id) { return FindWindow(id) != nullptr; }

void UseWindowFrame(std::int64_t id) {
    // An unknown number leaves the current window as it was.
    if (FindWindow(id) != nullptr) L().CurrentWindow = id;
}

void SetWindowFrameTitle(std::int64_t id, const std::string& title) {
    Window* w = FindWindow(id);
    if (w == nullptr) return;
    w->Title = title;
    PushWindowTitle(*w);
}

std::string GetWindowFrameTitle(std::int64_t id) {
    Window* w = FindWindow(id);
    return w == nullptr ? std::string() : w->Title;
}

namespace {
struct Geometry {
    std::int64_t Left = 0, Top = 0, Width = 0, Height = 0;
};
// Reads the real frame when RealFrameGeometry succeeds for the window. Otherwise it uses the
// model's values, where a window with a menu bar is at least MenuBarHeight tall. An unknown window
// gives zeros.
Geometry WindowGeometry(std::int64_t id) {
    Geometry g;
    Window* w = FindWindow(id);
    if (w == nullptr) return g;
    if (RealFrameGeometry(*w, g.Left, g.Top, g.Width, g.Height)) return g;
    g.Left = w->X;
    g.Top = w->Y;
    g.Width = w->InnerWidth;
    g.Height = w->MenuId >= 0 ? std::max<std::int64_t>(w->InnerHeight, L().MenuBarHeight) : w->InnerHeight;
    return g;
}
}  // namespace

std::int64_t GetWindowFrameLeft(std::int64_t id) { return WindowGeometry(id).Left; }
std::int64_t GetWindowFrameTop(std::int64_t id) { return WindowGeometry(id).Top; }
std::int64_t GetWindowFrameInnerWidth(std::int64_t id) { return WindowGeometry(id).Width; }
std::int64_t GetWindowFrameInnerHeight(std::int64_t id) { return WindowGeometry(id).Height; }

// ---- menus ------------------------------------------------------------------------------------

void CreateIconMenuBar(std::int64_t menuId, std::int64_t windowId) {
    // Removes any menu already under this number and the window's earlier bar. With an unknown
    // window, the menu is built without one (-1). The new menu becomes the build target with no
    // level open.
    RemoveMenu(menuId);
    Window* w = FindWindow(windowId);
    if (w != nullptr && w->MenuId >= 0) RemoveMenu(w->MenuId);
    Menu m;
    m.Id = menuId;
    m.Window = w != nullptr ? windowId : -1;
    Menu& stored = L().Menus[menuId] = std::move(m);
    if (w != nullptr) w->MenuId = menuId;
    L().BuildMenu = menuId;
    L().BuildStack.clear();
    if (L().Started) {
        RealizeMenu(stored);
        if (w != nullptr) LayoutWindow(*w);
    }
}

void AddMenuTitle(const std::string& text) { AddEntry(EntryKind::Title, 0, text, -1); }
void AddMenuItem(std::int64_t itemId, const std::string& text) { AddEntry(EntryKind::Item, itemId, text, -1); }
void AddIconMenuItem(std::int64_t itemId, const std::string& text, std::int64_t imageId) {
    AddEntry(EntryKind::Item, itemId, text, imageId);
}
void AddMenuSeparator() { AddEntry(EntryKind::Separator, 0, std::string(), -1); }
void BeginSubmenu(const std::string& text) { AddEntry(EntryKind::Submenu, 0, text, -1); }
void BeginIconSubmenu(const std::string& text, std::int64_t imageId) {
    AddEntry(EntryKind::Submenu, 0, text, imageId);
}

void EndSubmenu() {
    auto& stack = L().BuildStack;
    Menu* m = FindMenu(L().BuildMenu);
    if (m == nullptr || stack.empty()) return;
    // Only submenu levels close here; the title stays open until the next title.
    if (m->Entries[static_cast<std::size_t>(stack.back())].Kind == EntryKind::Submenu) stack.pop_back();
}

// Pushes to the widget even when the mark does not change, unlike SetMenuItemGreyed.
void SetMenuItemChecked(std::int64_t itemId, bool checked) {
    if (MenuEntry* e = FindItem(itemId)) {
        e->Checked = checked;
        PushEntryState(*e);
    }
}

bool IsMenuItemChecked(std::int64_t itemId) {
    MenuEntry* e = FindItem(itemId);
    return e != nullptr && e->Checked;
}

void SetMenuItemGreyed(std::int64_t itemId, bool greyed) {
    if (MenuEntry* e = FindItem(itemId)) {
        if (e->Greyed == greyed) return;
        e->Greyed = greyed;
        PushEntryState(*e);
    }
}

bool IsMenuItemGreyed(std::int64_t itemId) {
    MenuEntry* e = FindItem(itemId);
    return e != nullptr && e->Greyed;
}

// ---- controls ---------------------------------------------------------------------------------

void CreateTextLabelWithStyle(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width,
                              std::int64_t height, const std::string& text, unsigned style) {
    Control& c = NewControl(ControlKind::TextLabel, id, x, y, width, height);
    c.Text = text;
    c.Style = style;
    Realize(c);
}

void CreateImageView(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                     std::int64_t imageId) {
    CreateImageViewWithStyle(id, x, y, width, height, imageId, 0);
}

void CreateImageViewWithStyle(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width,
                              std::int64_t height, std::int64_t imageId, unsigned style) {
    Control& c = NewControl(ControlKind::ImageView, id, x, y, width, height);
    // Style is set before the picture because FitViewToPicture reads the sunken flag; when the
    // image does not exist, the given size is kept.
    c.Style = style;
    if (TakePicture(c, imageId)) FitViewToPicture(c);
    Realize(c);
}

// Only image views and image buttons take a picture. A view resizes to the new picture and keeps
// its place in the stacking order, while a button keeps its size. An image that does not exist
// clears the picture.
void SetImageViewImage(std::int64_t id, std::int64_t imageId) {
    Control* c = FindControl(id);
    if (c == nullptr) return;
    if (c->Kind != ControlKind::ImageView && c->Kind != ControlKind::ImageButton) return;
    const bool shown = TakePicture(*c, imageId);
    if (shown && c->Kind == ControlKind::ImageView) {
        FitViewToPicture(*c);
        PushControlGeometry(*c);
        KeepCreationStacking(*c);
    }
    PushControlPicture(*c);
}

void CreateImageButton(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                       std::int64_t imageId) {
    // A button keeps the size it is given, whatever its picture.
    Control& c = NewControl(ControlKind::ImageButton, id, x, y, width, height);
    TakePicture(c, imageId);
    Realize(c);
}

void CreatePushButton(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                      const std::string& text) {
    Control& c = NewControl(ControlKind::PushButton, id, x, y, width, height);
    c.Text = text;
    Realize(c);
}

void CreateCheckBox(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                    const std::string& text) {
    Control& c = NewControl(ControlKind::CheckBox, id, x, y, width, height);
    c.Text = text;
    Realize(c);
}

void CreateProgressBar(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                       std::int64_t minimum, std::int64_t maximum) {
    Control& c = NewControl(ControlKind::ProgressBar, id, x, y, width, height);
    c.Minimum = minimum;
    // A maximum below the minimum is raised to it, and the bar starts at the minimum.
    c.Maximum = std::max(minimum, maximum);
    c.Value = c.Pending = c.Minimum;
    Realize(c);
}

void CreateScrollBar(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                     std::int64_t minimum, std::int64_t maximum, std::int64_t page) {
    Control& c = NewControl(ControlKind::ScrollBar, id, x, y, width, height);
    c.Minimum = minimum;
    c.Maximum = std::max(minimum, maximum);
    // A page below 1 becomes 1. Value and Pending both start at the minimum, so the first scroll
    // is measured from there.
    c.Page = std::max<std::int64_t>(page, 1);
    c.Value = c.Pending = c.Minimum;
    Realize(c);
}

bool ControlExists(std::int64_t id) { return FindControl(id) != nullptr; }

void SetControlHidden(std::int64_t id, bool hidden) {
    Control* c = FindControl(id);
    if (c == nullptr) return;
    c->Hidden = hidden;
    PushControlHidden(*c);
}

bool IsControlHidden(std::int64_t id) {
    Control* c = FindControl(id);
    return c != nullptr && c->Hidden;
}

std::int64_t GetControlValue(std::int64_t id) {
    Control* c = FindControl(id);
    return c == nullptr ? 0 : c->Value;
}

// Normalises by kind: a check box takes 0 or 1 (5 becomes 1), a scroll bar is clamped to
// Minimum..ScrollTop (200 on 0..100 with page 10 becomes 91), and a progress bar to
// Minimum..Maximum. Because Pending is set too, a widget that later reports this same position
// raises no event.
void SetControlValue(std::int64_t id, std::int64_t value) {
    Control* c = FindControl(id);
    if (c == nullptr) return;
    switch (c->Kind) {
        case ControlKind::CheckBox:
            value = value != 0 ? 1 : 0;
            break;
        case ControlKind::ScrollBar:
            value = ClampScroll(*c, value);
            break;
        case ControlKind::ProgressBar:
            value = std::clamp(value, c->Minimum, c->Maximum);
            break;
        default:
            break;
    }
    c->Value = c->Pending = value;
    PushControlValue(*c);
}

std::string GetControlText(std::int64_t id) {
    Control* c = FindControl(id);
    return c == nullptr ? std::string() : c->Text;
}

void SetControlText(std::int64_t id, const std::string& text) {
    Control* c = FindControl(id);
    if (c == nullptr) return;
    c->Text = text;
    PushControlText(*c);
}

void FreeControl(std::int64_t id) { RemoveControl(id); }

// Unknown controls and null callbacks are ignored; callbacks run in the order they were bound.
void BindControlCallback(std::int64_t id, ControlCallback callback) {
    Control* c = FindControl(id);
    if (c == nullptr || callback == nullptr) return;
    if (std::find(c->Callbacks.begin(), c->Callbacks.end(), callback) == c->Callbacks.end())
        c->Callbacks.push_back(callback);
}

// ---- events -----------------------------------------------------------------------------------

int PollForEvent(std::int64_t waitMs) {
    // Qt is pumped first so that waiting input reaches the queue. Only an empty queue waits: with
    // the platform up, until an event wakes it or waitMs pass; without it, by sleeping the whole
    // waitMs. Fetch then returns EventNone if nothing arrived.
    if (L().Started) PumpQt(true);
    if (L().Queue.empty() && waitMs > 0) {
        if (L().Started)
            WaitForQueue(waitMs);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    }
    return Fetch();
}

int WaitForEvent() {
    // Waits in rounds of at most 250 ms, pumping Qt before each check.
    for (;;) {
        if (L().Started) PumpQt(true);
        if (!L().Queue.empty()) return Fetch();
        // Without a window system nothing can arrive.
        if (!L().Started) return EventNone;
        WaitForQueue(250);
    }
}

// These read the last fetched event; after ReleasePlatform, they read a default-constructed event.
std::int64_t GetEventControl() { return L().Last.ControlId; }
std::int64_t GetEventMenuItem() { return L().Last.MenuItem; }
std::int64_t GetEventWindow() { return L().Last.Window; }

void ProcessPendingPaint() {
    if (!L().Started) return;
    // A screen refreshes about 60 times a second; drawing more often only slows the work
    // that asked for it.
    using Clock = std::chrono::steady_clock;
    // Starts at the clock's epoch, so the first call always draws.
    static Clock::time_point lastPaint{};
    const Clock::time_point now = Clock::now();
    if (now - lastPaint < std::chrono::milliseconds(16)) return;
    lastPaint = now;
    PumpQt(false);
}
