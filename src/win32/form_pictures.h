#pragma once
// The banner and the strip as resources, each painted for four scales.

#include "win32/resource_ids.h"
#include "win32/scaled_picture.h"

namespace qv {

inline constexpr PictureResource kBannerResources[] = {
    {96, QV_BITMAP_BANNER},
    {120, QV_BITMAP_BANNER_120},
    {144, QV_BITMAP_BANNER_144},
    {192, QV_BITMAP_BANNER_192},
};

inline constexpr PictureResource kStripResources[] = {
    {96, QV_BITMAP_STRIP},
    {120, QV_BITMAP_STRIP_120},
    {144, QV_BITMAP_STRIP_144},
    {192, QV_BITMAP_STRIP_192},
};

}  // namespace qv
