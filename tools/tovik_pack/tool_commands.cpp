/*
 * Runs one tovik-pack command line and returns the program's exit code. RunTovikPack catches
 * exceptions, RunCommandLine parses the arguments, and a Commands object then lives for the one
 * command that Run picks. Create leaves the work to MakePack; dump, info and set take their path
 * through PathOf and read the pack with ReadPackForTool. Set then uses the settings dialog's own
 * load and save, so both follow the same rules. Results, info's findings among them, go to the
 * context's out; create's warnings, dump's notes and the messages of Fail go to err.
 */
#include "tools/tovik_pack/tool_commands.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <ostream>
#include <set>
#include <utility>

#include "material/anki_pairs.h"
#include "material/input_kind.h"
#include "material/pack_build.h"
#include "material/material_files.h"
#include "material/pack_making.h"
#include "material/text_encoding.h"
#include "material/workbook.h"
#include "platform/clock.h"
#include "settings/image_settings.h"
#include "settings/number_field.h"
#include "settings/pack_dialog_flows.h"
#include "tools/tovik_pack/pack_dump.h"
#include "pack/pack_progress.h"
#include "tools/tovik_pack/pack_info.h"
#include "tools/tovik_pack/tool_options.h"

namespace {

constexpr const char* kTool = "tovik-pack: ";

// Keeps the texts the dialog's flows would have shown in message boxes.
class KeptMessages final : public MessageSink {
 public:
  // The icon is dropped; the texts stay in the order shown, and FlowFailed reports the last one.
  void Show(const std::string& text, MessageIcon) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// Keeps a message box's text on one line of err; a CR LF pair becomes two spaces.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// Holds references to the command and the context, so both must outlive it.
class Commands {
 public:
  Commands(const ToolCommand& command, ToolContext& context) : command_(command), c_(context) {}

  int Run() {
    switch (command_.name) {
      case ToolCommandName::help: c_.out << kToolHelp; return kExitDone;
      case ToolCommandName::create: return Create();
      case ToolCommandName::dump: return Dump();
      case ToolCommandName::info: return Info();
      case ToolCommandName::set: return Set();
    }
    // Reached only if name holds none of the listed values.
    return kExitBadInput;
  }

 private:
  // Returns the exit code as well, so that a command can report and leave in one statement.
  int Fail(const std::string& file, const std::string& what) {
    c_.err << kTool << file << ": " << what << '\n';
    return kExitBadInput;
  }

  // A path from the command line, in UTF-8: a learner's file and every
  // output are opened as such (wide calls on Windows, any script). A pack
  // that dump, info and set read is opened as a session opens it, so those
  // take the form the settings file holds (packAsSessionOpens). A device's
  // name is refused on both builds: reading one may never end, and writing
  // one writes no file.
  bool PathOf(const std::string& utf8, std::string& path, bool packAsSessionOpens = false) {
    // On false the message is already out; callers just return kExitBadInput.
    if (PathNamesDevice(utf8)) {
      Fail(utf8, "names a device (such as NUL, CON or COM1), not a file; give a file's name");
      return false;
    }
    if (!packAsSessionOpens) {
      path = utf8;
      return true;
    }
    std::optional<std::string> platform = PackPathFromUtf8(utf8);
    if (!platform) {
      // Two reasons share this branch: the file is there but its name does not fit the code page,
      // or there is no such file. Asking for the file by its UTF-8 name tells them apart.
      Fail(utf8, IsRegularFileUtf8(utf8)
                     ? "the name has characters that Windows' code page for file names (the ANSI code page) cannot "
                       "hold, and the disk keeps no short name for it; give the file, and the folders it is in, a "
                       "name of Latin letters and digits"
                     : "cannot be opened for reading (" + CauseText(FileCause::fileNotFound) + ")");
      return false;
    }
    path = *platform;
    return true;
  }

  // Writes the output file whole; an existing one is replaced only by a
  // complete new file, and only when it is a plain file that may be written.
  int WriteOutput(const std::string& output, const std::string& outputPath, const Bytes& bytes) {
    WriteOutcome outcome = RewriteFileUtf8(outputPath, bytes, {}, RewriteMode::wholeFile);
    if (!outcome.ok()) {
      // When the file could not even be opened, that cause is the one to tell; the write's cause
      // counts only after a good open.
      FileCause cause = outcome.openCause != FileCause::none ? outcome.openCause : outcome.writeCause;
      return Fail(output, "cannot be written (" + CauseText(cause) + "); nothing was written");
    }
    return kExitDone;
  }

  // The pack is made by the material's MakePack; the tool tells what came of
  // it. With --split, a pack of each kMaxPairs pairs in turn, each warning
  // told once.
  int Create() {
    // The fields are filled by position, so their order must match PackRecipe's.
    PackRecipe recipe{command_.file, command_.output, command_.list, command_.anki, command_.media,
                      command_.pictureBox, command_.settings, command_.fromPair, command_.split};
    std::string checked;
    // Only the check matters here: checked is not used further, and MakePack gets the names as
    // given in the recipe.
    if (!PathOf(command_.file, checked)) return kExitBadInput;
    std::set<std::pair<int, std::string>> told;
    const auto warn = [&](int line, const std::string& what) {
      // The same list is gone through for each part, so the same warnings come again; only those
      // new to the set are passed on and counted.
      if (told.emplace(line, what).second) Warn(line, what);
    };
    std::vector<std::string> written;
    for (std::size_t part = 1;; ++part) {
      if (command_.split) {
        recipe.output = SplitPackName(command_.output, part);
        // Part 1 starts at pair 1, part 2 at kMaxPairs + 1, and so on; with --split this replaces
        // the recipe's own output and first pair.
        recipe.fromPair = (part - 1) * kMaxPairs + 1;
      }
      if (!PathOf(recipe.output, checked)) return kExitBadInput;
      const PackMade made = MakePack(c_.files, recipe, warn);
      if (made.outcome != MaterialResult::Outcome::made) {
        TellHiddenWarnings();
        std::string failure = made.failure;
        // Packs of earlier parts stay on disk when a later part fails, so the message names them.
        if (!written.empty()) failure += " (" + Joined(written) + (written.size() == 1 ? " was" : " were") + " written)";
        return Fail(made.failedFile + (made.failedLine ? ":" + std::to_string(made.failedLine) : std::string()),
                    failure);
      }
      TellHiddenWarnings();
      written.push_back(recipe.output);
      c_.out << "Wrote " << recipe.output << ": " << made.pairs << (made.pairs == 1 ? " pair" : " pairs");
      if (made.pictures > 0) c_.out << " and " << made.pictures << (made.pictures == 1 ? " picture" : " pictures");
      c_.out << ".\n";
      if (!made.kept.empty()) c_.out << "Kept the preferences the pack had: " << made.kept << ".\n";
      // Exactly 2 * kMaxPairs pairs end the loop after part 2, without an empty third pack.
      // Without --split there is a single round.
      if (!command_.split || part * kMaxPairs >= made.pairsInFile) break;
    }
    return kExitDone;
  }

  static std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
  }

  // The warnings past the first kMostWarnings not told so far, counted.
  void TellHiddenWarnings() {
    // Called once per part, so it tells only the growth: 25 warnings in part 1 give "5 more", and
    // 3 new ones in part 2 raise hidden to 8 and give "3 more".
    const std::size_t hidden = warned_ > kMostWarnings ? warned_ - kMostWarnings : 0;
    if (hidden > hiddenTold_) c_.err << kTool << command_.file << ": " << hidden - hiddenTold_ << " more warnings not shown\n";
    hiddenTold_ = hidden;
  }

  // create's warnings on standard error as they come, the first
  // kMostWarnings of them.
  static constexpr std::size_t kMostWarnings = 20;
  void Warn(int line, const std::string& what) {
    // Counts the warnings that are not shown too, since TellHiddenWarnings works from the total.
    if (warned_++ >= kMostWarnings) return;
    c_.err << kTool << command_.file;
    if (line) c_.err << ':' << line;
    c_.err << ": warning: " << what << '\n';
  }

  int Dump() {
    std::string pack;
    if (!PathOf(command_.file, pack, true)) return kExitBadInput;
    CPackDoc doc;
    PackFileRead read = ReadPackForTool(c_.files, pack, doc);
    if (read.state != PackFileState::read) return Fail(command_.file, read.problem);
    std::vector<std::string> notes;
    // The whole text is made before the first byte goes out; notes collects what the text cannot
    // carry back into a pack.
    std::string text = DumpPack(doc, notes);
    if (command_.output.empty()) {
      c_.out << text;
      // Flushed before the notes are written, so that on a terminal they come after the text.
      c_.out.flush();
    } else {
      std::string output;
      if (!PathOf(command_.output, output)) return kExitBadInput;
      // Tested before writing, because the output would replace the pack that was just read.
      if (SameFileUtf8(command_.file, output)) return Fail(command_.output, "is the pack itself; give another file to -o");
      // Takes any code but zero as a failure, so it relies on kExitDone being 0.
      if (int failed = WriteOutput(command_.output, output, Bytes(text.begin(), text.end()))) return failed;
    }
    for (const std::string& note : notes)
      c_.err << kTool << command_.file << ": note: " << note << " (create will not give the same pack back)\n";
    return kExitDone;
  }

  int Info() {
    std::string pack;
    if (!PathOf(command_.file, pack, true)) return kExitBadInput;
    // Only a file not named like a pack is looked into for a package or a workbook; when it is
    // neither, it is handled as a pack after all.
    if (!IsPackFileName(command_.file))
      if (std::optional<int> described = InfoOfLearnersFile(pack)) return *described;
    c_.out << "pack: " << command_.file << '\n';
    // What interrupted rewrites of this pack left beside it.
    std::vector<std::string> leftovers;
    // Gathered before the pack is read, so that they are told even when the pack cannot be.
    for (const std::string& name : LeftoverTemporaries(pack))
      leftovers.push_back("the temporary file " + name + " beside the pack is left from an interrupted rewrite of it; "
                          "the next rewrite (set, or the settings dialog's OK) removes it");
    CPackDoc doc;
    PackFileRead read = ReadPackForTool(c_.files, pack, doc);
    if (read.state != PackFileState::read) {
      for (const std::string& line : leftovers) c_.out << "warning: " << line << '\n';
      c_.out << "error: the file " << read.problem
             << (read.state == PackFileState::openFailed
                     ? ": a session and the settings dialog say \"You need to select a valid pack!\"\n"
                     : ": a session says the pack \"is defective!\", the settings dialog that it "
                       "was read past its end\n");
      c_.out << "A session does not run through this pack.\n";
      // Only a file that ended too early may be a word list given by mistake; one that could not
      // be opened gives nothing to judge by.
      if (read.state == PackFileState::endedEarly) NotAPack(pack);
      return kExitSessionStops;
    }
    PackReport report;
    InspectPack(doc, FolderOf(pack), report);
    // Leftovers join the warnings and so do not change the verdict, which depends on errors alone.
    report.warnings.insert(report.warnings.end(), leftovers.begin(), leftovers.end());
    for (const std::string& line : report.values) c_.out << line << '\n';
    // No progress folder, no progress line; the line is also left out when ProgressLineOf returns
    // nothing.
    if (!c_.progressFolder.empty()) {
      ProgressStore store(c_.progressFolder, c_.files, c_.rewriter);
      const std::string line = ProgressLineOf(doc, pack, c_.files, store, SystemClock().CalendarSeconds());
      if (!line.empty()) c_.out << "progress: " << line << '\n';
    }
    for (const std::string& line : report.errors) c_.out << "error: " << line << '\n';
    for (const std::string& line : report.warnings) c_.out << "warning: " << line << '\n';
    if (!report.errors.empty()) {
      c_.out << "A session does not run through this pack.\n";
      return kExitSessionStops;
    }
    c_.out << "A session runs through this pack.\n";
    return kExitDone;
  }

  // info of a package or a workbook, which is not a pack: what it holds,
  // so that a learner can choose its cards. Nothing for any other file.
  std::optional<int> InfoOfLearnersFile(const std::string& path) {
    Bytes content;
    // A file that cannot be read is left to Info, which meets the same trouble in its own read and
    // reports it.
    if (c_.files.ReadAll(path, content, nullptr) != FileCause::none) return std::nullopt;
    std::string_view bytes(reinterpret_cast<const char*>(content.data()), content.size());
    const InputKind kind = KindOfInput(bytes);
    if (kind == InputKind::workbook)
      return Fail(command_.file, IsReadableWorkbook(bytes)
                                     ? "is a spreadsheet workbook, not a pack; make a pack of it with:\n  tovik-pack "
                                       "create \"" + command_.file + "\" -o \"" + PackNameFor(command_.file) +
                                           "\" [--sheet NAME]"
                                     : std::string(kUnreadWorkbookMessage));
    if (kind != InputKind::ankiPackage) return std::nullopt;
    // Declared after content, whose bytes it is opened on, and so destroyed before them.
    AnkiPairs package(c_.files);
    std::string why;
    // Count runs only after a successful Open, and why comes from whichever of the two failed.
    if (!package.Open(bytes, why) || !package.Count(why)) return Fail(command_.file, why);
    c_.out << "file: " << command_.file << " (a package of flash cards, not a pack)\n";
    package.Describe(c_.out);
    c_.out << "Make a pack of it with:\n  tovik-pack create \"" << command_.file << "\" -o \""
           << PackNameFor(command_.file) << "\" [--deck NAME] [--tag TAG] [--fields A,B] [--all]\n";
    return kExitDone;
  }

  // What a learner who gave info a word list or a picture should know.
  void NotAPack(const std::string& path) {
    Bytes content;
    const bool text = c_.files.ReadAll(path, content, nullptr) == FileCause::none &&
                      LooksLikeText(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    // For text, this ends inside an open quote, and the line below completes the command with the
    // file's name and an output name; otherwise the sentence is finished here.
    c_.out << "This file is not a pack" << (text ? "; it looks like a word list. Make a pack from it with:\n  tovik-pack create \""
                                                 : "; tovik-pack create makes one from a word list.\n");
    if (text) c_.out << command_.file << "\" -o \"" << PackNameFor(command_.file) << "\"\n";
  }

  // As the settings dialog does it: load the pack into the dialog's values,
  // change the ones given, check the numbers as OK does, and save.
  int Set() {
    std::string pack;
    if (!PathOf(command_.file, pack, true)) return kExitBadInput;
    const PackSettings& given = command_.settings;
    if (!given.minTime1 && !given.minTime2 && !given.iterationsA && !given.iterationsB && !given.images &&
        !given.placement)
      return Fail(command_.file,
                  "set changes nothing without an option; give one or more of --min-time1 N, --min-time2 N, "
                  "--iterations-a N, --iterations-b N, --images on|off, --placement inRunA|inRunB|always. "
                  "The pack is as it was");
    {
      // A first look of its own, for a clear message about an unreadable or headerless pack; the
      // document is dropped at the end of the block, and LoadFromPack does its own loading.
      CPackDoc doc;
      PackFileRead read = ReadPackForTool(c_.files, pack, doc);
      if (read.state != PackFileState::read) return Fail(command_.file, read.problem + "; it is as it was");
      if (!doc.FindHeader())
        return Fail(command_.file, "has no header record (it is defective), so it has no preferences to change");
    }
    KeptMessages messages;
    PackDialogValues values;
    values.m_strPackPath = pack;
    values.m_random = RandomSource(SystemClock().LocalMinute());
    // The load also counts as failed when it leaves another path in the values than the one put
    // in.
    if (LoadFromPack(values, c_.files, messages) == PackFlowResult::endOfFile ||
        values.m_strPackPath != pack)
      return FlowFailed(messages);

    // Ties an option to the preference it changes. value refers into values.m_preferences, so
    // assigning to it changes what SaveToPack gets.
    struct Number {
      const char* name;
      const std::optional<int>& given;
      std::int16_t& value;
    };
    Number numbers[] = {{"min-time1", given.minTime1, values.m_preferences.minTime1},
                        {"min-time2", given.minTime2, values.m_preferences.minTime2},
                        {"iterations-a", given.iterationsA, values.m_preferences.iterationsA},
                        {"iterations-b", given.iterationsB, values.m_preferences.iterationsB}};
    // Checks all four numbers, not just the given ones, as the dialog's OK does: with a min-time2
    // of 1200 in the pack, set --min-time1 5 is refused until --min-time2 is given as well.
    for (Number& n : numbers) {
      if (n.given) n.value = static_cast<std::int16_t>(*n.given);
      std::string shown = std::to_string(n.value);
      // Digits and a minus sign are ASCII, so widening char by char gives correct UTF-16.
      NumberTake take = TakeNumberField(std::u16string(shown.begin(), shown.end()), 0, kMaxPreference);
      if (!take.ok())
        return Fail(command_.file, std::string(n.name) + " is " + shown +
                                       ", which the settings dialog does not take (\"" + take.failure +
                                       "\"); give --" + n.name + " 0 to 999. The pack is as it was");
    }
    // Tested after the loop, on the final values: --iterations-a 0 alone is refused if the pack
    // already has 0 for the other.
    if (NoRunShowsAPair(values.m_preferences.iterationsA, values.m_preferences.iterationsB))
      return Fail(command_.file, "iterations-a and iterations-b are both 0, which the settings dialog does not take "
                                 "(\"" + NoRunShowsAPairMessage(kMaxPreference) +
                                 "\"): a session would show no pair. The pack is as it was");
    // Starts from the pack's own display and placement, so an option that is not given leaves its
    // setting alone.
    ImageControls controls = ImageControlsFor(values.m_preferences.imageDisplay, values.m_preferences.imagePlacement);
    if (given.images) controls.displayChecked = *given.images;
    if (given.placement) {
      // Any other text ends up as inRunA, so the choice of words has to be checked before it gets
      // here.
      controls.placement = *given.placement == "inRunB"   ? ImagePlacementChoice::atTopInRunB
                           : *given.placement == "always" ? ImagePlacementChoice::alwaysAtTop
                                                          : ImagePlacementChoice::atTopInRunA;
    }
    // Forgets what the load said, so that a failed save is not explained with an older message.
    messages.texts.clear();
    if (SaveToPack(values, controls, c_.files, c_.rewriter, messages) != PackFlowResult::done)
      return FlowFailed(messages);
    c_.out << "Wrote the preferences into " << command_.file << ".\n";
    return kExitDone;
  }

  // Used for both the load and the save; the fixed text serves when the flow stopped without
  // showing a message.
  int FlowFailed(const KeptMessages& messages) {
    std::string what = messages.texts.empty() ? "the settings dialog's save stopped" : OneLine(messages.texts.back());
    return Fail(command_.file, "the settings dialog would say: " + what + " The pack is as it was");
  }

  const ToolCommand& command_;
  ToolContext& c_;
  std::size_t warned_ = 0;      // create: warnings met so far
  std::size_t hiddenTold_ = 0;  // of them, those counted as not shown
};

int RunCommandLine(const std::vector<std::string>& args, ToolContext& context) {
  ToolCommand command;
  CommandLineProblem problem;
  // The usage text follows only when the parser asks for it through problem.usage.
  if (!ParseCommandLine(args, command, problem)) {
    context.err << kTool << problem.what << '\n';
    if (problem.usage) context.err << kToolUsage;
    return kExitBadInput;
  }
  return Commands(command, context).Run();
}

}  // namespace

int RunTovikPack(const std::vector<std::string>& args, ToolContext& context) {
  // Nothing escapes as an abort: running out of memory (or anything else
  // thrown) ends the run with a message and the bad-input code.
  try {
    return RunCommandLine(args, context);
  } catch (const std::bad_alloc&) {
    // This handler must stand before the next one: bad_alloc is a std::exception too and would be
    // caught there first.
    context.err << kTool << "out of memory; nothing was written\n";
  } catch (const std::exception& e) {
    context.err << kTool << "stopped: " << e.what() << "; nothing was written\n";
  }
  return kExitBadInput;
}
