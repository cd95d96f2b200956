// A pack in a folder the ANSI code page cannot spell is opened and recorded
// by its short (8.3) path, as the settings file holds it. Every message that
// names the pack, in a session and in the settings dialog, names it by its
// long name, whole, through the message sink's wide call.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/presenter.h"
#include "material/material_files.h"
#include "pack/ansi_path.h"
#include "pack/code_page.h"
#include "pack/pack_messages.h"
#include "pack/pack_session.h"
#include "platform/clock.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/plain_file.h"
#include "settings/pack_dialog_flows.h"
#include "support/pack_bytes.h"
#include "support/temp_dir.h"

namespace {

const std::string kFolder = "\xD0\x9C\xD0\xBE\xD0\xB8 \xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0";  // "Мои слова"
const std::string kPackName = "\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8C.pac";      // "Словарь.pac"
const std::string kHint = kEnterHint;

// Keeps what was shown, and through which call: a text with a Cyrillic name
// shown through the 8-bit call would reach the box as the code page's "?"s.
class WideRecordingMessages final : public MessageSink {
 public:
  void Show(const std::string& text, MessageIcon icon) override { narrow.push_back({text, icon}); }
  void ShowWide(const std::u16string& text, MessageIcon icon) override { wide.push_back({Utf16ToUtf8(text), icon}); }
  std::vector<std::pair<std::string, MessageIcon>> narrow, wide;
};

class PackInCyrillicFolder : public testing::Test {
 protected:
  void SetUp() override {
    folder = dir.File("") + kFolder + "\\";
    ASSERT_TRUE(MakeFolderUtf8(folder));
    longPath = folder + kPackName;
  }

  // Writes the pack and returns the path the settings file records for it.
  std::string Recorded(const Bytes& pack) {
    EXPECT_EQ(WriteNewFileUtf8(longPath, pack), FileCause::none);
    std::optional<std::string> recorded = PackPathFromUtf8(longPath);
    EXPECT_TRUE(recorded.has_value());
    EXPECT_NE(recorded.value_or("").find('~'), std::string::npos) << "a short path: " << recorded.value_or("");
    return recorded.value_or("");
  }

  TempDir dir;
  std::string folder, longPath;
};

// Pictures are not this test's business.
class FakeMeasurer final : public ImageMeasurer {
 public:
  bool Measure(const PlatformPath&, int&, int&) override { return false; }
};

Bytes CutShort(Bytes pack) {
  pack.pop_back();
  return pack;
}

struct BadPack {
  const char* name;
  Bytes pack;
  std::string (*message)(const std::string& path);
};

std::vector<BadPack> BadPacks() {
  return {
      {"no header", BuildPack({{}, NumberedPairs(1, 2)}), PackDefective},
      {"no pairs", BuildPack({{{1, HeaderWithPairs(0)}}, {}}), PackHasNoPairs},
      {"last pair missing", BuildPack({{{1, HeaderWithPairs(3)}}, NumberedPairs(1, 2)}), PackIncomplete},
      {"cut short", CutShort(BuildPack({{{1, HeaderWithPairs(2)}}, NumberedPairs(1, 2)})), PackDefective},
  };
}

TEST_F(PackInCyrillicFolder, ASessionNamesABadPackByItsLongName) {
  for (const BadPack& bad : BadPacks()) {
    SCOPED_TRACE(bad.name);
    PackSession session;
    session.m_strPackPath = Recorded(bad.pack);
    WideRecordingMessages messages;
    EXPECT_FALSE(session.LoadPack(RealFileSystem(), messages));
    EXPECT_TRUE(messages.narrow.empty());
    ASSERT_EQ(messages.wide.size(), 1u);
    EXPECT_EQ(messages.wide[0].first, bad.message(longPath) + kHint);
    EXPECT_EQ(messages.wide[0].second, MessageIcon::Stop);
    RemoveMadeFileUtf8(longPath);
  }
}

TEST_F(PackInCyrillicFolder, ASessionNamesThePackWhosePairDueIsMissingByItsLongName) {
  PackSession session;
  session.m_strPackPath = Recorded(BuildPack({{{1, HeaderWithPairs(2)}}, NumberedPairs(1, 2)}));
  WideRecordingMessages messages;
  ASSERT_TRUE(session.LoadPack(RealFileSystem(), messages));
  session.m_order = {0, 1, 7};  // the second position names a pair the pack lacks
  FakeMeasurer measurer;
  EXPECT_TRUE(session.NextPair(messages, measurer));
  EXPECT_FALSE(session.NextPair(messages, measurer));
  EXPECT_TRUE(messages.narrow.empty());
  EXPECT_EQ(messages.wide, (decltype(messages.wide){{PackDefective(longPath) + kHint, MessageIcon::Stop}}));
}

// What a front end is told: the UTF-8 text, whole.
class MessageFrontEnd final : public FrontEnd {
 public:
  void Draw(const std::function<void(Canvas&)>&) override {}
  int PixelsPerInch() override { return 96; }
  std::optional<CanvasPoint> LoadLogo(const std::string&) override { return std::nullopt; }
  std::string LogoFailedText(const std::string&) const override { return "no logo"; }
  void ShowMessage(const std::string& text, MessageIcon) override { messages.push_back(text); }
  void WakeAfter(int) override {}
  std::vector<std::string> messages;
};

TEST_F(PackInCyrillicFolder, ThePresenterGivesItsFrontEndTheLongNameInUtf8) {
  MessageFrontEnd frontEnd;
  FakeMeasurer measurer;
  Presenter presenter(frontEnd, SystemClock(), RealFileSystem(), measurer);
  RandomSource random(SeedFromMinute(SystemClock()));
  EXPECT_FALSE(presenter.Begin(Recorded(BuildPack({{}, NumberedPairs(1, 1)})), "Tovik.bmp", random));
  EXPECT_EQ(frontEnd.messages, std::vector<std::string>{PackDefective(longPath) + kHint});
  EXPECT_TRUE(presenter.Stopped());
}

// A rewriter that always fails as another program's open would make it.
class HeldRewriter final : public FileRewriter {
 public:
  WriteOutcome Rewrite(const std::string&, const Bytes&) override { return {FileCause::sharingViolation}; }
};

TEST_F(PackInCyrillicFolder, TheSettingsDialogNamesABadPackByItsLongName) {
  for (const BadPack& bad : BadPacks()) {
    if (bad.message == PackIncomplete) continue;  // the dialog shows an example pair, not the last
    SCOPED_TRACE(bad.name);
    PackDialogValues values;
    values.m_strPackPath = Recorded(bad.pack);
    WideRecordingMessages messages;
    const bool cut = std::string(bad.name) == "cut short";  // the end-of-file message names no file
    EXPECT_EQ(LoadFromPack(values, RealFileSystem(), messages),
              cut ? PackFlowResult::endOfFile : PackFlowResult::stopped);
    if (!cut) {
      EXPECT_TRUE(messages.narrow.empty());
      EXPECT_EQ(messages.wide, (decltype(messages.wide){{bad.message(longPath), MessageIcon::Stop}}));
    }
    RemoveMadeFileUtf8(longPath);
  }
}

TEST_F(PackInCyrillicFolder, TheSettingsDialogNamesAPackItCannotSaveByItsLongName) {
  PackDialogValues values;
  values.m_strPackPath = Recorded(BuildPack({{{1, HeaderWithPairs(1)}}, NumberedPairs(1, 1)}));
  WideRecordingMessages messages;
  HeldRewriter rewriter;
  EXPECT_EQ(SaveToPack(values, {}, RealFileSystem(), rewriter, messages), PackFlowResult::notSaved);
  EXPECT_TRUE(messages.narrow.empty());
  EXPECT_EQ(messages.wide, (decltype(messages.wide){{PackNotSaved(longPath, FileCause::sharingViolation),
                                                      MessageIcon::Exclamation}}));
  EXPECT_EQ(messages.wide.at(0).first.find('~'), std::string::npos);
}

}  // namespace
