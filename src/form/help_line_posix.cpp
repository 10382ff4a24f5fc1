#include "form/help_line.h"

namespace qv::about_form {

// The package installs the window's manual page.
const char kHelpLine[] = "Help: see man quorvane-tool";

}  // namespace qv::about_form
