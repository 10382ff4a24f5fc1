/*
 * Turns a run's result into the lines for standard error and the exit code; it builds strings only
 * and writes nothing out itself. DescribeEndOfRun is the way in: a run that failed a check gets
 * the lines of CheckFailedLines and returns at once, while the others collect warnings, notes and
 * the files left alone, then the count from SummaryLine. Lines are read in the order they are
 * pushed, so the error of a failed run has to be pushed after the summary.
 */
#include "cli/end_of_run.h"

#include <iomanip>
#include <sstream>

#include "generate/game_file.h"
#include "generate/saved_listing.h"
#include "platform/stop_signals.h"

namespace qv {
namespace {

// A char array, not a std::string: + cannot join it to a literal, so where no std::string stands
// beside it one of the two is wrapped in std::string.
constexpr char kProgram[] = "quorvane-ini: ";

// The folders /a and /b give "/a; /b"; an empty list gives an empty string.
std::string JoinFolders(const std::vector<std::string>& folders) {
  std::string out;
  for (const std::string& folder : folders) {
    if (!out.empty()) out += "; ";
    out += folder;
  }
  return out;
}

// "a, b, c and 4 more".
std::string Named(const std::vector<std::string>& named, std::int64_t count) {
  std::string out;
  for (const std::string& path : named) {
    if (!out.empty()) out += ", ";
    out += path;
  }
  // `named` may hold fewer paths than `count`: two names for a count of 7 end in "and 5 more". The
  // size is cast to a signed type so that a count below it comes out negative and adds nothing,
  // instead of wrapping round to a huge number.
  const std::int64_t more = count - static_cast<std::int64_t>(named.size());
  if (more > 0) out += " and " + std::to_string(more) + " more";
  return out;
}

std::vector<std::string> CheckFailedLines(const RunResult& result,
                                          const EndOfRunContext& context) {
  std::vector<std::string> lines;
  const std::string& path = result.checked_path;
  // For the folder, check_reason ends the sentence and result.message is left out; the other
  // checks put the message in brackets after the reason.
  if (result.failed_check == RunResult::Check::kIniFolder) {
    lines.push_back(kProgram + path + ": " +
                    (context.ini_dir_given
                         ? "the ini folder given with --ini-dir "
                         : "the folder where the emulator reads game INI "
                           "files ") +
                    result.check_reason);
    // Nothing of the tool's is in a folder that is not there.
    if (!context.ini_dir_given && !context.remove) {
      // A folder given with --ini-dir gets no such line: whoever named it already knows the
      // option.
      lines.push_back(std::string(kProgram) +
                      "make it, or name another folder with --ini-dir DIR");
    }
    // Returning here keeps the advice about installing an emulator out of a folder's failure, even
    // with emulator_defaulted set.
    return lines;
  }
  lines.push_back(kProgram + path + ": " + result.check_reason + " (" +
                  result.message + ")");
  if (context.emulator_defaulted) {
    lines.push_back(std::string(kProgram) +
                    "no emulator was named, and the emulator's program "
                    "(mame) is not on the PATH: install it (on Debian: sudo "
                    "apt-get install mame) or name it with --mame PATH");
  }
  return lines;
}

// The one line that does not start with the program's name. Its pieces are separated by the
// punctuation each brings along, so a piece that is left out leaves no stray comma or semicolon.
std::string SummaryLine(const RunResult& result,
                        const EndOfRunContext& context) {
  using Outcome = RunResult::Outcome;
  const RunSummary& s = result.summary;
  std::ostringstream line;
  // Lost output is looked at before the stop: a stopped run that lost its output reads "failed
  // after", in step with its exit code. A completed run gets no opening words and starts with the
  // number of games.
  if (result.outcome == Outcome::kFailed || context.output_lost) {
    line << "failed after ";
  } else if (result.outcome == Outcome::kStopped) {
    line << "stopped after ";
  }
  line << s.games << " games read, ";
  if (context.remove) {
    // A dry run changes the wording only; the numbers come from the same fields.
    line << s.removed
         << (context.dry_run ? " files to be removed, " : " files removed, ")
         << s.taken_out
         << (context.dry_run ? " to keep lines of their own (to be rewritten "
                               "without the tool's), "
                             : " kept lines of their own (rewritten without "
                               "the tool's), ")
         << s.no_tools_lines << " without the tool's lines (left alone), "
         << s.passed_over << " passed over";
  } else {
    line << s.written
         << (context.dry_run ? " files to be written, " : " files written, ")
         << s.left_alone << " left alone, " << s.passed_over << " passed over, "
         << s.up_to_date << " up to date, " << s.owners_lines
         << " with lines of their own kept";
  }
  // From here on a count is shown only when it is above zero. The lists counted by size are the
  // ones DescribeEndOfRun names file by file, so the two agree.
  if (!s.too_large.empty()) {
    line << ", " << s.too_large.size() << " too large to update";
  }
  if (!s.read_only.empty()) line << ", " << s.read_only.size() << " read-only";
  if (!s.changed.empty()) line << ", " << s.changed.size() << " changing";
  if (!s.links.empty()) line << ", " << s.links.size() << " links";
  if (s.shadowed > 0) {
    line << ", " << s.shadowed
         << " read from a folder the emulator reads first";
  }
  line << " in " << std::fixed << std::setprecision(1) << context.seconds
       << " s";
  if (result.keys) line << "; " << KeySetName(*result.keys) << " keys";
  if (result.saved_listing_at) {
    line << "; saved listing of " << result.emulator << ", "
         << FormatSavedAt(*result.saved_listing_at);
  }
  // A dry run of a listing file alone has no folder to go to.
  if (!context.dry_run || context.ini_dir_given || !result.emulator.empty()) {
    // A dry run of --remove keeps "INI files in", because the files it speaks of are there
    // already.
    line << (context.dry_run && !context.remove ? "; INI files would go to "
                                                : "; INI files in ")
         << result.ini_folder;
  }
  return line.str();
}

}  // namespace

// With `quiet`, the notes go, and so does the summary of a run that completed with its output
// intact. Warnings, the files left alone and the summary of a run that ended otherwise are still
// told, so a new line has to be placed on one side or the other.
EndOfRun DescribeEndOfRun(const RunResult& result,
                          const EndOfRunContext& context) {
  using Outcome = RunResult::Outcome;
  EndOfRun end;
  if (result.outcome == Outcome::kCheckFailed) {
    end.lines = CheckFailedLines(result, context);
    end.exit_code = kExitFailed;
    return end;
  }
  // Another name for end.lines, so each push lands in the value returned.
  std::vector<std::string>& lines = end.lines;
  // A stop drops the note on the keys and the warnings about the folders the emulator reads; the
  // other notes and the file lines stay.
  const bool stopped = result.outcome == Outcome::kStopped;
  if (!result.warning.empty()) {
    lines.push_back(kProgram + std::string("warning: ") + result.warning);
  }
  if (!result.keys_note.empty() && !context.quiet && !stopped) {
    lines.push_back(kProgram + std::string("note: ") + result.keys_note);
  }
  // A file system that took only the slow flush is told of once.
  if (!context.flush_note.empty() && !context.quiet) {
    lines.push_back(kProgram + std::string("note: ") + context.flush_note);
  }
  if (result.folder_made && !context.quiet) {
    lines.push_back(kProgram + std::string("note: ") +
                    (context.dry_run ? "would make " : "made ") +
                    result.ini_folder +
                    ", the folder where the emulator reads game INI files");
  }
  const RunSummary& s = result.summary;
  // The wording turns on exactly 1, and zero gives no line.
  if (s.leftovers_removed > 0 && !context.quiet) {
    lines.push_back(kProgram + std::string("note: removed ") +
                    std::to_string(s.leftovers_removed) +
                    (s.leftovers_removed == 1
                         ? " temporary file that a killed run had left behind"
                         : " temporary files that killed runs had left "
                           "behind"));
  }
  for (const std::string& path : s.too_large) {
    lines.push_back(
        kProgram + path + ": larger than a game INI file of this tool's (" +
        std::to_string(kMaxGameIniBytes / 1024) + " KB); left alone");
  }
  for (const std::string& path : s.read_only) {
    lines.push_back(kProgram + path + ": read-only; left alone");
  }
  for (const std::string& path : s.changed) {
    lines.push_back(kProgram + path +
                    ": changed by another program each time it was read; "
                    "left alone");
  }
  for (const std::string& path : s.links) {
    lines.push_back(kProgram + path +
                    ": a link, not the tool's; left alone, not followed");
  }
  if (result.dashes_ignored) {
    lines.push_back(kProgram + std::string("warning: with --dashes, ") +
                    kDashesIgnored);
  }
  // Only kNotRead warns; with other values of folder_read nothing is said. The warning does not
  // depend on `quiet`.
  if (result.folder_read == RunResult::FolderRead::kNotRead && !stopped) {
    lines.push_back(kProgram + std::string("warning: the emulator ") +
                    result.emulator + " does not read game INI files from " +
                    result.ini_folder + "; it reads them from " +
                    JoinFolders(result.read_folders));
  }
  if (s.shadowed > 0 && !stopped) {
    lines.push_back(
        kProgram + std::string("warning: for ") + std::to_string(s.shadowed) +
        (s.shadowed == 1 ? " game" : " games") +
        " the emulator reads the file in a folder it reads "
        "first, not the one in " +
        result.ini_folder + ": " + Named(s.shadowed_named, s.shadowed));
  }
  if (!context.quiet || result.outcome != Outcome::kCompleted ||
      context.output_lost) {
    lines.push_back(SummaryLine(result, context));
  }
  // Decided before the outcome is looked at: even a completed run ends with kExitFailed. The
  // summary stays the last line here, as result.message is not added.
  if (context.output_lost) {
    end.exit_code = kExitFailed;
    return end;
  }
  switch (result.outcome) {
    case Outcome::kCompleted:
      end.exit_code = kExitDone;
      break;
    case Outcome::kStopped:
      end.exit_code = kStoppedExitStatus;
      break;
    // A failed check has returned at the top, so it never gets here; an outcome not named above
    // counts as a failure rather than passing for success.
    default:
      end.exit_code = kExitFailed;
      // Both are needed: the failure must be the stretch entry's and the catalogue must have given
      // none. Then the line names the catalogue and puts the message in brackets; otherwise the
      // message stands alone.
      if (context.no_stretch_entry &&
          result.failure == RunResult::Failure::kStretchEntry) {
        // The only way to that error here: a game to stretch with the
        // non-interlace resolution, and none to be had.
        lines.push_back(kProgram + context.catalogue_path +
                        ": no mode up to 288 lines, so no resolution for the "
                        "non-interlace stretch (" +
                        result.message + ")");
      } else {
        lines.push_back(kProgram + result.message);
      }
      break;
  }
  return end;
}

}  // namespace qv
