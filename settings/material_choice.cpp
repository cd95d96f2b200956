#include "settings/material_choice.h"

#include <algorithm>
#include <cctype>

#include "material/pack_build.h"
#include "material/word_list.h"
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

// Offered when the file gives more pairs than the pack made of it holds:
// packs of them all, NAME-1.pac, NAME-2.pac, ... as `tovik-pack create
// --split` names them. Yes makes them (each with its progress window); the
// first of them made is the dialog's pack then, the warnings of all of them
// in one message. nullopt when the split was not asked for; the pack to take
// (the first part, or the whole file's pack when no part was made) when it was.
std::optional<std::string> OfferSplit(const std::string& chosen, const std::string& pack, const std::string& deck,
                                      const MaterialResult& made, MaterialConverter& converter,
                                      MaterialPrompts& prompts, MessageSink& messages) {
  if (made.pairsInFile <= kMaxPairs || made.pairs < kMaxPairs) return std::nullopt;
  const std::size_t parts = (made.pairsInFile + kMaxPairs - 1) / kMaxPairs;
  const std::string first = SplitPackName(pack, 1), last = SplitPackName(pack, parts);
  const std::string most = std::to_string(kMaxPairs);
  if (!prompts.Ask(pack + "\nholds the first " + most + " of the " + std::to_string(made.pairsInFile) + " pairs that " +
                   FileNameOf(chosen) + " gives: a pack holds at most " + most + ".\n\nMake packs of them all, " +
                   FileNameOf(first) + (parts == 2 ? " and " : " to ") + FileNameOf(last) +
                   ", and take the first? Packs there already keep their preferences."))
    return std::nullopt;
  MaterialResult all;
  std::size_t done = 0;
  for (std::size_t part = 1; part <= parts; ++part) {
    const std::string name = SplitPackName(pack, part);
    const MaterialResult result = prompts.RunWithProgress(
        "Making pack " + std::to_string(part) + " of " + std::to_string(parts) + " from " + FileNameOf(chosen) + "...",
        [&](const std::atomic<bool>& cancel) { return converter.ConvertPart(chosen, name, part, cancel, deck); });
    if (result.outcome == MaterialResult::Outcome::cancelled) break;
    if (result.outcome == MaterialResult::Outcome::failed) {
      const std::string written =
          done == 0 ? ""
                    : "\n\n" + FileNameOf(first) +
                          (done == 1 ? " was" : " to " + FileNameOf(SplitPackName(pack, done)) + " were") + " made.";
      ShowUtf8(messages, chosen + "\n" + LineAndCause(result.failedLine, result.failure) + written, MessageIcon::Stop);
      break;
    }
    ++done;
    // Each part meets the file's own warnings again: each is told once.
    for (const MaterialWarning& w : result.warnings)
      if (std::none_of(all.warnings.begin(), all.warnings.end(),
                       [&](const MaterialWarning& seen) { return seen.line == w.line && seen.what == w.what; }))
        all.warnings.push_back(w);
  }
  if (done == 0) return pack;
  if (!all.warnings.empty()) {
    const std::string packs = done == 1 ? first : first + " to " + FileNameOf(SplitPackName(pack, done));
    ShowUtf8(messages, WarningsSummary(chosen, packs, all, done > 1), MessageIcon::Exclamation);
  }
  return first;
}

}  // namespace

std::string WarningsSummary(const std::string& source, const std::string& pack, const MaterialResult& result,
                            bool packs) {
  const std::size_t count = result.warnings.size();
  std::string text = pack;
  text += packs ? "\nwere made from " : "\nwas made from ";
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

  // A learner's own collection stays as its program keeps it, nothing added
  // to its profile's folder: its pack goes to Documents\Tovik, named after
  // the profile.
  const bool collection = IsCollectionFileName(chosen);
  std::string folder = collection ? places.FallbackFolder() : FolderOf(chosen);
  if (folder.empty() || !places.FolderTakesNewFile(folder)) {
    folder = places.FallbackFolder();
    if (folder.empty() || !places.FolderTakesNewFile(folder)) {
      ShowUtf8(messages, chosen + "\ncannot be made into a pack: its folder takes no new file, and neither does "
                             "Documents\\Tovik.\n\nNo pack was made.",
               MessageIcon::Stop);
      return std::nullopt;
    }
  }
  // Of a collection's decks, the one wanted: the pack takes its cards.
  std::string deck;
  if (collection) {
    // A large collection takes a while to copy: the dialog stays painted.
    std::vector<std::string> decks;
    const MaterialResult read =
        prompts.RunWithProgress("Reading the decks of " + FileNameOf(chosen) + "...", [&](const std::atomic<bool>& cancel) {
          decks = converter.DecksOf(chosen);
          MaterialResult result;
          if (cancel) result.outcome = MaterialResult::Outcome::cancelled;
          return result;
        });
    if (read.outcome == MaterialResult::Outcome::cancelled) return std::nullopt;
    if (decks.size() > 1) {
      std::optional<std::string> chosenDeck = prompts.ChooseDeck(chosen, decks);
      if (!chosenDeck) return std::nullopt;
      deck = *chosenDeck;
    }
  }
  const std::string pack = PackNameIn(folder, collection ? ProfileOf(chosen) + ".anki2" : chosen);
  if (places.FileExists(pack) &&
      !prompts.Ask(pack + "\nis there already.\n\nMake its pairs again from " + FileNameOf(chosen) +
                   "? Its preferences are kept."))
    return std::nullopt;

  const MaterialResult result = prompts.RunWithProgress(
      "Making a pack from " + FileNameOf(chosen) + "...",
      [&](const std::atomic<bool>& cancel) { return converter.Convert(chosen, pack, cancel, deck); });
  switch (result.outcome) {
    case MaterialResult::Outcome::cancelled: return std::nullopt;
    case MaterialResult::Outcome::failed:
      // The cause says what became of the pack (none was written).
      ShowUtf8(messages, chosen + "\n" + LineAndCause(result.failedLine, result.failure), MessageIcon::Stop);
      return std::nullopt;
    case MaterialResult::Outcome::made: break;
  }
  if (std::optional<std::string> split = OfferSplit(chosen, pack, deck, result, converter, prompts, messages)) return split;
  if (!result.warnings.empty())
    ShowUtf8(messages, WarningsSummary(chosen, pack, result), MessageIcon::Exclamation);
  return pack;
}
