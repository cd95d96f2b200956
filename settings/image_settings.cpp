/*
 * Translates a pack's image words into control states, and button states into the choice that a
 * save turns back into a word.
 */
#include "settings/image_settings.h"

ImageControls ImageControlsFor(const PackText& imageDisplay, const PackText& imagePlacement) {
  ImageControls controls;
  controls.displayChecked = imageDisplay.Equals("true");
  // An unknown or empty word ends as alwaysAtTop, so saving that choice replaces the word with
  // "always".
  if (imagePlacement.Equals("inRunA"))
    controls.placement = ImagePlacementChoice::atTopInRunA;
  else if (imagePlacement.Equals("inRunB"))
    controls.placement = ImagePlacementChoice::atTopInRunB;
  else
    controls.placement = ImagePlacementChoice::alwaysAtTop;
  return controls;
}

ImageControls ImageControlsFromButtons(bool displayChecked, bool inRunAChecked, bool inRunBChecked,
                                       bool alwaysChecked) {
  ImageControls controls;
  controls.displayChecked = displayChecked;
  // With no button checked the choice is none, which PlacementWord writes as "inRunA".
  if (inRunBChecked)
    controls.placement = ImagePlacementChoice::atTopInRunB;
  else if (alwaysChecked)
    controls.placement = ImagePlacementChoice::alwaysAtTop;
  else if (inRunAChecked)
    controls.placement = ImagePlacementChoice::atTopInRunA;
  else
    controls.placement = ImagePlacementChoice::none;
  return controls;
}
