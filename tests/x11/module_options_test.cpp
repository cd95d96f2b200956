/*
 * Checks how command line, daemon window, resource text and settings file lead to a target window,
 * a placement and a pack path. ParseModuleOptions settles the window and leaves the geometry as
 * text of the form OwnWindowPlacement takes; ChoosePackPath weighs a given pack against the first
 * line of the settings file and then the sample, expanding a leading tilde and mending wrapped
 * paths on the way. Home folders, user lookup and screen size are passed in as arguments, so the
 * results do not hang on the machine, and files are made only inside a temporary folder.
 */
#include "x11/module_options.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// One command line with the outcome expected of it. A null daemonWindow means the daemon gave no
// window, which is tested apart from an empty one. Where valid is false the fields after it are
// not compared, so they hold mere fillers.
struct OptionsCase {
  const char* name;
  std::vector<std::string> args;
  const char* daemonWindow;
  bool valid;
  ModuleTarget target;
  unsigned long windowId;
  const char* pack;
  const char* logo;
};

class ModuleOptionsTest : public testing::TestWithParam<OptionsCase> {};

// A refused command line must leave a message in error, and the test ends there because no options
// exist to compare. Accepted ones are compared field by field, and help must stay false as none of
// the cases asks for it.
TEST_P(ModuleOptionsTest, ChoosesWindowPackAndLogo) {
  const OptionsCase& c = GetParam();
  std::string error;
  std::optional<ModuleOptions> options = ParseModuleOptions(c.args, c.daemonWindow, &error);
  ASSERT_EQ(options.has_value(), c.valid) << error;
  if (!c.valid) {
    EXPECT_FALSE(error.empty());
    return;
  }
  EXPECT_EQ(options->target, c.target);
  EXPECT_EQ(options->windowId, c.windowId);
  EXPECT_EQ(options->packPath, c.pack);
  EXPECT_EQ(options->logoPath, c.logo);
  EXPECT_FALSE(options->help);
}

// The window is chosen by rank: -window-id beats the daemon's window, which beats -root. With
// "-window-id 0x10" and a daemon window of 0x20 the result is 0x10. A bad -window-id (12z, -5 or
// 0) is refused, while an unreadable daemon window is passed over and -root counts again. Between
// -root and -window the later one wins. The lambda at the end turns the name field into the test's
// name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleOptionsTest,
    testing::Values(
        OptionsCase{"nothing_own_window", {}, nullptr, true, ModuleTarget::ownWindow, 0, "", ""},
        OptionsCase{"root", {"-root"}, nullptr, true, ModuleTarget::rootWindow, 0, "", ""},
        OptionsCase{"double_dash", {"--root", "--pack", "a.pac"}, nullptr, true, ModuleTarget::rootWindow, 0,
                    "a.pac", ""},
        OptionsCase{"window_id_hex", {"-window-id", "0x2a00007"}, nullptr, true, ModuleTarget::givenWindow,
                    0x2a00007, "", ""},
        OptionsCase{"window_id_decimal", {"-window-id", "1234"}, nullptr, true, ModuleTarget::givenWindow, 1234,
                    "", ""},
        // The daemon runs "tovik -root" with its window in the environment.
        OptionsCase{"daemon_window_over_root", {"-root"}, "0x400001", true, ModuleTarget::givenWindow, 0x400001,
                    "", ""},
        OptionsCase{"daemon_window_alone", {}, "4194305", true, ModuleTarget::givenWindow, 4194305, "", ""},
        OptionsCase{"window_id_over_daemon", {"-window-id", "0x10"}, "0x20", true, ModuleTarget::givenWindow, 0x10,
                    "", ""},
        OptionsCase{"daemon_window_unreadable", {"-root"}, "garbage", true, ModuleTarget::rootWindow, 0, "", ""},
        OptionsCase{"daemon_window_empty", {}, "", true, ModuleTarget::ownWindow, 0, "", ""},
        OptionsCase{"pack_and_logo", {"-pack", "/p/x y.pac", "-logo", "/l/logo.bmp"}, nullptr, true,
                    ModuleTarget::ownWindow, 0, "/p/x y.pac", "/l/logo.bmp"},
        OptionsCase{"last_pack_wins", {"-pack", "a", "-pack", "b"}, nullptr, true, ModuleTarget::ownWindow, 0, "b",
                    ""},
        OptionsCase{"pack_without_value", {"-pack"}, nullptr, false, ModuleTarget::ownWindow, 0, "", ""},
        OptionsCase{"window_id_not_a_number", {"-window-id", "12z"}, nullptr, false, ModuleTarget::ownWindow, 0,
                    "", ""},
        OptionsCase{"window_id_negative", {"-window-id", "-5"}, nullptr, false, ModuleTarget::ownWindow, 0, "", ""},
        OptionsCase{"window_id_zero", {"-window-id", "0"}, nullptr, false, ModuleTarget::ownWindow, 0, "", ""},
        // What daemons and users pass to every module.
        OptionsCase{"window_after_root", {"-root", "-window"}, nullptr, true, ModuleTarget::ownWindow, 0, "", ""},
        OptionsCase{"root_after_window", {"-window", "-root"}, nullptr, true, ModuleTarget::rootWindow, 0, "", ""},
        OptionsCase{"install_visual_fps", {"-install", "-visual", "TrueColor", "--fps", "-root"}, nullptr, true,
                    ModuleTarget::rootWindow, 0, "", ""},
        OptionsCase{"visual_without_value", {"-visual"}, nullptr, false, ModuleTarget::ownWindow, 0, "", ""},
        OptionsCase{"geometry_not_one", {"-geometry", "big"}, nullptr, false, ModuleTarget::ownWindow, 0, "", ""},
        OptionsCase{"unknown_option", {"-speed", "3"}, nullptr, false, ModuleTarget::ownWindow, 0, "", ""},
        OptionsCase{"stray_argument", {"pack.pac"}, nullptr, false, ModuleTarget::ownWindow, 0, "", ""}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

// Asking for help is a successful parse with a flag set, not an error, even beside other options.
// The null last argument shows that a caller may do without the message.
TEST(ParseModuleOptions, HelpDisplayAndGeometry) {
  for (const char* help : {"-help", "--help", "-h"}) {
    std::optional<ModuleOptions> options = ParseModuleOptions({"-root", help}, nullptr, nullptr);
    ASSERT_TRUE(options) << help;
    EXPECT_TRUE(options->help) << help;
  }
  // Both values come back exactly as typed; the offsets in the geometry are not worked out at this
  // stage.
  std::optional<ModuleOptions> options =
      ParseModuleOptions({"-display", ":3.0", "-geometry", "320x200+10-5"}, nullptr, nullptr);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->displayName, ":3.0");
  EXPECT_EQ(options->geometry, "320x200+10-5");
}

// -remember and -no-remember (the later counts); unset leaves it to the
// resource, which takes the booleans X programs write.
TEST(ParseModuleOptions, RememberOnOffOrLeftToTheResource) {
  const struct {
    std::vector<std::string> args;
    // Three states: nullopt records that neither option was given, which a plain bool could not
    // tell apart from -no-remember.
    std::optional<bool> remember;
  } cases[] = {
      {{}, std::nullopt},
      {{"-remember"}, true},
      {{"-no-remember"}, false},
      {{"--no-remember", "-root"}, false},
      {{"-no-remember", "-remember"}, true},
  };
  for (const auto& c : cases) {
    std::optional<ModuleOptions> options = ParseModuleOptions(c.args, nullptr, nullptr);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->remember, c.remember) << testing::PrintToString(c.args);
  }
  // Case and surrounding blanks do not matter, so " TRUE " reads as true. Text that is neither yes
  // nor no gives nullopt instead of false, so the caller can tell a bad value from a refusal.
  for (const char* yes : {"true", "True", "on", "yes", "1", " TRUE "}) EXPECT_EQ(ParseResourceBool(yes), true) << yes;
  for (const char* no : {"false", "Off", "no", "0"}) EXPECT_EQ(ParseResourceBool(no), false) << no;
  for (const char* neither : {"", "maybe", "2"}) EXPECT_EQ(ParseResourceBool(neither), std::nullopt) << neither;
}

// -deck takes its name whole, blanks and "::" and all; the later counts.
TEST(ParseModuleOptions, DeckOfACollection) {
  const struct {
    std::vector<std::string> args;
    // Stays empty when no -deck is given, as in the first case.
    const char* deck;
  } cases[] = {
      {{"-pack", "collection.anki2"}, ""},
      {{"-deck", "French::Verbs of motion", "-root"}, "French::Verbs of motion"},
      {{"--deck", "A", "-deck", "B"}, "B"},
  };
  for (const auto& c : cases) {
    std::optional<ModuleOptions> options = ParseModuleOptions(c.args, nullptr, nullptr);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->deck, c.deck) << testing::PrintToString(c.args);
  }
  std::string error;
  // A -deck at the very end has nothing to take as its name, so the parse fails and the message
  // names the option.
  EXPECT_FALSE(ParseModuleOptions({"-deck"}, nullptr, &error));
  EXPECT_EQ(error, "tovik: -deck needs a value");
}

TEST(OwnWindowPlacement, GeometryWithinTheScreen) {
  struct Case {
    const char* geometry;
    bool valid;
    WindowPlacement expected;
  };
  // Negative offsets count from the right and bottom edges: 200x150-0-0 on 1920x1080 gives x 1920
  // - 200 = 1720 and y 1080 - 150 = 930. Offsets alone keep the default size of 1024x768. A
  // geometry with only a size still sets userPlaced, and only the empty one leaves it false. A
  // width of zero is refused like text that is no geometry.
  const Case cases[] = {
      {"", true, {0, 0, 1024, 768, false}},
      {"640x480", true, {0, 0, 640, 480, true}},
      {"640x480+20+30", true, {20, 30, 640, 480, true}},
      {"200x150-0-0", true, {1920 - 200, 1080 - 150, 200, 150, true}},
      {"+100+50", true, {100, 50, 1024, 768, true}},
      {"0x480", false, {}},
      {"wide", false, {}},
  };
  for (const Case& c : cases) {
    std::optional<WindowPlacement> placement = OwnWindowPlacement(c.geometry, 1920, 1080);
    ASSERT_EQ(placement.has_value(), c.valid) << c.geometry;
    // A refused geometry has no placement to compare, and its expected value is just a filler.
    if (!placement) continue;
    // Tying the members compares them all at once as tuples, without needing an equality operator
    // on WindowPlacement.
    EXPECT_EQ(std::tie(placement->x, placement->y, placement->width, placement->height, placement->userPlaced),
              std::tie(c.expected.x, c.expected.y, c.expected.width, c.expected.height, c.expected.userPlaced))
        << c.geometry;
  }
  // A default window on a small screen fits it.
  std::optional<WindowPlacement> small = OwnWindowPlacement("", 800, 600);
  ASSERT_TRUE(small);
  // Both sides of the default shrink to the screen: 1024 becomes 800 and 768 becomes 600.
  EXPECT_EQ(small->width, 800);
  EXPECT_EQ(small->height, 600);
}

// ~ as the daemons' settings write it: the user's home, another user's, and
// a ~ anywhere else kept as it is.
TEST(ExpandHome, LeadingTildeOnly) {
  // The entry for root has "/" as its home, the case where simply gluing home and rest together
  // would give a doubled slash.
  const std::map<std::string, std::string> users = {{"ana", "/home/ana"}, {"root", "/"}};
  // The lookup is a function handed in, so the test needs no such accounts on the machine. It
  // holds users by reference, so the map must outlive homes.
  HomeFolders homes{"/home/me", [&users](const std::string& user) -> std::optional<std::string> {
                      auto found = users.find(user);
                      if (found == users.end()) return std::nullopt;
                      return found->second;
                    }};
  struct Case {
    const char* path;
    const char* expected;
  };
  // The name runs from the tilde to the first slash: "~ana/x.pac" looks up "ana" and puts
  // "/home/ana" before "/x.pac". An empty name means the user's own home. With root's home of "/"
  // the result is "/x.pac", with one slash.
  const Case cases[] = {
      {"~/packs/greek-english.pac", "/home/me/packs/greek-english.pac"},
      {"~", "/home/me"},
      {"~/", "/home/me/"},
      {"~ana/x.pac", "/home/ana/x.pac"},
      {"~ana", "/home/ana"},
      {"~root/x.pac", "/x.pac"},
      {"~nobody-here/x.pac", "~nobody-here/x.pac"},  // unknown user: as written
      {"/packs/a~b.pac", "/packs/a~b.pac"},
      {"/packs/~/x.pac", "/packs/~/x.pac"},
      {"packs~", "packs~"},
      {"./~/x.pac", "./~/x.pac"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandHome(c.path, homes), c.expected) << c.path;

  // A home written with a closing slash must not double it when the rest of the path is added.
  HomeFolders trailing{"/home/me/", nullptr};
  EXPECT_EQ(ExpandHome("~/x", trailing), "/home/me/x");
  EXPECT_EQ(ExpandHome("~ana/x", trailing), "~ana/x");  // no user database
  // With no known home even the plain tilde stays as written, instead of turning into a path from
  // the root folder.
  HomeFolders unknown{"", nullptr};
  EXPECT_EQ(ExpandHome("~/x", unknown), "~/x");
}

// An empty XDG_CONFIG_HOME counts as unset, and then .config in the home folder is used.
TEST(ConfigFilePath, FollowsXdgConfigHomeElseHome) {
  EXPECT_EQ(ConfigFilePath("/x/cfg", "/home/u"), "/x/cfg/tovik/tovik.conf");
  EXPECT_EQ(ConfigFilePath(nullptr, "/home/u"), "/home/u/.config/tovik/tovik.conf");
  EXPECT_EQ(ConfigFilePath("", "/home/u"), "/home/u/.config/tovik/tovik.conf");
  EXPECT_EQ(ConfigFilePath("relative", "/home/u"), "/home/u/.config/tovik/tovik.conf");  // ignored, as XDG says
  // With neither folder known the result is empty, which ChoosePackPath accepts as having no
  // settings file.
  EXPECT_EQ(ConfigFilePath(nullptr, nullptr), "");
}

TEST(ChoosePackPath, GivenElseRecordedElseSample) {
  TempDir dir;
  const std::string conf = dir.File("tovik.conf");
  const std::string sample = "/share/tovik/english-french.pac";
  const HomeFolders homes{"/home/u", nullptr};
  struct Case {
    const char* content;  // null: no settings file
    const char* given;
    std::string expected;
  };
  // A given pack wins over a recorded one, and the tilde is expanded in both. A carriage return
  // before the line break is dropped from the recorded path. An empty first line leads to the
  // sample, even with a path on the second line, and so does a first line that is a sentence
  // instead of a path.
  const Case cases[] = {
      {nullptr, "", sample},
      {nullptr, "/mine.pac", "/mine.pac"},
      {nullptr, "~/mine.pac", "/home/u/mine.pac"},
      {"/home/u/packs/greek.pac\n", "", "/home/u/packs/greek.pac"},
      {"~/packs/greek.pac\n", "", "/home/u/packs/greek.pac"},
      {"/home/u/packs/greek.pac\r\nmore\n", "", "/home/u/packs/greek.pac"},
      {"/home/u/packs/greek.pac", "/mine.pac", "/mine.pac"},
      {"", "", sample},
      {"\n/second/line.pac\n", "", sample},
      {"You have not yet selected a valid pack.\r\n", "", sample},
  };
  for (const Case& c : cases) {
    // The cases share one file name, so what the previous case wrote must go first, or a null
    // content would still find a settings file. Removing a file that is not there is no error.
    std::filesystem::remove(conf);
    if (c.content) TempDir::Write(conf, c.content);
    const PackChoice choice = ChoosePackPath(c.given, conf, sample, homes);
    EXPECT_EQ(choice.path, c.expected) << (c.content ? c.content : "(no file)") << " / " << c.given;
    // Missing, empty or pathless settings are ordinary states that fall back quietly, so no
    // problem may be reported.
    EXPECT_EQ(choice.problem, "");
  }
  EXPECT_EQ(ChoosePackPath("", "", sample, homes).path, sample);  // no home at all
}

// Only the first line is read, from a plain file, no further than 64 KiB; a
// settings file that is there and cannot be used says which and why.
TEST(ReadConfigLine, FirstLineOfAPlainFileOnly) {
  TempDir dir;
  const std::string conf = dir.File("tovik.conf");
  // One byte over the limit, while fullLine is exactly at it, so the two sit on either side of the
  // boundary.
  const std::string longLine(kConfigLineLimit + 1, 'a');
  const std::string fullLine(kConfigLineLimit, 'b');
  struct Case {
    std::string content;
    ConfigLine::Outcome outcome;
    std::string line;
  };
  // Only the first line is measured: a short one is accepted though three times the limit follows
  // it. The line break does not count towards the length, so fullLine passes with or without it,
  // and longLine fails both ways instead of being cut short. An empty file is read successfully as
  // an empty line.
  const Case cases[] = {
      {"/p.pac\n" + std::string(3 * kConfigLineLimit, 'x'), ConfigLine::Outcome::read, "/p.pac"},
      {fullLine + "\n", ConfigLine::Outcome::read, fullLine},
      {fullLine, ConfigLine::Outcome::read, fullLine},
      {longLine, ConfigLine::Outcome::failed, ""},
      {longLine + "\n", ConfigLine::Outcome::failed, ""},
      {"", ConfigLine::Outcome::read, ""},
  };
  for (const Case& c : cases) {
    TempDir::Write(conf, c.content);
    const ConfigLine read = ReadConfigLine(conf);
    // The size labels a failure, as the content itself could fill the output with more than 64
    // KiB.
    EXPECT_EQ(read.outcome, c.outcome) << c.content.size();
    EXPECT_EQ(read.line, c.line) << c.content.size();
    if (c.outcome == ConfigLine::Outcome::failed) {
      EXPECT_EQ(read.reason, "has a first line longer than 64 KiB");
    }
  }

  // Missing is an outcome apart from failed, because the first lets ChoosePackPath go on to the
  // sample and the second makes it report a problem.
  EXPECT_EQ(ReadConfigLine(dir.File("missing.conf")).outcome, ConfigLine::Outcome::missing);
  const ConfigLine folder = ReadConfigLine(dir.path().string());
  EXPECT_EQ(folder.outcome, ConfigLine::Outcome::failed);
  EXPECT_EQ(folder.reason, "is a folder, not a file");
  // A FIFO with no writer would block an ordinary open for ever.
  const std::string fifo = dir.File("fifo.conf");
  // If the FIFO were not made, the read below would find a missing file and test nothing about
  // pipes.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const ConfigLine pipe = ReadConfigLine(fifo);
  EXPECT_EQ(pipe.outcome, ConfigLine::Outcome::failed);
  EXPECT_EQ(pipe.reason, "is not a plain file");

  // A settings file that is there but unusable does not fall back to the sample: the path stays
  // empty and problem holds the whole message, with the file on a line of its own.
  const PackChoice choice = ChoosePackPath("", fifo, "/sample.pac", HomeFolders{});
  EXPECT_EQ(choice.path, "");
  EXPECT_EQ(choice.problem, "The settings file\n" + fifo + "\nis not a plain file.");
  // A given pack still wins, so an unusable settings file does not stop a pack named on the
  // command line.
  EXPECT_EQ(ChoosePackPath("/given.pac", fifo, "/sample.pac", HomeFolders{}).path, "/given.pac");
}

TEST(DataFolderFor, InstalledLayoutElseBesideTheProgram) {
  TempDir dir;
  const std::string root = dir.path().string();
  // Only folders and the two bitmaps are created. The program files themselves never exist, so the
  // answer must come from the path's text and the data around it.
  std::filesystem::create_directories(root + "/usr/libexec/xscreensaver");
  std::filesystem::create_directories(root + "/usr/share/tovik");
  std::filesystem::create_directories(root + "/build/share/tovik");
  const std::string installed = root + "/usr/libexec/xscreensaver/tovik";
  const std::string built = root + "/build/tovik";

  // Nothing there yet: the installed place.
  EXPECT_EQ(DataFolderFor(built), root + "/build/../../share/tovik/");
  // The share folder beside the program already existed during the check above and was not enough;
  // the bitmap in it is what changes the answer.
  TempDir::Write(root + "/build/share/tovik/Tovik.bmp", "BM");
  EXPECT_EQ(DataFolderFor(built), root + "/build/share/tovik/");
  // Two levels up from usr/libexec/xscreensaver is usr, so the expected path leads to
  // usr/share/tovik. The dots stay in the result, as the path is not shortened.
  TempDir::Write(root + "/usr/share/tovik/Tovik.bmp", "BM");
  EXPECT_EQ(DataFolderFor(installed), root + "/usr/libexec/xscreensaver/../../share/tovik/");
}

// XScreenSaver's settings program wraps a long programs: entry inside the
// quoted path; what reaches the module is the path with the wrap in it.
TEST(JoinContinuations, EachWrapBecomesTheJoint) {
  struct Case {
    const char* path;
    // The result when the joint is a single blank; the checks after the table use an empty joint.
    const char* joinedByBlank;
  };
  // The whole run around a wrap becomes one joint: four tabs, backslash, line break and two blanks
  // shrink to one blank. The run counts as a wrap even when the backslash and line break are
  // already gone, and one tab is enough.
  const Case cases[] = {
      {"/a/Language\t\t\t\t\\\n  learning/x.pac", "/a/Language learning/x.pac"},
      {"/a/Language\t\t\t\t  learning/x.pac", "/a/Language learning/x.pac"},
      {"/a/Language\t\t\t\t learning/x.pac", "/a/Language learning/x.pac"},
      {"/a/Language \\\r\n learning/x.pac", "/a/Language learning/x.pac"},
      {"/a/one two\tthree/x.pac", "/a/one two three/x.pac"},  // a lone blank is part of the name
      {"/a/back\\slash/x.pac", "/a/back\\slash/x.pac"},        // a backslash before no line break
      {"/a/plain.pac", "/a/plain.pac"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinContinuations(c.path, " "), c.joinedByBlank) << c.path;
  // An empty joint mends a wrap inside a word, so "Langu" and "age" meet. The next check shows its
  // cost between words: "two" and "three" run together, while the lone blank after "one" stays.
  EXPECT_EQ(JoinContinuations("/a/Langu\t\t\\\n  age.pac", ""), "/a/Language.pac");
  EXPECT_EQ(JoinContinuations("/a/one two\t\\\n three.pac", ""), "/a/one twothree.pac");
}

// A wrap does not show whether it fell between words or inside one, so the files that exist decide
// which reading is returned.
TEST(PathAsMeant, TheWrappedPathThatExists) {
  TempDir dir;
  const std::string root = dir.path().string();
  std::filesystem::create_directories(root + "/Language learning");
  TempDir::Write(root + "/Language learning/French vocabulary 2026.pac", "");
  TempDir::Write(root + "/Language.pac", "");
  // Two blanks in a row could be taken for the remains of a wrap, but this name really has them.
  TempDir::Write(root + "/two  blanks.pac", "");
  const std::string meant = root + "/Language learning/French vocabulary 2026.pac";
  struct Case {
    std::string given;
    std::string expected;
  };
  // For the wrap after "Langu" a blank gives "Langu age.pac", which is not there, and an empty
  // joint gives "Language.pac", which is. A path that exists as given comes back untouched, and
  // when no reading exists the text is returned with its wrap still in it.
  const Case cases[] = {
      // As the settings program writes the line, through the daemon.
      {root + "/Language\t\t\t\t\\\n  learning/French vocabulary 2026.pac", meant},
      {root + "/Language\t\t\t\t  learning/French vocabulary 2026.pac", meant},
      {meant, meant},
      {root + "/Langu\t\t\\\n  age.pac", root + "/Language.pac"},           // wrapped inside a word
      {root + "/two  blanks.pac", root + "/two  blanks.pac"},               // there as written
      {root + "/Missing\t\t\\\n  folder/x.pac", root + "/Missing\t\t\\\n  folder/x.pac"},  // none there
  };
  for (const Case& c : cases) EXPECT_EQ(PathAsMeant(c.given), c.expected) << c.given;

  // The pack given on the command line is taken as meant.
  const HomeFolders homes{root, nullptr};
  // Tilde and wrap are both resolved in one given path: the tilde becomes root, and the tabs and
  // blanks become the single blank of the folder's name.
  EXPECT_EQ(ChoosePackPath("~/Language\t\t\t\t  learning/French vocabulary 2026.pac", "", "/sample.pac", homes).path,
            meant);
}

}  // namespace
