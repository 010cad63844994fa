// The eight effects: their check boxes under the pictures, their level panels (a caption
// and a scroll bar in the lower-left corner of the main window) and the callbacks that
// copy the controls' states into the program-wide state.
#pragma once

#include <array>
#include <cstdint>

#include "window/gui.h"
#include "state/effect_boxes.h"
#include "state/state.h"

// An effect's fields in the state (state/effect_boxes.h) and its window side.
struct EffectEntry : EffectFields {
    const char* Caption;                     // panel caption
    Int CheckBox;
    Int ScrollBar;                           // one of ids::kLevelBars
    Int MenuItem;                            // the Effects item that opens the panel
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
