#include "app/effects.h"

#include <algorithm>

#include "app/ids.h"

using namespace ids;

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
    {Effect::Dithering, "Dithering Level", kDitheringBox, kDitheringBar, kDitheringItem,
     &ProgramState::DitheringLevel, &ProgramState::DitheringBox, &ProgramState::DitheringOn,
     &ProgramState::DitheringPanelShown, nullptr, EFFECT_CALLBACKS(Effect::Dithering)},
    {Effect::Contrast, "Contrast Priority", kContrastBox, kContrastBar, kContrastItem,
     &ProgramState::ContrastLevel, &ProgramState::ContrastBox, nullptr,
     &ProgramState::ContrastPanelShown, &ProgramState::ContrastSavedLevel, EFFECT_CALLBACKS(Effect::Contrast)},
    {Effect::DarkDifference, "Dark Color Difference Level", kDarkDifferenceBox, kDarkDifferenceBar, kDarkDifferenceItem,
     &ProgramState::DarkDifferenceLevel, &ProgramState::DarkDifferenceBox, &ProgramState::DarkDifferenceOn,
     &ProgramState::DarkDifferencePanelShown, nullptr, EFFECT_CALLBACKS(Effect::DarkDifference)},
    {Effect::RgbEquivalents, "RGB Equivalents Level", kRgbEquivalentsBox, kRgbEquivalentsBar, kRgbEquivalentsItem,
     &ProgramState::RgbEquivalentsLevel, &ProgramState::RgbEquivalentsBox, &ProgramState::RgbEquivalentsOn,
     &ProgramState::RgbEquivalentsPanelShown, nullptr, EFFECT_CALLBACKS(Effect::RgbEquivalents)},
    {Effect::PenaltySaturation, "Penalty Saturation Level", kPenaltySaturationBox, kPenaltySaturationBar,
     kPenaltySaturationItem,
     &ProgramState::PenaltySaturationLevel, &ProgramState::PenaltySaturationBox, &ProgramState::PenaltySaturationOn,
     &ProgramState::PenaltySaturationPanelShown, nullptr, EFFECT_CALLBACKS(Effect::PenaltySaturation)},
    {Effect::Light, "Light Settings", kLightBox, kLightBar, kLightItem,
     &ProgramState::LightLevel, &ProgramState::LightBox, nullptr,
     &ProgramState::LightPanelShown, &ProgramState::LightSavedLevel, EFFECT_CALLBACKS(Effect::Light)},
    {Effect::DominantColor, "Dominant Color", kDominantColorBox, kDominantColorBar, kDominantColorItem,
     &ProgramState::DominantColorLevel, &ProgramState::DominantColorBox, nullptr,
     &ProgramState::DominantColorPanelShown, nullptr, EFFECT_CALLBACKS(Effect::DominantColor)},
    {Effect::Proximity, "Proximity R-G-B", kProximityBox, kProximityBar, kProximityItem,
     &ProgramState::ProximityLevel, &ProgramState::ProximityBox, &ProgramState::ProximityOn,
     &ProgramState::ProximityPanelShown, nullptr, EFFECT_CALLBACKS(Effect::Proximity)},
}};

#undef EFFECT_CALLBACKS

}  // namespace

const std::array<EffectEntry, 8>& EffectTable() { return kEffects; }

const EffectEntry& EffectOf(Effect effect) { return kEffects[static_cast<std::size_t>(effect)]; }

void ShowLevelPanel(Effect effect) {
    const EffectEntry& entry = EffectOf(effect);
    State.*entry.PanelShown = 1;
    BindControlCallback(entry.CheckBox, entry.BoxCallback);
    for (Int bar = kLevelBars.First; bar <= kLevelBars.Last; ++bar) {
        if (ControlExists(bar)) {
            SetControlHidden(bar, true);
        }
    }
    CreateTextLabelWithStyle(kPanelCaption, 5, 389, 250, 20, entry.Caption, 0);
    CreateScrollBar(entry.ScrollBar, 5, 406, 250, 20, 0, 100, 20);
    SetControlValue(entry.ScrollBar, State.*entry.Level);
    BindControlCallback(entry.ScrollBar, entry.LevelCallback);
}
