/*
 * Copies a pack's header values and one random pair into the dialog's values, and puts edited
 * preferences back into the pack. Both flows start with ReadForDialog, which either fills a fresh
 * document or has already shown a message and returns the result to stop with. Saving reads the
 * pack again, changes only the preferences in its header and hands the whole document to the
 * rewriter.
 */
#include "settings/pack_dialog_flows.h"

#include <optional>

#include "platform/random_source.h"
#include "pack/ansi_path.h"
#include "pack/pack_doc.h"
#include "pack/pack_messages.h"

namespace {

// Causes that mean no pack is there at all (rather than one that cannot be
// reached just now): the dialog then records that no valid pack is selected.
bool NoPackThere(FileCause cause) { return cause == FileCause::fileNotFound || cause == FileCause::badPath; }

// Opens and reads the pack for a dialog flow; the result when it failed. The
// save keeps the pack's path when the pack is there but cannot be opened.
std::optional<PackFlowResult> ReadForDialog(PackDialogValues& values, FileSystem& files, MessageSink& messages,
                                            CPackDoc& doc, bool saving) {
  FileCause openCause = FileCause::none;
  switch (ReadPackFile(files, values.m_strPackPath, doc, &openCause)) {
    case PackReadOutcome::openFailed:
      // The same open failure ends differently by flow. With a sharing violation, a save returns
      // notSaved and leaves the path alone, while a load replaces the path with the placeholder
      // and returns stopped.
      if (saving && !NoPackThere(openCause)) {
        ShowUtf8(messages, PackNotSaved(Utf8FromPackPath(values.m_strPackPath), openCause), MessageIcon::Exclamation);
        return PackFlowResult::notSaved;
      }
      messages.Show(kSelectValidPack, MessageIcon::Exclamation);
      values.m_strPackPath = kNoValidPackYet;
      return PackFlowResult::stopped;
    case PackReadOutcome::unreadable:
      messages.Show(kPackEndOfFile, MessageIcon::Stop);
      return PackFlowResult::endOfFile;
    case PackReadOutcome::read:
      return std::nullopt;
  }
  // Reached only by an outcome that no case above handles.
  return PackFlowResult::stopped;
}

// No button chosen (none) shares the default with atTopInRunA, so the header gets a valid word
// either way.
const char* PlacementWord(ImagePlacementChoice choice) {
  switch (choice) {
    case ImagePlacementChoice::atTopInRunB: return "inRunB";
    case ImagePlacementChoice::alwaysAtTop: return "always";
    default: return "inRunA";
  }
}

}  // namespace

std::string PackNotSaved(const std::string& path, FileCause cause) {
  std::string why;
  switch (cause) {
    case FileCause::sharingViolation:
    case FileCause::lockViolation:
      why = "Another program has the pack open. Close it there, then click OK again.";
      break;
    case FileCause::accessDenied: why = "The pack is read-only, or you may not change it."; break;
    case FileCause::diskFull: why = "The disk is full."; break;
    // CauseSentence begins in lower case, so it needs this lead-in: hardIO reads "The reason:
    // there was a hardware error."
    default: why = std::string("The reason: ") + CauseSentence(cause); break;
  }
  return PackNotWritable(path) + "\n\n" + why + "\nNothing was saved.";
}

PackFlowResult LoadFromPack(PackDialogValues& values, FileSystem& files, MessageSink& messages) {
  CPackDoc doc;
  if (std::optional<PackFlowResult> failed = ReadForDialog(values, files, messages, doc, false)) return *failed;
  const PackHeader* header = doc.FindHeader();
  if (!header) {
    ShowUtf8(messages, PackDefective(Utf8FromPackPath(values.m_strPackPath)), MessageIcon::Stop);
    return PackFlowResult::stopped;
  }
  // Labels and preferences are taken before the pairs are looked at, so a stop further down leaves
  // the new header values beside the previous example strings.
  values.m_strLabel1 = header->label1;
  values.m_strLabel2 = header->label2;
  values.m_preferences = *header;
  if (header->pairCount <= 0) {
    ShowUtf8(messages, PackHasNoPairs(Utf8FromPackPath(values.m_strPackPath)), MessageIcon::Stop);
    return PackFlowResult::stopped;
  }
  // The generator lives in the values, so a second load goes on in its sequence instead of
  // starting it over.
  values.m_random.Skip();  // the first draw is discarded
  double u = values.m_random.Fraction();
  auto key = static_cast<std::int16_t>(NumberFromFraction(u, header->pairCount));
  const PackPair* pair = doc.FindPair(key);
  if (!pair) {
    ShowUtf8(messages, PackDefective(Utf8FromPackPath(values.m_strPackPath)), MessageIcon::Stop);
    return PackFlowResult::stopped;
  }
  values.m_strExample1 = pair->string1;
  values.m_strExample2 = pair->string2;
  return PackFlowResult::done;
}

PackFlowResult SaveToPack(PackDialogValues& values, const ImageControls& controls, FileSystem& files,
                          FileRewriter& rewriter, MessageSink& messages) {
  CPackDoc doc;
  if (std::optional<PackFlowResult> failed = ReadForDialog(values, files, messages, doc, true)) return *failed;
  PackHeader* header = doc.FindHeader();
  if (!header) {
    ShowUtf8(messages, PackDefective(Utf8FromPackPath(values.m_strPackPath)), MessageIcon::Stop);
    return PackFlowResult::stopped;
  }
  // The numbers from the values, the image words from the controls.
  static_cast<PackPreferences&>(*header) = values.m_preferences;
  // These two must follow the assignment above, which also copied the image words last read from a
  // pack; the words in the values stay as they were.
  header->imageDisplay = controls.displayChecked ? "true" : "false";
  header->imagePlacement = PlacementWord(controls.placement);
  WriteOutcome written = rewriter.Rewrite(values.m_strPackPath, doc.Write());
  if (!written.ok()) {
    // An open failure takes precedence; the write cause is used only when the open cause is none.
    FileCause cause = written.openCause != FileCause::none ? written.openCause : written.writeCause;
    ShowUtf8(messages, PackNotSaved(Utf8FromPackPath(values.m_strPackPath), cause), MessageIcon::Exclamation);
    return PackFlowResult::notSaved;
  }
  return PackFlowResult::done;
}

std::u16string WithLineBreakMarks(std::u16string_view text) {
  std::u16string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') {
      shown += text[i];
      continue;
    }
    // Skipping the LF of a pair gives one mark for CR LF, so "a", CR, LF, "b" shows a single mark,
    // while LF CR gives two. The length test covers a CR that ends the text.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    shown += kLineBreakMark;
  }
  return shown;
}
