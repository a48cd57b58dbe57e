/*
 * Builds a temporary content folder for a test and points the process-wide ProgramDir, ContentDir
 * and ProgressDir at it. As those are shared, a second folder alive at the same time would
 * redirect the first one's program. The question, comment and picture writers format their bytes
 * and pass them to Write, which makes the parent folders and replaces whatever is not a regular
 * file. The free functions handle whole files, build GIF bytes and show what was done to a file or
 * how much was read.
 */
#include "support/content_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/device_seam.h"

namespace fs = std::filesystem;

ContentFolder::ContentFolder() {
  std::string tmpl = (fs::temp_directory_path() / "marvik-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
  fs::create_directories(path_ + "/Texts");
  fs::create_directories(path_ + "/Pic");
  // A portable folder: content and result.dat beside the program.
  if (Utf8ToWide(path_.c_str(), ProgramDir, ProgramDirSize) < 0)
    throw std::runtime_error("temporary folder path too long");
  WideCopy(ContentDir, ProgramDirSize, ProgramDir);
  WideCopy(ProgressDir, ProgramDirSize, ProgramDir);
}

ContentFolder::~ContentFolder() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
  // A data folder a test pointed at would be made again by a later save.
  WideCopy(ContentDir, ProgramDirSize, ProgramDir);
  WideCopy(ProgressDir, ProgramDirSize, ProgramDir);
}

void ContentFolder::Write(const std::string& relative, const std::string& bytes) const {
  fs::path p = Join(relative);
  std::error_code ec;
  // symlink_status looks at the link itself, so a link is removed rather than written through, and
  // a FIFO is gone before an open could block on it. A regular file stays and is truncated in
  // place, keeping its inode.
  if (!fs::is_regular_file(fs::symlink_status(p, ec))) fs::remove_all(p, ec);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ContentFolder::WriteQuestion(int ticket, int question,
                                  const std::vector<std::string>& lines) const {
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\n";
  Write("Texts/" + std::to_string(ticket) + "-" + std::to_string(question) + ".txt", bytes);
}

void ContentFolder::WriteEveryQuestion(
    const std::function<std::vector<std::string>(int, int)>& lines) const {
  for (int t = 1; t <= 40; ++t)
    for (int q = 1; q <= 20; ++q) WriteQuestion(t, q, lines(t, q));
}

void ContentFolder::WriteEveryQuestionAs(const std::vector<std::string>& lines) const {
  WriteEveryQuestion([&lines](int, int) { return lines; });
}

void ContentFolder::WriteComments(int count) const {
  std::string comments;
  for (int i = 0; i < count; ++i) comments += "Comment\n";
  Write("Texts/comments.txt", comments);
}

void ContentFolder::WritePicture(int ticket, int question, int width, int height) const {
  Write("Pic/" + std::to_string(ticket) + "-" + std::to_string(question) + ".gif",
        MakeGif(width, height));
}

void ContentFolder::PlaceNotAFile(const std::string& relative, NotAFile kind) const {
  fs::path p = Join(relative);
  std::error_code ec;
  // mkfifo and create_symlink fail on a name that is taken, so the old entry goes first.
  fs::remove_all(p, ec);
  fs::create_directories(p.parent_path());
  switch (kind) {
    case NotAFile::Folder:
      fs::create_directory(p);
      break;
    case NotAFile::Fifo:
      if (mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
      break;
    case NotAFile::DeviceLink:
      fs::create_symlink("/dev/zero", p);
      break;
  }
}

void ContentFolder::WriteSparse(const std::string& relative, std::uint64_t size) const {
  // resize_file needs an existing file; growing an empty one leaves a hole that reads as NUL
  // bytes.
  Write(relative, "");
  fs::resize_file(Join(relative), size);
}

// rchar is the process's running total of bytes got through read calls, cached or not, so compare
// two results. Reading this file adds a little to it as well.
std::uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  throw std::runtime_error("no rchar in /proc/self/io");
}

void ContentFolder::Link(const std::string& relative, const std::string& target) const {
  fs::path p = Join(relative);
  std::error_code ec;
  fs::remove_all(p, ec);
  fs::create_directories(p.parent_path());
  fs::create_symlink(target, p);
}

const NotAFileCase NotAFileCases[3] = {{"folder", ContentFolder::NotAFile::Folder},
                                       {"FIFO", ContentFolder::NotAFile::Fifo},
                                       {"link to /dev/zero", ContentFolder::NotAFile::DeviceLink}};

// A missing file also gives an empty string; Exists tells the two apart.
std::string ContentFolder::Read(const std::string& relative) const {
  std::ifstream in(Join(relative), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool ContentFolder::Exists(const std::string& relative) const {
  return fs::exists(Join(relative));
}

std::string MakeGif(int width, int height, int frameWidth, int frameHeight) {
  if (frameWidth < 0) frameWidth = width;
  if (frameHeight < 0) frameHeight = height;
  // GIF89a with a 2-colour global table and one image of colour index 0,
  // LZW minimum code size 2: clear, then one code per pixel, end.
  std::string g = "GIF89a";
  // GIF stores 16-bit numbers low byte first: 300 is 0x012C and goes out as 2C 01.
  auto word = [&](int v) {
    g += static_cast<char>(v & 0xFF);
    g += static_cast<char>((v >> 8) & 0xFF);
  };
  word(width);
  word(height);
  g += static_cast<char>(0x80);  // global table, 2 entries
  g += '\0';
  g += '\0';
  g += std::string("\x20\x40\xC0\xFF\xFF\xFF", 6);  // colour 0 a blue-ish grey, 1 white
  g += ',';
  word(0);
  word(0);
  word(frameWidth);
  word(frameHeight);
  g += '\0';
  g += static_cast<char>(2);  // LZW minimum code size
  // Codes of 3 bits: clear (4), then pixels (0), with a clear every few codes so
  // the code size never grows, then end (5).
  std::string data;
  unsigned long long acc = 0;
  int bits = 0;
  // Packs codes from the lowest bit up. For one pixel the codes 4, 0, 5 give 4 + 0 * 8 + 5 * 64 =
  // 324 = 0x144, so 0x44 goes out and one bit, 1, waits in acc.
  auto put = [&](int code) {
    acc |= static_cast<unsigned long long>(code) << bits;
    bits += 3;
    while (bits >= 8) {
      data += static_cast<char>(acc & 0xFF);
      acc >>= 8;
      bits -= 8;
    }
  };
  put(4);
  int n = frameWidth * frameHeight;
  for (int i = 0; i < n; ++i) {
    // Four pixels become 4 0 0 4 0 0 5: the clear between pairs keeps the decoder's table from
    // outgrowing 3-bit codes.
    if (i % 2 == 0 && i) put(4);
    put(0);
  }
  put(5);
  // The last bits go out in a byte padded with zeros; without it the end code could be cut off.
  if (bits) data += static_cast<char>(acc & 0xFF);
  // A data block carries its length in one byte, so 300 bytes go out as blocks of 255 and 45; the
  // empty block after the loop ends the image.
  for (std::size_t i = 0; i < data.size(); i += 255) {
    std::string chunk = data.substr(i, 255);
    g += static_cast<char>(chunk.size());
    g += chunk;
  }
  g += '\0';
  g += ';';
  return g;
}

FileIdentity IdentityOf(const std::string& path) {
  struct stat st {};
  // lstat describes a link itself, not its target, so a file replaced by a link shows as a change.
  if (::lstat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
