#include "settings/pack_dialog_flows.h"

#include <optional>

#include "platform/random_source.h"
#include "pack/pack_doc.h"
#include "pack/pack_messages.h"

namespace {

// Opens and reads the pack for a dialog flow; the result when it failed.
std::optional<PackFlowResult> ReadForDialog(PackDialogValues& values, FileSystem& files, MessageSink& messages,
                                            CPackDoc& doc) {
  switch (ReadPackFile(files, values.m_strPackPath, doc)) {
    case PackReadOutcome::openFailed:
      messages.Show(kSelectValidPack, MessageIcon::Exclamation);
      values.m_strPackPath = kNoValidPackYet;
      return PackFlowResult::stopped;
    case PackReadOutcome::unreadable:
      messages.Show(kPackEndOfFile, MessageIcon::Stop);
      return PackFlowResult::endOfFile;
    case PackReadOutcome::read:
      return std::nullopt;
  }
  return PackFlowResult::stopped;
}

const char* PlacementWord(ImagePlacementChoice choice) {
  switch (choice) {
    case ImagePlacementChoice::atTopInRunB: return "inRunB";
    case ImagePlacementChoice::alwaysAtTop: return "always";
    default: return "inRunA";
  }
}

}  // namespace

PackFlowResult LoadFromPack(PackDialogValues& values, FileSystem& files, MessageSink& messages) {
  CPackDoc doc;
  if (std::optional<PackFlowResult> failed = ReadForDialog(values, files, messages, doc)) return *failed;
  const PackHeader* header = doc.FindHeader();
  if (!header) {
    messages.Show(PackDefective(values.m_strPackPath), MessageIcon::Stop);
    return PackFlowResult::stopped;
  }
  values.m_strLabel1 = header->label1;
  values.m_strLabel2 = header->label2;
  values.m_nMinTime1 = header->minTime1;
  values.m_nMinTime2 = header->minTime2;
  values.m_nIterationsA = header->iterationsA;
  values.m_nIterationsB = header->iterationsB;
  values.m_strImageDisplay = header->imageDisplay;
  values.m_strImagePlacement = header->imagePlacement;
  if (header->pairCount <= 0) {
    messages.Show(PackHasNoPairs(values.m_strPackPath), MessageIcon::Stop);
    return PackFlowResult::stopped;
  }
  RandomFraction(&values.m_nSeed);  // the first draw is discarded
  double u = RandomFraction(&values.m_nSeed);
  auto key = static_cast<std::int16_t>(u * header->pairCount + 1);
  const PackPair* pair = doc.FindPair(key);
  if (!pair) {
    messages.Show(PackDefective(values.m_strPackPath), MessageIcon::Stop);
    return PackFlowResult::stopped;
  }
  values.m_strExample1 = pair->string1;
  values.m_strExample2 = pair->string2;
  return PackFlowResult::done;
}

PackFlowResult SaveToPack(PackDialogValues& values, const ImageControls& controls, FileSystem& files,
                          FileRewriter& rewriter, MessageSink& messages) {
  CPackDoc doc;
  if (std::optional<PackFlowResult> failed = ReadForDialog(values, files, messages, doc)) return *failed;
  PackHeader* header = doc.FindHeader();
  if (!header) {
    messages.Show(PackDefective(values.m_strPackPath), MessageIcon::Stop);
    return PackFlowResult::stopped;
  }
  header->minTime1 = values.m_nMinTime1;
  header->minTime2 = values.m_nMinTime2;
  header->iterationsA = values.m_nIterationsA;
  header->iterationsB = values.m_nIterationsB;
  header->imageDisplay = controls.displayChecked ? "true" : "false";
  header->imagePlacement = PlacementWord(controls.placement);
  if (!rewriter.Rewrite(values.m_strPackPath, doc.Write()).ok()) {
    messages.Show(PackNotWritable(values.m_strPackPath), MessageIcon::Exclamation);
    return PackFlowResult::stopped;
  }
  return PackFlowResult::done;
}
