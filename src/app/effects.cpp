#include "app/effects.h"

#include <algorithm>

namespace {

template <Effect E>
void OnEffectBoxChanged() {
    const EffectEntry& entry = EffectOf(E);
    State.*entry.Box = GetControlValue(entry.CheckBox) != 0 ? 1 : 0;
}

template <Effect E>
void OnLevelChanged() {
    const EffectEntry& entry = EffectOf(E);
    // The bar's reachable range is 0..81; a level never leaves it, whatever the bar reports.
    const Int level = std::clamp<Int>(GetControlValue(entry.ScrollBar), 0, kHighestLevel);
    State.*entry.Level = level;
    if (entry.SavedLevel != nullptr) {
        State.*entry.SavedLevel = level;
    }
}

#define EFFECT_CALLBACKS(E) &OnEffectBoxChanged<E>, &OnLevelChanged<E>

const std::array<EffectEntry, 8> kEffects = {{
    {Effect::Dithering, "Dithering Level", 5666, 502, 16, &ProgramState::DitheringLevel,
     &ProgramState::DitheringBox, &ProgramState::DitheringOn, &ProgramState::DitheringPanelShown, nullptr,
     EFFECT_CALLBACKS(Effect::Dithering)},
    {Effect::Contrast, "Contrast Priority", 5667, 503, 17, &ProgramState::ContrastLevel, &ProgramState::ContrastBox,
     nullptr, &ProgramState::ContrastPanelShown, &ProgramState::ContrastSavedLevel,
     EFFECT_CALLBACKS(Effect::Contrast)},
    {Effect::DarkDifference, "Dark Color Difference Level", 5668, 504, 18, &ProgramState::DarkDifferenceLevel,
     &ProgramState::DarkDifferenceBox, &ProgramState::DarkDifferenceOn, &ProgramState::DarkDifferencePanelShown,
     nullptr, EFFECT_CALLBACKS(Effect::DarkDifference)},
    {Effect::RgbEquivalents, "RGB Equivalents Level", 5669, 505, 19, &ProgramState::RgbEquivalentsLevel,
     &ProgramState::RgbEquivalentsBox, &ProgramState::RgbEquivalentsOn, &ProgramState::RgbEquivalentsPanelShown,
     nullptr, EFFECT_CALLBACKS(Effect::RgbEquivalents)},
    {Effect::PenaltySaturation, "Penalty Saturation Level", 5670, 506, 20, &ProgramState::PenaltySaturationLevel,
     &ProgramState::PenaltySaturationBox, &ProgramState::PenaltySaturationOn,
     &ProgramState::PenaltySaturationPanelShown, nullptr, EFFECT_CALLBACKS(Effect::PenaltySaturation)},
    {Effect::Light, "Light Settings", 5671, 507, 21, &ProgramState::LightLevel, &ProgramState::LightBox, nullptr,
     &ProgramState::LightPanelShown, &ProgramState::LightSavedLevel, EFFECT_CALLBACKS(Effect::Light)},
    {Effect::DominantColor, "Dominant Color", 5675, 508, 110, &ProgramState::DominantColorLevel,
     &ProgramState::DominantColorBox, nullptr, &ProgramState::DominantColorPanelShown, nullptr,
     EFFECT_CALLBACKS(Effect::DominantColor)},
    {Effect::Proximity, "Proximity R-G-B", 5676, 509, 411, &ProgramState::ProximityLevel,
     &ProgramState::ProximityBox, &ProgramState::ProximityOn, &ProgramState::ProximityPanelShown, nullptr,
     EFFECT_CALLBACKS(Effect::Proximity)},
}};

#undef EFFECT_CALLBACKS

}  // namespace

const std::array<EffectEntry, 8>& EffectTable() { return kEffects; }

const EffectEntry& EffectOf(Effect effect) { return kEffects[static_cast<std::size_t>(effect)]; }

void ShowLevelPanel(Effect effect) {
    const EffectEntry& entry = EffectOf(effect);
    State.*entry.PanelShown = 1;
    BindControlCallback(entry.CheckBox, entry.BoxCallback);
    for (Int bar = 502; bar <= 509; ++bar) {
        if (ControlExists(bar)) {
            SetControlHidden(bar, true);
        }
    }
    CreateTextLabelWithStyle(kPanelCaption, 5, 389, 250, 20, entry.Caption, 0);
    CreateScrollBar(entry.ScrollBar, 5, 406, 250, 20, 0, 100, 20);
    SetControlValue(entry.ScrollBar, State.*entry.Level);
    BindControlCallback(entry.ScrollBar, entry.LevelCallback);
}
