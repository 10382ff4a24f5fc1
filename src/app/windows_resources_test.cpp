// The Windows window's pictures: the files in src/win32/res are what the
// painting gives now, and they read back as the pictures they were made of.

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <vector>

#include "app/artwork.h"
#include "app/windows_resources.h"

namespace qv {

class WindowsResourcesTest : public QObject {
  Q_OBJECT

 private slots:
  void committedFilesAreTheCurrentPainting_data();
  void committedFilesAreTheCurrentPainting();
  void iconReadsBackAsItsPictures();
  void bitmapsReadBackAtTheirSizes();
  void iconsHoldEverySizeWithAlpha_data();
  void iconsHoldEverySizeWithAlpha();
};

void WindowsResourcesTest::committedFilesAreTheCurrentPainting_data() {
  QTest::addColumn<QString>("name");
  for (const char* name :
       {kProgramIconFile, kAboutIconFile, kBannerFile, kStripFile}) {
    QTest::newRow(name) << QString::fromLatin1(name);
  }
  for (int dpi : kPictureDpis) {
    for (const char* name : {kBannerFile, kStripFile}) {
      const QString file = AtDpi(name, dpi);
      QTest::newRow(qPrintable(file)) << file;
    }
  }
}

void WindowsResourcesTest::committedFilesAreTheCurrentPainting() {
  QFETCH(QString, name);
  QTemporaryDir folder;
  QString error;
  QVERIFY2(WriteWindowsResources(folder.path(), &error), qPrintable(error));
  QFile made(folder.filePath(name));
  QFile committed(QStringLiteral(QV_SOURCE_DIR "/src/win32/res/") + name);
  QVERIFY(made.open(QIODevice::ReadOnly));
  QVERIFY2(committed.open(QIODevice::ReadOnly),
           "run build/bin/write_windows_resources src/win32/res");
  QVERIFY2(made.readAll() == committed.readAll(),
           "run build/bin/write_windows_resources src/win32/res");
}

void WindowsResourcesTest::iconReadsBackAsItsPictures() {
  const QImage sixteen = WindowIconSixteenColours();
  const QImage many = WindowIconTwoHundredFiftySixColours();
  QByteArray bytes = IconFile({sixteen, many});
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "ico");
  QCOMPARE(reader.imageCount(), 2);
  const QImage sources[] = {sixteen, many};
  for (int i = 0; i < 2; ++i) {
    QVERIFY(reader.jumpToImage(i));
    const QImage read = reader.read().convertToFormat(QImage::Format_ARGB32);
    const QImage source = sources[i].convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(read.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const QRgb want = source.pixel(x, y);
        const QRgb got = read.pixel(x, y);
        // See-through where the picture is less than half opaque; elsewhere
        // its colour.
        if (qAlpha(want) < 128) {
          QVERIFY2(qAlpha(got) == 0,
                   qPrintable(QString("%1,%2").arg(x).arg(y)));
        } else {
          QCOMPARE(qAlpha(got), 255);
          QCOMPARE(qRgb(qRed(got), qGreen(got), qBlue(got)),
                   qRgb(qRed(want), qGreen(want), qBlue(want)));
        }
      }
    }
  }
  // 16 colours in four bits a pixel, 256 in eight.
  QCOMPARE(static_cast<int>(bytes[6 + 2]), 16);
  QCOMPARE(static_cast<int>(bytes[6 + 6]), 4);
  QCOMPARE(static_cast<int>(bytes[6 + 16 + 2]), 0);
  QCOMPARE(static_cast<int>(bytes[6 + 16 + 6]), 8);
}

void WindowsResourcesTest::bitmapsReadBackAtTheirSizes() {
  struct Row {
    QImage picture;
    QSize size;
  };
  // At 96 dots per inch, and at 150 % as the window at 144 draws them (the
  // sizes it scales the form's measures to, rounded as it rounds them).
  const Row rows[] = {{BannerPicture(), QSize(kBannerWidth, kBannerHeight)},
                      {SeparatorStrip(), QSize(kStripWidth, kStripHeight)},
                      {BannerPicture(1.5), QSize(738, 92)},
                      {SeparatorStrip(1.5), QSize(737, 5)},
                      {BannerPicture(1.25), QSize(615, 76)},
                      {SeparatorStrip(2.0), QSize(982, 6)}};
  for (const Row& row : rows) {
    const QImage indexed =
        row.picture.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    const QImage read = QImage::fromData(BitmapFile(indexed), "BMP");
    QCOMPARE(read.size(), row.size);
    QCOMPARE(read.depth(), 8);
    QCOMPARE(read.convertToFormat(QImage::Format_RGB32),
             indexed.convertToFormat(QImage::Format_RGB32));
  }
}

void WindowsResourcesTest::iconsHoldEverySizeWithAlpha_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QList<int>>("sizes");
  QTest::addColumn<QList<int>>("bits");
  // The window's two 32 x 32 pictures, then full colour at the sizes the
  // system asks for at 100 % (16 and 32) and at larger scales.
  QTest::newRow("program") << QString(kProgramIconFile)
                           << QList<int>{32, 32, 16, 24, 32, 48, 256}
                           << QList<int>{4, 8, 32, 32, 32, 32, 32};
  // The dialog's 32 x 32 picture in 16 colours, then full colour for its
  // title bar and the task switcher.
  QTest::newRow("About") << QString(kAboutIconFile)
                         << QList<int>{32, 16, 24, 32, 48}
                         << QList<int>{4, 32, 32, 32, 32};
}

// An icon file: its indexed pictures first, then each full-colour size,
// whose pixels (alpha included) are the painting's.
void WindowsResourcesTest::iconsHoldEverySizeWithAlpha() {
  QFETCH(QString, name);
  QFETCH(QList<int>, sizes);
  QFETCH(QList<int>, bits);
  QTemporaryDir folder;
  QString error;
  QVERIFY2(WriteWindowsResources(folder.path(), &error), qPrintable(error));
  QFile file(folder.filePath(name));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  auto byte = [&](qsizetype at) { return static_cast<uchar>(bytes[at]); };
  auto word = [&](qsizetype at) { return byte(at) | byte(at + 1) << 8; };
  auto dword = [&](qsizetype at) {
    return static_cast<quint32>(word(at)) | static_cast<quint32>(word(at + 2))
                                                << 16;
  };
  QCOMPARE(word(4), static_cast<int>(sizes.size()));
  for (qsizetype i = 0; i < sizes.size(); ++i) {
    const qsizetype entry = 6 + 16 * i;
    QCOMPARE(byte(entry) == 0 ? 256 : byte(entry), sizes[i]);
    QCOMPARE(word(entry + 6), bits[i]);
    if (bits[i] != 32) continue;
    const QByteArray image = bytes.mid(dword(entry + 12), dword(entry + 8));
    const QImage want =
        DesktopIcon(sizes[i]).convertToFormat(QImage::Format_ARGB32);
    QImage got;
    if (sizes[i] == 256) {
      QVERIFY(image.startsWith("\x89PNG"));
      got =
          QImage::fromData(image, "PNG").convertToFormat(QImage::Format_ARGB32);
    } else {
      // A 32-bit bitmap, bottom row first, its mask after it.
      got = QImage(sizes[i], sizes[i], QImage::Format_ARGB32);
      const char* pixels = image.constData() + 40;
      for (int y = 0; y < sizes[i]; ++y) {
        std::memcpy(got.scanLine(sizes[i] - 1 - y), pixels + y * sizes[i] * 4,
                    static_cast<std::size_t>(sizes[i]) * 4);
      }
    }
    QCOMPARE(got.size(), want.size());
    QVERIFY2(got == want, qPrintable(QString::number(sizes[i])));
    // Edges that blend into what lies behind: some pixels partly opaque.
    bool partly = false;
    for (int y = 0; y < got.height() && !partly; ++y) {
      for (int x = 0; x < got.width(); ++x) {
        const int alpha = qAlpha(got.pixel(x, y));
        if (alpha > 0 && alpha < 255) partly = true;
      }
    }
    QVERIFY2(partly || sizes[i] < 32, qPrintable(QString::number(sizes[i])));
  }
}

}  // namespace qv

QTEST_MAIN(qv::WindowsResourcesTest)
#include "windows_resources_test.moc"
