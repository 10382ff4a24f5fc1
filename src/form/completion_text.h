#pragma once
// The text of the box that ends a completed run. No toolkit in here: plain
// bytes in, plain bytes out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct RunSummary;

// How many of the passed-over names the box shows, and how much of each.
inline constexpr std::size_t kPassedOverNamesShown = 5;
inline constexpr std::size_t kPassedOverNameBytesShown = 64;

// A passed-over name as the box shows it: in double quotes, as printable
// ASCII, cut after kPassedOverNameBytesShown bytes with its length after it.
std::string ShownPassedOverName(const std::string& name);

// "Completed!!"; then, when the emulator ended badly after giving games, its
// warning as the command line gives it; then how many games were passed over
// because their names cannot be file names, with the first of them
// (`shown_names`, already in the form ShownPassedOverName gives).
std::string CompletionText(const std::string& warning, std::int64_t passed_over,
                           const std::vector<std::string>& shown_names);

// What the box adds about the files, or "" when the listing gave no game:
// how many were written, how many were already up to date and left as they
// were, which kept lines of the owner's after the tool's (and how many of
// those were among the files up to date), how many existing ones were left
// alone without overwrite, and which were too large, read-only or kept
// changing (each list naming the first kPassedOverNamesShown files, as the
// system shows a path, then how many more), and how many temporary files of
// killed runs were removed. Each part starts with an empty line.
std::string FileCountsText(const RunSummary& summary);

struct RunResult;

// What the box says of the folder: where the files are (and that it was
// made), when the emulator does not read it (and which folders it reads),
// and which games it reads a file for from a folder it reads first. Each
// part starts with an empty line.
std::string FolderText(const RunResult& result);

// The line a box that reports a failed check adds under its own words: the
// path in full and what is wrong with it.
std::string CheckFailedText(const RunResult& result);

}  // namespace qv
