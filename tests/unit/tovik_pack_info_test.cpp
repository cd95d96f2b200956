// info: the header's values, and every problem a session or the settings
// dialog would meet, with exit code 1 exactly when a session stops.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "material/pack_build.h"
#include "material/picture.h"
#include "pack/pack_progress.h"
#include "tools/tovik_pack/pack_info.h"
#include "tools/tovik_pack/tool_commands.h"

namespace {

// The base for most tests here: pairs numbered from 1 without a gap, such as s1 with t1, and no
// image names, so it draws no image warnings. The second label is Greek, which Windows-1252 cannot
// hold, so it is stored as wide text.
CPackDoc Pack(int pairs) {
  WordList list;
  for (int i = 1; i <= pairs; ++i) list.rows.push_back({i, "s" + std::to_string(i), "t" + std::to_string(i), ""});
  PackSettings settings;
  settings.title = "Words";
  settings.label1 = "English";
  settings.label2 = "Ελληνικά";
  CPackDoc doc;
  BuildPack(list, settings, doc);
  return doc;
}

// What one run of the command leaves behind: its exit code and its two output streams, kept apart
// so that a test can tell the report from error messages.
struct InfoRun {
  int code;
  std::string out;
  std::string err;
};

// Runs the command through its own argument handling on the real file system. No state folder is
// given, so the report has no progress line. The two streams are declared before the context that
// uses them and so outlive it.
InfoRun RunInfo(const std::string& path) {
  std::ostringstream out, err;
  ToolContext context{RealFileSystem(), RealFileRewriter(), out, err};
  int code = RunTovikPack({"info", path}, context);
  return {code, out.str(), err.str()};
}

// Each call writes p.pac anew in the given folder, so other files a test needs beside the pack
// must be there before the call.
InfoRun InfoOf(const TempDir& dir, const CPackDoc& doc) {
  Bytes bytes = doc.Write();
  // The string is built from iterators because pack bytes contain NULs, at which a conversion from
  // a C string would stop.
  TempDir::Write(dir.File("p.pac"), std::string(bytes.begin(), bytes.end()));
  return RunInfo(dir.File("p.pac"));
}

// Finds the part anywhere in the report, so a test with it does not depend on the lines around it.
bool Has(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

TEST(Info, ShowsTheHeaderAndRunsThroughAGoodPack) {
  TempDir dir;
  InfoRun run = InfoOf(dir, Pack(3));
  EXPECT_EQ(run.code, kExitDone);
  // The whole report is compared, which pins the order of its lines. Texts are shown in quotes,
  // the wide label is marked as such, and the four 5s are the defaults, since Pack sets no
  // numbers.
  EXPECT_EQ(run.out, "pack: " + dir.File("p.pac") +
                         "\ntitle: \"Words\"\nlabel1: \"English\"\nlabel2: \"Ελληνικά\" (wide)\n"
                         "min-time1: 5\nmin-time2: 5\niterations-a: 5\niterations-b: 5\nimages: on\n"
                         "placement: \"inRunA\"\npairCount: 3\npairs present: 3\n"
                         "A session runs through this pack.\n");
  EXPECT_EQ(run.err, "");
}

// With the user's progress store, info says how far the pack's round has come.
TEST(Info, SaysHowFarTheRoundHasCome) {
  TempDir dir;
  const CPackDoc doc = Pack(3);
  Bytes bytes = doc.Write();
  TempDir::Write(dir.File("p.pac"), std::string(bytes.begin(), bytes.end()));
  const std::string folder = dir.File("state");
  // Each call runs the command again and so reads the store afresh, which lets the same lambda
  // report the state before and after the save below.
  auto info = [&] {
    std::ostringstream out, err;
    ToolContext context{RealFileSystem(), RealFileRewriter(), out, err, folder};
    EXPECT_EQ(RunTovikPack({"info", dir.File("p.pac")}, context), kExitDone);
    return out.str();
  };
  // Nothing has been saved yet, and info reports this as a round with 0 pairs shown, not as an
  // error. The call after << runs only if the check fails.
  EXPECT_TRUE(Has(info(), "pairs present: 3\nprogress: 0 of 3 pairs shown in this round\n")) << info();
  ProgressStore store(folder, RealFileSystem(), RealFileRewriter());
  // The key is made from the same document and pair count as the file on disk, since info has to
  // arrive at the same key to find the entry. The final 2 is the number of pairs already shown,
  // which the next check expects as 2 of 3.
  ASSERT_TRUE(store.Save(PackProgressKey(doc, 3), {{0, 2, 3, 1}, 2}));
  EXPECT_TRUE(Has(info(), "progress: 2 of 3 pairs shown in this round\n")) << info();
}

struct ProblemCase {
  const char* name;
  // Changes a sound pack of four pairs. Being a plain function pointer, it takes a lambda without
  // captures only.
  void (*change)(CPackDoc&);
  // The expected exit code; it also decides which closing sentence the report must have.
  int code;
  std::string line;  // part of one line of the report
};

class Problems : public testing::TestWithParam<ProblemCase> {};

TEST_P(Problems, AreReportedWithTheirExitCode) {
  TempDir dir;
  CPackDoc doc = Pack(4);
  GetParam().change(doc);
  InfoRun run = InfoOf(dir, doc);
  EXPECT_EQ(run.code, GetParam().code) << run.out;
  EXPECT_TRUE(Has(run.out, GetParam().line)) << run.out;
  // The closing sentence must agree with the exit code, so a report cannot end with a session
  // running through the pack while the code says that it stops.
  EXPECT_TRUE(Has(run.out, GetParam().code ? "A session does not run through this pack.\n"
                                           : "A session runs through this pack.\n"))
      << run.out;
}

// Lines starting with error go with code 1, and warnings leave it at 0. With four pairs and a
// pairCount of 5 the last pair is missing, which is reported as incomplete; a gap before an
// existing last pair is reported as defective instead. Image names are shown as stored and as the
// file looked for: "Dog " loses its blank, is put in lower case and gets an extension, giving
// dog.bmp.
INSTANTIATE_TEST_SUITE_P(
    Info, Problems,
    testing::Values(
        ProblemCase{"no_header",
                    [](CPackDoc& d) {
                      // Copied before the map is replaced, because the pointer from FindHeader
                      // refers into that map.
                      PackHeader h = *d.FindHeader();
                      d.m_headerMap = PackMap<PackHeader>();
                      d.m_headerMap.Set(2, h);
                    },
                    1, "error: the pack has no header record: a session and the settings dialog say it \"is defective!\""},
        ProblemCase{"no_pairs", [](CPackDoc& d) { d.FindHeader()->pairCount = 0; }, 1,
                    "error: pairCount is 0: a session and the settings dialog say the pack \"contains no pairs!\""},
        ProblemCase{"negative_pairCount", [](CPackDoc& d) { d.FindHeader()->pairCount = -5; }, 1,
                    "pairCount is -5"},
        ProblemCase{"last_pair_missing", [](CPackDoc& d) { d.FindHeader()->pairCount = 5; }, 1,
                    "error: pair 5, the last, is missing: a session says the pack \"is incomplete!\""},
        ProblemCase{"gaps",
                    [](CPackDoc& d) {
                      // A second document is filled from the first and moved over it at the end,
                      // as the copied pair has to exist until then. Keys 1, 4 and 8 with a
                      // pairCount of 8 leave the gaps 2-3 and 5-7, while the last pair is present.
                      CPackDoc fresh;
                      fresh.m_headerMap.Set(1, *d.FindHeader());
                      fresh.FindHeader()->pairCount = 8;
                      for (std::int16_t k : {1, 4, 8}) fresh.m_pairMap.Set(k, *d.FindPair(1));
                      d = std::move(fresh);
                    },
                    1, "error: pair(s) 2-3, 5-7 missing: a session stops, saying the pack \"is defective!\""},
        ProblemCase{"pairs_beyond_pairCount", [](CPackDoc& d) { d.FindHeader()->pairCount = 2; }, 0,
                    "warning: 2 pair(s) under keys outside 1 to pairCount, never shown"},
        ProblemCase{"number_the_dialog_refuses", [](CPackDoc& d) { d.FindHeader()->iterationsA = 1000; }, 0,
                    "warning: iterations-a is 1000; the settings dialog's OK refuses it"},
        ProblemCase{"no_run_shows_a_pair",
                    [](CPackDoc& d) { d.FindHeader()->iterationsA = d.FindHeader()->iterationsB = 0; }, 1,
                    "error: iterations-a and iterations-b are both 0: a session shows only the logo, never a pair"},
        ProblemCase{"other_image_display", [](CPackDoc& d) { d.FindHeader()->imageDisplay = "True"; }, 0,
                    "images: off (\"True\")"},
        ProblemCase{"image_outside_the_folder",
                    [](CPackDoc& d) { d.m_pairMap.Set(2, PackPair{"../secret", "a", "b"}); }, 0,
                    "warning: pair 2 names the image \"../secret\" (\"../secret.bmp\"), which lies outside the pack's "
                    "folder"},
        ProblemCase{"device_image", [](CPackDoc& d) { d.m_pairMap.Set(3, PackPair{"nul", "a", "b"}); }, 0,
                    "pair 3 names the image \"nul\" (\"nul.bmp\"), which lies outside the pack's folder or names a "
                    "device"},
        ProblemCase{"missing_image", [](CPackDoc& d) { d.m_pairMap.Set(4, PackPair{"Dog ", "a", "b"}); }, 0,
                    "warning: pair 4 names the image \"Dog \" (\"dog.bmp\"), which is not in the pack's folder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Info, FindsImagesInThePacksFolderWhateverTheirCase) {
  TempDir dir;
  const unsigned char grey[3] = {128, 128, 128};
  // A complete bitmap of one pixel, used whole for the images that must be found and cut short for
  // the one that must be refused.
  const Bytes bitmap = BitmapFile(1, 1, grey);
  // Pair 1 asks for cat, so a match needs both the added extension and a comparison that ignores
  // case.
  TempDir::Write(dir.File("Cat.BMP"), std::string(bitmap.begin(), bitmap.end()));
  std::filesystem::create_directories(dir.path() / "Sub");
  // Pair 2 names sub\DOG.bmp: the backslash has to work as a folder separator, case is ignored in
  // the folder too, and the extension is not added twice.
  TempDir::Write(dir.File("Sub/dog.bmp"), std::string(bitmap.begin(), bitmap.end()));
  // A folder with the name of an image: finding the name is not enough, it has to be a file.
  std::filesystem::create_directories(dir.path() / "folder.bmp");
  CPackDoc doc = Pack(4);
  doc.m_pairMap.Set(1, PackPair{"cat", "a", "b"});
  doc.m_pairMap.Set(2, PackPair{"sub\\DOG.bmp", "a", "b"});
  doc.m_pairMap.Set(3, PackPair{"folder", "a", "b"});  // a folder, not a file
  // One byte short, so the file exists but its pixel data is incomplete, which gives a different
  // warning from a missing image.
  TempDir::Write(dir.File("cut.bmp"), std::string(bitmap.begin(), bitmap.end() - 1));
  doc.m_pairMap.Set(4, PackPair{"cut", "a", "b"});  // a bitmap a session leaves out
  InfoRun run = InfoOf(dir, doc);
  EXPECT_EQ(run.code, kExitDone);
  // Problems are reported with the pair's number, so the absence of this text means that the image
  // was found and accepted.
  EXPECT_FALSE(Has(run.out, "pair 1 ")) << run.out;
  EXPECT_FALSE(Has(run.out, "pair 2 ")) << run.out;
  EXPECT_TRUE(Has(run.out, "warning: pair 3 names the image \"folder\" (\"folder.bmp\"), which is not in")) << run.out;
  EXPECT_TRUE(Has(run.out, "warning: pair 4 names the image \"cut\" (\"cut.bmp\"), which a session leaves out: it "
                           "ends before its pixels do\n")) << run.out;
  // Two images cannot be used, yet the pack passes: image problems are warnings and do not stop a
  // session.
  EXPECT_TRUE(Has(run.out, "A session runs through this pack.")) << run.out;
}

// All 25 pairs name a missing image. The first ten get a line each and the other 25 - 10 = 15 are
// summed up in one, which keeps the report short.
TEST(Info, CountsMissingImagesPastTheFirstTen) {
  TempDir dir;
  CPackDoc doc = Pack(25);
  for (std::int16_t k = 1; k <= 25; ++k) doc.m_pairMap.Set(k, PackPair{"gone", "a", "b"});
  InfoRun run = InfoOf(dir, doc);
  EXPECT_TRUE(Has(run.out, "pair 10 names")) << run.out;
  EXPECT_FALSE(Has(run.out, "pair 11 names")) << run.out;
  EXPECT_TRUE(Has(run.out, "warning: and 15 more pairs name missing images\n")) << run.out;
}

struct FileCase {
  const char* name;
  // A std::string and not a C string, since the contents include NUL bytes.
  std::string bytes;  // written unless empty-named below
  std::string line;
};

class BadFiles : public testing::TestWithParam<FileCase> {};

TEST_P(BadFiles, StopASession) {
  TempDir dir;
  // Written even when the contents are empty, which gives a file of length zero and not a missing
  // file.
  TempDir::Write(dir.File("p.pac"), GetParam().bytes);
  InfoRun run = RunInfo(dir.File("p.pac"));
  EXPECT_EQ(run.code, kExitSessionStops);
  EXPECT_TRUE(Has(run.out, GetParam().line)) << run.out;
}

// The cut file announces one header under key 1 and a text of 5 bytes, of which two follow. Its
// literal is split because \x05ab would be read as one hex escape. Four zero bytes are two maps
// with a count of 0: such a file is read to its end, but has no header.
INSTANTIATE_TEST_SUITE_P(
    Info, BadFiles,
    testing::Values(FileCase{"empty_file", "", "error: the file cannot be read to its end"},
                    FileCase{"cut_short", std::string("\x01\x00\x01\x00\x05" "ab", 7),
                             "error: the file cannot be read to its end"},
                    FileCase{"empty_maps", std::string(4, '\0'), "error: the pack has no header record"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Info, AMissingFileStopsASession) {
  TempDir dir;
  // Nothing was written under this name. The failure to open is part of the report on the normal
  // output and has the exit code of a pack that stops a session.
  InfoRun run = RunInfo(dir.File("none.pac"));
  EXPECT_EQ(run.code, kExitSessionStops);
  EXPECT_TRUE(Has(run.out, "error: the file cannot be opened for reading (no such file): a session and the settings "
                           "dialog say \"You need to select a valid pack!\""))
      << run.out;
}

TEST(ReportText, EscapesWhatWouldBreakTheLine) {
  // CR, LF, tab, quote and backslash each become a two-character escape, so a text stays on one
  // line of the report and its closing quote can be told from one inside it.
  EXPECT_EQ(ReportText(PackText("a\r\n\t\"\\b")), "\"a\\r\\n\\t\\\"\\\\b\"");
  // The 8-bit byte E9 is shown as é in UTF-8 without a mark; the next check expects the wide mark
  // for text stored as UTF-16.
  EXPECT_EQ(ReportText(PackText("caf\xE9")), "\"café\"");
  EXPECT_EQ(ReportText(PackText::Wide(u"日本")), "\"日本\" (wide)");
}

}  // namespace
