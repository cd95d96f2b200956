#pragma once
// A pack made from a learner's own collection (collection.anki2) keeps in
// its schedule file the collection it came from, as it was then; a session
// makes the pack again once the collection changed, so that today's due
// cards come without an export, from the same deck. The collection's own
// stamp (col.mod), read without a copy and without waiting, decides: a
// collection only touched is not changed, and one whose changes still lie
// in its write-ahead log (its size and time as they were) is.
#include <atomic>
#include <optional>
#include <string>

#include "pack/pack_schedule.h"
#include "platform/files.h"

// The collection at utf8Path (made whole) as it is now, with the stamp it
// was read with.
CollectionSource CollectionSourceNow(const std::string& utf8Path, std::int64_t stamp);

// Whether the collection changed since source was taken: its stamp can be
// read now and is another. One its program holds now, or that is gone, has
// not (its last pack stays).
bool CollectionChanged(const CollectionSource& source);

// The collection the pack at packPath (the file functions' form) was made
// from, as its schedule file recorded it; nothing for a pack of anything
// else.
std::optional<CollectionSource> PackCollectionSource(FileSystem& files, const std::string& packPath);

// Makes the pack at packPath (the file functions' form) again from its
// collection's deck when the collection changed; true when a new pack was written. Nothing
// happens for a pack of anything else, nor while the collection is held.
bool RefreshPackFromCollection(FileSystem& files, const std::string& packPath, const std::atomic<bool>& cancel);
