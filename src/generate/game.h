#pragma once
// A game as a listing delivers it to the matcher and the writer.

#include <cstdint>
#include <string>

namespace qv {

struct Game {
  std::string name;  // lower-cased
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool vertical = false;
};

// What the host of a listing reader offers while it reads.
class ReadHost {
 public:
  virtual ~ReadHost() = default;
  virtual void SetStatus(const std::string& text) = 0;
  // Lets the user interface handle what is waiting.
  virtual void Pump() = 0;
  virtual void Sleep(int milliseconds) = 0;
  virtual bool StopRequested() = 0;
};

enum class NextResult { kGame, kEnd, kStopped };

// Delivers the games of a listing one at a time.
class GameSource {
 public:
  virtual ~GameSource() = default;
  // Reads up to the next game. Raises ReadError on a read failure.
  virtual NextResult Next(Game& game) = 0;
  // Bytes read so far and the total when known (-1 otherwise), for progress.
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t SizeHint() const = 0;
};

}  // namespace qv
