#pragma once
// What the main window uses of the world outside it. The program hands it
// the real ones; tests hand it fakes where they need to answer or watch.

#include <functional>
#include <string>

#include "generate/run.h"

namespace qv {

class Disk;
class FilePicker;
class MessageBoxes;
class ProcessRunner;

struct WindowServices {
  Disk* disk = nullptr;
  ProcessRunner* runner = nullptr;
  FilePicker* file_picker = nullptr;
  MessageBoxes* message_boxes = nullptr;
  // The folder of the running executable, where the catalogue lies.
  std::function<std::string()> program_folder;
  // Where emulator listings are saved between runs; none when empty.
  std::function<std::string()> listing_cache;
  // What a run takes from the system around it; a run's defaults when
  // empty.
  std::function<Surroundings()> surroundings;
  // Waits `milliseconds` while the window's events are handled; returns
  // sooner once `done` holds.
  std::function<void(int milliseconds, const std::function<bool()>& done)>
      sleep;
  // Takes any stop signal already sent to the program; the close it asks
  // for is then waiting among the window's events. May be empty.
  std::function<void()> settle_stop;
};

}  // namespace qv
