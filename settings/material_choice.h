#pragma once
// A learner's own file chosen where a pack is chosen: the settings dialog's
// Browse takes word lists, spreadsheets and decks as well as packs. A file
// that is not a pack is made into NAME.pac beside it (or, when that folder
// takes no new file, into Documents\Tovik\), after a Yes/No question when
// that pack is there already (its preferences are kept); the warnings come
// in one message, a failure names the file, the line and the cause and
// changes nothing. The new pack is then the dialog's pack, as if chosen.
//
// The conversion (material/), the file facts and the windows the flow needs
// come in through interfaces, so the flow is tested with fakes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "material/material_conversion.h"
#include "platform/messages.h"

// The facts about folders and files the flow decides on. Every path here is
// UTF-8 with the files' long names, as a person reads them, in any script.
class MaterialPlaces {
 public:
  virtual ~MaterialPlaces() = default;
  // True when a new file can be made in the folder (ending with its separator).
  virtual bool FolderTakesNewFile(const std::string& folder) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // The folder a pack goes to when its file's own takes none (Documents\Tovik\),
  // made when missing, ending with its separator; empty when it cannot be had.
  virtual std::string FallbackFolder() = 0;
};

// The windows around a conversion. Their texts, like the flow's messages, are
// UTF-8: the warnings quote the learner's text, in any script.
class MaterialPrompts {
 public:
  virtual ~MaterialPrompts() = default;
  // A Yes/No question; true for Yes.
  virtual bool Ask(const std::string& question) = 0;
  // Runs the conversion; one that takes longer than half a second shows a
  // progress window saying `what`, whose Cancel sets the flag it passes.
  virtual MaterialResult RunWithProgress(const std::string& what,
                                         const std::function<MaterialResult(const std::atomic<bool>&)>& work) = 0;
  // The deck a collection's pack takes (with its subdecks), chosen from
  // decks (names, levels joined by "::"): "" for all of them; nothing when
  // the learner cancelled.
  virtual std::optional<std::string> ChooseDeck(const std::string& collection,
                                                const std::vector<std::string>& decks) = 0;
};

// The warnings in one message: the first few, and how many more there were.
inline constexpr std::size_t kWarningsShown = 5;
// source and pack in UTF-8; packs: pack names more than one ("A-1.pac to A-3.pac").
std::string WarningsSummary(const std::string& source, const std::string& pack, const MaterialResult& result,
                            bool packs = false);

// The pack the dialog takes for the file chosen (UTF-8): the file itself when
// it is a pack; otherwise the pack made from it, named after the file; nothing
// when none was made (the question answered No, a failure that has been
// shown, a cancel). A collection of more than one deck asks which deck the
// pack takes first; its pack keeps the choice for the sessions that make it
// again. A file of more pairs than a pack holds is offered the
// split after its pack is made: Yes makes NAME-1.pac, NAME-2.pac, ... and
// gives the first.
std::optional<std::string> PackForChosenFile(const std::string& chosen, MaterialConverter& converter,
                                             MaterialPlaces& places, MaterialPrompts& prompts,
                                             MessageSink& messages);
