#include "generate/ini_writer.h"

#include "generate/game_file.h"
#include "platform/paths.h"
#include "platform/video_method.h"

namespace qv {
namespace {

void AddLine(std::string& out, std::string_view prefix, std::string_view text) {
  out.append(prefix);
  out.append(text);
  out.append("\r\n");
}

}  // namespace

std::string FormatGameIni(std::string_view game_name, bool stretch,
                          std::int32_t width, std::int32_t height,
                          const IniOptions& options) {
  const std::string_view dash = options.add_dashes ? "-" : "";
  std::string out;
  out.reserve(160 + game_name.size());
  out.append("## ").append(game_name).append(" ##\r\n");
  out.append("\r\n");
  if (options.keys == KeySet::kCurrent) {
    AddLine(out, dash, "switchres 1");
    AddLine(out, dash, stretch ? "unevenstretch 1" : "unevenstretch 0");
    if (stretch) {
      AddLine(out, dash, "filter 0");
      if (options.d3d) {
        AddLine(out, dash, std::string("video ") + AcceleratedVideoMethod());
      }
    }
  } else {
    AddLine(out, dash, stretch ? "hwstretch 1" : "hwstretch 0");
    if (stretch) {
      AddLine(out, dash, "effect sharp");
      if (options.d3d) {
        AddLine(out, dash, "direct3d 1");
        AddLine(out, dash, "d3dfilter none");
        AddLine(out, dash, "d3deffect sharp");
      }
    }
  }
  AddLine(out, dash,
          "resolution " + std::to_string(width) + "x" + std::to_string(height));
  return out;
}

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// A name that Windows takes for a device, whatever extension follows it:
// CON, PRN, AUX, NUL, the console's CONIN$ and CONOUT$, COM1-COM9 and
// LPT1-LPT9 (also with a superscript 1, 2 or 3), in any case, with spaces
// before the extension ignored.
bool IsWindowsDeviceName(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const char* device :
       {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
    if (EqualsIgnoringCase(base, device)) return true;
  }
  if (base.size() < 4) return false;
  const std::string_view head = base.substr(0, 3);
  if (!EqualsIgnoringCase(head, "com") && !EqualsIgnoringCase(head, "lpt")) {
    return false;
  }
  const std::string_view number = base.substr(3);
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
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return false;
    switch (c) {
      case '/': case '\\': case ':': case '*': case '?':
      case '"': case '<': case '>': case '|':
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

bool WriteGameIni(Disk& disk, const std::string& ini_folder,
                  std::string_view game_name, bool stretch, std::int32_t width,
                  std::int32_t height, const IniOptions& options,
                  WriteOutcome* outcome, std::string* error) {
  GameFileResult result;
  const bool done = UpdateGameIni(
      disk, GameIniPath(ini_folder, game_name), game_name,
      FormatGameIni(game_name, stretch, width, height, options), options,
      /*dry_run=*/false, &result, error);
  *outcome = result.outcome;
  return done;
}

}  // namespace qv
