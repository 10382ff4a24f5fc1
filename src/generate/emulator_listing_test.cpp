#include "generate/emulator_listing.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "generate/listing_cache.h"
#include "generate/run.h"
#include "sample_data.h"
#include "test_support.h"

namespace qv {
namespace {

using ::testing::HasSubstr;
using test::ExitedWith;
using test::FakeDisk;
using test::FakeProcessRunner;
using test::RecordingHost;

constexpr char kCache[] = "/home/user/.cache/quorvane-tool";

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
  SavedListingRun() : runner_(disk_) {
    disk_.files["/emu/mame"] = "an emulator";
    disk_.folders = {"/", "/emu", "/home", "/home/user"};
    runner_.listing = test::kThreeGameListing;
    runner_.outcome = ExitedWith(0);
    runner_.capture_for["-version"] = Answer("0.251 (unknown)\n");
    runner_.option_list = Answer("hwstretch 0\nresolution auto\n");
    options_.executable_path = "/emu/mame";
    options_.listing_cache = kCache;
    options_.stretch.non_interlace = false;
    options_.stretch.interlace = false;
    catalogue_.entries = {{"320", "240", ""}, {"384", "288", ""},
                          {"256", "240", ""}, {"640", "480", ""}};
  }

  // One run into the ini folder `ini`; the calls and notes are those of
  // this run alone.
  RunResult Go(const std::string& ini) {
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
    std::vector<std::string> asked;
    for (const auto& call : runner_.calls) asked.push_back(call.args.at(0));
    for (const auto& call : runner_.captures) {
      if (call.args.at(0) != "-version") asked.push_back(call.args.at(0));
    }
    return asked;
  }
  std::map<std::string, std::string> Files(const std::string& ini) const {
    std::map<std::string, std::string> files;
    for (const std::string& path : disk_.FilesUnder(ini + "/")) {
      files[path.substr(ini.size())] = disk_.files.at(path);
    }
    return files;
  }
  std::string Entry() const {
    ListingCache cache(const_cast<FakeDisk&>(disk_), kCache);
    return cache.EntryPath("/emu/mame");
  }

  FakeDisk disk_;
  FakeProcessRunner runner_;
  RecordingHost host_;
  RunOptions options_;
  Catalogue catalogue_;
};

// However the emulator gave its listing, the run after reads the saved one:
// it asks the emulator nothing but its version, and writes the same files.
TEST(SavedListingRunTest, ARerunReadsTheSavedListingAndWritesTheSameFiles) {
  struct Way {
    const char* what;
    std::function<void(SavedListingRun&)> set;
    std::vector<std::string> first_asked;
  };
  const Way ways[] = {
      {"-listinfo into its file", [](SavedListingRun&) {},
       {"-listinfo", "-showconfig"}},
      {"-listinfo read as it comes (a dry run)",
       [](SavedListingRun& t) { t.options_.dry_run = true; },
       {"-listinfo", "-showconfig"}},
      {"-listxml after -listinfo is refused",
       [](SavedListingRun& t) {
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
    SavedListingRun t;
    way.set(t);
    const RunResult first = t.Go("/emu/ini1");
    ASSERT_EQ(first.outcome, RunResult::Outcome::kCompleted) << first.message;
    EXPECT_EQ(t.Asked(), way.first_asked);
    EXPECT_FALSE(first.saved_listing_at);
    EXPECT_TRUE(t.disk_.FileExists(t.Entry()));

    const std::vector<GameReport> first_reports = t.host_.reports;
    const RunResult again = t.Go("/emu/ini2");
    ASSERT_EQ(again.outcome, RunResult::Outcome::kCompleted) << again.message;
    // Only the option list, for the folders the emulator reads now.
    EXPECT_EQ(t.Asked(), std::vector<std::string>{"-showconfig"});
    ASSERT_TRUE(again.saved_listing_at);
    EXPECT_THAT(t.host_.statuses, ::testing::Contains(kStatusSavedListing));
    EXPECT_EQ(t.Files("/emu/ini2"), t.Files("/emu/ini1"));
    EXPECT_EQ(again.keys, first.keys);
    EXPECT_EQ(again.summary.games, first.summary.games);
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
  const std::string other_xml =
      std::string("<?xml version=\"1.0\"?>\n<mame build=\"test\">\n") +
      "<machine name=\"delta\"><display type=\"raster\" rotate=\"0\" "
      "width=\"320\" height=\"240\"/></machine>\n</mame>\n";
  const std::vector<std::string> text_games = {"alpha", "beta", "gamma"};
  const std::vector<std::string> xml_games = {"delta"};
  using F = ListingFormat;
  struct Row {
    const char* what;
    F first;
    bool refuses_listinfo;
    F then;
    std::vector<std::string> asked;  // listings, by the second run
    const std::vector<std::string>* games;
  };
  const Row rows[] = {
      {"XML by name, then a plain run", F::kListXml, false, F::kAuto,
       {"-listinfo"}, &text_games},
      {"XML by name, then text by name", F::kListXml, false, F::kListInfo,
       {"-listinfo"}, &text_games},
      {"XML by name, then XML by name", F::kListXml, false, F::kListXml, {},
       &xml_games},
      // Saved without the question, it cannot tell that a plain run would
      // have come to XML.
      {"XML by name from an emulator without a text listing, then a plain "
       "run",
       F::kListXml, true, F::kAuto, {"-listinfo", "-listxml"},
       &xml_games},
      {"XML after a refusal, then a plain run", F::kAuto, true, F::kAuto, {},
       &xml_games},
      {"XML after a refusal, then XML by name", F::kAuto, true, F::kListXml,
       {}, &xml_games},
      {"text, then text by name", F::kAuto, false, F::kListInfo, {},
       &text_games},
      {"text, then XML by name", F::kAuto, false, F::kListXml,
       {"-listxml"}, &xml_games},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SavedListingRun t;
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
    asked.push_back("-showconfig");
    EXPECT_EQ(t.Asked(), asked);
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
    EXPECT_EQ(t.Asked(), std::vector<std::string>{"-showconfig"});
  }
}

// Any doubt asks the emulator again, with a note where the user may
// wonder, and saves its answer in place of the old one.
TEST(SavedListingRunTest, AnyDoubtAsksTheEmulatorAgain) {
  struct Doubt {
    const char* what;
    std::function<void(SavedListingRun&)> change;
    const char* note;  // "" for none
    bool saved_again = true;
  };
  const auto entry_bytes = [](SavedListingRun& t) -> std::string& {
    return t.disk_.files[t.Entry()];
  };
  const Doubt doubts[] = {
      {"the emulator file replaced",
       [](SavedListingRun& t) { t.disk_.files["/emu/mame"] = "a build"; },
       "has changed since its listing was saved"},
      {"another answer to -version (a wrapper's new target)",
       [](SavedListingRun& t) {
         t.runner_.capture_for["-version"] = Answer("0.252 (unknown)\n");
       },
       "has changed since its listing was saved"},
      {"a byte of the file changed",
       [&](SavedListingRun& t) {
         std::string& bytes = entry_bytes(t);
         bytes[bytes.size() - 12] ^= 1;
       },
       "is damaged"},
      {"the file cut short",
       [&](SavedListingRun& t) { entry_bytes(t).resize(60); },
       "is cut short"},
      {"another format version",
       [&](SavedListingRun& t) { entry_bytes(t)[10] = 9; },
       "written by another version of the tool"},
      {"the file of another emulator",
       [&](SavedListingRun& t) {
         SavedListingHead head;
         head.emulator = "/other/mame";
         entry_bytes(t) = EncodeSavedListing(head, SavedGameRecords());
       },
       "saved for another emulator"},
      {"--fresh-listing",
       [](SavedListingRun& t) { t.options_.fresh_listing = true; }, ""},
      {"saved by another version of the tool",
       [&](SavedListingRun& t) {
         SavedListingHead head;
         std::string_view records;
         std::int64_t games = 0;
         ASSERT_EQ(DecodeSavedListing(entry_bytes(t), &head, &records, &games),
                   SavedListingFault::kNone);
         head.identity = "0.1" + head.identity.substr(head.identity.find('\n'));
         SavedGameRecords none;
         entry_bytes(t) = EncodeSavedListing(head, none);
       },
       "was read by another version of this tool"},
      {"the folder now another user's",
       [](SavedListingRun& t) { t.disk_.others_folders.insert(kCache); },
       "neither read from a saved one nor saved", false},
      {"a text listing saved, XML asked for by name",
       [](SavedListingRun& t) {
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
    EXPECT_EQ(t.Asked().size(), 2u) << "the listing and the option list";
    EXPECT_EQ(t.Files("/emu/ini2"), t.Files("/emu/ini1"));
    if (*doubt.note == '\0') {
      EXPECT_EQ(t.host_.listing_notes, std::vector<std::string>{});
    } else {
      ASSERT_EQ(t.host_.listing_notes.size(), 1u);
      EXPECT_THAT(t.host_.listing_notes[0], HasSubstr(doubt.note));
    }
    // Asked again, it is saved again: the next run asks nothing.
    if (!doubt.saved_again) continue;
    t.options_.fresh_listing = false;
    ASSERT_EQ(t.Go("/emu/ini3").outcome, RunResult::Outcome::kCompleted);
    EXPECT_EQ(t.Asked(), std::vector<std::string>{"-showconfig"});
  }
}

// A listing that did not end well is never saved, and never replaces a
// good one; a folder that cannot be written leaves the run as it was.
TEST(SavedListingRunTest, OnlyAWholeListingIsSaved) {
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
         t.disk_.failing_writes.insert("/emu/ini2/beta.ini");
       },
       RunResult::Outcome::kFailed, ""},
      {"no answer to -version in time",
       [](SavedListingRun& t) {
         t.runner_.capture_for["-version"].timed_out = true;
       },
       RunResult::Outcome::kCompleted, "gave no answer to -version within"},
      {"a folder in the place of the file",
       [](SavedListingRun& t) {
         t.disk_.folders.insert(t.Entry());
       },
       RunResult::Outcome::kCompleted, "was not saved for the next run"},
      {"a folder of another user's",
       [](SavedListingRun& t) { t.disk_.others_folders.insert(kCache); },
       RunResult::Outcome::kCompleted,
       "neither read from a saved one nor saved for the next run: "
       "/home/user/.cache/quorvane-tool: the folder belongs to another user"},
  };
  for (const bool saved_before : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (saved_before ? ", over a saved one"
                                                       : ""));
      SavedListingRun t;
      std::string good;
      if (saved_before) {
        // A saved listing of an earlier build, still to be replaced.
        t.runner_.capture_for["-version"] = Answer("0.250\n");
        ASSERT_EQ(t.Go("/emu/ini1").outcome, RunResult::Outcome::kCompleted);
        good = t.disk_.files.at(t.Entry());
        t.runner_.capture_for["-version"] = Answer("0.251 (unknown)\n");
      }
      t.options_.fresh_listing = true;
      c.set(t);
      const RunResult run = t.Go("/emu/ini2");
      EXPECT_EQ(run.outcome, c.outcome) << run.message;
      if (saved_before) {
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
  struct Case {
    const char* what;
    std::function<void(SavedListingRun&)> set;
    KeySet again;    // the keys of a rerun whose option list fails
    bool noted;      // and a note says why they are classic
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
    t.options_.keys.reset();
    t.runner_.option_list = Answer("", 1);
    const RunResult again = t.Go("/emu/ini2");
    ASSERT_EQ(again.outcome, RunResult::Outcome::kCompleted);
    EXPECT_TRUE(again.saved_listing_at);
    EXPECT_EQ(t.Asked(), std::vector<std::string>{"-showconfig"});
    EXPECT_EQ(again.keys, c.again);
    EXPECT_EQ(again.keys_note.empty(), !c.noted) << again.keys_note;
  }
}

// A run removes what killed runs left in each folder it writes, and counts
// it: the ini folder and beside the emulator (not in a dry run, which
// writes neither), and the saved listings' folder, once it is found to be
// the user's own.
TEST(SavedListingRunTest, ARunRemovesWhatKilledRunsLeftWhereItWrites) {
  struct Case {
    const char* what;
    std::function<void(SavedListingRun&)> set;
    std::vector<std::string> cleaned;
    std::int64_t removed;
  };
  const std::string ini = "/emu/ini1";
  const Case cases[] = {
      {"a run", [](SavedListingRun&) {}, {ini, "/emu", kCache}, 7},
      {"a dry run", [](SavedListingRun& t) { t.options_.dry_run = true; },
       {kCache}, 4},
      {"a run from a listing file",
       [](SavedListingRun& t) {
         t.disk_.files["/lists/listing.txt"] = test::kThreeGameListing;
         t.options_.listing_path = "/lists/listing.txt";
       },
       {ini}, 2},
      {"a saved listings' folder of another user's",
       [](SavedListingRun& t) { t.disk_.others_folders.insert(kCache); },
       {ini, "/emu"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavedListingRun t;
    c.set(t);
    t.disk_.leftovers = {{ini, 2}, {"/emu", 1}, {kCache, 4}, {"/lists", 8}};
    const RunResult run = t.Go(ini);
    ASSERT_EQ(run.outcome, RunResult::Outcome::kCompleted) << run.message;
    EXPECT_EQ(t.disk_.cleaned, c.cleaned);
    EXPECT_EQ(run.summary.leftovers_removed, c.removed);
  }
}

// Two runs' worth of emulators beyond the limit: the oldest files go, the
// newest stay.
TEST(ListingCacheTest, KeepsTheNewestEmulatorsOnly) {
  FakeDisk disk;
  disk.folders = {"/", "/c"};
  ListingCache cache(disk, "/c/saved");
  std::vector<std::string> emulators;
  for (std::size_t i = 0; i < kMaxSavedEmulators + 2; ++i) {
    SavedListingHead head;
    head.emulator = "/emu" + std::to_string(i) + "/mame";
    head.identity = "build " + std::to_string(i);
    std::string error;
    ASSERT_TRUE(cache.Save(head, SavedGameRecords(), &error)) << error;
    emulators.push_back(head.emulator);
  }
  // The first one saved anew counts as new.
  SavedListingHead head;
  head.emulator = emulators[2];
  head.identity = "build 2";
  std::string error;
  ASSERT_TRUE(cache.Save(head, SavedGameRecords(), &error));
  for (std::size_t i = 0; i < emulators.size(); ++i) {
    const bool kept = i == 2 || i + kMaxSavedEmulators - 1 >= emulators.size();
    EXPECT_EQ(cache.Load(emulators[i], "build " + std::to_string(i)).found,
              kept ? LoadedListing::Found::kUsable : LoadedListing::Found::kNone)
        << emulators[i];
  }
  EXPECT_EQ(disk.FilesUnder("/c/saved/").size(), kMaxSavedEmulators);
}

}  // namespace
}  // namespace qv
