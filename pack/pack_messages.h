#pragma once
// The texts of the pack's messages. A session adds kEnterHint to each.
#include <string>

inline constexpr const char* kPackEndOfFile = "An attempt was made to access an unnamed file past its end.";

inline std::string PackDefective(const std::string& path) { return path + "\nis defective!"; }
inline std::string PackHasNoPairs(const std::string& path) { return path + "\ncontains no pairs!"; }
inline std::string PackIncomplete(const std::string& path) { return path + "\nis incomplete!"; }
inline std::string PackNotWritable(const std::string& path) {
  return "Tovik.scr failed to open\n" + path + "\nexclusively, for writing.";
}
