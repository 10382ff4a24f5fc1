/*
 * Answers with the Direct3D name, a constant no caller frees.
 */
#include "platform/video_method.h"

namespace qv {

const char* AcceleratedVideoMethod() { return kDirect3dVideo; }

}  // namespace qv
