#pragma once
// The run options that the main window's controls give after some clicks:
// one table for the form model's test and the Qt window's.

#include <vector>

#include "form/main_form.h"

namespace qv::test {

struct RunOptionsCase {
  const char* name;
  std::vector<MainControl> clicks;  // in order, from the start state
  bool overwrite, dashes, interlace, non_interlace, cap_256, d3d, vertical;
};

inline const RunOptionsCase kRunOptionsCases[] = {
    {"start_state", {}, true, false, false, true, false, false, false},
    {"every_box_changed",
     {MainControl::Chk_Overwrite, MainControl::Chk_AddDashes,
      MainControl::Chk_Interlace, MainControl::Chk_240, MainControl::Chk_D3d,
      MainControl::Chk_vert},
     false,
     true,
     true,
     false,
     true,
     true,
     true},
    {"d3d_ticked_then_disabled_still_counts",
     {MainControl::Chk_D3d, MainControl::Chk_NonInterlace},
     true,
     false,
     false,
     false,
     false,
     true,
     false},
};

}  // namespace qv::test
