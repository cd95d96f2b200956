#pragma once
// The texts of the pack's messages. A session adds kEnterHint to each.
// Those that name the pack name it as a person reads it (Utf8FromPackPath in
// pack/ansi_path.h): their text is UTF-8, shown through ShowUtf8.
#include <optional>
#include <string>

#include "pack/code_page.h"
#include "platform/messages.h"

// The hint that ends the messages shown during a screen-saving session.
inline constexpr const char* kEnterHint =
    "\n\n(Press Enter to exit the interrupted screen-saving session.)";

// What a session or the dialog says when no usable pack is recorded, and the
// placeholder the settings file holds until one is.
inline constexpr const char* kSelectValidPack = "You need to select a valid pack!";
inline constexpr const char* kNoValidPackYet = "You have not yet selected a valid pack.";

inline constexpr const char* kPackEndOfFile = "An attempt was made to access an unnamed file past its end.";

inline std::string PackDefective(const std::string& path) { return path + "\nis defective!"; }
inline std::string PackHasNoPairs(const std::string& path) { return path + "\ncontains no pairs!"; }
inline std::string PackIncomplete(const std::string& path) { return path + "\nis incomplete!"; }
inline std::string PackNotWritable(const std::string& path) {
  return "Tovik.scr failed to open\n" + path + "\nexclusively, for writing.";
}

// Shows a UTF-8 text whole, in any script, through the sink's wide call; a
// text that is not UTF-8 (a native file name in another encoding) goes to the
// sink as it is.
inline void ShowUtf8(MessageSink& messages, const std::string& text, MessageIcon icon) {
  if (std::optional<std::u16string> wide = Utf8ToUtf16(text)) return messages.ShowWide(*wide, icon);
  messages.Show(text, icon);
}
