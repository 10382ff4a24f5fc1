#pragma once
// The numbers of the Windows window's resources (quorvane.rc).

// The program's icon: the first, so that the system shows it for the file.
#define QV_ICON_PROGRAM 1
#define QV_ICON_ABOUT 2
// The banner and the strip, painted for 96 dots per inch and for 120, 144
// and 192.
#define QV_BITMAP_BANNER 3
#define QV_BITMAP_STRIP 4
#define QV_BITMAP_BANNER_120 5
#define QV_BITMAP_BANNER_144 6
#define QV_BITMAP_BANNER_192 7
#define QV_BITMAP_STRIP_120 8
#define QV_BITMAP_STRIP_144 9
#define QV_BITMAP_STRIP_192 10
