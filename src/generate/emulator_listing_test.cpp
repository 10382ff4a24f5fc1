/*
 * Checks, with a fake disk, process runner and host, where a run gets its games: from the
 * emulator's -listinfo or -listxml, from a listing file, or from a listing saved by an earlier
 * run. SavedListingRun carries one disk through several runs, so what one run saves the next can
 * find; its tests change something between runs and compare what the emulator was asked, what was
 * written and what the host was told. The tests on RunTest set up the fakes first, then run and
 * look at the outcome, the messages and the key set. The last test drives EmulatorListing without
 * a run: NextGames gives a source, the caller reads it and reports through GamesEnded, and End
 * tells the result once no source is left.
 */
#include "generate/emulator_listing.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "generate/listing_cache.h"
#include "generate/run.h"
#include "generate/run_test_fixture.h"
#include "sample_data.h"
#include "test_support.h"

namespace qv {
namespace {

using test::ExitedWith;
using test::FakeDisk;
using test::FakeProcessRunner;
using test::RecordingHost;
using ::testing::HasSubstr;

// Neither this folder nor its parent is among the fake disk's folders at the start, so the first
// run meets a cache folder that is not there yet.
constexpr char kCache[] = "/home/user/.cache/quorvane-tool";

// Builds what a captured call gives back: the text and an exit status, 0 unless told otherwise.
// The marks for a late or overlong answer keep their defaults, so a test that wants one sets it on
// the result afterwards.
CapturedOutput Answer(const std::string& output, int code = 0) {
  CapturedOutput answer;
  answer.outcome = ExitedWith(code);
  answer.output = output;
  return answer;
}

// Runs against a fake emulator whose listing, version and option list the
// test sets, with a saved-listing folder of its own; each run writes into a
// fresh ini folder.
struct SavedListingRun {
  // The runner is built on the same disk the run uses, so a listing it writes to a file is there
  // for the run to read.
  SavedListingRun() : runner_(disk_) {
    disk_.files["/emu/mame"] = "an emulator";
    disk_.folders = {"/", "/emu", "/home", "/home/user"};
    runner_.listing = test::kThreeGameListing;
    runner_.outcome = ExitedWith(0);
    // The answer to -version is part of what a saved listing is checked against: a test that
    // changes this text between two runs makes the saved listing out of date.
    runner_.capture_for["-version"] = Answer("0.251 (unknown)\n");
    // An option list with hwstretch selects the classic keys, which is why the tests below have to
    // change it to see the current ones.
    runner_.option_list = Answer("hwstretch 0\nresolution auto\n");
    options_.executable_path = "/emu/mame";
    options_.listing_cache = kCache;
    options_.stretch.non_interlace = false;
    options_.stretch.interlace = false;
    catalogue_.entries = {{"320", "240", ""},
                          {"384", "288", ""},
                          {"256", "240", ""},
                          {"640", "480", ""}};
  }

  // One run into the ini folder `ini`; the calls and notes are those of
  // this run alone.
  RunResult Go(const std::string& ini) {
    // Only the ini folder and the records of the last run are renewed here. The disk's files, the
    // saved listing among them, and options_ carry over, so a second call is a rerun, and a test
    // that wants an option back at its default must reset it itself.
    disk_.folders.insert(ini);
    options_.ini_folder = ini;
    runner_.calls.clear();
    runner_.captures.clear();
    host_.statuses.clear();
    host_.reports.clear();
    host_.listing_notes.clear();
    return qv::Run(options_, catalogue_, disk_, runner_, host_);
  }
  // The listings the emulator was asked for, and the option list.
  std::vector<std::string> Asked() const {
    // Gives the first argument of each call, listings first and captured calls after them,
    // whatever their order in time. The -version question is left out because it belongs to
    // checking the saved listing; a rerun that reads the saved one therefore gives just
    // {"-showconfig"}.
    std::vector<std::string> asked;
    for (const auto& call : runner_.calls) asked.push_back(call.args.at(0));
    for (const auto& call : runner_.captures) {
      if (call.args.at(0) != "-version") asked.push_back(call.args.at(0));
    }
    return asked;
  }
  // The ini folder is cut from each path, so that the files of two runs compare equal by name and
  // content: "/emu/ini1/beta.ini" and "/emu/ini2/beta.ini" both become "/beta.ini".
  std::map<std::string, std::string> Files(const std::string& ini) const {
    std::map<std::string, std::string> files;
    for (const std::string& path : disk_.FilesUnder(ini + "/")) {
      files[path.substr(ini.size())] = disk_.files.at(path);
    }
    return files;
  }
  // Asks the cache itself for the path of this emulator's entry, so the tests do not depend on how
  // the file is named. ListingCache takes a disk it may change, hence the const_cast in a const
  // method; nothing but the path is asked of it here.
  std::string Entry() const {
    ListingCache cache(const_cast<FakeDisk&>(disk_), kCache);
    return cache.EntryPath("/emu/mame");
  }

  // Declared before runner_, since members are constructed in this order and the runner's
  // constructor is handed the disk.
  FakeDisk disk_;
  FakeProcessRunner runner_;
  RecordingHost host_;
  RunOptions options_;
  Catalogue catalogue_;
};

// However the emulator gave its listing, the run after reads the saved one:
// it asks the emulator nothing but its version, and writes the same files.
TEST(SavedListingRunTest, ARerunReadsTheSavedListingAndWritesTheSameFiles) {
  // One way of getting the first listing. `set` alters the fakes before the first run and stays in
  // force for the second; `first_asked` is what Asked() must give after the first run.
  struct Way {
    const char* what;
    std::function<void(SavedListingRun&)> set;
    std::vector<std::string> first_asked;
  };
  const Way ways[] = {
      {"-listinfo into its file",
       [](SavedListingRun&) {},
       {"-listinfo", "-showconfig"}},
      {"-listinfo read as it comes (a dry run)",
       [](SavedListingRun& t) { t.options_.dry_run = true; },
       {"-listinfo", "-showconfig"}},
      {"-listxml after -listinfo is refused",
       [](SavedListingRun& t) {
         // A bad exit status together with an empty listing is what sends a run on to -listxml.
         // With games in the listing the same status would only bring a warning.
         t.runner_.outcome_for["-listinfo"] = ExitedWith(6);
         t.runner_.listing_for["-listinfo"] = "";
         t.runner_.listing_for["-listxml"] = test::kThreeGameXmlListing;
       },
       {"-listinfo", "-listxml", "-showconfig"}},
      {"-listxml asked for by name",
       [](SavedListingRun& t) {
         t.options_.format = ListingFormat::kListXml;
         t.runner_.listing = test::kThreeGameXmlListing;
       },
       {"-listxml", "-showconfig"}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    // A new disk for each way, or the listing saved in one row would be found by the first run of
    // the next.
    SavedListingRun t;
    way.set(t);
    const RunResult first = t.Go("/emu/ini1");
    ASSERT_EQ(first.outcome, RunResult::Outcome::kCompleted) << first.message;
    EXPECT_EQ(t.Asked(), way.first_asked);
    EXPECT_FALSE(first.saved_listing_at);
    // This holds in the dry run row too: a dry run leaves the emulator's folder and the ini folder
    // alone, but still saves the listing it read.
    EXPECT_TRUE(t.disk_.FileExists(t.Entry()));

    // A copy, because Go() empties the host's reports before the second run.
    const std::vector<GameReport> first_reports = t.host_.reports;
    const RunResult again = t.Go("/emu/ini2");
    ASSERT_EQ(again.outcome, RunResult::Outcome::kCompleted) << again.message;
    // Only the option list, for the folders the emulator reads now.
    EXPECT_EQ(t.Asked(), std::vector<std::string>{"-showconfig"});
    ASSERT_TRUE(again.saved_listing_at);
    EXPECT_THAT(t.host_.statuses, ::testing::Contains(kStatusSavedListing));
    // A dry run writes no ini file, so in that row both maps are empty and the reports compared
    // below are what show that the games are the same.
    EXPECT_EQ(t.Files("/emu/ini2"), t.Files("/emu/ini1"));
    EXPECT_EQ(again.keys, first.keys);
    EXPECT_EQ(again.summary.games, first.summary.games);
    // The sizes must agree before the loop indexes both lists by the same i.
    ASSERT_EQ(t.host_.reports.size(), first_reports.size());
    for (std::size_t i = 0; i < first_reports.size(); ++i) {
      EXPECT_EQ(t.host_.reports[i].game.name, first_reports[i].game.name);
      EXPECT_EQ(t.host_.reports[i].width, first_reports[i].width);
      EXPECT_EQ(t.host_.reports[i].outcome, first_reports[i].outcome);
    }
    EXPECT_EQ(t.host_.listing_notes, std::vector<std::string>{});
  }
}

// A saved listing counts only for a run that would have read a listing of
// its format: asked for by name, or for a plain run the text listing (XML
// only from an emulator that refused it). The emulator here gives other
// games in each format, as a real one may.
TEST(SavedListingRunTest, ARunUsesASavedListingOnlyOfTheFormatItWouldRead) {
  // Its one game, delta, is not in the text listing, so the names reported by a run tell which of
  // the two listings it read.
  const std::string other_xml =
      std::string("<?xml version=\"1.0\"?>\n<mame build=\"test\">\n") +
      "<machine name=\"delta\"><display type=\"raster\" rotate=\"0\" "
      "width=\"320\" height=\"240\"/></machine>\n</mame>\n";
  const std::vector<std::string> text_games = {"alpha", "beta", "gamma"};
  const std::vector<std::string> xml_games = {"delta"};
  using F = ListingFormat;
  // Two runs on one disk: the first with format `first`, the second with `then`.
  // `refuses_listinfo` holds for both. `asked` is empty exactly when the second run is to use the
  // saved listing, and `games` points to one of the two lists above, which outlive the rows.
  struct Row {
    const char* what;
    F first;
    bool refuses_listinfo;
    F then;
    std::vector<std::string> asked;  // listings, by the second run
    const std::vector<std::string>* games;
  };
  const Row rows[] = {
      {"XML by name, then a plain run",
       F::kListXml,
       false,
       F::kAuto,
       {"-listinfo"},
       &text_games},
      {"XML by name, then text by name",
       F::kListXml,
       false,
       F::kListInfo,
       {"-listinfo"},
       &text_games},
      {"XML by name, then XML by name",
       F::kListXml,
       false,
       F::kListXml,
       {},
       &xml_games},
      // Saved without the question, it cannot tell that a plain run would
      // have come to XML.
      {"XML by name from an emulator without a text listing, then a plain "
       "run",
       F::kListXml,
       true,
       F::kAuto,
       {"-listinfo", "-listxml"},
       &xml_games},
      {"XML after a refusal, then a plain run",
       F::kAuto,
       true,
       F::kAuto,
       {},
       &xml_games},
      {"XML after a refusal, then XML by name",
       F::kAuto,
       true,
       F::kListXml,
       {},
       &xml_games},
      {"text, then text by name",
       F::kAuto,
       false,
       F::kListInfo,
       {},
       &text_games},
      {"text, then XML by name",
       F::kAuto,
       false,
       F::kListXml,
       {"-listxml"},
       &xml_games},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SavedListingRun t;
    // Set for each argument apart, so that the answer depends on which listing is asked for and
    // not on the format the test has in mind.
    t.runner_.listing_for["-listinfo"] = test::kThreeGameListing;
    t.runner_.listing_for["-listxml"] = other_xml;
    if (row.refuses_listinfo) {
      t.runner_.outcome_for["-listinfo"] = ExitedWith(6);
      t.runner_.listing_for["-listinfo"] = "";
    }
    t.options_.format = row.first;
    ASSERT_EQ(t.Go("/emu/ini1").outcome, RunResult::Outcome::kCompleted);

    t.options_.format = row.then;
    const RunResult again = t.Go("/emu/ini2");
    ASSERT_EQ(again.outcome, RunResult::Outcome::kCompleted) << again.message;
    // The listings asked for, then the option list, asked each run.
    std::vector<std::string> asked = row.asked;
    // For example, the plain run after XML by name from an emulator that refuses -listinfo expects
    // {"-listinfo", "-listxml", "-showconfig"}: the saved XML is passed over, the text listing is
    // tried and refused, and XML is read again.
    asked.push_back("-showconfig");
    EXPECT_EQ(t.Asked(), asked);
    // The run names a saved listing if and only if it asked for none.
    EXPECT_EQ(again.saved_listing_at.has_value(), row.asked.empty());
    std::vector<std::string> games;
    for (const GameReport& report : t.host_.reports) {
      games.push_back(report.game.name);
    }
    EXPECT_EQ(games, *row.games);
    EXPECT_EQ(t.host_.listing_notes, std::vector<std::string>{});
    // What it read instead is saved: the same run again asks for no
    // listing.
    ASSERT_EQ(t.Go("/emu/ini3").outcome, RunResult::Outcome::kCompleted);
    // The format is still row.then. In the row where a plain run came to XML through a refusal,
    // the listing is now saved together with that refusal, so a third plain run accepts it where
    // the second could not.
    EXPECT_EQ(t.Asked(), std::vector<std::string>{"-showconfig"});
  }
}

// Any doubt asks the emulator again, with a note where the user may
// wonder, and saves its answer in place of the old one.
TEST(SavedListingRunTest, AnyDoubtAsksTheEmulatorAgain) {
  // `change` is made after a good first run and before the second. `saved_again` is false where
  // the cause also keeps the new listing from being saved, so that a third run would have to ask
  // once more.
  struct Doubt {
    const char* what;
    std::function<void(SavedListingRun&)> change;
    const char* note;  // "" for none
    bool saved_again = true;
  };
  // Gives the stored bytes by reference, so the rows can alter the entry in place. It counts on
  // the first run having saved one: operator[] would otherwise make an empty file at that path.
  const auto entry_bytes = [](SavedListingRun& t) -> std::string& {
    return t.disk_.files[t.Entry()];
  };
  const Doubt doubts[] = {
      {"the emulator file replaced",
       [](SavedListingRun& t) { t.disk_.files["/emu/mame"] = "a build"; },
       "has changed since its listing was saved"},
      {"another answer to -version (a wrapper's new target)",
       [](SavedListingRun& t) {
         // The emulator's file stays as it was, so nothing but the answer to -version can give the
         // change away. This is the case of a script that starts another program than before.
         t.runner_.capture_for["-version"] = Answer("0.252 (unknown)\n");
       },
       "has changed since its listing was saved"},
      {"a byte of the file changed",
       [&](SavedListingRun& t) {
         std::string& bytes = entry_bytes(t);
         // Flips one bit and keeps the length, so the entry is whole in size and has to be found
         // out by its content; the row after this one shortens it and expects a different note.
         bytes[bytes.size() - 12] ^= 1;
       },
       "is damaged"},
      {"the file cut short",
       [&](SavedListingRun& t) { entry_bytes(t).resize(60); }, "is cut short"},
      {"another format version",
       [&](SavedListingRun& t) { entry_bytes(t)[10] = 9; },
       "written by another version of the tool"},
      {"the file of another emulator",
       [&](SavedListingRun& t) {
         // A well-formed entry under this emulator's path whose head names another program.
         // Nothing in it is damaged, so the name in the head is the one ground for refusing it.
         SavedListingHead head;
         head.emulator = "/other/mame";
         entry_bytes(t) = EncodeSavedListing(head, SavedGameRecords());
       },
       "saved for another emulator"},
      {"--fresh-listing",
       [](SavedListingRun& t) { t.options_.fresh_listing = true; }, ""},
      {"saved by another version of the tool",
       [&](SavedListingRun& t) {
         // Takes the saved entry apart to keep its real head and change one thing in it. The
         // decode must succeed first, or the identity edited below would not be the one the run
         // wrote.
         SavedListingHead head;
         std::string_view records;
         std::int64_t games = 0;
         ASSERT_EQ(DecodeSavedListing(entry_bytes(t), &head, &records, &games),
                   SavedListingFault::kNone);
         // Replaces the first line of the identity and keeps the newline and all that follows, so
         // the emulator's own part still matches and the note has to speak of the tool. An
         // identity without a newline would make substr throw.
         head.identity = "0.1" + head.identity.substr(head.identity.find('\n'));
         SavedGameRecords none;
         // The entry is encoded anew and so is consistent in itself. It is given no game records,
         // so a run that took it for good could not write the same files as the first.
         entry_bytes(t) = EncodeSavedListing(head, none);
       },
       "was read by another version of this tool"},
      {"the folder now another user's",
       [](SavedListingRun& t) { t.disk_.others_folders.insert(kCache); },
       "neither read from a saved one nor saved", false},
      {"a text listing saved, XML asked for by name",
       [](SavedListingRun& t) {
         // The saved entry is sound, just of the other format. That is no cause for wonder to
         // someone who asked for XML, so the run asks the emulator without a note.
         t.options_.format = ListingFormat::kListXml;
         t.runner_.listing = test::kThreeGameXmlListing;
       },
       ""},
  };
  for (const Doubt& doubt : doubts) {
    SCOPED_TRACE(doubt.what);
    SavedListingRun t;
    ASSERT_EQ(t.Go("/emu/ini1").outcome, RunResult::Outcome::kCompleted);
    doubt.change(t);
    const RunResult again = t.Go("/emu/ini2");
    ASSERT_EQ(again.outcome, RunResult::Outcome::kCompleted) << again.message;
    EXPECT_FALSE(again.saved_listing_at);
    // Exactly one listing is asked for. A third entry would mean that the doubt had also sent the
    // run from one format to the other.
    EXPECT_EQ(t.Asked().size(), 2u) << "the listing and the option list";
    // The emulator still lists the same three games after each change, so the doubt may cost time
    // but must not alter a file.
    EXPECT_EQ(t.Files("/emu/ini2"), t.Files("/emu/ini1"));
    if (*doubt.note == '\0') {
      EXPECT_EQ(t.host_.listing_notes, std::vector<std::string>{});
    } else {
      ASSERT_EQ(t.host_.listing_notes.size(), 1u);
      EXPECT_THAT(t.host_.listing_notes[0], HasSubstr(doubt.note));
    }
    // Asked again, it is saved again: the next run asks nothing.
    if (!doubt.saved_again) continue;
    // Options carry over between runs, so in the --fresh-listing row the next run would pass over
    // the saved listing again if this stayed set.
    t.options_.fresh_listing = false;
    ASSERT_EQ(t.Go("/emu/ini3").outcome, RunResult::Outcome::kCompleted);
    EXPECT_EQ(t.Asked(), std::vector<std::string>{"-showconfig"});
  }
}

// A listing that did not end well is never saved, and never replaces a
// good one; a folder that cannot be written leaves the run as it was.
TEST(SavedListingRunTest, OnlyAWholeListingIsSaved) {
  // One thing that goes wrong with the second run. `outcome` is how that run ends: a listing can
  // be unfit to save although the run itself completes, as when the emulator exits with status 3
  // after its games.
  struct Case {
    const char* what;
    std::function<void(SavedListingRun&)> set;
    RunResult::Outcome outcome;
    const char* note;  // "" for none
  };
  const Case cases[] = {
      {"the emulator ended badly after its games",
       [](SavedListingRun& t) { t.runner_.outcome = ExitedWith(3); },
       RunResult::Outcome::kCompleted, ""},
      {"a listing of no game",
       [](SavedListingRun& t) { t.runner_.listing = ""; },
       RunResult::Outcome::kFailed, ""},
      {"stopped in the middle",
       [](SavedListingRun& t) { t.host_.stop_after_statuses = 3; },
       RunResult::Outcome::kStopped, ""},
      {"a file could not be written",
       [](SavedListingRun& t) {
         // The path lies in the second run's folder. The listing was read without trouble, but a
         // run that fails on its own output does not save it either.
         t.disk_.failing_writes.insert("/emu/ini2/beta.ini");
       },
       RunResult::Outcome::kFailed, ""},
      {"no answer to -version in time",
       [](SavedListingRun& t) {
         // The answer's text is still there; the mark alone makes it count for nothing. Without a
         // version there is nothing to check a saved listing against later, so the run completes
         // and saves none.
         t.runner_.capture_for["-version"].timed_out = true;
       },
       RunResult::Outcome::kCompleted, "gave no answer to -version within"},
      {"a folder in the place of the file",
       [](SavedListingRun& t) { t.disk_.folders.insert(t.Entry()); },
       RunResult::Outcome::kCompleted, "was not saved for the next run"},
      {"a folder of another user's",
       [](SavedListingRun& t) { t.disk_.others_folders.insert(kCache); },
       RunResult::Outcome::kCompleted,
       "neither read from a saved one nor saved for the next run: "
       "/home/user/.cache/quorvane-tool: the folder belongs to another user"},
  };
  // Each case runs twice, on an empty cache and over a good entry: the first shows that nothing is
  // saved, the second that what was there is not touched.
  for (const bool saved_before : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) +
                   (saved_before ? ", over a saved one" : ""));
      SavedListingRun t;
      std::string good;
      if (saved_before) {
        // A saved listing of an earlier build, still to be replaced.
        t.runner_.capture_for["-version"] = Answer("0.250\n");
        // The good run comes before c.set, so the trouble cannot spoil the entry that the later
        // comparison rests on.
        ASSERT_EQ(t.Go("/emu/ini1").outcome, RunResult::Outcome::kCompleted);
        good = t.disk_.files.at(t.Entry());
        t.runner_.capture_for["-version"] = Answer("0.251 (unknown)\n");
      }
      // Makes the run ask the emulator even where a saved listing exists. Otherwise a good entry
      // could stand in, and the trouble set up by the case would never be met.
      t.options_.fresh_listing = true;
      c.set(t);
      const RunResult run = t.Go("/emu/ini2");
      EXPECT_EQ(run.outcome, c.outcome) << run.message;
      if (saved_before) {
        // Compared byte for byte, so an entry rewritten with the same games under the new version
        // would be noticed as well; at() throws if the file is gone.
        EXPECT_EQ(t.disk_.files.at(t.Entry()), good);
      } else {
        EXPECT_FALSE(t.disk_.FileExists(t.Entry()));
      }
      if (*c.note != '\0') {
        ASSERT_EQ(t.host_.listing_notes.size(), 1u);
        EXPECT_THAT(t.host_.listing_notes[0], HasSubstr(c.note));
      }
    }
  }
}

// The key set rides with the listing only as the emulator's option list
// gave it. Each run asks for the option list again (it names the folders
// the emulator reads, the owner's own setting); when it does not answer,
// the keys saved with the listing stand in.
TEST(SavedListingRunTest, TheKeysAreSavedOnlyAsTheEmulatorGaveThem) {
  // `set` shapes the first run, the one that saves. `again` is then what a rerun falls back on:
  // the keys saved with the listing if the emulator gave any, and otherwise classic with a note.
  struct Case {
    const char* what;
    std::function<void(SavedListingRun&)> set;
    KeySet again;  // the keys of a rerun whose option list fails
    bool noted;    // and a note says why they are classic
  };
  const Case cases[] = {
      {"an option list with switchres",
       [](SavedListingRun& t) {
         t.runner_.option_list = Answer("switchres 0\n");
       },
       KeySet::kCurrent, false},
      {"keys forced, the option list with hwstretch",
       [](SavedListingRun& t) { t.options_.keys = KeySet::kCurrent; },
       KeySet::kClassic, false},
      {"an option list that fails",
       [](SavedListingRun& t) { t.runner_.option_list = Answer("", 1); },
       KeySet::kClassic, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavedListingRun t;
    c.set(t);
    const RunResult first = t.Go("/emu/ini1");
    ASSERT_EQ(first.outcome, RunResult::Outcome::kCompleted);
    // The rerun must choose for itself, so a forced choice is dropped and the option list is made
    // to fail. Only the keys saved with the listing can then give the current set.
    t.options_.keys.reset();
    t.runner_.option_list = Answer("", 1);
    const RunResult again = t.Go("/emu/ini2");
    ASSERT_EQ(again.outcome, RunResult::Outcome::kCompleted);
    EXPECT_TRUE(again.saved_listing_at);
    EXPECT_EQ(t.Asked(), std::vector<std::string>{"-showconfig"});
    EXPECT_EQ(again.keys, c.again);
    // A note appears just when nothing was saved to fall back on. Saved keys stand in for the
    // failed option list without one.
    EXPECT_EQ(again.keys_note.empty(), !c.noted) << again.keys_note;
  }
}

// A run removes what killed runs left in each folder it writes, and counts
// it: the ini folder and beside the emulator (not in a dry run, which
// writes neither), and the saved listings' folder, once it is found to be
// the user's own.
TEST(SavedListingRunTest, ARunRemovesWhatKilledRunsLeftWhereItWrites) {
  // `cleaned` is compared in order: the ini folder first, then the emulator's folder, then the
  // saved listings' folder. `removed` is the sum over the folders cleaned.
  struct Case {
    const char* what;
    std::function<void(SavedListingRun&)> set;
    std::vector<std::string> cleaned;
    std::int64_t removed;
  };
  const std::string ini = "/emu/ini1";
  const Case cases[] = {
      {"a run", [](SavedListingRun&) {}, {ini, "/emu", kCache}, 7},
      {"a dry run",
       [](SavedListingRun& t) { t.options_.dry_run = true; },
       {kCache},
       4},
      {"a run from a listing file",
       [](SavedListingRun& t) {
         // executable_path stays set, yet neither the emulator's folder nor the cache is cleaned:
         // with a listing file the run writes to neither.
         t.disk_.files["/lists/listing.txt"] = test::kThreeGameListing;
         t.options_.listing_path = "/lists/listing.txt";
       },
       {ini},
       2},
      {"a saved listings' folder of another user's",
       [](SavedListingRun& t) { t.disk_.others_folders.insert(kCache); },
       {ini, "/emu"},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavedListingRun t;
    c.set(t);
    // The counts differ so that a sum tells which folders were cleaned: 2 + 1 + 4 = 7 for a full
    // run, 4 for the cache alone, 2 for the ini folder alone, 2 + 1 = 3 without the cache. The 8
    // in /lists is in no sum, for a folder that is only read from is left as it is.
    t.disk_.leftovers = {{ini, 2}, {"/emu", 1}, {kCache, 4}, {"/lists", 8}};
    const RunResult run = t.Go(ini);
    ASSERT_EQ(run.outcome, RunResult::Outcome::kCompleted) << run.message;
    EXPECT_EQ(t.disk_.cleaned, c.cleaned);
    EXPECT_EQ(run.summary.leftovers_removed, c.removed);
  }
}

// The listing's behaviours as a run meets them: where its games come from,
// how the emulator's end is told, and which keys are written.
class ListingRunTest : public test::RunTest {};

using test::Block;
using test::ExitedSaying;
using test::kA;
using test::kB;
using test::kC;
using test::kThreeGamesXml;
using test::OptionAnswer;
using test::RunTest;
using test::ThreeGames;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

TEST_F(ListingRunTest, AnEmulatorThatListsNoGameIsAnError) {
  // It ends well and prints nothing, for either listing: not an emulator.
  runner_.listing = "";
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kFailed);
  EXPECT_THAT(result.message, HasSubstr("/emu/mame listed no game"));
  EXPECT_THAT(result.message, HasSubstr("-listinfo, then -listxml"));
  // The second call shows that no game at all, even with a good exit status, is enough to try XML
  // before giving up.
  ASSERT_EQ(runner_.calls.size(), 2u);
  EXPECT_THAT(runner_.calls[1].args, ElementsAre("-listxml"));
  EXPECT_THAT(host_.statuses, Not(Contains("Completed...")));
  EXPECT_THAT(IniFiles(), IsEmpty());
}

// The opposite of an emulator that lists nothing: a file the user names may well be empty, so the
// run completes with no games and is not told as an error.
TEST_F(ListingRunTest, AnEmptyListingFileCompletes) {
  options_.listing_path = "/data/list.txt";
  disk_.files["/data/list.txt"] = "";
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(result.summary.games, 0);
  EXPECT_EQ(host_.statuses.back(), "Completed...");
}

// `listing` without a value stands for an emulator that left no listing at all, while "" is one
// that left an empty listing; both must fail in the same way. `named` is the part of the message
// that tells how the emulator ended.
struct EmulatorFailureCase {
  std::string what;
  ProcessOutcome outcome;
  std::optional<std::string> listing;
  std::string named;
};

// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of the
// type. It makes a failing row show its description in place of its raw bytes.
void PrintTo(const EmulatorFailureCase& c, std::ostream* os) { *os << c.what; }

class RunEmulatorFailureTest
    : public RunTest,
      public ::testing::WithParamInterface<EmulatorFailureCase> {};

TEST_P(RunEmulatorFailureTest, NoGamesAndABadEndIsAFailure) {
  runner_.outcome = GetParam().outcome;
  runner_.listing = GetParam().listing;
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kFailed);
  EXPECT_THAT(result.message, HasSubstr(GetParam().named));
  EXPECT_THAT(host_.statuses, Not(Contains("Completed...")));
  EXPECT_THAT(IniFiles(), IsEmpty());
}

// The outcome of a process ended by a signal; `code` then holds the signal's number and not an
// exit status.
ProcessOutcome Signalled(int signal) {
  ProcessOutcome outcome;
  outcome.kind = ProcessOutcome::Kind::kSignalled;
  outcome.code = signal;
  return outcome;
}

// No row gives a usable game. Usage text holds no game block, and a block for a vector game has no
// width or height to write an ini file from, so both count as no games and the bad end decides.
INSTANTIATE_TEST_SUITE_P(
    Table, RunEmulatorFailureTest,
    ::testing::Values(
        EmulatorFailureCase{"exit status, empty listing", ExitedWith(6), "",
                            "exit status 6"},
        EmulatorFailureCase{"exit status, usage text only", ExitedWith(1),
                            "Unknown option -listinfo\n", "exit status 1"},
        EmulatorFailureCase{"exit status, blocks without sizes", ExitedWith(2),
                            "game (\n\tname v\n\tvideo ( vector )\n)\n",
                            "exit status 2"},
        // How a kill is told is the system's ("killed by signal 9").
        EmulatorFailureCase{"killed", Signalled(9), "",
                            Signalled(9).Describe()},
        EmulatorFailureCase{"could not start, no listing",
                            test::CouldNotStart("Permission denied"),
                            std::nullopt, "Permission denied"},
        EmulatorFailureCase{"could not start, empty listing",
                            test::CouldNotStart("Exec format error"), "",
                            "Exec format error"}));

// Once there are games, a bad end no longer fails the run: c.ini, checked below, is written, and
// the exit status is told as a warning.
TEST_F(ListingRunTest, BadEndAfterGamesCompletesWithAWarning) {
  runner_.outcome = ExitedWith(3);
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_THAT(result.warning, HasSubstr("exit status 3"));
  EXPECT_EQ(disk_.files["/emu/ini/c.ini"], kC);
}

// The error is set on the file into which the emulator's listing is written. A listing that breaks
// off while it is read must fail the run, since the games after the break would otherwise go
// missing unnoticed.
TEST_F(ListingRunTest, ListingReadErrorEndsTheRun) {
  disk_.read_errors["/emu/listinfo2.txt"] = "Bad sector";
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kFailed);
  EXPECT_THAT(result.message, HasSubstr("Bad sector"));
  EXPECT_THAT(host_.statuses, Not(Contains("Completed...")));
}

TEST_F(ListingRunTest, ListingThatIsStillLockedIsRetried) {
  // The first three attempts to open the file fail and the fourth succeeds, so there are three
  // waits of 200, one after each failure, and then all three games are written.
  disk_.open_failures["/emu/listinfo2.txt"] = 3;
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(host_.SleepsOf(200), 3);
  EXPECT_EQ(result.summary.written, 3);
}

TEST_F(ListingRunTest, ExistingListingIsReadWithoutTheEmulator) {
  // Without an emulator there is no emulator folder to place the ini files by, so the test names
  // the ini folder as well.
  options_.executable_path.clear();
  options_.listing_path = "/data/list.txt";
  options_.ini_folder = "/out";
  disk_.folders.insert("/data");
  disk_.folders.insert("/out");
  disk_.files["/data/list.txt"] = ThreeGames();
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_THAT(runner_.calls, IsEmpty());
  EXPECT_EQ(result.ini_folder, "/out");
  EXPECT_EQ(disk_.files["/out/a.ini"], kA);
  EXPECT_EQ(disk_.files["/out/b.ini"], kB);
  EXPECT_EQ(disk_.files["/out/c.ini"], kC);
  EXPECT_THAT(IniFiles(), IsEmpty());
}

// An emulator folder that takes no file: the listing cannot be saved there.
class NoListingFileRunner : public FakeProcessRunner {
 public:
  using FakeProcessRunner::FakeProcessRunner;
  ProcessOutcome RunToFile(const std::string& program,
                           const std::vector<std::string>& args,
                           const std::string& output_path,
                           std::unique_ptr<ByteSource>*) override {
    // The refused attempt is recorded too, as a call that was not streamed. That is why the test
    // below counts two calls and looks at the second.
    calls.push_back({program, args, output_path, false});
    ProcessOutcome o = test::CouldNotStart("cannot create " + output_path);
    // Tells a file that could not be made from a program that could not be started. Without this
    // mark the outcome looks like the "could not start" rows above, which end the run as failed.
    o.output_not_created = true;
    return o;
  }
};

TEST_F(ListingRunTest, ListingIsReadAsItComesWhenTheFolderTakesNoFile) {
  NoListingFileRunner runner(disk_);
  runner.listing = ThreeGames();
  runner.outcome = ExitedWith(0);
  // Calls Run directly because Go() uses the fixture's own runner, not this one.
  const RunResult r = qv::Run(options_, catalogue_, disk_, runner, host_);
  ASSERT_EQ(r.outcome, RunResult::Outcome::kCompleted) << r.message;
  // The second attempt repeats -listinfo, now streamed. The first failure was the folder's and not
  // the emulator's, so it is no reason to go over to XML.
  ASSERT_EQ(runner.calls.size(), 2u);
  EXPECT_TRUE(runner.calls[1].streamed);
  EXPECT_THAT(runner.calls[1].args, ElementsAre("-listinfo"));
  EXPECT_EQ(disk_.files["/emu/ini/a.ini"], kA);
  EXPECT_EQ(disk_.files["/emu/ini/b.ini"], kB);
  EXPECT_FALSE(disk_.FileExists("/emu/listinfo2.txt"));
}

TEST_F(ListingRunTest, DryRunReadsTheEmulatorAsItComesAndLeavesItsFolderAlone) {
  options_.dry_run = true;
  // Both names are filled beforehand, so that a removal, a rename or a new listing in their place
  // would show in the checks at the end.
  disk_.files["/emu/listinfo.txt"] = "old";
  disk_.files["/emu/listinfo2.txt"] = "previous";
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(host_.reports.size(), 3u);
  ASSERT_EQ(runner_.calls.size(), 1u);
  EXPECT_TRUE(runner_.calls[0].streamed);
  EXPECT_THAT(runner_.calls[0].args, ElementsAre("-listinfo"));
  EXPECT_THAT(disk_.removed, IsEmpty());
  EXPECT_THAT(disk_.written, IsEmpty());
  EXPECT_EQ(disk_.files["/emu/listinfo.txt"], "old");
  EXPECT_EQ(disk_.files["/emu/listinfo2.txt"], "previous");
}

TEST_F(ListingRunTest, AnEmulatorThatNeverStartedDoesNotLendAnOldListing) {
  // A complete listing from some earlier run lies where the new one would go, and the runner
  // writes nothing over it. The run must fail with the emulator's error and not take these three
  // games as the answer.
  disk_.files["/emu/listinfo2.txt"] = ThreeGames();
  runner_.outcome = test::CouldNotStart("Permission denied");
  runner_.listing.reset();
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kFailed);
  EXPECT_THAT(result.message, HasSubstr("Permission denied"));
  EXPECT_THAT(IniFiles(), IsEmpty());
}

// `listing` is what the emulator had written when it ended. `completes` is true only for a listing
// that ended with status 0: there the stop has cost nothing, so the work is kept.
struct StopOnTheWayCase {
  std::string what;
  ProcessOutcome outcome;
  std::string listing;
  bool dry_run;    // the listing read as it comes
  bool completes;  // a whole listing from a healthy emulator
};

void PrintTo(const StopOnTheWayCase& c, std::ostream* os) { *os << c.what; }

class RunStopOnTheWayTest
    : public RunTest,
      public ::testing::WithParamInterface<StopOnTheWayCase> {};

// The stop reaches the run only once it settles it, after the emulator has
// ended: as when a Ctrl-C kills the emulator before the program has taken
// its own.
TEST_P(RunStopOnTheWayTest, AnEmulatorThatEndedBadlyEndedOfTheStop) {
  const StopOnTheWayCase& c = GetParam();
  // Unlike host_.stop, which is set from the start in a later test, this lets the run get as far
  // as the emulator's end before it learns of the stop.
  host_.stop_on_the_way = true;
  runner_.outcome = c.outcome;
  runner_.listing = c.listing;
  options_.dry_run = c.dry_run;
  const RunResult result = Go();
  if (c.completes) {
    EXPECT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
    return;
  }
  EXPECT_EQ(result.outcome, RunResult::Outcome::kStopped) << result.message;
  // The bad end is put down to the stop, so it is not also told as a warning about the emulator.
  EXPECT_TRUE(result.warning.empty()) << result.warning;
  EXPECT_THAT(host_.statuses, Not(Contains("Completed...")));
  // Not asked a second time, for XML.
  EXPECT_EQ(runner_.calls.size(), 1u);
}

// A signal and a plain error status are treated alike, because a program may catch Ctrl-C and exit
// with a status of its own. Games already listed do not change the result, and neither does
// reading the listing as it comes.
INSTANTIATE_TEST_SUITE_P(
    Table, RunStopOnTheWayTest,
    ::testing::Values(
        StopOnTheWayCase{"killed by Ctrl-C after games", Signalled(2),
                         ThreeGames(), false, false},
        StopOnTheWayCase{"killed by a termination request before any game",
                         Signalled(15), "", false, false},
        StopOnTheWayCase{"killed as the terminal went away, read as it came",
                         Signalled(1), ThreeGames(), true, false},
        StopOnTheWayCase{"ended with an error status after games",
                         ExitedWith(1), ThreeGames(), false, false},
        StopOnTheWayCase{"ended well", ExitedWith(0), ThreeGames(), false,
                         true}));

TEST_F(ListingRunTest, StopWhileAFailingEmulatorRanStartsNothingMore) {
  // Ctrl-C reaches the emulator too: it dies, and the run just stops.
  host_.stop = true;
  runner_.outcome = Signalled(2);
  runner_.listing = "";
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kStopped) << result.message;
  // An empty listing with a bad end would otherwise lead to a second call with -listxml, as in the
  // fallback tests; the stop has to be looked at before that call.
  EXPECT_EQ(runner_.calls.size(), 1u);
  EXPECT_THAT(IniFiles(), IsEmpty());
}

// ------------------------------------------------- on disk at completion

TEST_F(ListingRunTest, FallingBackToXmlPassesOnWhatTheEmulatorSaid) {
  runner_.listing_for["-listinfo"] = "";
  runner_.outcome_for["-listinfo"] =
      ExitedSaying(6, "Error: unknown option: -listinfo\n");
  runner_.listing_for["-listxml"] = kThreeGamesXml;
  // This text comes with status 0. It is set so that the empty warning and message at the end
  // prove something: there was something to quote.
  runner_.outcome_for["-listxml"] = ExitedSaying(0, "chatter on success\n");
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  // The host is told once, with what the emulator said, its line ending removed, and then how it
  // ended.
  EXPECT_THAT(host_.xml_fallbacks,
              ElementsAre("Error: unknown option: -listinfo | exit status 6"));
  EXPECT_EQ(disk_.files["/emu/ini/c.ini"], kC);
  // A run that succeeds says nothing of what the emulator wrote.
  EXPECT_EQ(result.warning, "");
  EXPECT_EQ(result.message, "");
}

// Each part in `in_message` must be found; an empty `not_in_message` checks nothing. With a forced
// format only one of the two outcomes is met, and the other is filled in with status 0.
struct MessageCase {
  std::string what;
  ListingFormat format;
  ProcessOutcome listinfo;
  ProcessOutcome listxml;
  std::vector<std::string> in_message;
  std::string not_in_message;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.what; }

class RunEmulatorMessageTest
    : public RunTest,
      public ::testing::WithParamInterface<MessageCase> {};

TEST_P(RunEmulatorMessageTest, AFailingEmulatorsLastMessageReachesTheUser) {
  const MessageCase& c = GetParam();
  options_.format = c.format;
  // No games from either listing, so the outcome of the last call always decides and the run has
  // to fail.
  runner_.listing = "";
  runner_.outcome_for["-listinfo"] = c.listinfo;
  runner_.outcome_for["-listxml"] = c.listxml;
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kFailed);
  for (const std::string& part : c.in_message) {
    EXPECT_THAT(result.message, HasSubstr(part));
  }
  if (!c.not_in_message.empty()) {
    EXPECT_THAT(result.message, Not(HasSubstr(c.not_in_message)));
  }
}

// The message quotes the last line that is not blank: "loading\nfatal: out of memory\n\n" gives
// "fatal: out of memory". If the XML call says nothing, the words of -listinfo are used, and if
// neither spoke there is no quotation mark in the message at all.
INSTANTIATE_TEST_SUITE_P(
    Table, RunEmulatorMessageTest,
    ::testing::Values(
        MessageCase{"both calls fail: the last thing it said",
                    ListingFormat::kAuto,
                    ExitedSaying(6, "Error: unknown option: -listinfo\n"),
                    ExitedSaying(1, "loading\nfatal: out of memory\n\n"),
                    {"-listxml ended with exit status 1",
                     "-listinfo: exit status 6", "\"fatal: out of memory\""},
                    "unknown option"},
        MessageCase{"the XML call fails silently: what -listinfo said",
                    ListingFormat::kAuto,
                    ExitedSaying(6, "Error: unknown option: -listinfo\n"),
                    ExitedWith(1),
                    {"exit status 1", "\"Error: unknown option: -listinfo\""},
                    ""},
        MessageCase{"nothing said: the exit status alone",
                    ListingFormat::kAuto,
                    ExitedWith(6),
                    ExitedWith(1),
                    {"exit status 1"},
                    "\""},
        MessageCase{"text listing forced",
                    ListingFormat::kListInfo,
                    ExitedSaying(3, "bad things\n"),
                    ExitedWith(0),
                    {"-listinfo ended with exit status 3", "\"bad things\""},
                    ""},
        MessageCase{"XML listing forced",
                    ListingFormat::kListXml,
                    ExitedWith(0),
                    ExitedSaying(2, "no roms\n"),
                    {"-listxml ended with exit status 2", "\"no roms\""},
                    ""}));

// The quotation goes into the warning because the games were listed and the run completes. For the
// same reason no XML fallback is tried.
TEST_F(ListingRunTest, AnEmulatorEndingBadlyAfterItsGamesIsQuotedInTheWarning) {
  runner_.outcome = ExitedSaying(3, "Segmentation fault in the driver\n");
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_THAT(result.warning, HasSubstr("exit status 3"));
  EXPECT_THAT(result.warning,
              HasSubstr("\"Segmentation fault in the driver\""));
  EXPECT_THAT(host_.xml_fallbacks, IsEmpty());
}

// --- Which keys -------------------------------------------------------------

constexpr char kCurrentOptions[] =
    "#\n# CORE SCREEN OPTIONS\n#\nunevenstretch 1\n"
    "#\n# OSD FULL SCREEN OPTIONS\n#\nswitchres 0\n";

// `answer` is the whole result of the -showconfig call, with its ending as well as its text,
// because a good text with a bad ending must not be believed.
struct KeyChoiceCase {
  std::string what;
  CapturedOutput answer;
  KeySet keys;
  std::string note;  // part of the note saying why classic was taken, or ""
};

void PrintTo(const KeyChoiceCase& c, std::ostream* os) { *os << c.what; }

// An answer that was broken off, for time or for length, exactly one of the two. Its text is the
// full current option list, so a run that looked at the text alone would choose the current keys
// and fail the test.
CapturedOutput CutShort(bool timed_out) {
  CapturedOutput captured = OptionAnswer(kCurrentOptions, Signalled(9));
  captured.timed_out = timed_out;
  captured.too_long = !timed_out;
  return captured;
}

class RunKeyChoiceTest : public RunTest,
                         public ::testing::WithParamInterface<KeyChoiceCase> {};

TEST_P(RunKeyChoiceTest, AsksTheEmulatorOnceAndWritesItsSet) {
  const KeyChoiceCase& c = GetParam();
  runner_.option_list = c.answer;
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  ASSERT_EQ(runner_.captures.size(), 1u);
  EXPECT_EQ(runner_.captures[0].program, "/emu/mame");
  EXPECT_THAT(runner_.captures[0].args, ElementsAre("-showconfig"));
  EXPECT_EQ(result.keys, c.keys);
  // The expected file is built by the formatter itself with the key set of the row. The test thus
  // checks which set was chosen and leaves the wording of the keys to the formatter.
  IniOptions ini;
  ini.keys = c.keys;
  EXPECT_EQ(disk_.files["/emu/ini/b.ini"],
            FormatGameIni("b", true, 320, 240, ini));
  ASSERT_EQ(host_.reports.size(), 3u);
  EXPECT_EQ(host_.reports[1].keys, c.keys);
  if (c.note.empty()) {
    EXPECT_EQ(result.keys_note, "");
  } else {
    // The note has to name the emulator asked, the reason its answer was not used and the set
    // taken in its place.
    EXPECT_THAT(result.keys_note, HasSubstr("/emu/mame"));
    EXPECT_THAT(result.keys_note, HasSubstr(c.note));
    EXPECT_THAT(result.keys_note, HasSubstr("classic"));
  }
}

// hwstretch decides for classic even beside switchres; switchres alone gives the current set.
// Everything else falls back to classic with a note. The binary row adds its zero byte through
// std::string(1, '\0'), since a zero inside a plain literal would end the text there.
INSTANTIATE_TEST_SUITE_P(
    Table, RunKeyChoiceTest,
    ::testing::Values(
        KeyChoiceCase{"switchres without hwstretch",
                      OptionAnswer(kCurrentOptions), KeySet::kCurrent, ""},
        KeyChoiceCase{"hwstretch", OptionAnswer("hwstretch 0\nswitchres 0\n"),
                      KeySet::kClassic, ""},
        KeyChoiceCase{"neither", OptionAnswer("resolution auto\n"),
                      KeySet::kClassic, "neither hwstretch nor switchres"},
        KeyChoiceCase{"an error, whatever it printed",
                      OptionAnswer(kCurrentOptions, ExitedWith(6)),
                      KeySet::kClassic, "-showconfig ended with exit status 6"},
        KeyChoiceCase{
            "cannot start", OptionAnswer("", test::CouldNotStart("denied")),
            KeySet::kClassic, "-showconfig could not be started: denied"},
        KeyChoiceCase{
            "binary",
            OptionAnswer(std::string(kCurrentOptions) + std::string(1, '\0')),
            KeySet::kClassic, "other than text"},
        KeyChoiceCase{"no answer in time", CutShort(true), KeySet::kClassic,
                      "within 5 s"},
        KeyChoiceCase{"too much", CutShort(false), KeySet::kClassic,
                      "more than 1 MB"}));

TEST_F(ListingRunTest, ForcedKeysAreWrittenWhateverTheOptionListSays) {
  for (const KeySet keys : {KeySet::kClassic, KeySet::kCurrent}) {
    runner_.captures.clear();
    // The option list is made to point to the other set each time, so the forced choice cannot
    // come out right by agreeing with the emulator.
    runner_.option_list = OptionAnswer(
        keys == KeySet::kClassic ? kCurrentOptions : "hwstretch 0\n");
    options_.keys = keys;
    const RunResult result = Go();
    ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
    EXPECT_EQ(result.keys, keys);
    EXPECT_EQ(result.keys_note, "");
    IniOptions ini;
    ini.keys = keys;
    EXPECT_EQ(disk_.files["/emu/ini/a.ini"],
              FormatGameIni("a", false, 320, 240, ini));
  }
}

TEST_F(ListingRunTest, ListingWithoutAnEmulatorIsClassicUnlessForced) {
  options_.executable_path.clear();
  options_.listing_path = "/data/list.txt";
  options_.ini_folder = "/out";
  disk_.folders.insert("/out");
  disk_.files["/data/list.txt"] = ThreeGames();
  // The set asked for, if any, and the set expected: with no emulator to ask and nothing forced it
  // is classic.
  const std::pair<std::optional<KeySet>, KeySet> cases[] = {
      {std::nullopt, KeySet::kClassic}, {KeySet::kCurrent, KeySet::kCurrent}};
  for (const auto& [wanted, keys] : cases) {
    // Assigned on each pass, also when empty, since options_ is shared by both runs.
    options_.keys = wanted;
    const RunResult result = Go();
    ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
    EXPECT_THAT(runner_.captures, IsEmpty());
    EXPECT_EQ(result.keys, keys);
    IniOptions ini;
    ini.keys = keys;
    EXPECT_EQ(disk_.files["/out/c.ini"],
              FormatGameIni("c", false, 384, 288, ini));
  }
}

// Here the emulator is still named although the games come from a file, so its option list is
// asked for and decides. The keys are settled even when there is no game to write them for.
TEST_F(ListingRunTest, KeysAreNamedForAnEmptyListingToo) {
  runner_.option_list = OptionAnswer(kCurrentOptions);
  options_.listing_path = "/data/list.txt";
  disk_.files["/data/list.txt"] = "";
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(result.keys, KeySet::kCurrent);
}

// --- Writing at once, or on a writer thread
// ------------------------------------

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The listing's sources as its reader meets them: each source's games, read
// to their end or to the end of the run, and then the next, until there is
// none.
struct SourcesCase {
  std::string what;
  std::function<void(RunOptions&, FakeDisk&, FakeProcessRunner&)> set;
  // The run ends while the first source is read.
  bool run_ends_at_first = false;
  // `games` and `fed` have one entry for each source handed out, in order, while `asked` has one
  // for each call of the emulator. A listing file gives a source without a call, so the lengths
  // may differ.
  std::vector<int> games;          // per source given
  std::vector<bool> fed;           // per source: read from a running emulator
  std::vector<std::string> asked;  // the emulator's first argument per call
  ListingEnd::Kind end;
};

TEST(EmulatorListingTest, GivesEachSourceInTurnAndThenTellsHowItEnded) {
  // Shared by two rows that differ only in whether the run ends during the first source. The
  // -listxml call keeps the general outcome, status 0.
  const auto listinfo_refused = [](RunOptions&, FakeDisk&,
                                   FakeProcessRunner& runner) {
    runner.listing_for["-listinfo"] = "";
    runner.outcome_for["-listinfo"] = ExitedWith(6);
    runner.listing_for["-listxml"] = test::kThreeGamesXml;
  };
  // The text listing is first written to a file, so its source is not fed by a running emulator;
  // XML is read while the emulator writes it. An emulator that refuses -listinfo therefore gives
  // {false, true}. A dry run makes no file, so there the text listing is fed too.
  const std::vector<SourcesCase> cases = {
      {"the text listing, written beside the emulator",
       [](RunOptions&, FakeDisk&, FakeProcessRunner&) {},
       false,
       {3},
       {false},
       {"-listinfo"},
       ListingEnd::Kind::kCompleted},
      {"a dry run's listing, read as the emulator writes it",
       [](RunOptions& options, FakeDisk&, FakeProcessRunner&) {
         options.dry_run = true;
       },
       false,
       {3},
       {true},
       {"-listinfo"},
       ListingEnd::Kind::kCompleted},
      {"an emulator without a text listing, asked for XML next",
       listinfo_refused,
       false,
       {0, 3},
       {false, true},
       {"-listinfo", "-listxml"},
       ListingEnd::Kind::kCompleted},
      {"a run that ended in the first source: nothing more is asked",
       listinfo_refused,
       true,
       {0},
       {false},
       {"-listinfo"},
       ListingEnd::Kind::kLoopEnded},
      {"an emulator that lists nothing either way",
       [](RunOptions&, FakeDisk&, FakeProcessRunner& runner) {
         runner.listing = "";
       },
       false,
       {0, 0},
       {false, true},
       {"-listinfo", "-listxml"},
       ListingEnd::Kind::kFailed},
      {"a listing file, without an emulator",
       [](RunOptions& options, FakeDisk& disk, FakeProcessRunner&) {
         options.executable_path.clear();
         options.listing_path = "/lists/listing.txt";
         disk.files[options.listing_path] = test::ThreeGames();
       },
       false,
       {3},
       {false},
       {},
       ListingEnd::Kind::kCompleted},
      {"a listing file that is not there",
       [](RunOptions& options, FakeDisk&, FakeProcessRunner&) {
         options.executable_path.clear();
         // A file that cannot be found gives no source at all, not an empty one, and the end is a
         // failure. An empty file would be one source with no games.
         options.listing_path = "/lists/none.txt";
       },
       false,
       {},
       {},
       {},
       ListingEnd::Kind::kFailed},
  };
  for (const SourcesCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    FakeProcessRunner runner(disk);
    RecordingHost host;
    disk.files["/emu/mame"] = "an emulator";
    disk.folders = {"/", "/emu", "/lists"};
    runner.listing = test::ThreeGames();
    runner.outcome = ExitedWith(0);
    RunOptions options;
    options.executable_path = "/emu/mame";
    // Applied before the listing is made, since the rows change the very options and fakes it is
    // given.
    c.set(options, disk, runner);
    const OptionList no_list;
    EmulatorListing listing(options, disk, runner, host, "/emu", no_list);

    // Before the listing has ended, it has not completed.
    EXPECT_EQ(listing.End().kind, ListingEnd::Kind::kFailed);
    std::vector<int> games;
    std::vector<bool> fed;
    // The order is fixed: take a source, read it to its end, report with GamesEnded, and only then
    // ask for the next. What is reported decides whether there is a next one.
    while (GameSource* source = listing.NextGames()) {
      // No row expects more than two sources. The limit turns a listing that never gives null into
      // a failure, where the loop would otherwise hang.
      ASSERT_LT(games.size(), 4u) << "the listing gives sources without end";
      // Asked while the source is the current one; it is not null just when a running emulator
      // feeds it.
      fed.push_back(listing.Feeding() != nullptr);
      Game game;
      int read = 0;
      LoopEnd end = LoopEnd::kListingEnd;
      std::string error;
      try {
        while (source->Next(game) == NextResult::kGame) ++read;
      } catch (const ReadError& e) {
        // A read error is reported as an ending like the others, with its text, so the listing can
        // put it into its own result.
        end = LoopEnd::kReadFailed;
        error = e.what();
      }
      games.push_back(read);
      // Replaces the ending found by reading. The first source then has no games and a refused
      // -listinfo, which would call for XML, but a run that is over must start no further call:
      // `asked` stays at {"-listinfo"}.
      if (c.run_ends_at_first) end = LoopEnd::kRunEnded;
      listing.GamesEnded(end, error);
    }
    EXPECT_EQ(games, c.games);
    EXPECT_EQ(fed, c.fed);
    std::vector<std::string> asked;
    for (const FakeProcessRunner::Call& call : runner.calls) {
      asked.push_back(call.args.at(0));
    }
    EXPECT_EQ(asked, c.asked);
    // Asked after the last source has been given, when the result is settled; the message is
    // printed to explain a kind that does not match.
    EXPECT_EQ(listing.End().kind, c.end) << listing.End().message;
    // Once ended, it stays ended.
    EXPECT_EQ(listing.NextGames(), nullptr);
  }
}

}  // namespace
}  // namespace qv
