/*
 * Answers with the OpenGL name, a constant no caller frees.
 */
#include "platform/video_method.h"

namespace qv {

const char* AcceleratedVideoMethod() { return kOpenGlVideo; }

}  // namespace qv
