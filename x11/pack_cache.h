#pragma once
// Learners' files shown by the module: a word list, a spreadsheet or a deck
// given as the pack (-pack, the tovik.pack resource, a tovik.conf line) is
// made into a pack in the user's cache, in a folder of its own under
// $XDG_CACHE_HOME/tovik/ (else ~/.cache/tovik/) named by the file's path,
// size and modification time, with its pictures beside it. The next start
// on the same file finds it there; a changed file is made again and its old
// folder goes. The pack's preferences there are the defaults.
#include <atomic>
#include <string>

#include "material/material_conversion.h"

// The cache folder, ending with '/'; empty when neither variable is set
// (null: unset).
std::string PackCacheFolder(const char* xdgCacheHome, const char* home);

struct ModulePack {
  std::string path;     // the pack to show
  std::string problem;  // when no pack could be had: the message to show
  bool stale = false;   // an older version's pack, shown while the new one is made
};

// The pack for the file chosen: the file itself when it is a pack (.pac) or
// no plain file (the pack's reader then says what it is); otherwise its pack
// in cacheFolder, made by the converter when missing (cancel stops it, as it
// stops the converter, and leaves nothing).
// Two modules started at once on the same file (one per screen) each make
// it in a folder of their own (KEY.making-PID) and the first to finish is
// kept. The folders of makings whose process has gone (ended by a signal
// half-way) are removed.
// What becomes of a learner's own collection (collection.anki2) that changed
// since its last pack: made again before it is shown (remade); that last
// pack given at once, stale, with nothing made, so that the session's first
// paint never waits (lastFirst); or made again with the older versions left
// where they are, one being on the screen (remadeBeside), which the caller
// does afterwards for the sessions that follow.
// A collection's version is its size, modification time and own stamp
// (col.mod): one only touched since its last pack keeps that pack. deck: of
// a collection, the deck its pack takes (with its subdecks; empty: all),
// each with packs of its own.
enum class ChangedCollection { remade, lastFirst, remadeBeside };
ModulePack PackForModule(const std::string& chosen, const std::string& cacheFolder, MaterialConverter& converter,
                         const std::atomic<bool>& cancel, ChangedCollection changed = ChangedCollection::remade,
                         const std::string& deck = {});
