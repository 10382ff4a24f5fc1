#pragma once
// The tool's pictures, painted in code: nothing to ship beside the program.

#include <QIcon>
#include <QImage>

namespace qv {

inline constexpr int kBannerWidth = 492;
inline constexpr int kBannerHeight = 61;
inline constexpr int kStripWidth = 491;
inline constexpr int kStripHeight = 3;

// The banner across the top of the main window and the About dialog. Its
// left part lies outside both windows, and its middle carries their title
// texts, so the emblem sits at the right and the rest is calm. Painted
// afresh at `scale` times its size (rounded), for screens of more dots per
// inch.
QImage BannerPicture(qreal scale = 1.0);

// The separator strip above the main window's buttons, at `scale` times its
// size.
QImage SeparatorStrip(qreal scale = 1.0);

// The main window's icon and the program's: one 32 x 32 picture in 16 and
// in 256 colours.
QIcon WindowIcon();

// The window icon's two pictures, 32 x 32, indexed: in 16 colours (with one
// more index for see-through) and in up to 256 colours.
QImage WindowIconSixteenColours();
QImage WindowIconTwoHundredFiftySixColours();

// The program's icon for the desktop's menus and launchers: the window
// icon's picture at `size` x `size` pixels in full colour (the scan lines
// and the glow from 32 pixels up).
QImage DesktopIcon(int size);

// The About dialog's icon: one 32 x 32 picture in 16 colours.
QIcon AboutIcon();

}  // namespace qv
