#include "generate/ini_writer.h"

#include "platform/disk.h"
#include "platform/paths.h"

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
  AddLine(out, dash, stretch ? "hwstretch 1" : "hwstretch 0");
  if (stretch) {
    AddLine(out, dash, "effect sharp");
    if (options.d3d) {
      AddLine(out, dash, "direct3d 1");
      AddLine(out, dash, "d3dfilter none");
      AddLine(out, dash, "d3deffect sharp");
    }
  }
  AddLine(out, dash,
          "resolution " + std::to_string(width) + "x" + std::to_string(height));
  return out;
}

bool IsSafeGameName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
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

bool WriteGameIni(Disk& disk, const std::string& ini_folder,
                  std::string_view game_name, bool stretch, std::int32_t width,
                  std::int32_t height, const IniOptions& options,
                  WriteOutcome* outcome, std::string* error) {
  std::string path = JoinPath(ini_folder, game_name);
  path += ".ini";
  if (!options.overwrite && disk.FileExists(path)) {
    *outcome = WriteOutcome::kLeftAlone;
    return true;
  }
  std::string why;
  if (!disk.WriteFileAtomically(
          path, FormatGameIni(game_name, stretch, width, height, options),
          &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  *outcome = WriteOutcome::kWritten;
  return true;
}

}  // namespace qv
