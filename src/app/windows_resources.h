#pragma once
// The Windows window's pictures as resource files, made from the same
// painting as the Qt window's: the program's icon (the window's 32 x 32
// picture in 16 and in 256 colours, then 16, 24, 32, 48 and 256 pixels
// square in full colour with alpha, for the system's small and large views
// at every scale), the About dialog's icon (its 32 x 32 picture in 16
// colours, then 16, 24, 32 and 48 pixels in full colour with alpha), the
// banner and the separator strip (256 colours each).

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace qv {

// The file names, in the folder the resource script is in.
inline constexpr const char kProgramIconFile[] = "program.ico";
inline constexpr const char kAboutIconFile[] = "about.ico";
inline constexpr const char kBannerFile[] = "banner.bmp";
inline constexpr const char kStripFile[] = "strip.bmp";

// The screens' dots per inch that the banner and the strip are painted for
// besides 96 (100 %): 125 %, 150 % and 200 %. Their files are named
// "banner-120.bmp" and so on.
inline constexpr int kPictureDpis[] = {120, 144, 192};
QString AtDpi(const char* file, int dpi);

// The sizes of the icons' full-colour pictures.
inline constexpr int kProgramIconFullColourSizes[] = {16, 24, 32, 48, 256};
inline constexpr int kAboutIconFullColourSizes[] = {16, 24, 32, 48};

// An icon file holding `images` (at most 256 pixels square), in order: an
// indexed one (at most 256 colours) as a bitmap whose colours with no
// opacity are see-through; any other in full colour with its alpha, as a
// 32-bit bitmap, or as PNG at 256 pixels.
QByteArray IconFile(const std::vector<QImage>& images);

// A bitmap file of `image` (indexed, at most 256 colours), with its palette.
QByteArray BitmapFile(const QImage& image);

// Writes the files into `folder` (the four, and the banner and the strip
// for each of kPictureDpis); false, with `error` set, when one
// cannot be written.
bool WriteWindowsResources(const QString& folder, QString* error);

}  // namespace qv
