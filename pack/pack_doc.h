#pragma once
// The pack document: the in-memory form of one pack file, its header map and
// its pair map. Code that needs a pack makes a document, reads a file into it
// and looks records up; the settings dialog also writes it back.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "pack/pack_format.h"
#include "pack/pack_map.h"
#include "pack/pack_records.h"
#include "platform/files.h"

class CPackDoc {
 public:
  PackMap<PackPair> m_pairMap;      // pair k under key k
  PackMap<PackHeader> m_headerMap;  // the header under key 1; other keys kept, unused

  // Replaces both maps with the file's, which the document keeps; false
  // (maps unchanged) on the end-of-file error.
  bool Read(Bytes&& file) {
    return ReadPackMaps(std::make_shared<const Bytes>(std::move(file)), m_headerMap, m_pairMap);
  }
  bool Read(std::span<const unsigned char> bytes) { return ReadPackMaps(bytes, m_headerMap, m_pairMap); }
  // The file's bytes: the header map, then the pair map.
  Bytes Write() const { return WritePackMaps(m_headerMap, m_pairMap); }

  PackHeader* FindHeader() { return m_headerMap.Find(1); }
  const PackHeader* FindHeader() const { return m_headerMap.Find(1); }
  const PackPair* FindPair(std::int16_t key) const { return m_pairMap.Find(key); }
};

// How opening and reading a pack file ended.
enum class PackReadOutcome {
  read,         // the document holds the file's maps
  openFailed,   // the file could not be opened for reading with exclusive sharing
  unreadable,   // opened, but a read failed or the file ended early
};

// Opens the path for reading with exclusive sharing, reads the whole file,
// closes it, and reads the document from its bytes. openCause, when given,
// receives why the open failed.
PackReadOutcome ReadPackFile(FileSystem& files, const std::string& path, CPackDoc& doc,
                             FileCause* openCause = nullptr);
