#pragma once
// The Windows window's pictures as resource files, made from the same
// painting as the Qt window's: the program's icon (one 32 x 32 picture in 16
// and in 256 colours), the About dialog's icon (16 colours), the banner and
// the separator strip (256 colours each).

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

// An icon file holding `images` (each indexed, at most 256 colours, at most
// 256 pixels square), in order. A colour with no opacity is see-through.
QByteArray IconFile(const std::vector<QImage>& images);

// A bitmap file of `image` (indexed, at most 256 colours), with its palette.
QByteArray BitmapFile(const QImage& image);

// Writes the files into `folder` (the four, and the banner and the strip
// for each of kPictureDpis); false, with `error` set, when one
// cannot be written.
bool WriteWindowsResources(const QString& folder, QString* error);

}  // namespace qv
