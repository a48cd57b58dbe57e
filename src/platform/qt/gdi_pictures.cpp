// Picture files as bitmaps: decoded once and kept while the file stays as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <string>
#include <vector>

#include "platform/file_stamp.h"
#include "platform/open_file.h"
#include "platform/qt/gdi_objects.h"
#include "platform/qt/platform_qt.h"

namespace {

// Decoded pictures, by path and what the file's status says of its content: a
// repaint of the same question decodes nothing. A file changed in the last
// seconds is read anew each time, since a change within the clock's grain
// leaves its times as they were.
struct KeptPicture {
  std::string path;
  FileStamp stamp;
  QImage image;
};
// The picture and its larger copy of the question shown and of the five
// before it: a training round over a few open questions decodes each once.
constexpr std::size_t KeptPictures = 12;

std::vector<KeptPicture>& Pictures() {
  static auto* kept = new std::vector<KeptPicture>;
  return *kept;
}

QImage KeptPictureOf(const std::string& path, const struct stat& s) {
  std::vector<KeptPicture>& kept = Pictures();
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->path != path) continue;
    if (!SameStamp(it->stamp, StampOf(s))) {
      kept.erase(it);
      return QImage();
    }
    // The most recent last.
    KeptPicture found = std::move(*it);
    kept.erase(it);
    kept.push_back(std::move(found));
    return kept.back().image;
  }
  return QImage();
}

void KeepPicture(const std::string& path, const struct stat& s, const QImage& image) {
  if (!StampSettled(StampOf(s), WallSeconds())) return;
  std::vector<KeptPicture>& kept = Pictures();
  if (kept.size() >= KeptPictures) kept.erase(kept.begin());
  kept.push_back({path, StampOf(s), image});
}

// The picture in the file open at fd, in the platform's one format; a null
// image when it is none or too large.
QImage DecodePicture(int fd) {
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return QImage();
  }
  // A format whose reader cannot tell the size first allocates the whole
  // picture before it can be judged; the reader's own limit keeps that to what
  // a picture within the limit needs.
  constexpr long long largestBytes = 4LL * LargestPictureSide * LargestPictureSide;
  QImageReader::setAllocationLimit(static_cast<int>((largestBytes >> 20) + 1));
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  // The size from the header, before any pixel is decoded (for a GIF whose
  // logical screen is 0 wide or high, the first image's reach on it).
  const QSize size = reader.size();
  if (size.width() > LargestPictureSide || size.height() > LargestPictureSide) return QImage();
  const QImage image = reader.read();
  if (image.isNull() || image.width() > LargestPictureSide || image.height() > LargestPictureSide)
    return QImage();
  // Transparent parts of a picture show the white screen behind it.
  return image.hasAlphaChannel() ? OnWhite(image) : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

HBITMAP SHLoadImageFile(const WCHAR* path) {
  if (!path || !*path) return nullptr;
  char utf8[4 * MAX_PATH + 4];
  if (WideToUtf8(path, utf8, sizeof utf8) < 0) return nullptr;
  struct stat status {};
  const int fd = OpenRegularFile(utf8, &status);
  if (fd < 0) return nullptr;
  QImage image = KeptPictureOf(utf8, status);
  if (!image.isNull()) {
    ::close(fd);
  } else {
    EnsureApplication();
    image = DecodePicture(fd);
    if (image.isNull()) return nullptr;
    KeepPicture(utf8, status, image);
  }
  GdiObject* bitmap = NewObject(GdiObject::Kind::Bitmap);
  bitmap->image = image;
  return bitmap;
}

BOOL PictureFileSize(const WCHAR* path, int* width, int* height) {
  if (!path || !*path || !width || !height) return FALSE;
  char utf8[4 * MAX_PATH + 4];
  if (WideToUtf8(path, utf8, sizeof utf8) < 0) return FALSE;
  struct stat status {};
  const int fd = OpenRegularFile(utf8, &status);
  if (fd < 0) return FALSE;
  QSize found = KeptPictureOf(utf8, status).size();
  if (found.isEmpty()) {
    EnsureApplication();
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      return FALSE;
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    found = reader.size();
  } else {
    ::close(fd);
  }
  if (found.isEmpty() || found.width() > LargestPictureSide || found.height() > LargestPictureSide)
    return FALSE;
  *width = found.width();
  *height = found.height();
  return TRUE;
}
