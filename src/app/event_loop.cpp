// The main window's event loop and the commands of its menu and buttons.
#include <cstdint>
#include <initializer_list>

#include "app/commands.h"
#include "app/effects.h"
#include "app/ids.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "window/gui.h"
#include "pictures/numbers.h"
#include "state/effect_boxes.h"
#include "state/state.h"

using namespace ids;

namespace {

// How long an idle pass waits for an event before it runs again.
constexpr Int kIdleWaitMilliseconds = 10;

// Greys the items that need a picture, a converted picture, a palette or a palette file.
void GreyMenuItems() {
    // The items are greyed again on every pass of the loop, so they follow state that commands
    // have changed since.
    SetMenuItemGreyed(kStartConversionItem, State.ImageLoaded == 0);
    SetMenuItemGreyed(kSaveConvertedImageItem, State.ConvertedPresent == 0);
    SetMenuItemGreyed(kSavePaletteItem, State.PalettePresent == 0);
    SetMenuItemGreyed(kCustomPaletteItem, State.CustomPaletteLoaded == 0);
    for (std::int64_t item = kAnalysisItems.First; item <= kAnalysisItems.Last; ++item) {
        SetMenuItemGreyed(item, State.ImageLoaded == 0);
    }
}

// The load placeholder and the load button both load a picture. The save button acts only while a
// converted picture is present. Each command runs after a short sleep.
void RunButton(Int control) {
    switch (control) {
        case kLoadPlaceholder:
        case kLoadButton:
            SleepMilliseconds(40);
            LoadSourceImage();
            break;
        case kSaveButton:
            if (State.ConvertedPresent == 1) {
                SleepMilliseconds(40);
                SaveConvertedImage();
            }
            break;
        case kStartButton:
            SleepMilliseconds(100);
            StartConversion();
            break;
        default:
            break;
    }
}

// Checks `chosen` and unchecks the other items of the group, in ascending order.
void MarkOneOf(Range group, std::int64_t chosen) {
    // Every item of the group is set in turn: `chosen` is checked and all the others are
    // unchecked.
    for (std::int64_t item = group.First; item <= group.Last; ++item) {
        SetMenuItemChecked(item, item == chosen);
    }
}

// A saved level of 0 counts as none, and the effect's current level stays.
void ShowPanelWithSavedLevel(Effect effect) {
    const EffectEntry& entry = EffectOf(effect);
    if (State.*entry.SavedLevel != 0) {
        State.*entry.Level = State.*entry.SavedLevel;
    }
    ShowLevelPanel(effect);
}

// Acts only on a visible set marker: its image is cleared, the view is hidden, and a 16 by 16
// cross is created at the unset position.
void TurnMarkerToUnset(MarkerSetting setting) {
    const StateMarker& marker = MarkerOf(setting);
    if (ControlExists(marker.SetId) && !IsControlHidden(marker.SetId)) {
        SetImageViewImage(marker.SetId, -1);
        SetControlHidden(marker.SetId, true);
        CreateImageView(marker.UnsetId, marker.UnsetX, marker.UnsetY, 16, 16, ids::kUnsetMarkerImage);
    }
}

// Contrast and Light go back to 38 and every other level to 0. The box state and panel flag of all
// eight effects are cleared, along with their check boxes.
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

    // All level bars and the caption are hidden, so no level panel stays open after the reset.
    for (std::int64_t bar = kLevelBars.First; bar <= kLevelBars.Last; ++bar) {
        if (ControlExists(bar)) SetControlHidden(bar, true);
    }
    if (ControlExists(kPanelCaption)) SetControlHidden(kPanelCaption, true);

    // The menu returns to aspect ratio kept, current resolution and the first pixel colour item.
    SetMenuItemChecked(kAspectRatioItem, true);
    SetMenuItemChecked(kResolutionCurrentItem, true);
    SetMenuItemChecked(kResolutionNotExtendItem, false);
    SetMenuItemChecked(kResolutionExtendItem, false);
    MarkOneOf(kPixelColorItems, kPixelColorItems.First);
}

// Runs the command of a menu item. Returns true when the main window is to be rebuilt.
bool RunMenuCommand(Int item) {
    // Choosing a palette item only moves the check mark; the conversion runs later, through
    // StartConversion.
    if (IsPaletteItemId(item)) {
        UncheckPaletteItems();
        SetMenuItemChecked(item, true);
        return false;
    }
    if (kAnalysisItems.Contains(item)) {
        RunAnalysisItem(item);
        return false;
    }
    for (const EffectEntry& entry : EffectTable()) {
        if (entry.MenuItem == item) {
            // An effect with a saved level restores it before its panel opens.
            if (entry.SavedLevel != nullptr) {
                ShowPanelWithSavedLevel(entry.Which);
            } else {
                ShowLevelPanel(entry.Which);
            }
            return false;
        }
    }
    // The option groups: the item's place in its group is the selector's value.
    if (kSwapItems.Contains(item)) {
        // Example: the third swap item sets SwapMode to 3.
        State.SwapMode = static_cast<Byte>(item - kSwapItems.First + 1);
        MarkOneOf(kSwapItems, item);
        return false;
    }
    if (kGridItems.Contains(item)) {
        MarkOneOf(kGridItems, item);
        State.GridMode = static_cast<Byte>(item - kGridItems.First + 1);
        return false;
    }
    if (kPixelColorItems.Contains(item)) {
        MarkOneOf(kPixelColorItems, item);
        State.PixelColorMode = static_cast<Byte>(item - kPixelColorItems.First + 1);
        return false;
    }
    if (kCorruptionItems.Contains(item)) {
        MarkOneOf(kCorruptionItems, item);
        // Unlike the other groups this value counts from zero, so the first corruption item gives
        // level 0.
        State.CorruptionLevel = static_cast<Byte>(item - kCorruptionItems.First);
        return false;
    }
    switch (item) {
        case kLoadImageItem:
            SleepMilliseconds(40);
            LoadSourceImage();
            break;
        case kSaveConvertedImageItem:
            SleepMilliseconds(40);
            SaveConvertedImage();
            break;
        case kSavePaletteItem:
            SleepMilliseconds(40);
            SavePaletteFile();
            break;
        case kLoadPaletteItem:
            SleepMilliseconds(40);
            LoadPaletteFile();
            break;
        case kQuitItem:
            SleepMilliseconds(50);
            EndProgram();
        case kDefaultSettingsItem:
            RestoreDefaultSettings();
            break;
        // A toggle: unchecking the item sets AspectRatioOff to 1, and checking it again sets it
        // back to 0.
        case kAspectRatioItem:
            if (IsMenuItemChecked(kAspectRatioItem)) {
                State.AspectRatioOff = 1;
                SetMenuItemChecked(kAspectRatioItem, false);
            } else {
                State.AspectRatioOff = 0;
                SetMenuItemChecked(kAspectRatioItem, true);
            }
            break;
        // The three resolution items exclude one another; either native item sets
        // ResolutionOriginal to 1.
        case kResolutionCurrentItem:
            State.ResolutionOriginal = 0;
            SetMenuItemChecked(kResolutionCurrentItem, true);
            SetMenuItemChecked(kResolutionNotExtendItem, false);
            SetMenuItemChecked(kResolutionExtendItem, false);
            break;
        case kResolutionNotExtendItem:
            State.ResolutionOriginal = 1;
            SetMenuItemChecked(kResolutionCurrentItem, false);
            SetMenuItemChecked(kResolutionNotExtendItem, true);
            SetMenuItemChecked(kResolutionExtendItem, false);
            break;
        case kResolutionExtendItem:
            State.ResolutionOriginal = 1;
            SetMenuItemChecked(kResolutionCurrentItem, false);
            SetMenuItemChecked(kResolutionNotExtendItem, false);
            SetMenuItemChecked(kResolutionExtendItem, true);
            break;
        case kStartConversionItem:
            StartConversion();
            break;
        case kSpecificationsItem:
            // The result of the information window is returned, and true asks the caller to
            // rebuild the main window.
            return ShowSpecificationsWindow();
        case kAuthorsItem:
            return ShowAuthorsWindow();
        default:
            break;
    }
    return false;
}

// The frame's position and inner size are copied into State on each pass that does not rebuild the
// window.
void StoreMainWindowGeometry() {
    State.MainWindowX = GetWindowFrameLeft(kMainWindow);
    State.MainWindowY = GetWindowFrameTop(kMainWindow);
    State.MainWindowWidth = GetWindowFrameInnerWidth(kMainWindow);
    State.MainWindowHeight = GetWindowFrameInnerHeight(kMainWindow);
}

}  // namespace

// One pass waits at most 10 ms for an event. A close event ends the program. The effect boxes and
// menu greying run on every pass, even without an event. A rebuild returns before the geometry is
// stored.
void RunMainLoopPass() {
    const int kind = PollForEvent(kIdleWaitMilliseconds);
    if (kind == EventCloseWindow) {
        EndProgram();
    }
    // The effect boxes decide the active bytes and open each checked effect's panel once.
    ApplyEffectBoxes(&ShowLevelPanel);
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
