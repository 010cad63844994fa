/*
 * Builds the table of the eight effects. Each entry pairs the effect's state fields from
 * kEffectFields with its caption, controls, menu item and two callbacks. The callbacks are
 * instantiated from templates per effect, so each one knows its effect without taking arguments.
 * The box callback stores 0 or 1; the level callback stores a clamped level and, when the effect
 * has one, a saved copy of it. ShowLevelPanel hides every level bar and then draws the chosen
 * effect's caption and bar with its stored level.
 */
#include "app/effects.h"

#include <algorithm>

#include "app/ids.h"

using namespace ids;

namespace {

// The effect is fixed at compile time, and the callback writes the state through the entry's
// member pointer.
template <Effect E>
void OnEffectBoxChanged() {
    const EffectEntry& entry = EffectOf(E);
    // Any nonzero control value counts as checked.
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

// The state's side of each effect comes from kEffectFields, in the same order.
constexpr const EffectFields& FieldsOf(Effect effect) { return kEffectFields[static_cast<std::size_t>(effect)]; }

// EffectOf indexes this array by the Effect value, so the entries must stay in the order of the
// enum.
const std::array<EffectEntry, 8> kEffects = {{
    {FieldsOf(Effect::Dithering), "Dithering Level", kDitheringBox, kDitheringBar, kDitheringItem,
     EFFECT_CALLBACKS(Effect::Dithering)},
    {FieldsOf(Effect::Contrast), "Contrast Priority", kContrastBox, kContrastBar, kContrastItem,
     EFFECT_CALLBACKS(Effect::Contrast)},
    {FieldsOf(Effect::DarkDifference), "Dark Color Difference Level", kDarkDifferenceBox, kDarkDifferenceBar,
     kDarkDifferenceItem, EFFECT_CALLBACKS(Effect::DarkDifference)},
    {FieldsOf(Effect::RgbEquivalents), "RGB Equivalents Level", kRgbEquivalentsBox, kRgbEquivalentsBar,
     kRgbEquivalentsItem, EFFECT_CALLBACKS(Effect::RgbEquivalents)},
    {FieldsOf(Effect::PenaltySaturation), "Penalty Saturation Level", kPenaltySaturationBox, kPenaltySaturationBar,
     kPenaltySaturationItem, EFFECT_CALLBACKS(Effect::PenaltySaturation)},
    {FieldsOf(Effect::Light), "Light Settings", kLightBox, kLightBar, kLightItem, EFFECT_CALLBACKS(Effect::Light)},
    {FieldsOf(Effect::DominantColor), "Dominant Color", kDominantColorBox, kDominantColorBar, kDominantColorItem,
     EFFECT_CALLBACKS(Effect::DominantColor)},
    {FieldsOf(Effect::Proximity), "Proximity R-G-B", kProximityBox, kProximityBar, kProximityItem,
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
    for (Int bar = kLevelBars.First; bar <= kLevelBars.Last; ++bar) {
        if (ControlExists(bar)) {
            SetControlHidden(bar, true);
        }
    }
    CreateTextLabelWithStyle(kPanelCaption, 5, 389, 250, 20, entry.Caption, 0);
    // With range 0..100 and page 20, the highest position the bar reaches is kHighestLevel, 81.
    CreateScrollBar(entry.ScrollBar, 5, 406, 250, 20, 0, 100, 20);
    SetControlValue(entry.ScrollBar, State.*entry.Level);
    BindControlCallback(entry.ScrollBar, entry.LevelCallback);
}
