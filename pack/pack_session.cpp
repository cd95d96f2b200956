/*
 * Turns a pack on disk into one current pair at a time. LoadPack parses and checks the file, then
 * leaves m_order full of zeros; pair numbers must be put in it before NextPair, which goes from
 * position to number to record. Both show their own failure message, so a caller need only act on
 * false.
 */
#include "pack/pack_session.h"

#include <limits>

#include "pack/ansi_path.h"
#include "pack/pack_messages.h"

namespace {

// A message about the pack names it by its long name, never the short one
// the settings file may hold.
void ShowAboutPack(MessageSink& messages, std::string (*text)(const std::string& path), const std::string& path) {
  ShowUtf8(messages, text(Utf8FromPackPath(path)) + kEnterHint, MessageIcon::Stop);
}

}  // namespace

bool PackSession::LoadPack(FileSystem& files, MessageSink& messages) {
  m_pPackDoc = std::make_unique<CPackDoc>();
  switch (ReadPackFile(files, m_strPackPath, *m_pPackDoc)) {
    case PackReadOutcome::openFailed:
      messages.Show(std::string(kSelectValidPack) + kEnterHint, MessageIcon::Exclamation);
      return false;
    case PackReadOutcome::unreadable:  // ended early or failed to read: as good as no header
      ShowAboutPack(messages, PackDefective, m_strPackPath);
      return false;
    case PackReadOutcome::read:
      break;
  }
  const PackHeader* header = m_pPackDoc->FindHeader();
  if (!header) {
    ShowAboutPack(messages, PackDefective, m_strPackPath);
    return false;
  }
  m_header = *header;
  if (m_header.pairCount <= 0) {
    ShowAboutPack(messages, PackHasNoPairs, m_strPackPath);
    return false;
  }
  // Only the highest number is looked up; a gap below it comes to light in NextPair.
  if (!m_pPackDoc->FindPair(m_header.pairCount)) {
    ShowAboutPack(messages, PackIncomplete, m_strPackPath);
    return false;
  }
  // pairCount is positive here, so the cast cannot wrap; 3 pairs give 4 slots.
  m_order.assign(static_cast<std::size_t>(m_header.pairCount) + 1, 0);
  return true;
}

bool PackSession::NextPair(MessageSink& messages, ImageMeasurer& measurer) {
  m_strImage = "none";
  m_strString1 = PackText();
  m_strString2 = PackText();
  m_nImageWidth = m_nImageHeight = 0;
  // Compared before adding, so the position cannot overflow at 32767. With pairCount 3 it runs 1,
  // 2, 3, 1, and it moves on even when the lookup below fails.
  m_nPairPos = m_nPairPos < m_header.pairCount ? static_cast<std::int16_t>(m_nPairPos + 1) : std::int16_t{1};

  const PackPair* pair = nullptr;
  if (m_pPackDoc && static_cast<std::size_t>(m_nPairPos) < m_order.size()) {
    int number = m_order[static_cast<std::size_t>(m_nPairPos)];
    // Keys are 16-bit: unchecked, 65537 would become 1 and fetch the wrong pair.
    if (number >= std::numeric_limits<std::int16_t>::min() && number <= std::numeric_limits<std::int16_t>::max())
      pair = m_pPackDoc->FindPair(static_cast<std::int16_t>(number));
  }
  if (!pair) {
    ShowAboutPack(messages, PackDefective, m_strPackPath);
    return false;
  }
  m_strString1 = pair->string1;
  m_strString2 = pair->string2;
  m_strImage = NormaliseImageName(pair->imageName);
  MeasureImage(m_strPackDir, m_strImage, measurer, m_nImageWidth, m_nImageHeight);
  return true;
}
