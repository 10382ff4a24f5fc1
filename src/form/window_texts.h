#pragma once
// Texts of the window alone: its title in boxes, and what its status line
// says when no run is telling it something else. The run's own status texts
// (the listing being made or read, "Completed...") are in generate/run.h,
// beside the run that sets them; the command line shows none of them.

namespace qv {

inline constexpr const char kApplicationTitle[] = "Quorvane Tool";
// The status line while the catalogue is read at start-up, and once it is.
inline constexpr const char kStatusAccessing[] =
    "Accessing Duzude VOR Resolutions";
inline constexpr const char kStatusWaiting[] = "Waiting...";
// Once a run knows where the files go, before the listing: this and the
// folder.
inline constexpr const char kStatusIniFolder[] = "INI files go to ";
// The first line of the box that ends a completed run.
inline constexpr const char kCompletedText[] = "Completed!!";

}  // namespace qv
