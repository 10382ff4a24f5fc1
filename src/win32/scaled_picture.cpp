#include "win32/scaled_picture.h"

#include <algorithm>

namespace qv {

ScaledPicture::~ScaledPicture() {
  if (bitmap_) DeleteObject(bitmap_);
}

void ScaledPicture::Load(HINSTANCE instance,
                         std::span<const PictureResource> resources, int dpi) {
  if (resources.empty()) return;
  const PictureResource* chosen = nullptr;
  for (const PictureResource& resource : resources) {
    if (resource.dpi >= dpi &&
        (chosen == nullptr || resource.dpi < chosen->dpi)) {
      chosen = &resource;
    }
  }
  if (chosen == nullptr) {
    chosen = &*std::max_element(
        resources.begin(), resources.end(),
        [](const PictureResource& a, const PictureResource& b) {
          return a.dpi < b.dpi;
        });
  }
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = static_cast<HBITMAP>(LoadImageW(
      instance, MAKEINTRESOURCEW(chosen->id), IMAGE_BITMAP, 0, 0, 0));
  painted_dpi_ = chosen->dpi;
  dpi_ = dpi;
}

void ScaledPicture::Draw(HDC dc, RECT place) const {
  if (bitmap_ == nullptr) return;
  BITMAP size{};
  GetObjectW(bitmap_, sizeof(size), &size);
  // The picture's size at the screen's scale.
  const int width = MulDiv(size.bmWidth, dpi_, painted_dpi_);
  const int height = MulDiv(size.bmHeight, dpi_, painted_dpi_);
  const int shown_width = std::min<int>(width, place.right - place.left);
  const int shown_height = std::min<int>(height, place.bottom - place.top);
  if (shown_width <= 0 || shown_height <= 0) return;
  HDC pictures = CreateCompatibleDC(dc);
  HGDIOBJ before = SelectObject(pictures, bitmap_);
  if (width == size.bmWidth && height == size.bmHeight) {
    BitBlt(dc, place.left, place.top, shown_width, shown_height, pictures, 0, 0,
           SRCCOPY);
  } else {
    const int mode = SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, place.left, place.top, shown_width, shown_height, pictures,
               0, 0, MulDiv(shown_width, size.bmWidth, width),
               MulDiv(shown_height, size.bmHeight, height), SRCCOPY);
    SetStretchBltMode(dc, mode);
  }
  SelectObject(pictures, before);
  DeleteDC(pictures);
}

}  // namespace qv
