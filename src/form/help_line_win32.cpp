#include "form/help_line.h"

namespace qv::about_form {

// The zip holds a README.txt beside the programs.
const char kHelpLine[] = "Help: see README.txt";

}  // namespace qv::about_form
