// What every system's disk does alike, run against the real disk of the
// system at hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct EditCase {
  const char* what;
  // Another program's edit of the file, between its reading and its
  // replacement; none for a file left as it was read.
  std::function<void(const std::string&)> edit;
  bool gone = false;  // the edit takes the file away
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }

class ReplaceFileTest : public ::testing::TestWithParam<EditCase> {};

// A file is replaced only while it is still the one read: an edit made in
// between is never lost, whatever it changed.
TEST_P(ReplaceFileTest, ReplacesOnlyTheFileThatWasRead) {
  const EditCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.Join("sf2.ini");
  test::WriteFileBytes(path, "old\n");
  std::unique_ptr<Disk> disk = MakeRealDisk();
  std::string bytes;
  std::string error;
  FileStamp stamp;
  ASSERT_EQ(disk->ReadExistingFile(path, 100, &bytes, &error, &stamp),
            ExistingFile::kFile)
      << error;
  if (c.edit) c.edit(path);
  const std::string before = c.gone ? "" : test::ReadFileBytes(path);
  EXPECT_EQ(disk->ReplaceFileAtomically(path, "tool\n", stamp, &error),
            c.edit ? Replaced::kChanged : Replaced::kPlaced)
      << error;
  if (!c.edit) {
    EXPECT_EQ(test::ReadFileBytes(path), "tool\n");
  } else if (!c.gone) {
    EXPECT_EQ(test::ReadFileBytes(path), before);
  }
  // No temporary file is left beside it.
  EXPECT_EQ(dir.Names().size(), c.gone ? 0u : 1u);

  // In a group too, where the files ahead of it and after it are written.
  if (c.gone) return;
  test::WriteFileBytes(path, "old\n");
  ASSERT_EQ(disk->ReadExistingFile(path, 100, &bytes, &error, &stamp),
            ExistingFile::kFile);
  if (c.edit) c.edit(path);
  const std::string edited = test::ReadFileBytes(path);
  const GroupWritten group = disk->WriteFilesAtomically(
      {FileWrite{dir.Join("a.ini"), "a\n"}, FileWrite{path, "tool\n", &stamp},
       FileWrite{dir.Join("c.ini"), "c\n"}});
  EXPECT_FALSE(group.failed) << group.error;
  EXPECT_EQ(group.placed, 3u);
  EXPECT_EQ(group.changed,
            c.edit ? std::vector<std::size_t>{1} : std::vector<std::size_t>{});
  EXPECT_EQ(test::ReadFileBytes(path), c.edit ? edited : "tool\n");
  EXPECT_EQ(test::ReadFileBytes(dir.Join("c.ini")), "c\n");
  EXPECT_EQ(dir.Names().size(), 3u);
}

// A file is removed only while it is still the one read, as it is
// replaced.
TEST_P(ReplaceFileTest, RemovesOnlyTheFileThatWasRead) {
  const EditCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.Join("sf2.ini");
  test::WriteFileBytes(path, "old\n");
  test::WriteFileBytes(dir.Join("other.ini"), "other\n");
  std::unique_ptr<Disk> disk = MakeRealDisk();
  std::string bytes;
  std::string error;
  FileStamp stamp;
  ASSERT_EQ(disk->ReadExistingFile(path, 100, &bytes, &error, &stamp),
            ExistingFile::kFile)
      << error;
  if (c.edit) c.edit(path);
  const std::string before = c.gone ? "" : test::ReadFileBytes(path);
  EXPECT_EQ(disk->RemoveUnchangedFile(path, stamp, &error),
            c.edit ? Replaced::kChanged : Replaced::kPlaced)
      << error;
  EXPECT_TRUE(disk->FlushFolder(dir.path(), &error)) << error;
  if (c.edit && !c.gone) {
    EXPECT_EQ(test::ReadFileBytes(path), before);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"other.ini", "sf2.ini"}));
  } else {
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"other.ini"});
  }
  EXPECT_EQ(test::ReadFileBytes(dir.Join("other.ini")), "other\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceFileTest,
    ::testing::Values(
        EditCase{"Unchanged", nullptr},
        EditCase{"Appended",
                 [](const std::string& p) {
                   test::WriteFileBytes(p, "old\nnew line\n");
                 }},
        EditCase{"SameSizeLaterTime",
                 [](const std::string& p) {
                   const auto then = fs::last_write_time(p);
                   test::WriteFileBytes(p, "OLD\n");
                   fs::last_write_time(p, then + std::chrono::seconds(2));
                 }},
        EditCase{"ReplacedByAnotherFile",
                 [](const std::string& p) {
                   test::WriteFileBytes(p + ".new", "old\n");
                   fs::rename(p + ".new", p);
                 }},
        EditCase{"Removed", [](const std::string& p) { fs::remove(p); }, true}),
    [](const ::testing::TestParamInfo<EditCase>& info) {
      return std::string(info.param.what);
    });

// A file the tool keeps for itself: read whatever its permissions say, and
// replaced, whatever goes by its name, but a folder.
struct OwnFileCase {
  const char* what;
  // Makes what goes by the name before.
  std::function<void(const std::string&)> make;
  ExistingFile read;  // what ReadOwnFile finds
  std::string bytes;  // with kFile
  bool replaced;
};

void PrintTo(const OwnFileCase& c, std::ostream* os) { *os << c.what; }

class OwnFileTest : public ::testing::TestWithParam<OwnFileCase> {};

TEST_P(OwnFileTest, IsReadWhateverItsModeAndReplacedButForAFolder) {
  const OwnFileCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.Join("listing-1.bin");
  if (c.make) c.make(path);
  std::unique_ptr<Disk> disk = MakeRealDisk();
  std::string bytes;
  std::string error;
  EXPECT_EQ(disk->ReadOwnFile(path, 100, &bytes, &error), c.read) << error;
  if (c.read == ExistingFile::kFile) {
    EXPECT_EQ(bytes, c.bytes);
  }

  error.clear();
  EXPECT_EQ(disk->WriteOwnFile(path, "saved\n", &error), c.replaced) << error;
  if (c.replaced) {
    EXPECT_EQ(test::ReadFileBytes(path), "saved\n");
    // Its own file, which the next run reads again.
    EXPECT_EQ(disk->ReadOwnFile(path, 100, &bytes, &error),
              ExistingFile::kFile);
  } else {
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(fs::path(path)));
  }
  // No temporary file is left beside it.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"listing-1.bin"});
}

// Takes every write permission away: on Windows, the read-only attribute.
void MakeReadOnly(const std::string& path) {
  fs::permissions(
      fs::path(path),
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
      fs::perm_options::remove);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OwnFileTest,
    ::testing::Values(OwnFileCase{"Nothing", nullptr, ExistingFile::kNone, "",
                                  true},
                      OwnFileCase{"AFile",
                                  [](const std::string& p) {
                                    test::WriteFileBytes(p, "old\n");
                                  },
                                  ExistingFile::kFile, "old\n", true},
                      OwnFileCase{"AReadOnlyFile",
                                  [](const std::string& p) {
                                    test::WriteFileBytes(p, "old\n");
                                    MakeReadOnly(p);
                                  },
                                  ExistingFile::kFile, "old\n", true},
                      OwnFileCase{"AFolder",
                                  [](const std::string& p) {
                                    fs::create_directory(fs::path(p));
                                  },
                                  ExistingFile::kFolder, "", false}),
    [](const ::testing::TestParamInfo<OwnFileCase>& info) {
      return std::string(info.param.what);
    });

// A read-only game INI file stays the owner's: neither read nor replaced.
TEST(OwnFileTest, AnOwnersReadOnlyFileIsStillKept) {
  test::TempDir dir;
  const std::string path = dir.Join("sf2.ini");
  test::WriteFileBytes(path, "old\n");
  MakeReadOnly(path);
  std::unique_ptr<Disk> disk = MakeRealDisk();
  std::string bytes;
  std::string error;
  EXPECT_EQ(disk->ReadExistingFile(path, 100, &bytes, &error),
            ExistingFile::kReadOnly);
  EXPECT_FALSE(disk->WriteFileAtomically(path, "new\n", &error));
  EXPECT_EQ(test::ReadFileBytes(path), "old\n");
  fs::permissions(fs::path(path), fs::perms::owner_write,
                  fs::perm_options::add);
}

}  // namespace
}  // namespace qv
