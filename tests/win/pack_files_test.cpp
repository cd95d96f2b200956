// The pack's files on a Windows file system: exclusive sharing, the safe
// rewrite, wide text through a rewrite, and image paths.
#include <windows.h>

#include <cctype>
#include <cwchar>
#include <set>

#include <gtest/gtest.h>

#include "pack/code_page.h"
#include "pack/image_name.h"
#include "settings/pack_dialog_flows.h"
#include "settings/settings_file.h"
#include "pack/pack_doc.h"
#include "pack/pack_messages.h"
#include "pack/pack_session.h"
#include "platform/file_replace.h"
#include "support/device_names.h"
#include "support/pack_bytes.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

namespace {

const std::string kHint = kEnterHint;
const std::string kSelectValid = "You need to select a valid pack!";

// AnsiToUtf16 gives UTF-16 units and wchar_t is 16 bits wide on Windows, so the units copy over
// one for one, surrogate pairs included.
std::wstring Wide(const std::string& ansi) {
  std::u16string units = AnsiToUtf16(ansi);
  return std::wstring(units.begin(), units.end());
}

// The names are sorted because a directory walk promises no order. Tests compare the whole list,
// so a temporary file left behind by a rewrite shows up as an extra name.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Names of the events between a test and the process it starts to hold a
// file open: "held" once the file is open, "release" to let it go.
std::wstring EventName(const wchar_t* what, DWORD parent) {
  // The process id of the starting test is part of the name, so two runs of this program at the
  // same time do not signal each other. Both processes must build the name here, or the holder
  // would not find the events.
  return std::wstring(L"TovikPackTest-") + what + L"-" + std::to_wstring(parent);
}

// Run in a second process of this program (see HeldOpen): opens the file
// named by TOVIK_HOLD_FILE with share mode 0 and keeps it open until told.
TEST(HolderProcess, HoldsTheFileOpen) {
  // In an ordinary run neither variable is set, so this test skips itself. HeldOpen sets both just
  // before it starts the second process.
  wchar_t file[MAX_PATH];
  wchar_t parent[32];
  if (!GetEnvironmentVariableW(L"TOVIK_HOLD_FILE", file, MAX_PATH) ||
      !GetEnvironmentVariableW(L"TOVIK_HOLD_PARENT", parent, 32))
    GTEST_SKIP() << "only run by the tests that need a file held open";
  DWORD parentId = static_cast<DWORD>(std::wcstoul(parent, nullptr, 10));
  // Share mode 0 makes every later attempt to open the file for reading or writing fail with a
  // sharing violation until this handle is closed.
  HANDLE handle = CreateFileW(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // The events are opened, not created: HeldOpen has to make them before it starts this process.
  // Each is opened with just the right it needs, to set one and to wait on the other.
  HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(L"held", parentId).c_str());
  HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, EventName(L"release", parentId).c_str());
  ASSERT_TRUE(held && release);
  // Signalled only after the file is open, so the waiting test cannot run ahead of the lock.
  SetEvent(held);
  // The limit of 60 seconds ends this process even if the test that started it dies without
  // setting the event.
  WaitForSingleObject(release, 60000);
  CloseHandle(handle);
  CloseHandle(held);
  CloseHandle(release);
}

// Another process holding the file open with share mode 0 for as long as
// this object lives.
class HeldOpen {
 public:
  // The order matters: the events first, since the child opens them by name, then the environment
  // variables, since the child gets a copy of them when it is created, and only then the process.
  // The constructor returns once the file is held, the child has ended or a minute has passed.
  explicit HeldOpen(const std::string& path) {
    DWORD self = GetCurrentProcessId();
    // Manual reset and not signalled at first: once set, the event stays set, so a signal sent
    // before the other side starts to wait is not lost.
    held_ = CreateEventW(nullptr, TRUE, FALSE, EventName(L"held", self).c_str());
    release_ = CreateEventW(nullptr, TRUE, FALSE, EventName(L"release", self).c_str());
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // The filter makes the child run the holder test alone and not the whole suite, which would
    // start further children. The quotes keep a program path with spaces in one piece.
    std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_filter=HolderProcess.*";
    SetEnvironmentVariableW(L"TOVIK_HOLD_FILE", Wide(path).c_str());
    SetEnvironmentVariableW(L"TOVIK_HOLD_PARENT", std::to_wstring(self).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. The null environment argument hands the child this process's variables.
    if (CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_)) {
      CloseHandle(process_.hThread);
      // Waiting on the process as well ends the wait early if the child fails before it holds the
      // file. In that case the second handle is signalled, the result is not WAIT_OBJECT_0 and
      // held stays false.
      HANDLE waits[] = {held_, process_.hProcess};
      held = WaitForMultipleObjects(2, waits, FALSE, 60000) == WAIT_OBJECT_0;
    }
    // Removed again so that later children do not inherit them, and so that the holder test still
    // skips itself if it runs in this process afterwards.
    SetEnvironmentVariableW(L"TOVIK_HOLD_FILE", nullptr);
    SetEnvironmentVariableW(L"TOVIK_HOLD_PARENT", nullptr);
  }
  ~HeldOpen() {
    // Lets the child go on to close the file. The event is set even if no child was started, which
    // does no harm.
    SetEvent(release_);
    if (process_.hProcess) {
      // Waits for the child's end and not just for the signal, because the file is certain to be
      // free only once the child's handles are closed. Tests read the pack straight after this
      // object is gone.
      WaitForSingleObject(process_.hProcess, 60000);
      CloseHandle(process_.hProcess);
    }
    CloseHandle(held_);
    CloseHandle(release_);
  }
  // False when the child could not be started, ended early or took too long. A test has to assert
  // it first, or it would go on with a file that nobody holds.
  bool held = false;

 private:
  HANDLE held_;
  HANDLE release_;
  // Zeroed, so hProcess is null when CreateProcessW fails and the destructor skips the wait.
  PROCESS_INFORMATION process_{};
};

// Gives each test its own empty folder, the path of a pack in it that is not written yet, and a
// recorder for the messages a person would have seen.
class PackFiles : public testing::Test {
 protected:
  void WritePack(const Bytes& bytes) { TempDir::Write(path, AsString(bytes)); }
  std::string Content() const { return TempDir::Read(path); }

  TempDir dir;
  // Built from dir, so it has to be declared after it: members are initialised in the order of
  // their declaration.
  std::string path = dir.File("words.pac");
  RecordingMessages messages;
};

TEST_F(PackFiles, APackAnotherOpenerHoldsCanNeitherBeReadNorRewritten) {
  Bytes pack = PackBytes(kTwoPairPack);
  WritePack(pack);
  {
    // The inner block limits how long the file is held. Content() below can read the pack only
    // after the destructor has made the child let go.
    HeldOpen other(path);
    ASSERT_TRUE(other.held);

    PackSession session;
    session.m_strPackPath = path;
    EXPECT_FALSE(session.LoadPack(RealFileSystem(), messages));

    PackDialogValues values;
    values.m_strPackPath = path;
    EXPECT_EQ(LoadFromPack(values, RealFileSystem(), messages), PackFlowResult::stopped);
    // Set again so that the save does not depend on what the stopped load left in the field.
    values.m_strPackPath = path;
    // The save keeps the path of a pack that is there, and says why it failed.
    EXPECT_EQ(SaveToPack(values, {}, RealFileSystem(), RealFileRewriter(), messages), PackFlowResult::notSaved);
    EXPECT_EQ(values.m_strPackPath, path);
    // The rewrite called directly returns its cause and shows nothing, which is why three messages
    // are expected below for four attempts.
    EXPECT_EQ(RewriteFile(path, Bytes{'x'}).openCause, FileCause::sharingViolation);
  }
  EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{kSelectValid + kHint, MessageIcon::Exclamation},
                                                        {kSelectValid, MessageIcon::Exclamation},
                                                        {PackNotSaved(path, FileCause::sharingViolation),
                                                         MessageIcon::Exclamation}}));
  EXPECT_EQ(Content(), AsString(pack));
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"words.pac"});
}

TEST_F(PackFiles, AWriteProtectedPackIsReadButNotRewritten) {
  Bytes pack = PackBytes(kTwoPairPack);
  WritePack(pack);
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  PackDialogValues values;
  values.m_strPackPath = path;
  EXPECT_EQ(SaveToPack(values, {}, RealFileSystem(), RealFileRewriter(), messages), PackFlowResult::notSaved);
  // Taken off before the checks, as Windows does not delete a read-only file and the test's folder
  // has to be cleared away.
  SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{
                                {"Tovik.scr failed to open\n" + path +
                                     "\nexclusively, for writing.\n\nThe pack is read-only, or you may not change "
                                     "it.\nNothing was saved.",
                                 MessageIcon::Exclamation}}));
  EXPECT_EQ(Content(), AsString(pack));
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"words.pac"});
}

TEST_F(PackFiles, ARewriteOfTwentyPairsGivesTheBytesOfTheTableOrder) {
  // Header "false"/"always", pairs 1 to 20 in ascending order.
  std::string header = "01 00  01 00  02 'Hi' 02 'L1' 02 'L2'  03 00 05 00 02 00 00 00  05 'false' 06 'always'  14 00";
  Bytes old = PackBytes(header + "  14 00");
  // Builds a 9-byte entry: the key in two bytes, low byte first, an empty string, then two strings
  // of two letters. Offsets 4 and 7 are the first letters of those strings, so k = 1 gives "ba"
  // and "bb", and k = 20 gives "ua" and "ub". No two entries are alike, so a wrong order cannot go
  // unnoticed.
  auto pairBytes = [](int k) {
    Bytes entry = PackBytes("00 00  00  02 'a' 'a'  02 'b' 'b'");
    entry[0] = static_cast<unsigned char>(k);
    entry[4] = entry[7] = static_cast<unsigned char>('a' + k);
    return entry;
  };
  for (int k = 1; k <= 20; ++k) {
    Bytes entry = pairBytes(k);
    old.insert(old.end(), entry.begin(), entry.end());
  }
  WritePack(old);

  PackDialogValues values;
  values.m_strPackPath = path;
  // Four different numbers, so that two fields written in each other's place would show. They
  // appear in the expected header as 09 00 08 00 07 00 06 00.
  values.m_preferences.minTime1 = 9;
  values.m_preferences.minTime2 = 8;
  values.m_preferences.iterationsA = 7;
  values.m_preferences.iterationsB = 6;
  ASSERT_EQ(SaveToPack(values, {true, ImagePlacementChoice::atTopInRunB}, RealFileSystem(), RealFileRewriter(),
                       messages),
            PackFlowResult::done);

  Bytes expected = PackBytes(
      "01 00  01 00  02 'Hi' 02 'L1' 02 'L2'  09 00 08 00 07 00 06 00  04 'true' 06 'inRunB'  14 00  14 00");
  // The pairs do not come back in the order they were read. Keys 1 to 15, where k / 16 is 0, come
  // first and keys 16 to 20, where it is 1, come after them, and within each group the keys run
  // downwards.
  for (int k : {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 20, 19, 18, 17, 16}) {
    Bytes entry = pairBytes(k);
    expected.insert(expected.end(), entry.begin(), entry.end());
  }
  ASSERT_EQ(expected.size() + 1, old.size());  // "true" is one byte shorter than "false"
  // The save writes over the old bytes without cutting the file. The new content is one byte
  // shorter, since "inRunB" is as long as "always", so the last old byte, the 'b' that ended pair
  // 20, is still there after it.
  expected.push_back(old.back());
  EXPECT_EQ(Content(), AsString(expected));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"words.pac"});
}

TEST_F(PackFiles, WideStringsComeBackFromARewriteIntact) {
  PackHeader header = HeaderWithPairs(2);
  header.titleLine = PackText::Wide(u"\u0420\u0443\u0441\u0441\u043A\u0438\u0435 \u0441\u043B\u043E\u0432\u0430");
  header.label2 = PackText::Wide(u"\u65E5\u672C\u8A9E");
  // The last text lies outside the 16-bit range and takes two UTF-16 units, so it also shows that
  // a surrogate pair is not split or lost. Pair 2 is narrow, so both kinds of text go through the
  // same rewrite.
  PackPair wide{PackText::Wide(u"\u043A\u043E\u0442"), PackText::Wide(u"\u043A\u043E\u0442"),
                PackText::Wide(u"\U0001F408")};
  WritePack(BuildPack({{{1, header}}, {{1, wide}, {2, PackPair{"", "dog", "chien"}}}}));

  PackDialogValues values;
  values.m_strPackPath = path;
  ASSERT_EQ(SaveToPack(values, {true, ImagePlacementChoice::alwaysAtTop}, RealFileSystem(), RealFileRewriter(),
                       messages),
            PackFlowResult::done);

  // A new session reads the file from disk, so the comparisons below see what was written and not
  // what the save still had in memory.
  PackSession session;
  session.m_strPackPath = path;
  ASSERT_TRUE(session.LoadPack(RealFileSystem(), messages));
  EXPECT_EQ(session.m_header.titleLine, header.titleLine);
  EXPECT_EQ(session.m_header.label2, header.label2);
  EXPECT_TRUE(session.m_header.imagePlacement.Equals("always"));
  const PackPair* pair = session.m_pPackDoc->FindPair(1);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->imageName, wide.imageName);
  EXPECT_EQ(pair->string1, wide.string1);
  EXPECT_EQ(pair->string2, wide.string2);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PackFiles, ARewriteKeepsTheFilesAttributesAndCreationTime) {
  WritePack(PackBytes(kTwoPairPack));
  std::wstring wide = Wide(path);
  // A fixed time far from the moment of the test, so a file that merely got a fresh creation time
  // would not pass for the old one.
  FILETIME created{0x12345678u, 0x01D00000u};
  HANDLE file = CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The null pointers leave the times of last access and last write as they are.
  ASSERT_TRUE(SetFileTime(file, &created, nullptr, nullptr));
  CloseHandle(file);
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  auto creationTime = [&] {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data);
    // FILETIME comes as two 32-bit halves. Joined into one number they can be compared directly.
    return (std::uint64_t{data.ftCreationTime.dwHighDateTime} << 32) | data.ftCreationTime.dwLowDateTime;
  };
  const std::uint64_t before = creationTime();

  ASSERT_TRUE(RewriteFile(path, Bytes{'x'}).ok());
  // The mask leaves out the archive bit, which the system sets by itself when a file is written.
  // Hidden must have survived and read-only must not have appeared.
  EXPECT_EQ(GetFileAttributesW(wide.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
            DWORD{FILE_ATTRIBUTE_HIDDEN});
  EXPECT_EQ(Content().substr(0, 1), "x");
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"words.pac"});
  // Wine's file systems keep no creation time of their own: the time set
  // above reads back only on a real Windows file system.
  if (before == ((std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime)) {
    EXPECT_EQ(creationTime(), before);
  }
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Every step of each way of rewriting fails in turn: a new file put in the
// pack's place, and the pack written in place (a second name for it).
TEST_F(PackFiles, FailingAnyStepOfARewriteLeavesThePackAsItWas) {
  using enum RewriteStep;
  // The steps are those RewriteFile is expected to ask about for this kind of file and mode. They
  // are compared as a set, so a step that is asked about several times counts once.
  struct Case {
    const char* name;
    bool hardLink;
    RewriteMode mode;
    std::set<RewriteStep> steps;
  } cases[] = {
      {"new file, overlay", false, RewriteMode::overlay,
       {openFile, readFile, createTemp, writeTemp, flushTemp, keepAttributes, closeTemp, replace}},
      {"new file, whole file", false, RewriteMode::wholeFile,
       {openFile, createTemp, writeTemp, flushTemp, keepAttributes, closeTemp, replace}},
      {"in place, overlay", true, RewriteMode::overlay, {openFile, readFile, writeInPlace, flushInPlace}},
      {"in place, whole file", true, RewriteMode::wholeFile,
       {openFile, readFile, writeInPlace, cutInPlace, flushInPlace}},
  };
  // The old pack is 50,000 bytes longer than the new content. An overlay therefore has a tail to
  // keep, and a whole-file rewrite has something to cut off.
  std::string old(150000, 'o');
  // Every fifth byte gets a letter that depends on its position, so bytes put back at the wrong
  // offset differ from the original.
  for (std::size_t i = 0; i < old.size(); i += 5) old[i] = static_cast<char>('a' + i % 26);
  Bytes content(100000, 'n');
  const std::string second = dir.File("second.pac");
  for (const Case& c : cases) {
    // The second name from the case before has to go first: CreateHardLinkW fails if the name
    // exists, and a pack with two names is rewritten in place.
    DeleteFileW(Wide(second).c_str());
    TempDir::Write(path, old);
    if (c.hardLink) {
      ASSERT_TRUE(CreateHardLinkW(Wide(second).c_str(), Wide(path).c_str(), nullptr));
    }
    const std::vector<std::string> files = FilesIn(dir.path());
    std::set<RewriteStep> failedSteps;
    // Each round lets one more step pass before the failure: round 0 fails at the first question,
    // round 1 at the second. The loop has no fixed end, because the number of questions is learned
    // from the run itself.
    for (int failAt = 0;; ++failAt) {
      int consulted = 0;
      WriteOutcome outcome = RewriteFile(path, content, [&](RewriteStep step) {
        // True for exactly one question, the one numbered failAt counting from 0. Questions asked
        // after the failure get false, so any work done to restore the pack is not made to fail
        // too.
        if (consulted++ != failAt) return false;
        failedSteps.insert(step);
        return true;
      }, c.mode);
      // Fewer than failAt + 1 questions means that nothing was made to fail this time, so the
      // rewrite must have succeeded. With 8 questions this is round 8.
      if (consulted <= failAt) {
        ASSERT_TRUE(outcome.ok()) << c.name;
        std::string expected(content.begin(), content.end());
        // An overlay leaves 100,000 new bytes followed by the last 50,000 old ones; a whole-file
        // rewrite leaves the new bytes alone.
        if (c.mode == RewriteMode::overlay) expected += old.substr(content.size());
        EXPECT_EQ(Content(), expected) << c.name;
        if (c.hardLink) {
          EXPECT_EQ(TempDir::Read(second), expected) << c.name;
        }
        break;
      }
      EXPECT_FALSE(outcome.ok()) << c.name << ", step " << failAt;
      // This is also what lets the next round start without writing the pack again.
      EXPECT_EQ(Content(), old) << c.name << ", step " << failAt;
      EXPECT_EQ(FilesIn(dir.path()), files) << c.name << ", step " << failAt;
    }
    // Equality catches both a step that was never reached and one that does not belong to this way
    // of writing.
    EXPECT_EQ(failedSteps, c.steps) << c.name;
  }
}

TEST(DeviceNames, AreKnownWhateverTheirSpelling) {
  for (const DeviceNameCase& c : kDeviceNameCases) EXPECT_EQ(PathNamesDevice(c.path), c.device) << c.path;
}

TEST(DeviceNames, AreNeverOpenedAsAPackOrASettingsFile) {
  // Bare device names, a device name with a folder and an extension, and paths in the device
  // namespace.
  for (const char* path : {"COM1", "CON", "NUL", "C:\\nul.pac", "\\\\.\\COM1", "\\\\.\\pipe\\tovik"}) {
    Bytes out;
    bool openFailed = false;
    EXPECT_EQ(RealFileSystem().ReadAll(path, out, &openFailed), FileCause::notAFile) << path;
    EXPECT_TRUE(openFailed) << path;
    EXPECT_EQ(RealFileSystem().CreateAndWrite(path, Bytes{'x'}).openCause, FileCause::notAFile) << path;
  }
}

// The file's identity decides, not its name.
TEST(SameFile, ComparesTheFilesNotTheirNames) {
  TempDir dir;
  // The spaces and the length make this a name that cannot be its own 8.3 short name, so on a
  // volume that keeps short names the two differ.
  std::string list = dir.File("a list of words.txt");
  TempDir::Write(list, "a");
  TempDir::Write(dir.File("other.txt"), "a");
  ASSERT_TRUE(CreateHardLinkW(Wide(dir.File("hard.txt")).c_str(), Wide(list).c_str(), nullptr));
  wchar_t shortName[MAX_PATH];
  // Returns 0 on failure and the size needed if the buffer is too small. The check further down
  // skips the short-name part in both cases.
  DWORD shortLength = GetShortPathNameW(Wide(list).c_str(), shortName, MAX_PATH);
  char full[MAX_PATH];
  ASSERT_GT(GetFullPathNameA(list.c_str(), MAX_PATH, full, nullptr), 0u);
  std::string upper = full;
  // The cast to unsigned char is needed because toupper is undefined for the negative values that
  // char has for letters beyond ASCII.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string other;
    bool same;
  } cases[] = {
      {list, true},
      {std::string("\\\\?\\") + full, true},
      {std::string("\\\\.\\") + full, true},
      {upper, true},
      {dir.File("hard.txt"), true},
      {dir.File("other.txt"), false},
      {dir.File("missing.txt"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameFile(list, c.other), c.same) << c.other;
  if (shortLength > 0 && shortLength < MAX_PATH) {
    char ansi[MAX_PATH * 2];
    int length = WideCharToMultiByte(CP_ACP, 0, shortName, static_cast<int>(shortLength), ansi, sizeof ansi, nullptr,
                                     nullptr);
    std::string shortPath(ansi, static_cast<std::size_t>(length > 0 ? length : 0));
    EXPECT_NE(shortPath, list);
    EXPECT_TRUE(SameFile(list, shortPath)) << shortPath;
  }
}

TEST(WriteFacts, FollowTheReadOnlyAttribute) {
  TempDir dir;
  TempDir::Write(dir.File("plain.pac"), "x");
  TempDir::Write(dir.File("protected.pac"), "x");
  ASSERT_TRUE(SetFileAttributesW(Wide(dir.File("protected.pac")).c_str(), FILE_ATTRIBUTE_READONLY));
  // A folder with a pack's name: it exists, but cannot be written as a file even when creating is
  // allowed.
  std::filesystem::create_directories(dir.path() / "folder.pac");
  std::filesystem::create_directories(dir.path() / "closed");
  std::filesystem::create_directories(dir.path() / "customised");
  // With this file inside, the read-only attribute on the folder marks a customised view, so the
  // expected decision below differs from that for "closed".
  TempDir::Write(dir.File("customised\\desktop.ini"), "[.ShellClassInfo]\r\n");
  ASSERT_TRUE(SetFileAttributesW(Wide(dir.File("closed")).c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesW(Wide(dir.File("customised")).c_str(), FILE_ATTRIBUTE_READONLY));
  // Wine sets no read-only attribute on a folder (it shows one for a folder
  // without write permission, which the end-to-end tests make).
  const bool closedShows = GetFileAttributesW(Wide(dir.File("closed")).c_str()) & FILE_ATTRIBUTE_READONLY;
  struct Case {
    std::string path;
    bool mayCreate;
    FileCause decision;
  } cases[] = {
      {dir.File("plain.pac"), false, FileCause::none},
      {dir.File("protected.pac"), false, FileCause::accessDenied},
      {dir.File("folder.pac"), true, FileCause::accessDenied},
      {dir.File("missing.pac"), false, FileCause::fileNotFound},
      {dir.File("missing.pac"), true, FileCause::none},
      {dir.File("closed\\Tovik.ini"), true, closedShows ? FileCause::accessDenied : FileCause::none},
      {dir.File("customised\\Tovik.ini"), true, FileCause::none},  // Explorer's mark, not a protection
      {dir.File("COM1"), true, FileCause::notAFile},
  };
  for (const Case& c : cases) EXPECT_EQ(MayWrite(c.path, c.mayCreate), c.decision) << c.path;
  // The attributes are put back so that the folder can be deleted. The first letter tells the one
  // file from the two folders.
  for (const char* name : {"protected.pac", "closed", "customised"})
    SetFileAttributesW(Wide(dir.File(name)).c_str(), name[0] == 'p' ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(PackFiles, ARewriteOfAHardLinkedPackWritesItInPlace) {
  WritePack(PackBytes(kTwoPairPack));
  std::string second = dir.File("second.pac");
  ASSERT_TRUE(CreateHardLinkW(Wide(second).c_str(), Wide(path).c_str(), nullptr));
  // The order counts. The overlay comes first and leaves the rest of the longer pack after "xy",
  // so only the first two bytes are compared in the loop. The whole-file rewrite then cuts the
  // file, and the check after the loop can ask for exactly "xy".
  for (RewriteMode mode : {RewriteMode::overlay, RewriteMode::wholeFile}) {
    ASSERT_TRUE(RewriteFile(path, Bytes{'x', 'y'}, {}, mode).ok());
    EXPECT_EQ(Content().substr(0, 2), "xy");
    // Had a new file been put in the pack's place, the second name would still show the old bytes.
    EXPECT_EQ(TempDir::Read(second), Content());
  }
  EXPECT_EQ(Content(), "xy");
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"second.pac", "words.pac"}));
}

TEST_F(PackFiles, ARewriteKeepsTheFilesAccessRules) {
  WritePack(PackBytes(kTwoPairPack));
  // Owner only, not inherited: what a user sets to keep a pack private.
  auto dacl = [&](const std::string& file) {
    DWORD needed = 0;
    GetFileSecurityW(Wide(file).c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<unsigned char> bytes(needed);
    if (!needed || !GetFileSecurityW(Wide(file).c_str(), DACL_SECURITY_INFORMATION, bytes.data(), needed, &needed))
      bytes.clear();
    return bytes;
  };
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  // The bytes are used as an ACL, so they have to be aligned like one.
  alignas(ACL) unsigned char aclBytes[256];
  ACL* acl = reinterpret_cast<ACL*>(aclBytes);
  InitializeAcl(acl, sizeof aclBytes, ACL_REVISION);
  unsigned char sid[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof sid;
  CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sidSize);
  // One entry gives the built-in Administrators group full access. Such a list differs from what a
  // new file would inherit from its folder, so the comparison can tell kept rules from fresh ones.
  AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid);
  SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  if (!SetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, &sd))
    GTEST_SKIP() << "this file system keeps no access rules";
  const std::vector<unsigned char> before = dacl(path);
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(RewriteFile(path, Bytes{'x'}).ok());
  EXPECT_EQ(dacl(path), before);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"words.pac"});
}

TEST_F(PackFiles, TheNextRewriteRemovesLeftoverTemporariesButNotARunningOnes) {
  WritePack(PackBytes(kTwoPairPack));
  std::string stale = dir.File("words.pac.~0000beef.tmp");
  std::string running = dir.File("WORDS.PAC.~00c0ffee.tmp");
  TempDir::Write(stale, "part");
  TempDir::Write(running, "part");
  // Stands in for a rewrite still at work: with share mode 0 nobody else can open or delete the
  // file.
  HANDLE held = CreateFileW(Wide(running).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(LeftoverTemporaries(path), std::vector<std::string>{"words.pac.~0000beef.tmp"});
  ASSERT_TRUE(RewriteFile(path, Bytes{'x'}).ok());
  // Closed only after the rewrite, so the file was in use the whole time the leftovers were being
  // removed.
  CloseHandle(held);
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"WORDS.PAC.~00c0ffee.tmp", "words.pac"}));
}

TEST(ImagePaths, JoinTheNameToTheFolderAsTextAndWidenForWideNames) {
  EXPECT_EQ(ImageFilePath("C:\\Packs\\", "sub\\cat.bmp"), PackText("C:\\Packs\\sub\\cat.bmp"));
  // A wide name makes the whole path wide, while the narrow name above keeps it narrow. A name
  // that climbs out of the folder or names a device gives no path at all.
  EXPECT_EQ(ImageFilePath("C:\\Packs\\", PackText::Wide(u"\u043A\u043E\u0442.bmp")),
            PackText::Wide(u"C:\\Packs\\\u043A\u043E\u0442.bmp"));
  EXPECT_EQ(ImageFilePath("C:\\Packs\\", "..\\cat.bmp"), std::nullopt);
  EXPECT_EQ(ImageFilePath("C:\\Packs\\", "nul.bmp"), std::nullopt);
  EXPECT_EQ(NormaliseImageName("CAT"), PackText("cat.bmp"));
  EXPECT_EQ(NormaliseImageName(PackText::Wide(u"\u041A\u041E\u0422")), PackText::Wide(u"\u043A\u043E\u0442.bmp"));
}

// The program's own files in a folder whose name the ANSI code page lacks:
// the settings file is found, made, rewritten and read back by its UTF-8
// path; a per-user folder is made with the folders above it.
TEST(ProgramFiles, WorkInAFolderNamedInAnyScript) {
  TempDir dir;
  const std::string greek = dir.File("") + "\xCE\x96\xCF\x89\xCE\xAE";  // Ζωή, UTF-8
  ASSERT_TRUE(MakeFolderUtf8(greek + "\\Tovik"));
  const std::string ini = greek + "\\Tovik\\Tovik.ini";
  RecordingMessages messages;
  std::string inUse, packPath;
  // No settings file exists yet, so the default path passed in comes back and the file is made, as
  // the check on the plain file shows.
  ASSERT_TRUE(ReadSettingsFile(RealFileSystem(), RealFileRewriter(), messages, {ini, ""}, "C:\\a.pac", false,
                               inUse, packPath));
  EXPECT_EQ(packPath, "C:\\a.pac");
  EXPECT_TRUE(PlainFileAtUtf8(ini));
  ASSERT_TRUE(SavePackPath(RealFileRewriter(), messages, ini, "C:\\b.pac"));
  // The default is still a.pac, so getting b.pac shows that the answer came from the saved file.
  ASSERT_TRUE(ReadSettingsFile(RealFileSystem(), RealFileRewriter(), messages, {ini, ""}, "C:\\a.pac", false,
                               inUse, packPath));
  EXPECT_EQ(packPath, "C:\\b.pac");
  EXPECT_TRUE(messages.shown.empty());
  // The per-user file's folder, made for it with the folders above it.
  const std::string perUser = greek + "\\Roaming\\Tovik";
  ASSERT_TRUE(MakeFolderUtf8(perUser));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(perUser)));
  // The path exists but is a folder, which does not count as a plain file.
  EXPECT_FALSE(PlainFileAtUtf8(perUser));
}

}  // namespace
