/*
 * Builds the text of one game's INI file and the path it goes to, and decides which game names can
 * serve as file names. For the text, the key set's row table gives the order and kind of each
 * value, while KeysWritten decides which of those rows appear. GameIniPath joins whatever name it
 * is given, so IsSafeGameName has to be asked before its result is used as a file.
 */
#include "generate/ini_format.h"

#include "generate/game_keys.h"
#include "platform/paths.h"
#include "platform/video_method.h"
#include "text/ascii.h"

namespace qv {

std::string FormatGameIni(std::string_view game_name, bool stretch,
                          std::int32_t width, std::int32_t height,
                          const IniOptions& options) {
  const std::string_view dash = options.add_dashes ? "-" : "";
  const GameKeys written = KeysWritten(options.keys, stretch, options.d3d);
  std::string out;
  out.reserve(160 + game_name.size());
  out.append("## ").append(game_name).append(" ##\r\n");
  out.append("\r\n");
  // The file follows the table's order, not the set's. Classic keys with stretch but no Direct3D
  // leave hwstretch, effect and resolution, so the file has five lines with the heading and the
  // empty line.
  for (const GameKeyRow& row : GameKeyRows(options.keys)) {
    if (!written.Has(row.key)) continue;
    out.append(dash).append(row.name).append(" ");
    switch (row.value) {
      case KeyValue::kFixed:
        out.append(row.fixed);
        break;
      case KeyValue::kStretchFlag:
        out.append(stretch ? "1" : "0");
        break;
      case KeyValue::kVideoMethod:
        out.append(AcceleratedVideoMethod());
        break;
      case KeyValue::kSize:
        out.append(std::to_string(width))
            .append("x")
            .append(std::to_string(height));
        break;
    }
    out.append("\r\n");
  }
  return out;
}

namespace {

// A name that Windows takes for a device, whatever extension follows it:
// CON, PRN, AUX, NUL, the console's CONIN$ and CONOUT$, COM1-COM9 and
// LPT1-LPT9 (also with a superscript 1, 2 or 3), in any case, with spaces
// before the extension ignored.
bool IsWindowsDeviceName(std::string_view name) {
  // Cutting at the first dot makes "nul.tar.gz" count as "nul"; a name without a dot stays whole.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
    if (EqualsIgnoringAsciiCase(base, device)) return true;
  }
  if (base.size() < 4) return false;
  const std::string_view head = base.substr(0, 3);
  if (!EqualsIgnoringAsciiCase(head, "com") &&
      !EqualsIgnoringAsciiCase(head, "lpt")) {
    return false;
  }
  const std::string_view number = base.substr(3);
  // "com10" leaves "10", which is neither one digit nor a superscript (two bytes each in UTF-8),
  // so it passes.
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

bool IsSafeGameName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Windows drops a trailing dot or space from a name.
  if (name.back() == '.' || name.back() == ' ') return false;
  if (IsWindowsDeviceName(name)) return false;
  if (name.size() > kMaxGameNameLength) return false;
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and be refused as control
    // characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return false;
    switch (c) {
      case '/':
      case '\\':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        return false;
      default:
        break;
    }
  }
  return true;
}

std::string GameIniPath(const std::string& ini_folder,
                        std::string_view game_name) {
  std::string path = JoinPath(ini_folder, game_name);
  path += ".ini";
  return path;
}

}  // namespace qv
