#pragma once
// The numbers of the Windows window's resources (quorvane.rc).

// The program's icon: the first, so that the system shows it for the file.
#define QV_ICON_PROGRAM 1
#define QV_ICON_ABOUT 2
#define QV_BITMAP_BANNER 3
#define QV_BITMAP_STRIP 4
