#pragma once
// The image settings of a pack as the settings dialog shows them: the Image
// Display check box and the three placement radio buttons. Into the controls
// from the pack's words, and out of the buttons' states into the choice that
// the save writes back (settings/pack_dialog_flows.h turns it into words).
#include "settings/pack_dialog_flows.h"
#include "pack/pack_text.h"

// The check box is checked exactly for "true" (same case); the placement is
// At Top in Run A or B for "inRunA" and "inRunB" and Always at Top for any
// other word. The radio buttons are enabled exactly while the box is checked.
ImageControls ImageControlsFor(const PackText& imageDisplay, const PackText& imagePlacement);

// The choice the buttons stand for: At Top in Run B when its button is
// checked, else Always at Top when that one is, else At Top in Run A (its
// button, or none checked). A cleared check box keeps the placement.
ImageControls ImageControlsFromButtons(bool displayChecked, bool inRunAChecked, bool inRunBChecked,
                                       bool alwaysChecked);
