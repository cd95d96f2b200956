/*
 * Turns setting names and text values into the optional fields of a PackSettings, and layers one
 * such set over another. SettingKeyNamed finds the key for a name, and SetSetting then checks the
 * value and stores it under that key. Both name lookups share one table, so refusals use the same
 * spelling that is accepted. OverrideWith merges whole sets, so the set applied last wins.
 */
#include "material/pack_settings.h"

#include <array>

namespace {

struct NamedKey {
  const char* name;
  SettingKey key;
};

// The size must equal the number of rows: a spare entry would have a null name, which the
// comparison in SettingKeyNamed cannot take.
constexpr std::array<NamedKey, 9> kKeys = {{
    {"title", SettingKey::title},
    {"label1", SettingKey::label1},
    {"label2", SettingKey::label2},
    {"min-time1", SettingKey::minTime1},
    {"min-time2", SettingKey::minTime2},
    {"iterations-a", SettingKey::iterationsA},
    {"iterations-b", SettingKey::iterationsB},
    {"images", SettingKey::images},
    {"placement", SettingKey::placement},
}};

// Decimal digits only, at most 0..999 (leading zeros allowed).
std::optional<int> PreferenceNumber(std::string_view text) {
  // Nine digits reach at most 999999999, so value cannot overflow a 32-bit int; "007" gives 7, but
  // ten digits are refused even if mostly zeros.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kMaxPreference) return std::nullopt;
  return value;
}

template <class T>
void Take(std::optional<T>& to, const std::optional<T>& from) {
  // An unset value leaves the target alone, so merging never clears a setting.
  if (from) to = from;
}

}  // namespace

// A field added to PackSettings needs its own line here, or merging drops it.
void PackSettings::OverrideWith(const PackSettings& other) {
  Take(title, other.title);
  Take(label1, other.label1);
  Take(label2, other.label2);
  Take(minTime1, other.minTime1);
  Take(minTime2, other.minTime2);
  Take(iterationsA, other.iterationsA);
  Take(iterationsB, other.iterationsB);
  Take(images, other.images);
  Take(placement, other.placement);
}

std::optional<SettingKey> SettingKeyNamed(std::string_view name) {
  for (const NamedKey& k : kKeys)
    if (name == k.name) return k.key;
  return std::nullopt;
}

const char* SettingName(SettingKey key) {
  for (const NamedKey& k : kKeys)
    if (k.key == key) return k.name;
  return "";
}

bool IsPreference(SettingKey key) {
  return key != SettingKey::title && key != SettingKey::label1 && key != SettingKey::label2;
}

bool SetSetting(PackSettings& settings, SettingKey key, std::string_view value, std::string* problem) {
  // A refused value leaves settings unchanged; problem may be null.
  auto refuse = [&](const char* takes) {
    if (problem) *problem = std::string(SettingName(key)) + " takes " + takes + ", not \"" + std::string(value) + "\"";
    return false;
  };
  std::optional<int>* number = nullptr;
  switch (key) {
    case SettingKey::title: settings.title = std::string(value); return true;
    case SettingKey::label1: settings.label1 = std::string(value); return true;
    case SettingKey::label2: settings.label2 = std::string(value); return true;
    case SettingKey::minTime1: number = &settings.minTime1; break;
    case SettingKey::minTime2: number = &settings.minTime2; break;
    case SettingKey::iterationsA: number = &settings.iterationsA; break;
    case SettingKey::iterationsB: number = &settings.iterationsB; break;
    case SettingKey::images:
      if (value == "on") settings.images = true;
      else if (value == "off") settings.images = false;
      else return refuse("on or off");
      return true;
    case SettingKey::placement:
      if (value != "inRunA" && value != "inRunB" && value != "always") return refuse("inRunA, inRunB or always");
      settings.placement = std::string(value);
      return true;
  }
  // Only the four numeric keys get here, with number set; the other cases have returned.
  std::optional<int> parsed = PreferenceNumber(value);
  if (!parsed) return refuse("a number from 0 to 999");
  *number = parsed;
  return true;
}
