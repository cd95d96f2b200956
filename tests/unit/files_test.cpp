/*
 * Checks how files are judged, read and written on a real file system, covering refusals as much
 * as successes. WriteFactsOf gathers what the system knows of a path, DecideWrite turns such facts
 * into a cause, and MayWrite answers for a path directly; the tests take each on its own. The rest
 * goes through RealFileSystem, whose ReadKinds setting decides whether pipes may be read, and
 * which also opens files for reading in parts or writing in pieces. Devices, FIFOs, folders and
 * names such as COM1 return as causes, so that no call waits or reads without end.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tuple>

#include <gtest/gtest.h>

#include "support/device_names.h"
#include "support/temp_dir.h"

namespace {

TEST(DeviceNames, AreKnownWhateverTheirSpelling) {
  for (const DeviceNameCase& c : kDeviceNameCases) EXPECT_EQ(PathNamesDevice(c.path), c.device) << c.path;
}

// Works on made-up facts, so combinations can be tried without setting them up on disk. In these
// cases mayCreate matters for a missing file alone: without it the cause is fileNotFound, with it
// the folder's protection decides.
TEST(WriteDecision, RefusesWhatMayNotBeWritten) {
  using Kind = WriteFacts::Kind;
  struct Case {
    WriteFacts facts;
    bool mayCreate;
    FileCause cause;
  } cases[] = {
      {{Kind::regular, false, false, false}, false, FileCause::none},
      {{Kind::regular, true, false, false}, false, FileCause::accessDenied},  // read-only attribute
      {{Kind::regular, true, false, false}, true, FileCause::accessDenied},
      {{Kind::regular, false, true, false}, false, FileCause::accessDenied},  // no permission
      {{Kind::folder, false, false, false}, true, FileCause::accessDenied},
      {{Kind::other, false, false, false}, true, FileCause::notAFile},        // a device, a pipe
      {{Kind::missing, false, false, false}, false, FileCause::fileNotFound},
      {{Kind::missing, false, false, false}, true, FileCause::none},
      {{Kind::missing, false, false, true}, true, FileCause::accessDenied},   // write-protected folder
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideWrite(c.facts, c.mayCreate), c.cause)
        << static_cast<int>(c.facts.kind) << c.facts.readOnly << c.facts.denied << c.facts.folderReadOnly;
}

// Runs check in a child process as an ordinary user (nobody) when this
// process is root, so permissions are as such a user meets them.
void AsOrdinaryUser(const std::function<bool()>& check) {
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  pid_t child = ::fork();
  // The group goes first, because after setuid the right to change it is lost. A child's test
  // failure would not reach the parent, so the result of check, or a failed change of user,
  // becomes the exit status.
  if (child == 0) _exit(::setgid(65534) == 0 && ::setuid(65534) == 0 && check() ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(WriteFactsOf, SeesWhatTheSystemKnows) {
  TempDir dir;
  TempDir::Write(dir.File("plain.pac"), "x");
  TempDir::Write(dir.File("protected.pac"), "x");
  ::chmod(dir.File("protected.pac").c_str(), 0444);
  std::filesystem::create_directories(dir.path() / "folder.pac");
  std::filesystem::create_directories(dir.path() / "closed");
  ::chmod((dir.path() / "closed").c_str(), 0555);
  ::mkfifo(dir.File("pipe.pac").c_str(), 0644);
  using Kind = WriteFacts::Kind;
  // The mode bits of protected.pac and closed must be reported whoever runs the test, although
  // root could write to both. nul.pac has the same facts as missing.pac, and MayWrite still
  // refuses it.
  struct Case {
    std::string path;
    Kind kind;
    bool readOnly;
    bool folderReadOnly;
    FileCause decision;  // may it be written (or made)
  } cases[] = {
      {dir.File("plain.pac"), Kind::regular, false, false, FileCause::none},
      {dir.File("protected.pac"), Kind::regular, true, false, FileCause::accessDenied},
      {dir.File("folder.pac"), Kind::folder, false, false, FileCause::accessDenied},
      {dir.File("pipe.pac"), Kind::other, false, false, FileCause::notAFile},
      {"/dev/null", Kind::other, false, false, FileCause::notAFile},
      {dir.File("missing.pac"), Kind::missing, false, false, FileCause::none},
      {dir.File("closed/missing.pac"), Kind::missing, false, true, FileCause::accessDenied},
      {dir.File("nul.pac"), Kind::missing, false, false, FileCause::notAFile},  // the name alone decides
  };
  for (const Case& c : cases) {
    WriteFacts facts = WriteFactsOf(c.path);
    EXPECT_EQ(facts.kind, c.kind) << c.path;
    EXPECT_EQ(facts.readOnly, c.readOnly) << c.path;
    EXPECT_EQ(facts.folderReadOnly, c.folderReadOnly) << c.path;
    // Asked with creation allowed, which is why missing.pac in a writable folder gives none and
    // not fileNotFound.
    EXPECT_EQ(MayWrite(c.path, true), c.decision) << c.path;
  }
  // Another user's file that its owner alone may write.
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(dir.File("plain.pac").c_str(), 0644);
  // Needs root: only then do the file and the user who runs the check differ. Otherwise the test's
  // own user owns plain.pac and may write it. The folder was opened to 0755 above so that the
  // other user can reach the file.
  if (::geteuid() == 0) {
    std::string plain = dir.File("plain.pac");
    AsOrdinaryUser([&] { return WriteFactsOf(plain).denied && MayWrite(plain, false) == FileCause::accessDenied; });
  }
}

TEST(SameFile, ComparesTheFilesNotTheirNames) {
  TempDir dir;
  TempDir::Write(dir.File("list.txt"), "a");
  TempDir::Write(dir.File("other.txt"), "a");
  std::filesystem::create_hard_link(dir.File("list.txt"), dir.File("hard.txt"));
  std::filesystem::create_symlink(dir.File("list.txt"), dir.File("soft.txt"));
  // other.txt holds the same content as list.txt and still counts as different, while a hard link,
  // a symbolic link and a path that climbs out of the folder and back count as the same. A missing
  // file equals nothing.
  struct Case {
    std::string other;
    bool same;
  } cases[] = {
      {dir.File("list.txt"), true},
      {dir.path().string() + "/./list.txt", true},
      {dir.path().string() + "/../" + dir.path().filename().string() + "/list.txt", true},
      {dir.File("hard.txt"), true},
      {dir.File("soft.txt"), true},
      {dir.File("other.txt"), false},
      {dir.File("missing.txt"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameFile(dir.File("list.txt"), c.other), c.same) << c.other;
}

// What a read of each kind of input gives, for plain files only and with pipes.
TEST(ReadAll, TakesPlainFilesAndPipesOnly) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), "one\ttwo\n");
  ::mkfifo(dir.File("pipe").c_str(), 0644);
  std::filesystem::create_directories(dir.path() / "folder");
  // /dev/zero never ends, so it has to be refused before reading, also where pipes are allowed.
  // COM1 does not exist in the folder and gives notAFile, not fileNotFound, because its name is
  // enough.
  struct Case {
    std::string path;
    ReadKinds kinds;
    FileCause cause;
  } cases[] = {
      {dir.File("words.txt"), ReadKinds::plainFiles, FileCause::none},
      {"/dev/zero", ReadKinds::plainFiles, FileCause::notAFile},
      {"/dev/zero", ReadKinds::filesAndPipes, FileCause::notAFile},
      {"/dev/null", ReadKinds::filesAndPipes, FileCause::notAFile},
      {dir.File("pipe"), ReadKinds::plainFiles, FileCause::notAFile},  // would wait for a writer
      {dir.File("folder"), ReadKinds::plainFiles, FileCause::accessDenied},
      {dir.File("COM1"), ReadKinds::filesAndPipes, FileCause::notAFile},
      {dir.File("missing"), ReadKinds::plainFiles, FileCause::fileNotFound},
  };
  for (const Case& c : cases) {
    Bytes out;
    bool openFailed = false;
    EXPECT_EQ(RealFileSystem(c.kinds).ReadAll(c.path, out, &openFailed), c.cause) << c.path;
    // Each failure in this table is one of opening, so the flag must agree with the cause, and
    // must be false after the successful read.
    EXPECT_EQ(openFailed, c.cause != FileCause::none) << c.path;
  }
}

TEST(ReadAll, RefusesTooLargeFilesBeforeReadingAndReadsPipes) {
  TempDir dir;
  std::string big = dir.File("big.pac");
  int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  // One byte above the limit is the smallest size that must be refused. That out stays empty below
  // shows that the size was looked at before any content was taken.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxFileBytes + 1)), 0);  // sparse: nothing is stored
  ::close(fd);
  Bytes out;
  bool openFailed = false;
  EXPECT_EQ(RealFileSystem().ReadAll(big, out, &openFailed), FileCause::tooLarge);
  EXPECT_TRUE(openFailed);
  EXPECT_TRUE(out.empty());

  // A pipe a program writes into (standard input, a shell's <(...)) is read
  // to its end; a FIFO in a folder is refused at once, as its open would
  // wait for a writer that may never come.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The parent closes its own writing end after the fork; with that end still open the read would
  // never see the end of the pipe.
  pid_t writer = ::fork();
  if (writer == 0) {
    ::close(ends[0]);
    _exit(::write(ends[1], "one\ttwo\n", 8) == 8 ? 0 : 1);
  }
  ::close(ends[1]);
  // /dev/fd/N names a descriptor that is already open, so opening it does not wait for a writer as
  // a FIFO does.
  EXPECT_EQ(RealFileSystem(ReadKinds::filesAndPipes).ReadAll("/dev/fd/" + std::to_string(ends[0]), out, &openFailed),
            FileCause::none);
  ::waitpid(writer, nullptr, 0);
  ::close(ends[0]);
  EXPECT_EQ(std::string(out.begin(), out.end()), "one\ttwo\n");
  std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(RealFileSystem(ReadKinds::filesAndPipes).ReadAll(fifo, out, &openFailed), FileCause::notAFile);
  EXPECT_TRUE(openFailed);
}

TEST(CreateAndWrite, NeverWritesAReadOnlyFile) {
  TempDir dir;
  std::string ini = dir.File("Tovik.ini");
  TempDir::Write(ini, "C:\\old.pac\r\n");
  ::chmod(ini.c_str(), 0444);
  // The refusal comes at the opening, so the old line survives. Root could write a file of mode
  // 0444, which means the mode itself has to be respected.
  WriteOutcome outcome = RealFileSystem().CreateAndWrite(ini, Bytes{'x'});
  EXPECT_EQ(outcome.openCause, FileCause::accessDenied);
  EXPECT_EQ(TempDir::Read(ini), "C:\\old.pac\r\n");
  EXPECT_EQ(RealFileSystem().CreateAndWrite("/dev/null", Bytes{'x'}).openCause, FileCause::notAFile);
}

// A package is read again in parts and what it unpacks written in pieces:
// only a plain file is opened for parts (a FIFO would wait for a writer),
// its parts are read anywhere in it, and a file in pieces is whole once
// finished.
TEST(FilesInParts, AreReadAnywhereAndWrittenWhole) {
  TempDir dir;
  TempDir::Write(dir.File("sky.apkg"), "0123456789");
  ::mkfifo(dir.File("pipe").c_str(), 0644);
  std::filesystem::create_directories(dir.path() / "folder");
  struct Case {
    std::string path;
    FileCause cause;
  } cases[] = {
      {dir.File("pipe"), FileCause::notAFile},   {"/dev/zero", FileCause::notAFile},
      {dir.File("COM1"), FileCause::notAFile},   {dir.File("folder"), FileCause::accessDenied},
      {dir.File("missing"), FileCause::fileNotFound},
  };
  for (const Case& c : cases) {
    // Set to none before each call, so the expected cause can only have come from OpenInParts.
    FileCause cause = FileCause::none;
    EXPECT_EQ(RealFileSystem().OpenInParts(c.path, cause), nullptr) << c.path;
    EXPECT_EQ(cause, c.cause) << c.path;
  }
  FileCause cause = FileCause::generic;
  std::unique_ptr<FileInParts> parts = RealFileSystem().OpenInParts(dir.File("sky.apkg"), cause);
  ASSERT_NE(parts, nullptr) << int(cause);
  EXPECT_EQ(parts->Size(), 10u);
  char read[8] = {};
  std::size_t got = 0;
  // The offsets jump back and forth to show that a read does not depend on the one before. Asking
  // for 8 bytes at 7 of a 10-byte file gives the 3 that are left, and reading at 10, exactly the
  // end, succeeds with none.
  for (auto [offset, size, expected] : {std::tuple<std::uint64_t, std::size_t, std::string>{7, 8, "789"},
                                       {2, 3, "234"}, {5, 2, "56"}, {10, 4, ""}}) {
    EXPECT_EQ(parts->ReadAt(offset, read, size, got), FileCause::none) << offset;
    EXPECT_EQ(std::string(read, got), expected) << offset;
  }
  // One past the end is an error, unlike the end itself.
  EXPECT_EQ(parts->ReadAt(11, read, 1, got), FileCause::badSeek);
  parts.reset();

  // The folder missing does not exist, and creating a file does not make it.
  EXPECT_EQ(RealFileSystem().CreateInPieces(dir.File("missing/collection.db"), cause), nullptr);
  EXPECT_EQ(cause, FileCause::fileNotFound);
  std::unique_ptr<FileInPieces> pieces = RealFileSystem().CreateInPieces(dir.File("collection.db"), cause);
  ASSERT_NE(pieces, nullptr);
  // Pieces follow one another without an offset, 4 bytes and then 3. The file is read back while
  // pieces is still alive, so Finish, not the destructor, has to make it complete.
  EXPECT_EQ(pieces->Write("one ", 4), FileCause::none);
  EXPECT_EQ(pieces->Write("two", 3), FileCause::none);
  EXPECT_EQ(pieces->Finish(), FileCause::none);
  EXPECT_EQ(TempDir::Read(dir.File("collection.db")), "one two");
}

}  // namespace
