/*
 * Checks the two-way link between the image words stored in a pack and the dialog's controls.
 * ImageControlsFor turns the stored display and placement words into a check box state and a
 * placement choice, and ImageControlsFromButtons reads the same pair back from the buttons.
 */
#include "settings/image_settings.h"

#include <gtest/gtest.h>

namespace {

// The match is exact, in case and in trailing blanks, but the 8-bit and the wide form of the word
// count as equal.
TEST(ImageControlsFor, ChecksTheBoxOnlyForTrue) {
  const std::pair<PackText, bool> cases[] = {
      {"true", true},
      {PackText::Wide(u"true"), true},
      {"TRUE", false},
      {"True", false},
      {"true ", false},
      {"false", false},
      {"", false},
      {"yes", false},
  };
  for (const auto& [word, checked] : cases) {
    SCOPED_TRACE(word.bytes);
    EXPECT_EQ(ImageControlsFor(word, "inRunA").displayChecked, checked);
  }
}

// The fallback means that an unknown or empty word still selects a button; the choice "none"
// cannot come from these words, only from reading the buttons.
TEST(ImageControlsFor, SelectsAlwaysForAnyOtherPlacement) {
  const std::pair<PackText, ImagePlacementChoice> cases[] = {
      {"inRunA", ImagePlacementChoice::atTopInRunA},
      {"inRunB", ImagePlacementChoice::atTopInRunB},
      {PackText::Wide(u"inRunB"), ImagePlacementChoice::atTopInRunB},
      {"always", ImagePlacementChoice::alwaysAtTop},
      {"inruna", ImagePlacementChoice::alwaysAtTop},
      {"INRUNB", ImagePlacementChoice::alwaysAtTop},
      {"", ImagePlacementChoice::alwaysAtTop},
      {"atTop", ImagePlacementChoice::alwaysAtTop},
  };
  for (const auto& [word, choice] : cases) {
    SCOPED_TRACE(word.bytes);
    EXPECT_EQ(ImageControlsFor("true", word).placement, choice);
  }
}

// The placement is read independently of the display box, so clearing the box does not lose it.
// With all three buttons set the result is Run B; with Run A and Always set it is Always.
TEST(ImageControlsFromButtons, TakesTheCheckedButton) {
  struct Case {
    bool display, inRunA, inRunB, always;
    ImagePlacementChoice choice;
  };
  const Case cases[] = {
      {true, true, false, false, ImagePlacementChoice::atTopInRunA},
      {true, false, true, false, ImagePlacementChoice::atTopInRunB},
      {true, false, false, true, ImagePlacementChoice::alwaysAtTop},
      {true, false, false, false, ImagePlacementChoice::none},
      // A cleared box keeps the placement selected under it.
      {false, false, true, false, ImagePlacementChoice::atTopInRunB},
      {false, false, false, true, ImagePlacementChoice::alwaysAtTop},
      // Should more than one be checked, Run B wins over Always, Always over Run A.
      {true, true, true, true, ImagePlacementChoice::atTopInRunB},
      {true, true, false, true, ImagePlacementChoice::alwaysAtTop},
  };
  for (const Case& c : cases) {
    ImageControls controls = ImageControlsFromButtons(c.display, c.inRunA, c.inRunB, c.always);
    EXPECT_EQ(controls.displayChecked, c.display);
    EXPECT_EQ(controls.placement, c.choice);
  }
}

}  // namespace
