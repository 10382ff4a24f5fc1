/*
 * Draws the program's pictures in code, so that no image files are loaded here. The banner and the
 * icons share PaintMonitor, which fits its screen to whatever frame it is given. Drawing uses
 * fixed grid coordinates and the painter's scale does the enlarging, so one set of numbers serves
 * each size. The window icons are drawn in full colour first and reduced to a palette afterwards.
 */
#include "app/artwork.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <array>

namespace qv {
namespace {

// The colour bars on the little screens, left to right.
constexpr std::array<QRgb, 7> kBars = {0xffeeeeee, 0xffe8d44d, 0xff4fc7d6,
                                       0xff5cc15a, 0xffc95ac4, 0xffd9503f,
                                       0xff3f5fd1};

// Sixteen colours: the corners of the colour cube in two brightnesses.
QList<QRgb> SixteenColours() {
  QList<QRgb> colours;
  for (int bright = 0; bright < 2; ++bright) {
    // Bits 4, 2 and 1 of i switch red, green and blue: i = 5 in the dark round gives (0x80, 0,
    // 0x80), in the bright round (0xff, 0, 0xff).
    const int on = bright ? 0xff : 0x80;
    for (int i = 0; i < 8; ++i) {
      colours.push_back(
          qRgb((i & 4) ? on : 0, (i & 2) ? on : 0, (i & 1) ? on : 0));
    }
  }
  colours[8] = qRgb(0xc0, 0xc0, 0xc0);   // light grey instead of a 2nd black
  // This 17th entry matches the transparent background exactly; without it those pixels would be
  // mapped to an opaque colour.
  colours.push_back(qRgba(0, 0, 0, 0));  // and the see-through mask
  return colours;
}

QImage ToIndexed(const QImage& image) {
  return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
}

QImage ToSixteenColours(const QImage& image) {
  return image.convertToFormat(QImage::Format_Indexed8, SixteenColours(),
                               Qt::ThresholdDither);
}

// A small monitor showing colour bars, filling `frame`.
void PaintMonitor(QPainter& painter, const QRectF& frame, bool fine) {
  // All measures follow the frame's height: the icon's 30 x 22 frame gives an inset of 2.64 and so
  // a screen of 24.72 x 16.72.
  const qreal radius = frame.height() * 0.12;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2a, 0x2f, 0x3b));
  painter.drawRoundedRect(frame, radius, radius);

  const qreal inset = frame.height() * 0.12;
  const QRectF screen = frame.adjusted(inset, inset, -inset, -inset);
  QPainterPath clip;
  clip.addRoundedRect(screen, radius * 0.6, radius * 0.6);
  painter.save();
  painter.setClipPath(clip);
  // Bar widths are fractional, 24.72 / 7 or about 3.53 in the icon, so each bar is filled one unit
  // too wide to leave no gap. The next bar covers the excess, and the clip cuts off that of the
  // last.
  const qreal bar = screen.width() / kBars.size();
  for (std::size_t i = 0; i < kBars.size(); ++i) {
    painter.fillRect(QRectF(screen.left() + bar * i, screen.top(), bar + 1,
                            screen.height() * 0.72),
                     QColor::fromRgb(kBars[i]));
  }
  painter.fillRect(QRectF(screen.left(), screen.top() + screen.height() * 0.72,
                          screen.width(), screen.height() * 0.28),
                   QColor(0x1b, 0x1e, 0x26));
  if (fine) {
    // Scan lines, and a soft glow from the upper left.
    painter.setPen(QColor(0, 0, 0, 40));
    for (qreal y = screen.top() + 1; y < screen.bottom(); y += 2) {
      painter.drawLine(QPointF(screen.left(), y), QPointF(screen.right(), y));
    }
    QRadialGradient glow(screen.topLeft() + QPointF(screen.width() * 0.3, 0),
                         screen.width() * 0.8);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(screen, glow);
  }
  // Drops the clip and the scan-line pen, but the caller's painter keeps the empty pen and dark
  // brush set before the save. A caller that draws outlines afterwards must set its own pen.
  painter.restore();
}

// The icon's picture, drawn on a 32 x 32 grid and scaled to `size`.
QImage IconImage(bool fine, int size = 32) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, fine);
  // From here on coordinates are grid units: at size 48 the factor is 1.5, so the 18-unit foot
  // becomes 27 pixels wide.
  painter.scale(size / 32.0, size / 32.0);
  // Stand and foot.
  painter.fillRect(QRect(13, 24, 6, 3), QColor(0x4a, 0x50, 0x5e));
  painter.fillRect(QRect(7, 27, 18, 3), QColor(0x2a, 0x2f, 0x3b));
  // Painted after the stand because the frame reaches down to y = 25 and covers the stand's top
  // row at 24.
  PaintMonitor(painter, QRectF(1, 3, 30, 22), fine);
  return image;
}

}  // namespace

QImage BannerPicture(qreal scale) {
  // The pixel size is rounded to whole numbers, while everything below is placed in unscaled
  // banner units.
  QImage image(qRound(kBannerWidth * scale), qRound(kBannerHeight * scale),
               QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);

  QLinearGradient sky(0, 0, kBannerWidth, 0);
  sky.setColorAt(0.0, QColor(0xc9, 0xd8, 0xe8));
  sky.setColorAt(0.55, QColor(0xee, 0xf3, 0xf8));
  sky.setColorAt(1.0, QColor(0xd6, 0xe2, 0xee));
  painter.fillRect(QRectF(0, 0, kBannerWidth, kBannerHeight), sky);

  // Faint scan lines over the whole banner.
  painter.setPen(QColor(0x9f, 0xb4, 0xcc, 46));
  for (int y = 1; y < kBannerHeight; y += 3)
    painter.drawLine(0, y, kBannerWidth, y);

  // Two sweeping beams behind the emblem.
  for (int i = 0; i < 2; ++i) {
    QPainterPath beam;
    // Both beams start on the same stretch of the bottom edge, x 250 to 290, and the lift fans
    // them out: at the right edge the first spans y 20 to 30, the second 11 to 21. Being
    // translucent, they blend where they overlap.
    const qreal lift = i * 9;
    beam.moveTo(250, 61);
    beam.cubicTo(310, 50 - lift, 350, 30 - lift, kBannerWidth, 20 - lift);
    beam.lineTo(kBannerWidth, 30 - lift);
    beam.cubicTo(360, 42 - lift, 320, 56 - lift, 290, 61);
    beam.closeSubpath();
    painter.fillPath(
        beam, QColor(i ? 0xe0 : 0x2b, i ? 0x8a : 0x8f, i ? 0x2a : 0x9e, 60));
  }

  // Must follow the beams, which would otherwise run across the emblem.
  PaintMonitor(painter, QRectF(392, 6, 90, 46), true);

  // An accent line along the bottom edge.
  QLinearGradient accent(0, 0, kBannerWidth, 0);
  accent.setColorAt(0.0, QColor(0x2b, 0x8f, 0x9e));
  accent.setColorAt(1.0, QColor(0xe0, 0x8a, 0x2a));
  painter.fillRect(QRect(0, kBannerHeight - 2, kBannerWidth, 2), accent);
  painter.end();
  return image;
}

QImage SeparatorStrip(qreal scale) {
  QImage image(qRound(kStripWidth * scale), qRound(kStripHeight * scale),
               QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Antialiasing stays off, so at a fractional scale each one-unit row keeps hard edges instead of
  // mixing with its neighbour.
  painter.scale(scale, scale);
  painter.fillRect(QRect(0, 0, kStripWidth, 1), QColor(0x7d, 0x88, 0x98));
  QLinearGradient accent(0, 0, kStripWidth, 0);
  accent.setColorAt(0.0, QColor(0x2b, 0x8f, 0x9e));
  accent.setColorAt(1.0, QColor(0xe0, 0x8a, 0x2a));
  painter.fillRect(QRect(0, 1, kStripWidth, 1), accent);
  painter.fillRect(QRect(0, 2, kStripWidth, 1), QColor(0xff, 0xff, 0xff));
  painter.end();
  return image;
}

// Drawn without the fine details, whose blended shades the small palette could not hold.
QImage WindowIconSixteenColours() { return ToSixteenColours(IconImage(false)); }

QImage WindowIconTwoHundredFiftySixColours() {
  return ToIndexed(IconImage(true));
}

// Goes through QPixmap, which Qt allows only once a QGuiApplication exists; the functions that
// return a QImage do not have that need.
QIcon WindowIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(WindowIconSixteenColours()));
  icon.addPixmap(QPixmap::fromImage(WindowIconTwoHundredFiftySixColours()));
  return icon;
}

// Below 32 pixels the fine details are left out: at 16 the scan lines, two grid units apart, would
// fall on neighbouring pixels and merge into a grey veil.
QImage DesktopIcon(int size) { return IconImage(size >= 32, size); }

QIcon AboutIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(WindowIconSixteenColours()));
  return icon;
}

}  // namespace qv
