#include "settings/material_choice.h"

#include <algorithm>
#include <cctype>

#include "pack/code_page.h"

namespace {

std::size_t NameStart(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? 0 : separator + 1;
}

std::string FileNameOf(const std::string& path) { return path.substr(NameStart(path)); }
std::string FolderOf(const std::string& path) { return path.substr(0, NameStart(path)); }

// The profile a collection belongs to: the name of the folder it lies in.
std::string ProfileOf(const std::string& collection) {
  const std::string folder = FolderOf(collection);
  const std::string profile = FileNameOf(folder.substr(0, folder.empty() ? 0 : folder.size() - 1));
  return profile.empty() ? "collection" : profile;
}

std::string LineAndCause(int line, const std::string& what) {
  return line > 0 ? "Line " + std::to_string(line) + ": " + what : what;
}

// The flow's messages are UTF-8, shown whole whatever the code page.
void ShowUtf8(MessageSink& messages, const std::string& text, MessageIcon icon) {
  if (std::optional<std::u16string> wide = Utf8ToUtf16(text)) messages.ShowWide(*wide, icon);
  else messages.Show(text, icon);
}

}  // namespace

std::string WarningsSummary(const std::string& source, const std::string& pack, const MaterialResult& result) {
  const std::size_t count = result.warnings.size();
  std::string text = pack;
  text += "\nwas made from ";
  text += FileNameOf(source);
  text += ", with ";
  text += std::to_string(count);
  text += count == 1 ? " warning:\n" : " warnings:\n";
  for (std::size_t k = 0; k < count && k < kWarningsShown; ++k) {
    text += '\n';
    text += LineAndCause(result.warnings[k].line, result.warnings[k].what);
  }
  if (count > kWarningsShown) {
    text += "\n\n... and ";
    text += std::to_string(count - kWarningsShown);
    text += " more. tovik-pack create lists them all.";
  }
  return text;
}

std::optional<std::string> PackForChosenFile(const std::string& chosen, MaterialConverter& converter,
                                             MaterialPlaces& places, MaterialPrompts& prompts,
                                             MessageSink& messages) {
  if (IsPackFileName(chosen)) return chosen;

  const std::string chosenText = places.Utf8Path(chosen);
  // A learner's own collection stays as its program keeps it, nothing added
  // to its profile's folder: its pack goes to Documents\Tovik, named after
  // the profile.
  const bool collection = IsCollectionFileName(chosen);
  std::string folder = collection ? places.FallbackFolder() : FolderOf(chosen);
  if (folder.empty() || !places.FolderTakesNewFile(folder)) {
    folder = places.FallbackFolder();
    if (folder.empty() || !places.FolderTakesNewFile(folder)) {
      ShowUtf8(messages, chosenText + "\ncannot be made into a pack: its folder takes no new file, and neither does "
                             "Documents\\Tovik.\n\nNo pack was made.",
               MessageIcon::Stop);
      return std::nullopt;
    }
  }
  const std::string pack = PackNameIn(folder, collection ? ProfileOf(chosen) + ".anki2" : chosen);
  const std::string packText = places.Utf8Path(pack);
  if (places.FileExists(pack) &&
      !prompts.Ask(packText + "\nis there already.\n\nMake its pairs again from " + FileNameOf(chosenText) +
                   "? Its preferences are kept."))
    return std::nullopt;

  const MaterialResult result = prompts.RunWithProgress(
      "Making a pack from " + FileNameOf(chosenText) + "...",
      [&](const std::atomic<bool>& cancel) { return converter.Convert(chosen, pack, cancel); });
  switch (result.outcome) {
    case MaterialResult::Outcome::cancelled: return std::nullopt;
    case MaterialResult::Outcome::failed:
      // The cause says what became of the pack (none was written).
      ShowUtf8(messages, chosenText + "\n" + LineAndCause(result.failedLine, result.failure), MessageIcon::Stop);
      return std::nullopt;
    case MaterialResult::Outcome::made: break;
  }
  if (!result.warnings.empty())
    ShowUtf8(messages, WarningsSummary(chosenText, packText, result), MessageIcon::Exclamation);
  return pack;
}
