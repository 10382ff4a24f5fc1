#include "platform/video_method.h"

namespace qv {

const char* AcceleratedVideoMethod() { return "d3d"; }

}  // namespace qv
