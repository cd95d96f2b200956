#pragma once
// The Windows side of the dialog's choice of a learner's file: the question,
// the choice of a collection's deck and the progress window (with Cancel)
// around a conversion, and the file
// facts it decides on (a probe for a folder that takes no new file, the
// Documents\Tovik folder), for PackForChosenFile.
#include <windows.h>

#include "settings/material_choice.h"

class WindowsMaterialPrompts final : public MaterialPrompts {
 public:
  // owner: the settings dialog, disabled while the progress window is up
  // (and painted all the while). progress, when given, is what the
  // conversion reports: the window's bar shows the pictures done of all.
  explicit WindowsMaterialPrompts(HWND owner, const ConversionProgress* progress = nullptr)
      : m_hWndOwner(owner), m_pProgress(progress) {}
  bool Ask(const std::string& question) override;
  // The conversion runs on a worker thread; this thread waits half a second
  // for it, then shows the progress window and keeps its messages flowing
  // until the worker ends.
  MaterialResult RunWithProgress(const std::string& what,
                                 const std::function<MaterialResult(const std::atomic<bool>&)>& work) override;
  // A small modal dialog: "All decks" above the collection's decks.
  std::optional<std::string> ChooseDeck(const std::string& collection, const std::vector<std::string>& decks) override;

 private:
  HWND m_hWndOwner;
  const ConversionProgress* m_pProgress;
};

// UTF-8 paths through the wide calls, so the user's folders work in any script.
class WindowsMaterialPlaces final : public MaterialPlaces {
 public:
  bool FolderTakesNewFile(const std::string& folder) override;
  bool FileExists(const std::string& path) override;
  std::string FallbackFolder() override;
};
