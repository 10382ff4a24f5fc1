// Times the XML listing reader on a large listing and reports peak memory.
//
//   xml_bench              a 250 MB listing made on the fly by repeating the
//                          test fixture's machines, then, when the emulator
//                          is installed, its own -listxml output
//   xml_bench FILE         an XML listing already on disk
//   xml_bench --mb N       the made-up listing at N MB instead of 250
//   xml_bench --token-mb N listings whose one machine holds a single token
//                          of N MB (an attribute value, then a comment)
//                          instead of the above

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "generate/game.h"
#include "generate/xml_listing.h"
#include "platform/byte_source.h"

namespace fs = std::filesystem;

namespace {

// Pulls a listing through the reader one machine at a time and divides the bytes passed by the
// clock time and the processor time spent. Three interchangeable byte sources feed the same
// measuring routine: one loops over fixture text, one reads a descriptor, one synthesises a single
// long token. Each source keeps its own read position and cannot be rewound, so each measurement
// needs a fresh one. The main function picks the sources, with a token size taking precedence over
// a file name, and a file name over the made-up listing.
constexpr const char* kEmulator = "/usr/games/mame";

// Satisfies the reader's host interface at no cost, so that the timing holds no status drawing or
// event handling. Sleep returns at once, and StopRequested stays false so that the host never asks
// for an early end.
class QuietHost : public qv::ReadHost {
 public:
  void SetStatus(const std::string&) override {}
  void Pump() override {}
  void Sleep(int) override {}
  bool StopRequested() override { return false; }
};

// The fixture's machines over and over, between the fixture's own head and
// tail, made while it is read so that the listing itself takes no memory.
class RepeatedSource : public qv::ByteSource {
 public:
  // The body runs from the first "<machine" to the last "</mame>", so it keeps the white space
  // between machines and its copies join up as well-formed XML.
  RepeatedSource(const std::string& fixture, std::int64_t bytes) {
    const std::size_t body = fixture.find("<machine");
    const std::size_t tail = fixture.rfind("</mame>");
    if (body == std::string::npos || tail == std::string::npos) {
      std::fprintf(stderr, "the fixture has no machines\n");
      std::exit(1);
    }
    head_ = fixture.substr(0, body);
    body_ = fixture.substr(body, tail - body);
    tail_ = fixture.substr(tail);
    // Rounds down to whole copies, but makes at least one: with a 40,000-byte body, 250,000,000
    // bytes give 6,250 copies, and 0 bytes still give 1. Head and tail come on top of that.
    repeats_ = std::max<std::int64_t>(
        1, bytes / static_cast<std::int64_t>(body_.size()));
  }

  // Fills the buffer completely, crossing from part to part as needed, so a short count comes only
  // at the end of the listing and 0 after it. The position is kept in part_, at_ and repeated_
  // between calls.
  std::ptrdiff_t Read(char* buffer, std::size_t size, std::string*) override {
    std::size_t done = 0;
    while (done < size) {
      const std::string* part;
      if (part_ == 0) {
        part = &head_;
      } else if (part_ == 1) {
        part = &body_;
      } else if (part_ == 2) {
        part = &tail_;
      } else {
        break;
      }
      const std::size_t count = std::min(size - done, part->size() - at_);
      std::memcpy(buffer + done, part->data() + at_, count);
      done += count;
      at_ += count;
      if (at_ == part->size()) {
        at_ = 0;
        // Only the body is counted: with repeats_ at 3, its first two endings leave part_ at 1 and
        // the third moves on to the tail. Head and tail advance at once, and part_ 3 means that
        // nothing is left.
        if (part_ != 1 || ++repeated_ == repeats_) ++part_;
      }
    }
    return static_cast<std::ptrdiff_t>(done);
  }

  std::int64_t SizeHint() const override {
    return static_cast<std::int64_t>(head_.size() + tail_.size()) +
           repeats_ * static_cast<std::int64_t>(body_.size());
  }

 private:
  std::string head_, body_, tail_;
  std::int64_t repeats_ = 0;
  std::int64_t repeated_ = 0;
  int part_ = 0;
  std::size_t at_ = 0;
};

// Owns its descriptor from construction to destruction. A failed open ends the program, so the
// other methods can rely on a valid descriptor.
class FileSource : public qv::ByteSource {
 public:
  explicit FileSource(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY)) {
    if (fd_ < 0) {
      std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(),
                   std::strerror(errno));
      std::exit(1);
    }
  }
  ~FileSource() override { ::close(fd_); }
  std::ptrdiff_t Read(char* buffer, std::size_t size,
                      std::string* error) override {
    // May return fewer bytes than asked for; 0 is the end of the file, and a negative count comes
    // with the system's message in *error.
    const ssize_t count = ::read(fd_, buffer, size);
    if (count < 0) *error = std::strerror(errno);
    return count;
  }
  std::int64_t SizeHint() const override {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 ? info.st_size : -1;
  }

 private:
  int fd_;
};

// A listing whose one machine carries a single huge token: `head`, then
// `bytes` copies of `fill`, then `tail`, made while it is read.
class HugeTokenSource : public qv::ByteSource {
 public:
  HugeTokenSource(std::string head, char fill, std::int64_t bytes,
                  std::string tail)
      : head_(std::move(head)),
        fill_(fill),
        bytes_(bytes),
        tail_(std::move(tail)) {}

  std::ptrdiff_t Read(char* buffer, std::size_t size, std::string*) override {
    std::size_t done = 0;
    // at_ is one offset over all three pieces. With a 60-byte head, 1,000 fill bytes and a
    // 256-byte buffer, the first call copies 60 bytes of head and sets 196 of fill; the fifth
    // starts at 1,024, sets the last 36 and goes on into the tail.
    while (done < size && at_ < SizeHint()) {
      const std::int64_t head = static_cast<std::int64_t>(head_.size());
      std::size_t count;
      if (at_ < head) {
        count = std::min(size - done, static_cast<std::size_t>(head - at_));
        std::memcpy(buffer + done, head_.data() + at_, count);
      } else if (at_ < head + bytes_) {
        count = std::min(size - done,
                         static_cast<std::size_t>(head + bytes_ - at_));
        std::memset(buffer + done, fill_, count);
      } else {
        const std::size_t from = static_cast<std::size_t>(at_ - head - bytes_);
        count = std::min(size - done, tail_.size() - from);
        std::memcpy(buffer + done, tail_.data() + from, count);
      }
      done += count;
      at_ += static_cast<std::int64_t>(count);
    }
    return static_cast<std::ptrdiff_t>(done);
  }

  std::int64_t SizeHint() const override {
    return static_cast<std::int64_t>(head_.size() + tail_.size()) + bytes_;
  }

 private:
  std::string head_;
  char fill_;
  std::int64_t bytes_;
  std::string tail_;
  std::int64_t at_ = 0;
};

// The system keeps this as a high-water mark that never falls, so a later measurement in the same
// process starts from the peak of the earlier ones. Linux gives it in kilobytes.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Processor time of this process, which a busy shared machine disturbs less
// than the time on the clock.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  // Kernel time is included because reading a file is spent largely there. The sum runs from the
  // start of the process, so only the difference between two calls is useful.
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Measure(const char* what, qv::ByteSource& source) {
  // Taken before the reader exists, so that the reader's own buffers count towards the growth.
  const long peak_before = PeakKilobytes();
  QuietHost host;
  qv::XmlListingReader reader(source, host);
  qv::Game game;
  long games = 0, vertical = 0;
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = CpuSeconds();
  // One Game object serves every call. Any result other than a game ends the loop, not just the
  // end of the listing.
  while (reader.Next(game) == qv::NextResult::kGame) {
    ++games;
    if (game.vertical) ++vertical;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  const double cpu_seconds = CpuSeconds() - cpu_start;
  // Decimal megabytes, to match the sizes asked for on the command line; the memory figures below
  // divide kilobytes by 1,024 instead.
  const double mb = static_cast<double>(reader.Position()) / 1e6;
  std::printf(
      "%s: %.1f MB, %ld games (%ld vertical) in %.2f s = %.0f MB/s "
      "(%.0f MB per processor second); "
      "peak memory %.1f MB before, %.1f MB after\n",
      what, mb, games, vertical, seconds, mb / seconds, mb / cpu_seconds,
      static_cast<double>(peak_before) / 1024.0,
      static_cast<double>(PeakKilobytes()) / 1024.0);
}

// A file that cannot be opened gives an empty string, which RepeatedSource then rejects for having
// no machines.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t megabytes = 250;
  std::int64_t token_megabytes = 0;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    // An option in last place, with no value after it, falls through and is taken as a file name.
    if (std::strcmp(argv[i], "--mb") == 0 && i + 1 < argc) {
      megabytes = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--token-mb") == 0 && i + 1 < argc) {
      token_megabytes = std::atoll(argv[++i]);
    } else {
      file = argv[i];
    }
  }

  try {
    if (token_megabytes > 0) {
      const std::int64_t bytes = token_megabytes * 1000 * 1000;
      const std::string head =
          "<?xml version=\"1.0\"?>\n<mame build=\"bench\">\n";
      // Shared by both listings: each tail first closes its own token, then adds this display and
      // the closing tags, so the huge token sits inside a complete machine.
      const std::string machine =
          "\t<display type=\"raster\" width=\"320\" height=\"240\"/>\n"
          "</machine>\n</mame>\n";
      HugeTokenSource attribute(head + "<machine name=\"huge\" sourcefile=\"",
                                'x', bytes, "\">\n" + machine);
      const std::string what = std::to_string(token_megabytes) + " MB ";
      Measure((what + "attribute value").c_str(), attribute);
      HugeTokenSource comment(head + "<machine name=\"huge\">\n<!--", 'x',
                              bytes, "-->\n" + machine);
      Measure((what + "comment").c_str(), comment);
      return 0;
    }
    if (!file.empty()) {
      FileSource source(file);
      Measure(file.c_str(), source);
      return 0;
    }

    const std::string fixture = ReadWhole(std::string(QV_SOURCE_DIR) +
                                          "/tests/fixtures/listxml_small.xml");
    RepeatedSource repeated(fixture, megabytes * 1000 * 1000);
    Measure("fixture repeated", repeated);

    if (fs::exists(kEmulator)) {
      // The process number keeps two benchmarks running at once from writing the same file.
      const fs::path listing =
          fs::temp_directory_path() /
          ("xml_bench_" + std::to_string(::getpid()) + ".xml");
      const std::string command =
          std::string(kEmulator) + " -listxml > '" + listing.string() + "'";
      // The emulator finishes before measuring starts, so its own time and memory stay out of the
      // figures.
      if (std::system(command.c_str()) == 0) {
        {
          // The inner block closes the file before it is removed below. The removal also follows a
          // failed command, since the shell creates the output file before the emulator runs.
          FileSource source(listing.string());
          Measure("emulator -listxml", source);
        }
      } else {
        std::printf("%s -listxml failed; its listing is not measured\n",
                    kEmulator);
      }
      fs::remove(listing);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xml_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
