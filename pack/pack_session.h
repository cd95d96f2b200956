#pragma once
// A session's side of the pack: LoadPack reads and checks the selected pack
// once, NextPair fetches the pair due and measures its image. The members are
// the session state the presenter works with; the presenter holds one of
// these and gives it its file system, message sink and image measurer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pack/image_name.h"
#include "pack/pack_doc.h"
#include "pack/pack_records.h"
#include "platform/files.h"
#include "platform/messages.h"

class PackSession {
 public:
  // Reads m_strPackPath into a new m_pPackDoc and checks it: a header, a
  // positive pairCount and the pair numbered pairCount. Copies the header to
  // m_header and makes room in m_order for every pair. False after a message
  // (each ends with the Enter hint; one about the pack names it by its long
  // name, through the sink's wide call): the session then does not start. A
  // path naming a device (COM1) or anything but a plain file is never
  // opened: it gives "You need to select a valid pack!", so the session
  // ends on Enter instead of waiting on a device.
  bool LoadPack(FileSystem& files, MessageSink& messages);

  // Moves to the next position of m_order (after the last, back to the first)
  // and makes its pair current, measuring its image in m_strPackDir. A
  // missing pair is reported and leaves the current pair empty, with the
  // image name "none"; false then.
  bool NextPair(MessageSink& messages, ImageMeasurer& measurer);

  std::string m_strPackPath;          // the selected pack, set before LoadPack
  std::string m_strPackDir;           // its folder with the trailing separator, set once LoadPack succeeded
  std::unique_ptr<CPackDoc> m_pPackDoc;
  PackHeader m_header;                // the pack's header record, as read
  std::vector<int> m_order;           // pair numbers at positions 1..pairCount; position 0 unused
  std::int16_t m_nPairPos = 0;        // position of the current pair, 0 before the first
  PackText m_strImage;                // normalised image name of the current pair, empty for none
  PackText m_strString1;
  PackText m_strString2;
  int m_nImageWidth = 0;              // size of the current pair's image, 0 x 0 for none
  int m_nImageHeight = 0;
};
