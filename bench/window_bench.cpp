// Times how long the Qt window leaves its events waiting during a run of a
// large listing from the tests' stand-in emulator, over an ini folder whose
// files all change: the longest time between two turns of its event loop
// (what a click on About waits at most), over the whole run and from the
// start of the flush that ends the run until the box that ends it; and how
// long that flush took (what a window that flushed on its own thread would
// stay frozen for). The window is drawn off-screen. With "busy", another
// program keeps writing to the same disk meanwhile, 64 MB at a time that
// it never flushes, so that the flush also has its data to put on disk;
// with "slow", the flush takes 2 seconds more, as on a slow disk.
//
//   window_bench [GAMES] [ROUNDS] [busy|slow]
//   (default 20000 games, 3 rounds)

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/event_wait.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "platform/disk.h"
#include "platform/forwarding_disk.h"
#include "platform/process.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The system's disk, with when its flushes began and ended; `slower` is
// added to each flush.
class TimedFlushDisk : public qv::ForwardingDisk {
 public:
  explicit TimedFlushDisk(Clock::duration slower)
      : ForwardingDisk(qv::MakeRealDisk()), slower_(slower) {}

  bool FlushFolder(const std::string& folder, std::string* error) override {
    flush_start_ = Clock::now().time_since_epoch().count();
    std::this_thread::sleep_for(slower_);
    const bool flushed = ForwardingDisk::FlushFolder(folder, error);
    flush_end_ = Clock::now().time_since_epoch().count();
    return flushed;
  }
  Clock::time_point flush_start() const {
    return Clock::time_point(Clock::duration(flush_start_.load()));
  }
  Clock::time_point flush_end() const {
    return Clock::time_point(Clock::duration(flush_end_.load()));
  }

 private:
  const Clock::duration slower_;
  std::atomic<Clock::rep> flush_start_{0};
  std::atomic<Clock::rep> flush_end_{0};
};

// Answers each box at once, noting when the first came and what it said.
class NotedBoxes : public qv::MessageBoxes {
 public:
  void Show(QWidget*, const qv::BoxRequest& request) override {
    if (!shown) {
      shown = true;
      at = Clock::now();
      text = request.text;
    }
  }
  bool shown = false;
  Clock::time_point at;
  QString text;
};

// The turns of the event loop, from a timer that asks for one every
// millisecond: the longest wait between two, and where it ended.
struct Gap {
  Clock::duration longest{};
  Clock::time_point ended;
};

bool WriteText(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Listing(int games) {
  struct Screen {
    int width, height;
    bool vertical;
  };
  // No 256 x 264 game: its box would hold the run up.
  const Screen screens[] = {
      {224, 288, true},  {256, 224, false}, {320, 240, false},
      {384, 224, false}, {240, 320, true},  {640, 480, false},
      {512, 448, false}, {304, 224, false}, {400, 256, false},
      {288, 224, true},  {800, 600, false}};
  QByteArray listing;
  for (int i = 0; i < games; ++i) {
    const Screen& s = screens[i % std::size(screens)];
    listing += "game (\n\tname g" + QByteArray::number(100000 + i) +
               "\n\tdescription \"Game " + QByteArray::number(i) +
               "\"\n\tvideo ( screen raster orientation " +
               (s.vertical ? "vertical" : "horizontal") + " x " +
               QByteArray::number(s.width) + " y " +
               QByteArray::number(s.height) +
               " aspectx 4 aspecty 3 freq 60 )\n)\n\n";
  }
  return listing;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string disk_kind = argc > 3 ? argv[3] : "";
  const bool busy = disk_kind == "busy";
  const bool slow = disk_kind == "slow";
  if (games <= 0 || rounds <= 0 || (argc > 3 && !busy && !slow)) {
    std::fputs("usage: window_bench [GAMES] [ROUNDS] [busy|slow]\n", stderr);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  QTemporaryDir work;
  const QDir folder(work.path());
  folder.mkpath("bin");
  folder.mkpath("emu/ini");
  const QString emulator = folder.filePath("emu/mame");
  if (!QFile::copy(QStringLiteral(QV_SOURCE_DIR "/data/DaviriRUR.txt"),
                   folder.filePath("bin/DaviriRUR.txt")) ||
      !QFile::copy(QStringLiteral(QV_BIN_DIR "/fake_emulator"), emulator) ||
      !WriteText(folder.filePath("listing.txt"), Listing(games)) ||
      !WriteText(emulator + ".script",
                 "-listinfo out " +
                     QFile::encodeName(folder.filePath("listing.txt")) +
                     "\n")) {
    std::fputs("window_bench: cannot set up the stand-in emulator\n", stderr);
    return 1;
  }
  std::printf("games: %d, every file changes%s\n", games,
              busy   ? ", another program writing meanwhile"
              : slow ? ", each flush 2 s slower"
                     : "");
  // The other program: rewrites its file, 64 MB, over and over.
  std::atomic<bool> writing{busy};
  std::thread other([&] {
    const std::string block(1 << 20, 'x');
    const std::string path =
        QFile::encodeName(folder.filePath("other.bin")).toStdString();
    while (writing) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      for (int i = 0; i < 64 && writing; ++i) out << block;
      out.close();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  for (int round = 1; round <= rounds; ++round) {
    // Files that the run replaces, all of them on disk before it starts.
    for (int i = 0; i < games; ++i) {
      WriteText(
          folder.filePath("emu/ini/g" + QString::number(100000 + i) + ".ini"),
          "old " + QByteArray::number(round) + "\r\n");
    }
    sync();

    TimedFlushDisk disk(slow ? std::chrono::seconds(2) : Clock::duration{});
    const auto runner = qv::MakeRealProcessRunner();
    NotedBoxes boxes;
    qv::WindowServices services;
    services.disk = &disk;
    services.runner = runner.get();
    services.message_boxes = &boxes;
    services.program_folder = [&] {
      return QFile::encodeName(folder.filePath("bin")).toStdString();
    };
    services.sleep = [](int milliseconds, const std::function<bool()>& done) {
      qv::HandleEventsUntil(done, milliseconds);
    };
    qv::Application owner;
    qv::TMain window(owner, services);
    window.SetEmulatorPath(emulator);
    window.show();
    QApplication::processEvents();

    Gap whole;
    Gap end;
    Clock::time_point last = Clock::now();
    QTimer turns;
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
      const Clock::time_point now = Clock::now();
      const Clock::duration gap = now - last;
      last = now;
      if (gap > whole.longest) whole = {gap, now};
      // From the flush's start on, until the box.
      const Clock::time_point flush = disk.flush_start();
      if (!boxes.shown && flush.time_since_epoch().count() != 0 &&
          now > flush && gap > end.longest) {
        end = {gap, now};
      }
    });
    const Clock::time_point start = Clock::now();
    turns.start();
    window.findChild<QPushButton*>("Command1")->click();
    turns.stop();
    const Clock::time_point done = Clock::now();
    // A box held up by the window (one that flushed on its own thread)
    // came after the flush's whole length: that wait counts too.
    if (boxes.shown && boxes.at - last > end.longest &&
        disk.flush_start() < boxes.at) {
      end = {boxes.at - std::max(last, disk.flush_start()), boxes.at};
    }

    if (!boxes.text.startsWith("Completed!!")) {
      std::fprintf(stderr, "window_bench: the run ended with \"%s\"\n",
                   qPrintable(boxes.text));
      writing = false;
      other.join();
      return 1;
    }
    std::printf(
        "round %d: run %.2f s; flush %.3f s (ended %.2f s before the box); "
        "longest wait for the window: %.3f s over the run (at %.2f s), "
        "%.3f s from the flush's start to the box\n",
        round, Seconds(done - start),
        Seconds(disk.flush_end() - disk.flush_start()),
        Seconds(boxes.at - disk.flush_end()), Seconds(whole.longest),
        Seconds(whole.ended - start), Seconds(end.longest));
  }
  writing = false;
  other.join();
  return 0;
}
