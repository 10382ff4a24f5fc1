/*
 * Turns the arguments into a run's settings in two steps, because the resolutions can only be
 * checked once the mode catalogue is loaded. ParseCommandLine binds each option to a CliOptions
 * field, lets CLI11 check the fixed choices, then rejects combinations that make no sense
 * together. ToRunOptions comes after it, with the catalogue in hand: it copies the fields over and
 * looks up the two resolutions in the catalogue's lists. The first step prints its own errors and
 * gives an exit code; the second only hands back a message.
 */
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <sstream>

#include "text/ascii.h"
#include "version.h"

namespace qv {
namespace {

// Joins the items from index `from` on, for the lists of valid values in error messages. An empty
// list, or a `from` at or past its end, gives "(none)", so a message never ends in nothing.
std::string JoinItems(const std::vector<std::string>& items, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < items.size(); ++i) {
    if (!out.empty()) out += ", ";
    out += items[i];
  }
  return out.empty() ? "(none)" : out;
}

}  // namespace

// CLI11 writes straight into `o` through the references bound here, so `o` must outlive the parse
// and come in with its defaults set. After a usage error it may be partly filled.
int ParseCommandLine(int argc, char** argv, CliOptions& o) {
  CLI::App app{
      "Writes one game INI file per game that the emulator knows, choosing "
      "the card's video mode, the hardware stretch and the Direct3D settings.",
      "quorvane-ini"};
  app.add_option("--mame", o.mame,
                 "The emulator executable; a name without a folder is "
                 "looked up on the PATH (default, without --listing: mame)")
      ->type_name("PATH");
  app.add_option("--listing", o.listing,
                 "Read this game listing (text or XML) instead of starting "
                 "the emulator")
      ->type_name("FILE");
  app.add_option("--ini-dir", o.ini_dir,
                 "Where the game INI files go (default: where the emulator "
                 "reads them, the first folder of its inipath that you can "
                 "write; else the ini folder beside it)")
      ->type_name("DIR");
  app.add_option("--catalogue", o.catalogue,
                 "The card's mode catalogue (default: DaviriRUR.txt beside "
                 "this program, else in ../share/quorvane-tool/ from this "
                 "program's folder)")
      ->type_name("FILE");
  app.add_flag("--no-overwrite", o.no_overwrite,
               "Leave existing game INI files alone");
  app.add_flag("--replace-whole", o.replace_whole,
               "Replace an existing game INI file whole, the lines of your "
               "own in it too (default: keep them after the tool's)");
  app.add_flag("--dashes", o.dashes, "Add dashes for DOS Mame");
  app.add_flag("--d3d", o.d3d, "Use Direct 3D for stretched games");
  app.add_flag("--vertical-monitor", o.vertical_monitor, "Monitor is Vertical");
  app.add_flag("--squeeze-256", o.squeeze_256,
               "Try first to Stretch games > 256 to 256");
  // capture_default_str copies the field's present value into the help text, so the default shown
  // there follows the initialiser in CliOptions.
  app.add_option("--tall", o.tall,
                 "Games taller than 288 lines: stretch with a non-interlace "
                 "or an interlace mode, or not at all")
      ->check(CLI::IsMember({"non-interlace", "interlace", "none"}))
      ->capture_default_str();
  // Any text is accepted here. The valid values are those of the catalogue, so ToRunOptions does
  // the check.
  app.add_option("--stretch-res", o.stretch_res,
                 "Resolution to use for Non-Interlace stretch (default: the "
                 "catalogue's default)")
      ->type_name("WxH");
  app.add_option("--interlace-res", o.interlace_res,
                 "Resolution to use for Interlace stretch, or auto")
      ->type_name("WxH|auto")
      ->capture_default_str();
  app.add_option("--format", o.format,
                 "Force the listing format (default: tell it from the "
                 "listing, and ask for XML when -listinfo is refused)")
      ->check(CLI::IsMember({"listinfo", "listxml"}));
  app.add_option("--keys", o.keys,
                 "The keys to write: classic (hwstretch and its Direct3D "
                 "keys), current (switchres, unevenstretch, filter, video), "
                 "or auto: as the emulator's option list says")
      ->check(CLI::IsMember({"auto", "classic", "current"}))
      ->capture_default_str();
  app.add_flag("--dry-run", o.dry_run,
               "Print what each game would get; write nothing");
  app.add_flag("--remove", o.remove,
               "Take the tool's own lines out of each game's INI file again, "
               "for the games of the listing, and remove a file that then "
               "holds nothing of yours; your own lines and every other file "
               "stay as they are (with --dry-run: say what it would do)");
  app.add_flag("--fresh-listing", o.fresh_listing,
               "Ask the emulator for its listing even when the one saved "
               "by an earlier run against the same emulator build would "
               "do, and save it anew");
  app.add_flag("-q,--quiet", o.quiet, "Print only errors");
  // The value may be left out: a bare --report stands for "text". The field is then empty only
  // when the option was not given, which the --remove check below relies on.
  app.add_option("--report", o.report,
                 "After the run, print the modes the games were given (how "
                 "many games, how many stretched) and the native sizes of "
                 "the games no mode fits; --report=csv prints it as CSV")
      ->expected(0, 1)
      ->default_str("text")
      ->check(CLI::IsMember({"text", "csv"}))
      ->option_text("[=csv]");
  app.set_version_flag("--version", std::string("quorvane-ini ") + kVersion,
                       "Print the version and exit");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version go out through the program's own buffer, whose
    // flush then tells why standard output could not take them.
    std::ostringstream out;
    // CLI11 also throws for --help and --version. For those, exit() writes to `out` and returns 0;
    // a real error goes to standard error and leaves `out` empty, so the fwrite below adds
    // nothing.
    const int code = app.exit(e, out, std::cerr);
    const std::string text = out.str();
    std::fwrite(text.data(), 1, text.size(), stdout);
    // CLI11 has a different non-zero code for each kind of error; they all become 2, the one code
    // for wrong usage.
    return code == 0 ? 0 : 2;
  }
  // Options that say how files are written are no part of taking the
  // tool's lines out (those that only shape the lines are passed over).
  struct Refused {
    bool given;
    const char* option;
    const char* why;
  };
  // Built after the parse, since `given` copies the values at this point. The first match in table
  // order is the one named: --remove with both --report and --no-overwrite complains about
  // --no-overwrite.
  const Refused refused[] = {
      {o.no_overwrite, "--no-overwrite",
       "it writes no game INI file, it only takes the tool's lines out of "
       "those there are"},
      {o.replace_whole, "--replace-whole",
       "it keeps your own lines and takes only the tool's out"},
      {!o.report.empty(), "--report", "it gives the games no mode to report"},
  };
  for (const Refused& r : refused) {
    if (!o.remove || !r.given) continue;
    std::cerr << "quorvane-ini: --remove cannot be used with " << r.option
              << ": " << r.why << "\n";
    return 2;
  }
  // This has to come before the folder check. Once it is done, an empty `mame` means that
  // --listing was given alone, which is what the next message says.
  if (o.mame.empty() && o.listing.empty()) {
    // The emulator on the PATH, as a shell would start it.
    o.mame = "mame";
    o.mame_defaulted = true;
  }
  // A dry run of a write can do without a folder; taking the tool's lines
  // out looks at the files there are.
  if (o.mame.empty() && o.ini_dir.empty() && (!o.dry_run || o.remove)) {
    // For example, --listing x.txt --dry-run goes on without a folder, but adding --remove ends
    // here with 2.
    std::cerr << "quorvane-ini: --listing without --mame needs --ini-dir DIR\n";
    return 2;
  }
  return -1;
}

// On false, `run` is already partly filled and should not be used. `error` is written only then,
// and must not be null.
bool ToRunOptions(const CliOptions& cli, const Catalogue& catalogue,
                  RunOptions& run, std::string* error) {
  run.executable_path = cli.mame;
  run.listing_path = cli.listing;
  run.ini_folder = cli.ini_dir;
  // An empty format, the field's default, falls through to kAuto.
  run.format = cli.format == "listinfo"  ? ListingFormat::kListInfo
               : cli.format == "listxml" ? ListingFormat::kListXml
                                         : ListingFormat::kAuto;
  run.keys = KeySetNamed(cli.keys);  // nothing for auto
  run.dry_run = cli.dry_run;
  run.fresh_listing = cli.fresh_listing;
  run.writer_thread = true;
  run.monitor_vertical = cli.vertical_monitor;
  run.ini.overwrite = !cli.no_overwrite;
  run.ini.replace_whole = cli.replace_whole;
  run.ini.add_dashes = cli.dashes;
  run.ini.d3d = cli.d3d;
  run.ini.remove = cli.remove;
  // "none" matches neither comparison, so both kinds of stretch stay off.
  run.stretch.interlace = cli.tall == "interlace";
  run.stretch.non_interlace = cli.tall == "non-interlace";
  run.stretch.cap_256 = cli.squeeze_256;

  // Both resolutions are checked whichever way --tall points: a wrong --interlace-res fails even
  // when only the non-interlace stretch is in use.
  const std::vector<std::string>& low = catalogue.non_interlace;
  if (cli.stretch_res.empty()) {
    // A negative index means that the catalogue has no default; the entry then keeps the value
    // `run` came in with. Any other index must lie inside the list.
    if (catalogue.non_interlace_default >= 0) {
      run.stretch.non_interlace_entry = low[catalogue.non_interlace_default];
    }
  } else if (std::find(low.begin(), low.end(), cli.stretch_res) != low.end()) {
    // The match is on the exact text, so "320X240" does not find "320x240".
    run.stretch.non_interlace_entry = cli.stretch_res;
  } else {
    *error = "--stretch-res " + cli.stretch_res +
             " is not in the catalogue's list; valid: " + JoinItems(low, 0);
    return false;
  }

  const std::vector<std::string>& tall = catalogue.interlace;
  // "auto" is taken in any letter case, and is tested before the list is searched. The error below
  // names auto itself and lists the catalogue's entries from index 1, so the first one is not
  // shown: the tests' catalogue gives "auto, 640x480".
  if (LowerAscii(cli.interlace_res) == "auto") {
    run.stretch.interlace_entry = kAutoEntry;
  } else if (std::find(tall.begin(), tall.end(), cli.interlace_res) !=
             tall.end()) {
    run.stretch.interlace_entry = cli.interlace_res;
  } else {
    *error = "--interlace-res " + cli.interlace_res +
             " is not in the catalogue's list; valid: auto, " +
             JoinItems(tall, 1);
    return false;
  }
  return true;
}

}  // namespace qv
