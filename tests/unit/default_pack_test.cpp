/*
 * Checks how a typed path becomes the default pack. SetDefaultPack takes the path or pattern and a
 * PackLookup, a set of functions that find the name, complete the path, give its short form and
 * judge the file; one more can make a pack from a learner's file. On success the path goes to the
 * settings file and to packPath, and a message confirms it. The fixture starts both with the same
 * kept path, so a refusal shows as both unchanged. Most cases replace the look-ups with lambdas
 * and need no such files on the disk, while the later ones use real files in a temporary folder.
 */
#include "app/default_pack.h"

#include <gtest/gtest.h>

#include "pack/code_page.h"
#include "pack/pack_messages.h"
#include "support/pack_bytes.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

namespace {

// The directory keeps its last separator, so drive, directory and a found name can be joined as
// they are: "C:", "\some folder\" and "my pack.pac". A drive without a separator has no directory,
// and a network path has no drive.
TEST(SplitDriveAndDirectory, SplitsAsSplitpathDoes) {
  struct Case {
    const char16_t* path;
    const char16_t* drive;
    const char16_t* directory;
  };
  const Case cases[] = {
      {u"C:\\some folder\\my pack.pac", u"C:", u"\\some folder\\"},
      {u"C:my pack.pac", u"C:", u""},
      {u"\\\\server\\share\\a.pac", u"", u"\\\\server\\share\\"},
      {u"packs/words/a.pac", u"", u"packs/words/"},
      {u"a.pac", u"", u""},
      {u"C:\\mixed/slashes\\a.pac", u"C:", u"\\mixed/slashes\\"},
      {u"", u"", u""},
      // A character whose double-byte ANSI form ends in the byte of "\".
      {u"C:\\dir\\\u8868name.pac", u"C:", u"\\dir\\"},
      {u"C:\\\u03BB\u03AD\u03BE\u03B5\u03B9\u03C2\\a.pac", u"C:", u"\\\u03BB\u03AD\u03BE\u03B5\u03B9\u03C2\\"},
  };
  for (const Case& c : cases) {
    DriveAndDirectory parts = SplitDriveAndDirectory(c.path);
    EXPECT_EQ(parts.drive, c.drive) << Utf16ToUtf8(c.path);
    EXPECT_EQ(parts.directory, c.directory) << Utf16ToUtf8(c.path);
  }
}

// A look-up that expects one pattern and finds one name.
FindFirstName Finds(std::u16string expected, std::optional<std::u16string> name) {
  // The lambda copies both values because it is called after this function has returned. Its check
  // runs when the look-up is called, so a look-up that is never called reports nothing here.
  return [expected, name](const std::u16string& pattern) {
    EXPECT_EQ(Utf16ToUtf8(pattern), Utf16ToUtf8(expected));
    return name;
  };
}

// Stands for a disk that keeps no short names. Paths the code page can spell are recorded without
// one.
std::optional<std::u16string> NoShortPath(const std::u16string&) { return std::nullopt; }

// A look-up of one pattern, where every path is already full and every file a pack.
PackLookup LookUp(std::u16string expected, std::optional<std::u16string> name, ShortPathOf shortPath = NoShortPath) {
  // The functions are given in the order of PackLookup's members: find, full path, short path,
  // problem. The last one returns nullopt, which means the file is accepted. makePack is not set
  // here; the test that needs it assigns it afterwards.
  return {Finds(std::move(expected), std::move(name)), [](const std::u16string& path) { return path; },
          std::move(shortPath), [](const std::string&, const std::string&) { return std::optional<std::string>(); }};
}

class DefaultPack : public testing::Test {
 protected:
  // Same path as packPath below, with the line end the settings file carries and packPath does
  // not.
  void SetUp() override { TempDir::Write(ini, "C:\\kept.pac\r\n"); }

  TempDir dir;
  std::string ini = dir.File("Tovik.ini");
  RecordingMessages messages;
  std::string packPath = "C:\\kept.pac";
};

TEST_F(DefaultPack, RecordsTheFoundNameAndConfirms) {
  // The pattern is typed in capitals and the look-up answers in small letters. The recorded path
  // takes its folder from the pattern and its name from the look-up.
  ASSERT_TRUE(SetDefaultPack(u"C:\\some folder\\MY*.pac", LookUp(u"C:\\some folder\\MY*.pac", u"my pack.pac"),
                             RealFileRewriter(), messages, ini, packPath));
  EXPECT_EQ(packPath, "C:\\some folder\\my pack.pac");
  EXPECT_EQ(TempDir::Read(ini), "C:\\some folder\\my pack.pac\r\n");
  EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{"You have just set\n\n     my pack.pac     \n\nas the "
                                                        "default Tovik pack.",
                                                        MessageIcon::Information}}));
}

// d= given a word list, a spreadsheet or a deck makes its pack as the dialog
// does and records that; the confirmation and every message name the long
// path, whatever short one the settings file records.
TEST_F(DefaultPack, ALearnersFileIsMadeIntoItsPackAndRecorded) {
  // Cyrillic letters are not in Windows-1252, so the path can be recorded only by a short form.
  // That makes the recorded path and the one shown in messages differ, which is what the cases
  // compare.
  const std::u16string list = u"C:\\\u041c\u043e\u0438\\\u0421\u043b\u043e\u0432\u0430\u0440\u044c.csv";  // Мои\Словарь.csv
  const std::string madePack = "C:\\\xD0\x9C\xD0\xBE\xD0\xB8\\\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8C.pac";
  struct Case {
    const char* what;
    // Holds the long UTF-8 path of the new pack; nullopt stands for a making that gave none.
    std::optional<std::string> made;  // what the making gives
    bool listIsAPack;                 // the file, not named .pac, is a pack all the same
    std::string recorded;             // empty: nothing recorded
  };
  const Case cases[] = {
      {"made", madePack, false, "C:\\MOI~1\\CD12~1.PAC"},
      {"none made (No, a failure, a cancel)", std::nullopt, false, ""},
      {"a pack under another name", std::nullopt, true, "C:\\MOI~1\\CD12~1.CSV"},
  };
  // SetUp runs once for the test, not for each case, so the file, the messages and packPath are
  // put back by hand.
  for (const Case& c : cases) {
    TempDir::Write(ini, "C:\\kept.pac\r\n");
    messages.shown.clear();
    packPath = "C:\\kept.pac";
    std::vector<std::string> asked;
    // The short path depends on the ending of the long one. The recorded line therefore tells
    // which file was taken: CD12~1.PAC for the made pack, CD12~1.CSV for the list itself.
    PackLookup lookup = LookUp(list, list.substr(list.find_last_of(u'\\') + 1), [](const std::u16string& path) {
      return std::optional<std::u16string>(path.ends_with(u".pac") ? u"C:\\MOI~1\\CD12~1.PAC" : u"C:\\MOI~1\\CD12~1.CSV");
    });
    // The first argument is the path as it would be recorded, here the short one, hence the ending
    // in capitals; the second is the long path for messages. The list is refused unless the case
    // says it is a pack, and that refusal is what leads on to makePack.
    lookup.problem = [&c](const std::string& path, const std::string& shown) {
      return path.ends_with(".CSV") && !c.listIsAPack ? std::optional<std::string>(PackDefective(shown)) : std::nullopt;
    };
    // Keeps each path it is asked for, so the test can tell that the list is offered once, by its
    // long name in UTF-8, and not at all when it is a pack already.
    lookup.makePack = [&](const std::string& utf8) {
      asked.push_back(utf8);
      return c.made;
    };
    EXPECT_EQ(SetDefaultPack(list, lookup, RealFileRewriter(), messages, ini, packPath), !c.recorded.empty()) << c.what;
    EXPECT_EQ(asked, c.listIsAPack ? std::vector<std::string>{} : std::vector<std::string>{Utf16ToUtf8(list)}) << c.what;
    const std::string line = c.recorded.empty() ? "C:\\kept.pac" : c.recorded;
    EXPECT_EQ(packPath, line) << c.what;
    EXPECT_EQ(TempDir::Read(ini), line + "\r\n") << c.what;
    if (c.recorded.empty()) {
      EXPECT_TRUE(messages.shown.empty()) << c.what << ": the making has said what happened";
      continue;
    }
    // The confirmation shows the long name without its folder: the made pack's when one was made,
    // otherwise the list's own.
    const std::string name = c.made ? "\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8C.pac"
                                    : "\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8C.csv";
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{"You have just set\n\n     " + name +
                                                          "     \n\nas the default Tovik pack.",
                                                          MessageIcon::Information}}))
        << c.what;
  }
}

// A pack that is no pack a session can show is named by its long path.
TEST_F(DefaultPack, AProblemNamesTheLongPath) {
  const std::u16string pack = u"C:\\\u041c\u043e\u0438\\w.pac";
  PackLookup lookup = LookUp(pack, u"w.pac", [](const std::u16string&) {
    return std::optional<std::u16string>(u"C:\\MOI~1\\W.PAC");
  });
  // Builds the message from the second argument. Were the short path handed over there, the text
  // would name W.PAC and the comparison below would fail.
  lookup.problem = [](const std::string&, const std::string& shown) {
    return std::optional<std::string>(PackDefective(shown));
  };
  EXPECT_FALSE(SetDefaultPack(pack, lookup, RealFileRewriter(), messages, ini, packPath));
  EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{PackDefective(Utf16ToUtf8(pack)), MessageIcon::Stop}}));
  EXPECT_EQ(TempDir::Read(ini), "C:\\kept.pac\r\n");
}

TEST_F(DefaultPack, NothingFoundWritesNothingAndSaysSo) {
  EXPECT_FALSE(SetDefaultPack(u"C:\\missing.pac", LookUp(u"C:\\missing.pac", std::nullopt), RealFileRewriter(),
                              messages, ini, packPath));
  EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{"Tovik.scr could not find\n\n     C:\\missing.pac     \n\n"
                                                        "The default Tovik pack is unchanged.",
                                                        MessageIcon::Exclamation}}));
  EXPECT_EQ(packPath, "C:\\kept.pac");
  EXPECT_EQ(TempDir::Read(ini), "C:\\kept.pac\r\n");
}

TEST_F(DefaultPack, SettingsFileThatCannotBeWrittenGivesNoConfirmation) {
  // A directory in place of the settings file makes opening it fail whatever rights the user has.
  // The file has to go first, as a directory cannot be created over it.
  std::filesystem::remove(ini);
  std::filesystem::create_directory(ini);
  EXPECT_FALSE(SetDefaultPack(u"a.pac", LookUp(u"a.pac", u"a.pac"), RealFileRewriter(), messages, ini, packPath));
  EXPECT_EQ(messages.shown,
            (std::vector<ShownMessage>{{"Tovik.scr could not save the path\nof the selected pack because\nit could "
                                        "not open Tovik.ini.",
                                        MessageIcon::Exclamation}}));
}

// A name the code page cannot spell: recorded by its short path when the disk
// keeps one, refused with a message naming it otherwise; a path the system
// cannot take is reported as too long, found or not.
TEST_F(DefaultPack, NamesBeyondTheCodePageAndTooLongPaths) {
  const std::u16string greek = u"\u03BB\u03AD\u03BE\u03B5\u03B9\u03C2.pac";
  const std::u16string greekPath = u"C:\\packs\\" + greek;
  // 309 characters in all, past the 260 that a classic Windows path may have.
  const std::u16string deep = u"C:\\" + std::u16string(300, u'd') + u"\\a.pac";
  struct Case {
    const char* name;
    std::u16string pattern;
    std::optional<std::u16string> found;
    std::optional<std::u16string> shortPath;
    const char* recorded;  // nullptr: nothing recorded
    std::string message;
  };
  // In the wildcard case the pattern itself fits the code page and the found name does not, so the
  // joined path has to be checked, not what was typed. The last two cases give the same message,
  // so length is reported ahead of a missing file.
  const Case cases[] = {
      {"short name", greekPath, greek, u"C:\\packs\\____~F31.PAC", "C:\\packs\\____~F31.PAC",
       "You have just set\n\n     " + Utf16ToUtf8(greek) + "     \n\nas the default Tovik pack."},
      {"found by a wildcard", u"C:\\packs\\*.pac", greek, u"C:\\packs\\____~F31.PAC", "C:\\packs\\____~F31.PAC",
       "You have just set\n\n     " + Utf16ToUtf8(greek) + "     \n\nas the default Tovik pack."},
      {"no short name", greekPath, greek, std::nullopt, nullptr,
       Utf16ToUtf8(AnsiPathMessage(AnsiPathProblem::notInCodePage, greekPath))},
      {"too long and found", deep, u"a.pac", std::nullopt, nullptr,
       Utf16ToUtf8(AnsiPathMessage(AnsiPathProblem::tooLong, deep))},
      {"too long and not found", deep, std::nullopt, std::nullopt, nullptr,
       Utf16ToUtf8(AnsiPathMessage(AnsiPathProblem::tooLong, deep))},
  };
  for (const Case& c : cases) {
    TempDir::Write(ini, "C:\\kept.pac\r\n");
    messages.shown.clear();
    packPath = "C:\\kept.pac";
    std::optional<std::u16string> shortPath = c.shortPath;
    // The look-up expects the pattern unchanged, even the one that is too long, and the short path
    // is the same whatever path it is asked for.
    bool recorded =
        SetDefaultPack(c.pattern, LookUp(c.pattern, c.found, [&](const std::u16string&) { return shortPath; }),
                       RealFileRewriter(), messages, ini, packPath);
    EXPECT_EQ(recorded, c.recorded != nullptr) << c.name;
    std::string line = c.recorded ? c.recorded : "C:\\kept.pac";
    EXPECT_EQ(packPath, line) << c.name;
    EXPECT_EQ(TempDir::Read(ini), line + "\r\n") << c.name;
    MessageIcon icon = c.recorded ? MessageIcon::Information : MessageIcon::Exclamation;
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{c.message, icon}})) << c.name;
  }
}

// A bare name, typed in the pack's folder, is recorded with that folder; a
// file that is not a pack a session can show is refused with the pack's
// message and nothing is written.
TEST_F(DefaultPack, ABareNameIsRecordedInFullAndANonPackIsRefused) {
  TempDir folder;
  // One real pack and three things that are none: a word list, an empty file and a folder named
  // like a pack.
  Bytes pack = PackBytes(kTwoPairPack);
  TempDir::Write(folder.File("words.pac"), std::string(pack.begin(), pack.end()));
  TempDir::Write(folder.File("words.csv"), "the sun,le soleil\n");
  TempDir::Write(folder.File("empty.pac"), "");
  std::filesystem::create_directory(folder.File("folder.pac"));
  // The working directory belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  // The system's own look-ups and the real check of the file, with just the short path replaced.
  // makePack is not set, so words.csv is refused here instead of being made into a pack.
  const PackLookup real{FindFirstFileName, SystemFullPath, NoShortPath,
                        [](const std::string& path, const std::string& shown) {
                          return PackProblemOf(RealFileSystem(), path, shown);
                        }};
  struct Case {
    const char16_t* typed;
    std::string recorded;  // empty: refused
    std::string message;
  };
  const std::string full = folder.File("words.pac");
  // The full path is recorded though a bare name was typed, and the confirmation shows the name
  // alone. The two defective files are named by their full paths, while the folder gets a message
  // of its own.
  const Case cases[] = {
      {u"words.pac", full, "You have just set\n\n     words.pac     \n\nas the default Tovik pack."},
      {u"w*.pac", full, "You have just set\n\n     words.pac     \n\nas the default Tovik pack."},
      {u"words.csv", "", PackDefective(folder.File("words.csv"))},
      {u"empty.pac", "", PackDefective(folder.File("empty.pac"))},
      {u"folder.pac", "", kSelectValidPack},
  };
  for (const Case& c : cases) {
    TempDir::Write(ini, "C:\\kept.pac\r\n");
    messages.shown.clear();
    packPath = "C:\\kept.pac";
    EXPECT_EQ(SetDefaultPack(c.typed, real, RealFileRewriter(), messages, ini, packPath), !c.recorded.empty());
    const std::string line = c.recorded.empty() ? "C:\\kept.pac" : c.recorded;
    EXPECT_EQ(packPath, line) << Utf16ToUtf8(c.typed);
    EXPECT_EQ(TempDir::Read(ini), line + "\r\n") << Utf16ToUtf8(c.typed);
    // Stops the test when there is no message, since the next line reads the first one.
    ASSERT_EQ(messages.shown.size(), 1u) << Utf16ToUtf8(c.typed);
    EXPECT_EQ(messages.shown[0].text, c.message) << Utf16ToUtf8(c.typed);
  }
  std::filesystem::current_path(before);
}

#ifndef _WIN32  // makes its file under a UTF-8 name, which is native only
TEST(FindFirstFileName, FindsWildcardsAndPlainNames) {
  TempDir dir;
  TempDir::Write(dir.File("words.pac"), "x");
  TempDir::Write(dir.File("\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB5\xCE\xB9\xCF\x82.txt"), "x");
  // Looks up a name or pattern in the temporary folder. The pattern goes in with its folder and
  // the answer comes back without it, turned into UTF-8 so that a failure prints readable text.
  auto find = [&](const std::string& name) {
    std::optional<std::u16string> found = FindFirstFileName(*Utf8ToUtf16(dir.File(name)));
    return found ? std::optional<std::string>(Utf16ToUtf8(*found)) : std::nullopt;
  };
  EXPECT_EQ(find("words.pac"), "words.pac");
  EXPECT_EQ(find("w*.pac"), "words.pac");
  // The Greek name is found through a plain pattern and must come back whole, although
  // Windows-1252 cannot spell it.
  EXPECT_EQ(find("*.txt"), "\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB5\xCE\xB9\xCF\x82.txt");
  EXPECT_EQ(find("none*.pac"), std::nullopt);
  EXPECT_EQ(find("missing.pac"), std::nullopt);
}
#endif

}  // namespace
