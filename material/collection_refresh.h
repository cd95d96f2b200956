#pragma once
// A pack made from a learner's own collection (collection.anki2) keeps in
// its schedule file the collection it came from, as it was then; a session
// makes the pack again once the collection changed, so that today's due
// cards come without an export. Cheap first: the size and modification
// time; only when those changed, the collection's own stamp (col.mod),
// read without a copy and without waiting.
#include <atomic>
#include <string>

#include "pack/pack_schedule.h"
#include "platform/files.h"

// The collection at utf8Path (made whole) as it is now, with the stamp it
// was read with.
CollectionSource CollectionSourceNow(const std::string& utf8Path, std::int64_t stamp);

// Whether the collection changed since source was taken.
bool CollectionChanged(const CollectionSource& source);

// Makes the pack at packPath (the file functions' form) again from its
// collection when that changed; true when a new pack was written. Nothing
// happens for a pack of anything else, nor while the collection is held.
bool RefreshPackFromCollection(FileSystem& files, const std::string& packPath, const std::atomic<bool>& cancel);
