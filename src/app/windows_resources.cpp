/*
 * Turns painted images into the bytes of Windows icon and bitmap files and writes them to a
 * folder. Dib lays out an indexed image; BitmapFile puts a file header before that, while
 * IconImage adds a transparency mask after it. Full-colour images go through FullColourIconImage
 * instead, and IconFile sets a directory in front of the finished bodies. Sizes and offsets are
 * written ahead of the bytes they describe, so they must agree with what is appended later.
 */
#include "app/windows_resources.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <cstdint>

#include "app/artwork.h"

namespace qv {
namespace {

// Low byte first, as these formats need on whatever machine this runs: 0x1234 becomes 34 12.
void Put16(QByteArray& out, std::uint16_t value) {
  out.append(static_cast<char>(value & 0xff));
  out.append(static_cast<char>(value >> 8));
}

void Put32(QByteArray& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.append(static_cast<char>((value >> shift) & 0xff));
  }
}

// A colour less than half opaque is see-through: the icon's mask draws it.
bool SeeThrough(QRgb colour) { return qAlpha(colour) < 128; }

// The palette without the see-through colours at its end.
int OpaqueColours(const QImage& image) {
  // Only see-through entries at the end are dropped; one between opaque colours still counts, so
  // the indexes of the pixels stay valid. Sixteen opaque colours and one see-through at the end
  // give 16, which keeps the image at four bits.
  int count = image.colorCount();
  while (count > 0 && SeeThrough(image.color(count - 1))) --count;
  return count;
}

int BitsPerPixel(const QImage& image) {
  return OpaqueColours(image) <= 16 ? 4 : 8;
}

// The full table for the depth, 16 or 256 entries, even when the image has fewer colours.
int PaletteSize(const QImage& image) { return 1 << BitsPerPixel(image); }

// Bytes of a row of `width` pixels at `bits` each, padded to four.
int RowBytes(int width, int bits) { return (width * bits + 31) / 32 * 4; }

// The header, palette and pixel rows (bottom row first) of a device
// independent bitmap; `height_in_header` is twice the height for an icon,
// whose mask follows.
QByteArray Dib(const QImage& image, int height_in_header, int extra_bytes) {
  const int bits = BitsPerPixel(image);
  const int palette = PaletteSize(image);
  // Rows must fill whole groups of four bytes: 738 pixels at 8 bits are 738 bytes, padded to 740.
  const int row_bytes = RowBytes(image.width(), bits);
  QByteArray out;
  // The header's own length, which readers use to find the palette after it.
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(image.width()));
  Put32(out, static_cast<std::uint32_t>(height_in_header));
  Put16(out, 1);
  Put16(out, static_cast<std::uint16_t>(bits));
  Put32(out, 0);  // no compression
  // Counts the mask too, through extra_bytes, though the caller appends it.
  Put32(out,
        static_cast<std::uint32_t>(row_bytes * image.height() + extra_bytes));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(palette));
  Put32(out, 0);
  for (int i = 0; i < palette; ++i) {
    // Entries past the image's opaque colours are filled with black, so the table has the length
    // the header gives.
    const QRgb colour = i < OpaqueColours(image) ? image.color(i) : 0;
    out.append(static_cast<char>(qBlue(colour)));
    out.append(static_cast<char>(qGreen(colour)));
    out.append(static_cast<char>(qRed(colour)));
    out.append('\0');
  }
  for (int y = image.height() - 1; y >= 0; --y) {
    // Starting from zeros clears the padding and lets two pixels be merged into one byte below.
    QByteArray row(row_bytes, '\0');
    const uchar* pixels = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      int index = pixels[x];
      // A see-through pixel is drawn by the mask; its colour is black.
      if (SeeThrough(image.color(index))) index = 0;
      if (bits == 8) {
        row[x] = static_cast<char>(index);
      } else {
        // The left pixel of a pair takes the high four bits: indexes 3 and 10 give 0x3A. A
        // see-through index such as 16, too large for four bits, has already become 0.
        row[x / 2] =
            static_cast<char>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
      }
    }
    out.append(row);
  }
  return out;
}

// An image in full colour, with its own alpha, rather than indexed.
bool FullColour(const QImage& image) {
  return image.format() != QImage::Format_Indexed8;
}

// The 256-pixel image is stored as a PNG file, as Windows reads it since
// Vista; the smaller ones as bitmaps.
constexpr int kPngFromSize = 256;

// A full-colour image as an icon's bitmap: 32 bits a pixel, blue, green,
// red and alpha, bottom row first; then the mask, set where the alpha is
// nothing (for a system that draws without the alpha).
QByteArray FullColourIconImage(const QImage& source) {
  // This format has one unpremultiplied QRgb for each pixel, which the casts of the scan lines
  // below rely on.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  if (image.width() >= kPngFromSize) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
  }
  const int mask_row = RowBytes(image.width(), 1);
  QByteArray out;
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(image.width()));
  // Twice the height, because the header covers the colour rows and the mask rows together.
  Put32(out, static_cast<std::uint32_t>(image.height() * 2));
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);  // no compression
  // At 32 x 32 a row is 128 bytes of colour and 4 of mask, so 132 * 32 = 4224 bytes.
  Put32(out, static_cast<std::uint32_t>((image.width() * 4 + mask_row) *
                                        image.height()));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = image.height() - 1; y >= 0; --y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      out.append(static_cast<char>(qBlue(pixels[x])));
      out.append(static_cast<char>(qGreen(pixels[x])));
      out.append(static_cast<char>(qRed(pixels[x])));
      out.append(static_cast<char>(qAlpha(pixels[x])));
    }
  }
  for (int y = image.height() - 1; y >= 0; --y) {
    QByteArray row(mask_row, '\0');
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(pixels[x]) == 0) {
        // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
    out.append(row);
  }
  return out;
}

QByteArray IconImage(const QImage& image) {
  if (FullColour(image)) return FullColourIconImage(image);
  const int mask_row = RowBytes(image.width(), 1);
  // At 32 x 32 in four bits, 512 bytes of pixels and 128 of mask are declared; the loop below adds
  // those 128.
  QByteArray out = Dib(image, image.height() * 2, mask_row * image.height());
  for (int y = image.height() - 1; y >= 0; --y) {
    QByteArray row(mask_row, '\0');
    const uchar* pixels = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      // The same test as in Dib, so a pixel whose index was cleared there is masked here.
      if (SeeThrough(image.color(pixels[x]))) {
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
    out.append(row);
  }
  return out;
}

// A short write counts as failure too. `error` must not be null; it is left alone on success.
bool WriteFile(const QString& path, const QByteArray& bytes, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes) != bytes.size()) {
    *error =
        QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace

QByteArray IconFile(const std::vector<QImage>& images) {
  std::vector<QByteArray> bodies;
  // Bodies are built first, since the directory needs their lengths.
  for (const QImage& image : images) bodies.push_back(IconImage(image));
  QByteArray out;
  Put16(out, 0);
  Put16(out, 1);  // an icon
  Put16(out, static_cast<std::uint16_t>(images.size()));
  // The first body follows the 6-byte header and 16 bytes for each entry: with two images it
  // starts at 38.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const QImage& image = images[i];
    const bool full = FullColour(image);
    out.append(static_cast<char>(image.width() & 0xff));  // 256 is 0
    out.append(static_cast<char>(image.height() & 0xff));
    // A 256-colour palette wraps to 0 in this byte, while 16 stays 16.
    out.append(static_cast<char>(full ? 0 : PaletteSize(image) & 0xff));
    out.append('\0');
    Put16(out, 1);
    Put16(out, static_cast<std::uint16_t>(full ? 32 : BitsPerPixel(image)));
    Put32(out, static_cast<std::uint32_t>(bodies[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(bodies[i].size());
  }
  for (const QByteArray& body : bodies) out.append(body);
  return out;
}

QByteArray BitmapFile(const QImage& image) {
  const QByteArray dib = Dib(image, image.height(), 0);
  const std::uint32_t header = 14;
  // Where the pixels begin: 14 + 40 + 4 * 256 = 1078 with 256 colours, or 118 with 16.
  const std::uint32_t pixels_at = header + 40 + 4 * PaletteSize(image);
  QByteArray out("BM");
  Put32(out, header + static_cast<std::uint32_t>(dib.size()));
  Put32(out, 0);
  Put32(out, pixels_at);
  out.append(dib);
  return out;
}

QString AtDpi(const char* file, int dpi) {
  QString name = QString::fromLatin1(file);
  // The number goes before the last dot, which keeps the extension; the name must have a dot.
  const qsizetype dot = name.lastIndexOf('.');
  return name.left(dot) + '-' + QString::number(dpi) + name.mid(dot);
}

// Stops at the first file that fails; those written before it stay in the folder.
bool WriteWindowsResources(const QString& folder, QString* error) {
  const QDir dir(folder);
  // Dib reads each pixel as a one-byte palette index, so the pictures must be indexed before they
  // reach BitmapFile.
  auto indexed = [](const QImage& image) {
    return image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
  };
  for (int dpi : kPictureDpis) {
    const qreal scale = dpi / 96.0;
    if (!WriteFile(dir.filePath(AtDpi(kBannerFile, dpi)),
                   BitmapFile(indexed(BannerPicture(scale))), error) ||
        !WriteFile(dir.filePath(AtDpi(kStripFile, dpi)),
                   BitmapFile(indexed(SeparatorStrip(scale))), error)) {
      return false;
    }
  }
  // IconFile keeps this order in the directory, indexed pictures first.
  std::vector<QImage> program_icon = {WindowIconSixteenColours(),
                                      WindowIconTwoHundredFiftySixColours()};
  for (int size : kProgramIconFullColourSizes) {
    program_icon.push_back(DesktopIcon(size));
  }
  std::vector<QImage> about_icon = {WindowIconSixteenColours()};
  for (int size : kAboutIconFullColourSizes) {
    about_icon.push_back(DesktopIcon(size));
  }
  return WriteFile(dir.filePath(kProgramIconFile), IconFile(program_icon),
                   error) &&
         WriteFile(dir.filePath(kAboutIconFile), IconFile(about_icon), error) &&
         WriteFile(dir.filePath(kBannerFile),
                   BitmapFile(indexed(BannerPicture())), error) &&
         WriteFile(dir.filePath(kStripFile),
                   BitmapFile(indexed(SeparatorStrip())), error);
}

}  // namespace qv
