// The floor of the import: the least work that turns a set's pictures into
// the trainer's two copies. Each picture file under FOLDER is read and decoded
// once with the toolkit (WebP through its plugin), scaled smoothly to the
// larger copy's box and to the picture band (never enlarged), the small one
// reduced to 256 colours with the toolkit's error diffusion, and both
// deflated with libdeflate at level 1 into OUT. One thread, as the toolkit
// gives it.
//   marvik-import-floor FOLDER OUT
#include <libdeflate.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <string>
#include <vector>

#include "picture_conversion.h"

namespace {

QSize Fitted(const QSize& size, int width, int height) {
  if (size.width() <= width && size.height() <= height) return size;
  return size.scaled(width, height, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

bool Deflated(libdeflate_compressor* compressor, const unsigned char* bytes, std::size_t size,
              const QString& path) {
  std::vector<unsigned char> out(libdeflate_zlib_compress_bound(compressor, size));
  const std::size_t n = libdeflate_zlib_compress(compressor, bytes, size, out.data(), out.size());
  QFile file(path);
  return n > 0 && file.open(QIODevice::WriteOnly) &&
         file.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(n)) ==
             static_cast<qint64>(n);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fputs("usage: marvik-import-floor FOLDER OUT\n", stderr);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[2]);
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  int done = 0;
  QDirIterator files(QString::fromLocal8Bit(argv[1]), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (!file.open(QIODevice::ReadOnly)) return 1;
    QImage image = QImage::fromData(file.readAll());
    if (image.isNull()) continue;
    const QSize large = Fitted(image.size(), LargeWidth, LargeHeight);
    if (large != image.size())
      image = image.scaled(large, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage band = image.scaled(Fitted(image.size(), BandWidth, BandHeight),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    image = image.convertToFormat(QImage::Format_RGB888);  // the PNG's three bytes a pixel
    const QString name = out + "/" + QString::number(done++);
    if (!Deflated(compressor, image.constBits(), static_cast<std::size_t>(image.sizeInBytes()),
                  name + ".large") ||
        !Deflated(compressor, band.constBits(), static_cast<std::size_t>(band.sizeInBytes()),
                  name + ".band"))
      return 1;
  }
  libdeflate_free_compressor(compressor);
  std::printf("%d pictures\n", done);
  return done > 0 ? 0 : 1;
}
