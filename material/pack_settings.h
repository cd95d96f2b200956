#pragma once
// The header values a word list or the command line may give a new pack:
// title, labels and the preferences. Each is optional; a value given on the
// command line wins over one from the file's header lines, and a value given
// by neither takes its default. Texts are UTF-8.
#include <optional>
#include <string>
#include <string_view>

struct PackSettings {
  std::optional<std::string> title;
  std::optional<std::string> label1;
  std::optional<std::string> label2;
  std::optional<int> minTime1;
  std::optional<int> minTime2;
  std::optional<int> iterationsA;
  std::optional<int> iterationsB;
  std::optional<bool> images;            // imageDisplay "true" / "false"
  std::optional<std::string> placement;  // "inRunA", "inRunB" or "always"

  // Takes every value that other holds.
  void OverrideWith(const PackSettings& other);
};

// Defaults of a new pack for the values nobody gave.
inline constexpr int kDefaultMinTime1 = 5;
inline constexpr int kDefaultMinTime2 = 5;
inline constexpr int kDefaultIterationsA = 5;
inline constexpr int kDefaultIterationsB = 5;
inline constexpr bool kDefaultImages = true;
inline constexpr const char* kDefaultPlacement = "inRunA";

// The numbers a pack's preferences take, as the settings dialog allows them.
inline constexpr int kMaxPreference = 999;

// The settings a header line or an option names, by its name without "#" or
// "--" (title, label1, label2, min-time1, min-time2, iterations-a,
// iterations-b, images, placement).
enum class SettingKey { title, label1, label2, minTime1, minTime2, iterationsA, iterationsB, images, placement };
std::optional<SettingKey> SettingKeyNamed(std::string_view name);
const char* SettingName(SettingKey key);
bool IsPreference(SettingKey key);  // the values the settings dialog changes

// Stores value under key. On a value the setting does not take, returns
// false and describes what it takes in *problem (for example "min-time1
// takes a number from 0 to 999, not 1000").
bool SetSetting(PackSettings& settings, SettingKey key, std::string_view value, std::string* problem);
