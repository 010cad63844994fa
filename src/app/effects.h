// The eight effects: their check boxes under the pictures, their level panels (a caption
// and a scroll bar in the lower-left corner of the main window) and the callbacks that
// copy the controls' states into the program-wide state.
#pragma once

#include <array>
#include <cstdint>

#include "window/gui.h"
#include "state/state.h"

enum class Effect : int {
    Dithering = 0,
    Contrast,
    DarkDifference,
    RgbEquivalents,
    PenaltySaturation,
    Light,
    DominantColor,
    Proximity,
};

struct EffectEntry {
    Effect Which;
    const char* Caption;                     // panel caption
    Int CheckBox;
    Int ScrollBar;                           // one of ids::kLevelBars
    Int MenuItem;                            // the Effects item that opens the panel
    Int ProgramState::*Level;
    Byte ProgramState::*Box;
    Byte ProgramState::*Active;              // nullptr: no active byte
    Byte ProgramState::*PanelShown;
    Int ProgramState::*SavedLevel;           // nullptr: no saved level
    ControlCallback BoxCallback;             // its OnEffectBoxChanged member
    ControlCallback LevelCallback;           // its OnLevelChanged member
};

// In the order in which the event loop visits them.
const std::array<EffectEntry, 8>& EffectTable();
const EffectEntry& EffectOf(Effect effect);

// Shows the effect's level panel, hiding whichever panel was showing.
void ShowLevelPanel(Effect effect);

// The highest position a level scroll bar (0..100, page 20) reaches.
constexpr Int kHighestLevel = 81;
