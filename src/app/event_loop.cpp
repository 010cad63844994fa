// The main window's event loop and the commands of its menu and buttons.
#include <cstdint>
#include <initializer_list>

#include "app/commands.h"
#include "app/effects.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "platform/gui.h"
#include "platform/numbers.h"
#include "state/state.h"

namespace {

// How long an idle pass waits for an event before it runs again.
constexpr Int kIdleWaitMilliseconds = 10;

// Step 3: the effect boxes decide the active bytes and open each panel once.
void ApplyEffectBoxes() {
    for (const EffectEntry& entry : EffectTable()) {
        if (State.*entry.Box == 1) {
            if (entry.Active != nullptr) State.*entry.Active = 1;
            if (State.*entry.PanelShown == 0) {
                if (entry.SavedLevel != nullptr && State.*entry.SavedLevel != 0) {
                    State.*entry.Level = State.*entry.SavedLevel;
                }
                ShowLevelPanel(entry.Which);
            }
        } else {
            if (entry.Active != nullptr) State.*entry.Active = 0;
            if (entry.SavedLevel != nullptr) State.*entry.Level = 38;
            State.*entry.PanelShown = 0;
        }
    }
}

// Step 4: items that need a picture, a converted picture, a palette or a palette file.
void GreyMenuItems() {
    SetMenuItemGreyed(26, State.ImageLoaded == 0);
    SetMenuItemGreyed(2, State.ConvertedPresent == 0);
    SetMenuItemGreyed(100, State.PalettePresent == 0);
    SetMenuItemGreyed(65, State.CustomPaletteLoaded == 0);
    for (Int item = 1000; item <= 1007; ++item) {
        SetMenuItemGreyed(item, State.ImageLoaded == 0);
    }
}

void RunButton(Int control) {
    switch (control) {
        case 9996:
        case 9997:
            SleepMilliseconds(40);
            LoadSourceImage();
            break;
        case 9998:
            if (State.ConvertedPresent == 1) {
                SleepMilliseconds(40);
                SaveConvertedImage();
            }
            break;
        case 9999:
            SleepMilliseconds(100);
            StartConversion();
            break;
        default:
            break;
    }
}

// Checks `chosen` and unchecks the other items of first..last, in ascending order.
void MarkOneOf(Int first, Int last, Int chosen) {
    for (Int item = first; item <= last; ++item) {
        SetMenuItemChecked(item, item == chosen);
    }
}

void ShowPanelWithSavedLevel(Effect effect) {
    const EffectEntry& entry = EffectOf(effect);
    if (State.*entry.SavedLevel != 0) {
        State.*entry.Level = State.*entry.SavedLevel;
    }
    ShowLevelPanel(effect);
}

void TurnMarkerToUnset(MarkerSetting setting) {
    const StateMarker& marker = MarkerOf(setting);
    if (ControlExists(marker.SetId) && !IsControlHidden(marker.SetId)) {
        SetImageViewImage(marker.SetId, -1);
        SetControlHidden(marker.SetId, true);
        CreateImageView(marker.UnsetId, marker.UnsetX, marker.UnsetY, 16, 16, kUnsetMarkerIcon);
    }
}

void RestoreDefaultSettings() {
    State.ContrastLevel = 38;
    State.LightLevel = 38;
    State.DitheringLevel = 0;
    State.DarkDifferenceLevel = 0;
    State.RgbEquivalentsLevel = 0;
    State.PenaltySaturationLevel = 0;
    State.DominantColorLevel = 0;
    State.ProximityLevel = 0;

    State.DitheringOn = 0;
    State.DarkDifferenceOn = 0;
    State.RgbEquivalentsOn = 0;
    State.PenaltySaturationOn = 0;

    State.AspectRatioOff = 0;
    State.ResolutionOriginal = 0;
    State.PixelColorMode = 1;

    for (const EffectEntry& entry : EffectTable()) {
        State.*entry.Box = 0;
        State.*entry.PanelShown = 0;
    }
    State.ContrastSavedLevel = 0;
    State.LightSavedLevel = 0;

    for (const EffectEntry& entry : EffectTable()) {
        SetControlValue(entry.CheckBox, 0);
    }

    // The markers follow the reset settings. The swap is not reset, so its marker stays
    // set while a swap is chosen.
    TurnMarkerToUnset(MarkerSetting::AspectRatio);
    TurnMarkerToUnset(MarkerSetting::Resolution);
    if (State.SwapMode == 1) {
        TurnMarkerToUnset(MarkerSetting::Swap);
    }
    TurnMarkerToUnset(MarkerSetting::PixelColor);

    for (Int bar = 502; bar <= 509; ++bar) {
        if (ControlExists(bar)) SetControlHidden(bar, true);
    }
    if (ControlExists(kPanelCaption)) SetControlHidden(kPanelCaption, true);

    SetMenuItemChecked(23, true);
    SetMenuItemChecked(24, true);
    SetMenuItemChecked(25, false);
    SetMenuItemChecked(103, false);
    MarkOneOf(407, 410, 407);
}

// Runs the command of a menu item. Returns true when the main window is to be rebuilt.
bool RunMenuCommand(Int item) {
    if (IsPaletteItemId(item)) {
        UncheckPaletteItems();
        SetMenuItemChecked(item, true);
        return false;
    }
    if (item >= 1000 && item <= 1007) {
        RunAnalysisItem(item);
        return false;
    }
    for (const EffectEntry& entry : EffectTable()) {
        if (entry.MenuItem == item) {
            if (entry.SavedLevel != nullptr) {
                ShowPanelWithSavedLevel(entry.Which);
            } else {
                ShowLevelPanel(entry.Which);
            }
            return false;
        }
    }
    switch (item) {
        case 1:
            SleepMilliseconds(40);
            LoadSourceImage();
            break;
        case 2:
            SleepMilliseconds(40);
            SaveConvertedImage();
            break;
        case 100:
            SleepMilliseconds(40);
            SavePaletteFile();
            break;
        case 101:
            SleepMilliseconds(40);
            LoadPaletteFile();
            break;
        case 102:
            SleepMilliseconds(50);
            EndProgram();
        case 22:
            RestoreDefaultSettings();
            break;
        case 23:
            if (IsMenuItemChecked(23)) {
                State.AspectRatioOff = 1;
                SetMenuItemChecked(23, false);
            } else {
                State.AspectRatioOff = 0;
                SetMenuItemChecked(23, true);
            }
            break;
        case 24:
            State.ResolutionOriginal = 0;
            SetMenuItemChecked(24, true);
            SetMenuItemChecked(25, false);
            SetMenuItemChecked(103, false);
            break;
        case 25:
            State.ResolutionOriginal = 1;
            SetMenuItemChecked(24, false);
            SetMenuItemChecked(25, true);
            SetMenuItemChecked(103, false);
            break;
        case 103:
            State.ResolutionOriginal = 1;
            SetMenuItemChecked(24, false);
            SetMenuItemChecked(25, false);
            SetMenuItemChecked(103, true);
            break;
        case 104: case 105: case 106: case 107: case 108: case 109:
            State.SwapMode = static_cast<Byte>(item - 103);
            MarkOneOf(104, 109, item);
            break;
        case 401: case 402: case 403: case 404: case 405: case 406:
            MarkOneOf(401, 406, item);
            State.GridMode = static_cast<Byte>(item - 400);
            break;
        case 407: case 408: case 409: case 410:
            MarkOneOf(407, 410, item);
            State.PixelColorMode = static_cast<Byte>(item - 406);
            break;
        case 1008: case 1009: case 1010: case 1011: case 1012:
            MarkOneOf(1008, 1012, item);
            State.CorruptionLevel = static_cast<Byte>(item - 1008);
            break;
        case 26:
            StartConversion();
            break;
        case 27:
            return ShowSpecificationsWindow();
        case 28:
            return ShowAuthorsWindow();
        default:
            break;
    }
    return false;
}

void StoreMainWindowGeometry() {
    State.MainWindowX = GetWindowFrameLeft(0);
    State.MainWindowY = GetWindowFrameTop(0);
    State.MainWindowWidth = GetWindowFrameInnerWidth(0);
    State.MainWindowHeight = GetWindowFrameInnerHeight(0);
}

}  // namespace

void RunMainLoopPass() {
    const int kind = PollForEvent(kIdleWaitMilliseconds);
    if (kind == EventCloseWindow) {
        EndProgram();
    }
    ApplyEffectBoxes();
    GreyMenuItems();
    if (kind == EventControl) {
        RunButton(GetEventControl());
    } else if (kind == EventMenu) {
        if (RunMenuCommand(GetEventMenuItem())) {
            // An information window has closed: the main window is built anew from the
            // state, and the next pass runs on it.
            BuildMainWindow();
            return;
        }
    }
    StoreMainWindowGeometry();
}
