/*
 * Pins down the exact sentences shown when a pack, settings file or logo cannot be used, so a
 * change of wording fails here. FileProblem gives a bare reason with no subject or full stop, and
 * the expected texts of ModuleMessage and LogoFallbackNote carry such a reason after the path.
 * Files, a folder and a FIFO in a temporary folder produce the reasons.
 */
#include "x11/module_messages.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pack/pack_messages.h"
#include "support/temp_dir.h"

namespace {

TEST(FileProblem, SaysWhyAFileCannotBeOpened) {
  TempDir dir;
  const std::string plain = dir.File("plain.pac");
  TempDir::Write(plain, "x");
  const std::string fifo = dir.File("fifo.pac");
  // Without the FIFO the check below would meet a missing file and get the wrong reason, so the
  // test stops here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(FileProblem(plain), "");
  EXPECT_EQ(FileProblem(dir.File("missing.pac")), "does not exist");
  EXPECT_EQ(FileProblem(dir.path().string()), "is a folder, not a file");
  EXPECT_EQ(FileProblem(fifo), "is not a plain file");
  // A plain file used as a folder is neither missing nor of the wrong kind, so the system's own
  // error text follows the general wording.
  EXPECT_EQ(FileProblem(plain + "/inside"), "cannot be read: Not a directory");
}

// The Enter hint only in a window of its own; "select a valid pack" with the
// file and the reason.
TEST(ModuleMessage, HintOnlyInItsOwnWindowAndTheReasonForNoPack) {
  TempDir dir;
  const std::string missing = dir.File("missing.pac");
  const std::string folder = dir.path().string();
  const std::string hint = kEnterHint;
  const std::string select = kSelectValidPack;
  struct Case {
    std::string text;
    std::string pack;
    bool ownWindow;
    std::string expected;
  };
  // The texts go in with the hint mostly attached. For the missing pack the path and reason land
  // before the hint, which stays only when ownWindow is true. The last text has no hint and gains
  // none, even in its own window.
  const Case cases[] = {
      {select + hint, missing, false, select + "\n\n" + missing + "\ndoes not exist."},
      {select + hint, missing, true, select + "\n\n" + missing + "\ndoes not exist." + hint},
      {select + hint, folder, false, select + "\n\n" + folder + "\nis a folder, not a file."},
      {PackDefective("/p.pac") + hint, "/p.pac", false, PackDefective("/p.pac")},
      {PackDefective("/p.pac") + hint, "/p.pac", true, PackDefective("/p.pac") + hint},
      {"The settings file\n/c\nis not a plain file.", "", true, "The settings file\n/c\nis not a plain file."},
  };
  for (const Case& c : cases) EXPECT_EQ(ModuleMessage(c.text, c.pack, c.ownWindow), c.expected) << c.text;
}

TEST(LogoFallbackNote, OneLineNamingTheFile) {
  TempDir dir;
  const std::string notBitmap = dir.File("logo.bmp");
  TempDir::Write(notBitmap, "not a bitmap");
  EXPECT_EQ(LogoFallbackNote(dir.File("none.bmp")),
            "the logo " + dir.File("none.bmp") + " does not exist; the built-in logo is shown instead.");
  // This file exists and opens, so the content gives the reason here.
  EXPECT_EQ(LogoFallbackNote(notBitmap),
            "the logo " + notBitmap + " is not a bitmap that can be shown; the built-in logo is shown instead.");
}

TEST(MakingPackLine, NamesTheFileWithoutItsFolder) {
  EXPECT_EQ(MakingPackLine("/home/ann/Vocabulaire.csv"), "Making a pack from Vocabulaire.csv...");
  EXPECT_EQ(MakingPackLine("words.txt"), "Making a pack from words.txt...");
}

}  // namespace
