// Both Windows programs carry their manifest and their version resource, as
// Windows reads them from the built files.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/window_texts.h"
#include "platform/wide_text_win32.h"
#include "version.h"
#include "win32/resource_ids.h"
#include "win32/window_icons.h"

namespace qv {
namespace {

std::wstring ProgramPath(const char* name) {
  std::wstring path;
  EXPECT_TRUE(Widen(std::string(QV_BIN_DIR) + "/" + name, &path));
  return path;
}

class Module {
 public:
  explicit Module(const std::wstring& path)
      : module_(LoadLibraryExW(
            path.c_str(), nullptr,
            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~Module() {
    if (module_) FreeLibrary(module_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

BOOL CALLBACK CountName(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// The first figures of kVersion: "3.08" is 3 and 8.
std::pair<int, int> VersionFigures() {
  const std::string version = kVersion;
  const std::size_t dot = version.find('.');
  return {std::stoi(version.substr(0, dot)),
          std::stoi(version.substr(dot + 1))};
}

class ProgramResourcesTest : public testing::TestWithParam<const char*> {};

TEST_P(ProgramResourcesTest, CarriesItsManifest) {
  const Module module(ProgramPath(GetParam()));
  ASSERT_NE(module.get(), nullptr);
  int manifests = 0;
  EnumResourceNamesW(module.get(), RT_MANIFEST, CountName,
                     reinterpret_cast<LONG_PTR>(&manifests));
  EXPECT_EQ(manifests, 1) << "one manifest, the program's own";
  HRSRC found = FindResourceW(module.get(), MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  const auto* bytes =
      static_cast<const char*>(LockResource(LoadResource(module.get(), found)));
  ASSERT_NE(bytes, nullptr);
  const std::string manifest(bytes, SizeofResource(module.get(), found));

  const auto [major, minor] = VersionFigures();
  const std::string wanted[] = {
      "version=\"" + std::to_string(major) + "." + std::to_string(minor) +
          ".0.0\"",
      "<requestedExecutionLevel level=\"asInvoker\"",
      // Windows 7, 8, 8.1, 10 and 11.
      "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",
      "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>",
      "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",
      "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
      "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/"
      "WindowsSettings\">true/pm</dpiAware>",
      "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/"
      "WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>",
      "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
      "WindowsSettings\">true</longPathAware>",
  };
  for (const std::string& part : wanted) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
  // The classic controls: no dependency on the common controls' version 6.
  EXPECT_EQ(manifest.find("<dependency"), std::string::npos);
  EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);
}

TEST_P(ProgramResourcesTest, CarriesItsVersion) {
  const std::wstring path = ProgramPath(GetParam());
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\",
                             reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const auto [major, minor] = VersionFigures();
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), major);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), minor);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  auto value = [&](const wchar_t* name) {
    const std::wstring key =
        std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* text = nullptr;
    UINT chars = 0;
    if (!VerQueryValueW(info.data(), key.c_str(),
                        reinterpret_cast<void**>(&text), &chars) ||
        text == nullptr) {
      return std::string("(none)");
    }
    return Narrow(std::wstring(text));
  };
  EXPECT_EQ(value(L"FileVersion"), kVersion);
  EXPECT_EQ(value(L"ProductVersion"), kVersion);
  EXPECT_EQ(value(L"ProductName"), kApplicationTitle);
  EXPECT_EQ(value(L"OriginalFilename"), GetParam());
  EXPECT_EQ(value(L"FileDescription").rfind(kApplicationTitle, 0), 0u)
      << value(L"FileDescription");
  // Explorer's Details: who made it, and its copyright.
  EXPECT_EQ(value(L"CompanyName"), "The Quorvane Tool developers");
  EXPECT_EQ(value(L"LegalCopyright"),
            "Copyright 2026 The Quorvane Tool developers.");
}

// The pictures of the icon group `resource` of `module`: each one's side
// and bits a pixel.
std::vector<std::pair<int, int>> IconPictures(HMODULE module, int resource) {
  std::vector<std::pair<int, int>> pictures;
  HRSRC found =
      FindResourceW(module, MAKEINTRESOURCEW(resource), RT_GROUP_ICON);
  if (found == nullptr) return pictures;
  const auto* group = static_cast<const unsigned char*>(
      LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  if (group == nullptr || size < 6) return pictures;
  const int count = group[4] | group[5] << 8;
  // Each entry: width, height, colours, reserved, planes, bits a pixel,
  // bytes, resource number (14 bytes).
  if (size < 6u + 14u * static_cast<DWORD>(count)) return pictures;
  for (int i = 0; i < count; ++i) {
    const unsigned char* entry = group + 6 + 14 * i;
    pictures.emplace_back(entry[0] == 0 ? 256 : entry[0],
                          entry[6] | entry[7] << 8);
  }
  return pictures;
}

// The side of `icon`, and whether any of its pixels is partly or wholly
// see-through by its alpha (a picture in full colour with alpha; an
// indexed one has none).
struct IconLook {
  int side = 0;
  bool alpha = false;
};

IconLook LookOf(HICON icon) {
  IconLook look;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return look;
  BITMAP colour{};
  GetObjectW(info.hbmColor, sizeof(colour), &colour);
  look.side = colour.bmWidth;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = colour.bmWidth;
  format.bmiHeader.biHeight = -colour.bmHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(colour.bmWidth) *
                                    colour.bmHeight * 4);
  HDC screen = GetDC(nullptr);
  if (GetDIBits(screen, info.hbmColor, 0, colour.bmHeight, pixels.data(),
                &format, DIB_RGB_COLORS) > 0) {
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
      if (pixels[i] != 0) look.alpha = true;
    }
  }
  ReleaseDC(nullptr, screen);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return look;
}

// The window's icon, as Explorer and the task bar read it: the two 32 x 32
// pictures the form has, and 16, 24, 32, 48 and 256 pixels in full colour
// with alpha for the small and large views at every scale.
TEST(ProgramIconTest, HoldsEverySizeWithAlpha) {
  const Module module(ProgramPath("quorvane-tool.exe"));
  ASSERT_NE(module.get(), nullptr);
  const std::vector<std::pair<int, int>> wanted = {
      {32, 4}, {32, 8}, {16, 32}, {24, 32}, {32, 32}, {48, 32}, {256, 32}};
  EXPECT_EQ(IconPictures(module.get(), QV_ICON_PROGRAM), wanted);
  // The system hands back each size as asked for, in full colour.
  for (const int side : {16, 24, 32, 48, 256}) {
    HICON icon = static_cast<HICON>(
        LoadImageW(module.get(), MAKEINTRESOURCEW(QV_ICON_PROGRAM), IMAGE_ICON,
                   side, side, 0));
    ASSERT_NE(icon, nullptr) << side;
    const IconLook look = LookOf(icon);
    EXPECT_EQ(look.side, side);
    EXPECT_TRUE(look.alpha) << side;
    DestroyIcon(icon);
  }
}

// About's icon: the form's 32 x 32 picture in 16 colours, and full colour
// with alpha at the sizes a title bar and the task switcher ask for.
TEST(ProgramIconTest, AboutHoldsFullColourSizes) {
  const Module module(ProgramPath("quorvane-tool.exe"));
  ASSERT_NE(module.get(), nullptr);
  const std::vector<std::pair<int, int>> wanted = {
      {32, 4}, {16, 32}, {24, 32}, {32, 32}, {48, 32}};
  EXPECT_EQ(IconPictures(module.get(), QV_ICON_ABOUT), wanted);
}

// Each window's two icons: the large one at the system's icon size and the
// small one at its small-icon size, both in full colour with alpha.
TEST(ProgramIconTest, WindowsGetBothSizesInFullColour) {
  const Module module(ProgramPath("quorvane-tool.exe"));
  ASSERT_NE(module.get(), nullptr);
  for (const int resource : {QV_ICON_PROGRAM, QV_ICON_ABOUT}) {
    SCOPED_TRACE(resource);
    const WindowIcons icons(module.get(), resource);
    ASSERT_NE(icons.big_icon(), nullptr);
    ASSERT_NE(icons.small_icon(), nullptr);
    const IconLook big = LookOf(icons.big_icon());
    const IconLook small = LookOf(icons.small_icon());
    EXPECT_EQ(big.side, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(small.side, GetSystemMetrics(SM_CXSMICON));
    EXPECT_TRUE(big.alpha);
    EXPECT_TRUE(small.alpha);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramResourcesTest,
                         testing::Values("quorvane-tool.exe",
                                         "quorvane-ini.exe"));

}  // namespace
}  // namespace qv
