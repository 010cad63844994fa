// The eight effects as the state holds them, and the rules of their check boxes: which
// bytes a box switches, and the level that Contrast and Light keep while their box is off.
// The main window's event loop applies the rules before every pass, mosswick-convert before
// its conversion; the window's side of an effect (its box, bar and caption) is the app's
// (app/effects.h).
#pragma once

#include <array>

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

// One effect's fields in the state.
struct EffectFields {
    Effect Which;
    Int ProgramState::*Level;
    Byte ProgramState::*Box;
    Byte ProgramState::*Active;              // nullptr: no active byte
    Byte ProgramState::*PanelShown;
    Int ProgramState::*SavedLevel;           // nullptr: no saved level
};

// In the order of Effect, which is the order in which the rules visit them.
inline constexpr std::array<EffectFields, 8> kEffectFields = {{
    {Effect::Dithering, &ProgramState::DitheringLevel, &ProgramState::DitheringBox, &ProgramState::DitheringOn,
     &ProgramState::DitheringPanelShown, nullptr},
    {Effect::Contrast, &ProgramState::ContrastLevel, &ProgramState::ContrastBox, nullptr,
     &ProgramState::ContrastPanelShown, &ProgramState::ContrastSavedLevel},
    {Effect::DarkDifference, &ProgramState::DarkDifferenceLevel, &ProgramState::DarkDifferenceBox,
     &ProgramState::DarkDifferenceOn, &ProgramState::DarkDifferencePanelShown, nullptr},
    {Effect::RgbEquivalents, &ProgramState::RgbEquivalentsLevel, &ProgramState::RgbEquivalentsBox,
     &ProgramState::RgbEquivalentsOn, &ProgramState::RgbEquivalentsPanelShown, nullptr},
    {Effect::PenaltySaturation, &ProgramState::PenaltySaturationLevel, &ProgramState::PenaltySaturationBox,
     &ProgramState::PenaltySaturationOn, &ProgramState::PenaltySaturationPanelShown, nullptr},
    {Effect::Light, &ProgramState::LightLevel, &ProgramState::LightBox, nullptr, &ProgramState::LightPanelShown,
     &ProgramState::LightSavedLevel},
    {Effect::DominantColor, &ProgramState::DominantColorLevel, &ProgramState::DominantColorBox, nullptr,
     &ProgramState::DominantColorPanelShown, nullptr},
    {Effect::Proximity, &ProgramState::ProximityLevel, &ProgramState::ProximityBox, &ProgramState::ProximityOn,
     &ProgramState::ProximityPanelShown, nullptr},
}};

// The level at which Contrast and Light (the effects with a saved level) sit while their
// box is off.
inline constexpr Int kLevelWithBoxOff = 38;

// Applies the boxes to the state, effect by effect in table order. A box at 1 (checked)
// sets the effect's active byte; when its panel is not showing, the saved level (where there
// is one and it is not 0) becomes the level again, and `showPanel` opens the panel. A box at
// any other value clears the active byte, counts the panel as closed and sets Contrast and
// Light to kLevelWithBoxOff. `showPanel` may be nullptr where there is no window.
void ApplyEffectBoxes(void (*showPanel)(Effect));
