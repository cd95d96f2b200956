#include "settings/material_choice.h"

#include <algorithm>
#include <cctype>

namespace {

std::size_t NameStart(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? 0 : separator + 1;
}

std::string FileNameOf(const std::string& path) { return path.substr(NameStart(path)); }
std::string FolderOf(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string LineAndCause(int line, const std::string& what) {
  return line > 0 ? "Line " + std::to_string(line) + ": " + what : what;
}

}  // namespace

bool IsPackFileName(const std::string& path) {
  constexpr std::string_view kPack = ".pac";
  if (path.size() < kPack.size()) return false;
  return std::equal(kPack.begin(), kPack.end(), path.end() - static_cast<std::ptrdiff_t>(kPack.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

std::string PackNameIn(const std::string& folder, const std::string& source) {
  std::string name = FileNameOf(source);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);  // ".list" is a name, not an extension
  return folder + name + ".pac";
}

std::string WarningsSummary(const std::string& source, const std::string& pack, const MaterialResult& result) {
  const std::size_t count = result.warnings.size();
  std::string text = pack + "\nwas made from " + FileNameOf(source) + ", with " + std::to_string(count) +
                     (count == 1 ? " warning:\n" : " warnings:\n");
  for (std::size_t k = 0; k < count && k < kWarningsShown; ++k)
    text += "\n" + LineAndCause(result.warnings[k].line, result.warnings[k].what);
  if (count > kWarningsShown)
    text += "\n\n... and " + std::to_string(count - kWarningsShown) + " more." +
            " tovik-pack create lists them all.";
  return text;
}

std::optional<std::string> PackForChosenFile(const std::string& chosen, MaterialConverter& converter,
                                             MaterialPlaces& places, MaterialPrompts& prompts,
                                             MessageSink& messages) {
  if (IsPackFileName(chosen)) return chosen;

  std::string folder = FolderOf(chosen);
  if (!places.FolderTakesNewFile(folder)) {
    folder = places.FallbackFolder();
    if (folder.empty() || !places.FolderTakesNewFile(folder)) {
      messages.Show(chosen + "\ncannot be made into a pack: its folder takes no new file, and neither does "
                             "Documents\\Tovik.\n\nNo pack was made.",
                    MessageIcon::Stop);
      return std::nullopt;
    }
  }
  const std::string pack = PackNameIn(folder, chosen);
  if (places.FileExists(pack) &&
      !prompts.Ask(pack + "\nis there already.\n\nMake its pairs again from " + FileNameOf(chosen) +
                   "? Its preferences are kept."))
    return std::nullopt;

  const MaterialResult result = prompts.RunWithProgress(
      "Making a pack from " + FileNameOf(chosen) + "...",
      [&](const std::atomic<bool>& cancel) { return converter.Convert(chosen, pack, cancel); });
  switch (result.outcome) {
    case MaterialResult::Outcome::cancelled: return std::nullopt;
    case MaterialResult::Outcome::failed:
      messages.Show(chosen + "\n" + LineAndCause(result.failedLine, result.failure) + "\n\nNo pack was made.",
                    MessageIcon::Stop);
      return std::nullopt;
    case MaterialResult::Outcome::made: break;
  }
  if (!result.warnings.empty()) messages.Show(WarningsSummary(chosen, pack, result), MessageIcon::Exclamation);
  return pack;
}
