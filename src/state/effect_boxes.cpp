/*
 * Copies each effect's check box into its state bytes in table order: a checked box sets the
 * active byte and, while the panel is closed, restores a nonzero saved level and opens it; any
 * other value resets the active byte, the level and the panel.
 */
#include "state/effect_boxes.h"

void ApplyEffectBoxes(void (*showPanel)(Effect)) {
    for (const EffectFields& effect : kEffectFields) {
        if (State.*effect.Box == 1) {
            if (effect.Active != nullptr) State.*effect.Active = 1;
            if (State.*effect.PanelShown == 0) {
                if (effect.SavedLevel != nullptr && State.*effect.SavedLevel != 0) {
                    State.*effect.Level = State.*effect.SavedLevel;
                }
                if (showPanel != nullptr) showPanel(effect.Which);
            }
        } else {
            if (effect.Active != nullptr) State.*effect.Active = 0;
            if (effect.SavedLevel != nullptr) State.*effect.Level = kLevelWithBoxOff;
            State.*effect.PanelShown = 0;
        }
    }
}
