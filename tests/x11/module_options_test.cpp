/*
 * Checks how the module settles what to draw on and which files to use, from its arguments, the
 * environment and the settings file. A table of command lines runs through ParseModuleOptions,
 * each with the window the daemon may have passed. The other tests cover the steps around it:
 * where the settings file lies, which pack is chosen when several sources name one, and where the
 * data folder is. Those that need real files build them in a temporary folder.
 */
#include "x11/module_options.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// One command line and what must come of it. When valid is false the test reads none of the fields
// after it, so their values there are only fillers.
struct OptionsCase {
  const char* name;
  std::vector<std::string> args;
  // Null stands for a variable that is not set, and an empty string for one that is set to
  // nothing; both occur in the cases.
  const char* daemonWindow;
  bool valid;
  ModuleTarget target;
  unsigned long windowId;
  const char* pack;
  const char* logo;
};

class ModuleOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(ModuleOptionsTest, ChoosesWindowPackAndLogo) {
  const OptionsCase& c = GetParam();
  std::string error;
  std::optional<ModuleOptions> options = ParseModuleOptions(c.args, c.daemonWindow, &error);
  // Fatal, because the options are dereferenced below. The parser's message is printed if a good
  // command line is refused.
  ASSERT_EQ(options.has_value(), c.valid) << error;
  if (!c.valid) {
    // A refusal has to come with a message.
    EXPECT_FALSE(error.empty());
    return;
  }
  EXPECT_EQ(options->target, c.target);
  EXPECT_EQ(options->windowId, c.windowId);
  EXPECT_EQ(options->packPath, c.pack);
  EXPECT_EQ(options->logoPath, c.logo);
}

// The cases fix an order of precedence: -window-id, then the daemon's window, then -root, then a
// window of its own. A bad number is an error in -window-id but is passed over in the daemon's
// variable. Hex and decimal are both read: 0x400001 and 4194305 are the same window. The names
// become test names, so each must be unique and made of letters, digits and underscores.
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
        OptionsCase{"unknown_option", {"-speed", "3"}, nullptr, false, ModuleTarget::ownWindow, 0, "", ""},
        OptionsCase{"stray_argument", {"pack.pac"}, nullptr, false, ModuleTarget::ownWindow, 0, "", ""}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

// An empty or relative XDG folder counts as not set and leads to the home folder. With neither
// there is no path at all, which ChoosePackPath must then accept.
TEST(ConfigFilePath, FollowsXdgConfigHomeElseHome) {
  EXPECT_EQ(ConfigFilePath("/x/cfg", "/home/u"), "/x/cfg/tovik/tovik.conf");
  EXPECT_EQ(ConfigFilePath(nullptr, "/home/u"), "/home/u/.config/tovik/tovik.conf");
  EXPECT_EQ(ConfigFilePath("", "/home/u"), "/home/u/.config/tovik/tovik.conf");
  EXPECT_EQ(ConfigFilePath("relative", "/home/u"), "/home/u/.config/tovik/tovik.conf");  // ignored, as XDG says
  EXPECT_EQ(ConfigFilePath(nullptr, nullptr), "");
}

// A pack given by the caller wins over the recorded one, and the sample is the last resort. Only
// the first line of the settings file counts, without its CR, so a path on the second line is
// ignored, and a first line that is a message and not a path leads to the sample.
TEST(ChoosePackPath, GivenElseRecordedElseSample) {
  TempDir dir;
  const std::string conf = dir.File("tovik.conf");
  const std::string sample = "/share/tovik/english-french.pac";
  struct Case {
    const char* content;  // null: no settings file
    const char* given;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, "", sample},
      {nullptr, "/mine.pac", "/mine.pac"},
      {"/home/u/packs/greek.pac\n", "", "/home/u/packs/greek.pac"},
      {"/home/u/packs/greek.pac\r\nmore\n", "", "/home/u/packs/greek.pac"},
      {"/home/u/packs/greek.pac", "/mine.pac", "/mine.pac"},
      {"", "", sample},
      {"\n/second/line.pac\n", "", sample},
      {"You have not yet selected a valid pack.\r\n", "", sample},
  };
  for (const Case& c : cases) {
    // Clears what the previous case wrote, so that a null content really means no file. Removing a
    // file that is not there is no error.
    std::filesystem::remove(conf);
    if (c.content) TempDir::Write(conf, c.content);
    EXPECT_EQ(ChoosePackPath(c.given, RealFileSystem(), conf, sample), c.expected)
        << (c.content ? c.content : "(no file)") << " / " << c.given;
  }
  EXPECT_EQ(ChoosePackPath("", RealFileSystem(), "", sample), sample);  // no home at all
}

TEST(DataFolderFor, InstalledLayoutElseBesideTheProgram) {
  TempDir dir;
  const std::string root = dir.path().string();
  // The folders must really exist: the system resolves ".." step by step, so
  // usr/libexec/xscreensaver/../../share/tovik leads to usr/share/tovik only if the folders before
  // the dots are there.
  std::filesystem::create_directories(root + "/usr/libexec/xscreensaver");
  std::filesystem::create_directories(root + "/usr/share/tovik");
  std::filesystem::create_directories(root + "/build/share/tovik");
  // Neither program file is created; only the paths are used.
  const std::string installed = root + "/usr/libexec/xscreensaver/tovik";
  const std::string built = root + "/build/tovik";

  // Nothing there yet: the installed place.
  EXPECT_EQ(DataFolderFor(built), root + "/build/../../share/tovik/");
  // Tovik.bmp marks a data folder as present. The empty folder made above was not enough, as the
  // check before this line shows.
  TempDir::Write(root + "/build/share/tovik/Tovik.bmp", "BM");
  EXPECT_EQ(DataFolderFor(built), root + "/build/share/tovik/");
  // Now the installed place is found from the installed program's path, two folders up and then
  // share/tovik.
  TempDir::Write(root + "/usr/share/tovik/Tovik.bmp", "BM");
  EXPECT_EQ(DataFolderFor(installed), root + "/usr/libexec/xscreensaver/../../share/tovik/");
}

}  // namespace
