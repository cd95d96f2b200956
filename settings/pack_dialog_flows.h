#pragma once
// The settings dialog's side of the pack: LoadFromPack shows a pack's labels,
// preferences and a random example pair; SaveToPack writes the preferences
// back into the pack. Both work on the dialog's values as plain members, so
// the dialog only moves them to and from its controls. Each flow reads the
// pack into a document of its own.
#include <cstdint>
#include <string>
#include <string_view>

#include "pack/pack_records.h"
#include "pack/pack_text.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/random_source.h"
#include "settings/settings_file.h"

// The values the dialog shows, as the flows read and write them.
struct PackDialogValues {
  std::string m_strPackPath = kNoValidPackYet;
  RandomSource m_random{-1};  // the dialog seeds it from the local minute
  PackText m_strExample1;
  PackText m_strExample2;
  PackText m_strLabel1;
  PackText m_strLabel2;
  // The four numbers and the two image words, as last read from a pack.
  PackPreferences m_preferences{0, 0, 0, 0, "true", "inRunA"};
};

// The image settings as the dialog's controls hold them on OK.
enum class ImagePlacementChoice { none, atTopInRunA, atTopInRunB, alwaysAtTop };
struct ImageControls {
  bool displayChecked = false;
  ImagePlacementChoice placement = ImagePlacementChoice::none;
};

// How a flow ended.
enum class PackFlowResult {
  done,       // everything was copied or written
  stopped,    // a message was shown and the flow stopped; OK still goes on
  endOfFile,  // the pack could not be read to its end (the end-of-file
              // message was shown): the handler stops, OK writes nothing more
  notSaved,   // the save could not write the pack, which is there (a message
              // said why): OK writes nothing more, so the settings file keeps
              // the pack it names, and the dialog stays open
};

// Why the save could not write the pack at path, for the causes the files
// layer sorts failures into.
std::string PackNotSaved(const std::string& path, FileCause cause);

// The text of an example or a label as its one-line field shows it: every
// line break (CR LF, CR or LF) as kLineBreakMark, so that the lines do not
// run together. The field is read-only; the value itself is left as it is.
inline constexpr std::u16string_view kLineBreakMark = u" \u00B6 ";
std::u16string WithLineBreakMarks(std::u16string_view text);

// The flows' messages that name the pack name it by its long name
// (Utf8FromPackPath), in any script, never by the short path the settings
// file may hold.

// Reads the pack at m_strPackPath into the values. m_random draws the example.
PackFlowResult LoadFromPack(PackDialogValues& values, FileSystem& files, MessageSink& messages);

// Reads the pack again, puts the four numbers of the values and the image
// settings of the controls into its header, and rewrites it.
PackFlowResult SaveToPack(PackDialogValues& values, const ImageControls& controls, FileSystem& files,
                          FileRewriter& rewriter, MessageSink& messages);
