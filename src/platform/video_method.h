#pragma once
// The emulator's hardware-accelerated video method on this system.

namespace qv {

// The accelerated video methods of the emulator's builds: Direct3D on
// Windows, OpenGL elsewhere.
inline constexpr const char kDirect3dVideo[] = "d3d";
inline constexpr const char kOpenGlVideo[] = "opengl";

// What "Use Direct 3D for stretched games" asks of an emulator that takes
// the current keys: its builds for Windows draw through Direct3D ("d3d");
// its builds for other systems have no Direct3D, refuse "d3d" with a warning,
// and draw through OpenGL ("opengl").
const char* AcceleratedVideoMethod();

}  // namespace qv
