#pragma once
// Pictures for pairs. A session shows only Windows bitmaps from the pack's
// folder, so create converts the pictures a list names (JPEG, PNG, GIF, BMP,
// WebP; decoded through picture_decoder.h) into 24-bit bitmaps beside the
// pack, scaled down to fit a box (aspect kept, never enlarged); a transparent
// picture is laid on black, the session's background.
//
// Every picture is a stranger's: its header is read first, and a picture
// too large, empty, of another format or too much work to decode is a
// warning. Nothing beside the pack is replaced: a converted picture whose
// name another file has takes the next free name (cat-2.bmp), a file that
// already holds exactly the conversion is used as it is (so a second create
// of the same list writes nothing new), and a link, folder or anything but a
// plain file under the name is left alone.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pack/image_name.h"
#include "pack/pack_doc.h"
#include "material/material_conversion.h"
#include "platform/files.h"

// What a create's pictures may hold at once, whatever the core count: a
// 64-megapixel picture decodes alone within it.
inline constexpr std::uint64_t kPictureMemoryBudget = 320ull * 1024 * 1024;

struct PictureBox {
  int width = 320;
  int height = 240;
};

// "WxH" (an x, X or × between), each 16 to 4096; false with what is wrong.
bool ParsePictureBox(std::string_view text, PictureBox& box, std::string& problem);

// The width and height that fit width x height into box.
void FitInBox(int width, int height, PictureBox box, int& fitWidth, int& fitHeight);

// The 24-bit bitmap file of a picture file's bytes, fitted into box; false
// with why not (a format the decoder does not read, a broken file). The same
// bytes always give the same bitmap.
bool ConvertPicture(const Bytes& picture, PictureBox box, Bytes& bitmap, std::string& problem);

// Why a session would leave out the bitmap file at path (pack/image_name.h's
// form: ANSI, or UTF-16 for a wide name), read as the session reads it
// (pack/bitmap_file.h): in words for a warning, or empty when a session shows
// it. A file that cannot be opened at all gives empty too: a missing picture
// is reported apart.
std::string BitmapLeftOut(const PlatformPath& path);

// The most bytes converting picture (a file's bytes) into box holds at once
// beside the file itself, from its header: what its decoder holds of it
// (picture_decoder.h DecodingBytes: rows as they are scaled, or its whole
// pixels where its format or the decoder needs them) and the fitted pixels
// with the bitmap file made of them. 0 when its header refuses it.
std::uint64_t PictureWorkBytes(const Bytes& picture, PictureBox box);

// A bitmap file of 24-bit pixels, rows from the top, 3 bytes (R, G, B) each.
Bytes BitmapFile(int width, int height, const unsigned char* rgb);

// The pictures of one create: what each row names becomes the image name of
// its pair, and the pictures to convert are noted; Convert then writes them
// beside the pack. Names are UTF-8; folders end with their separator.
class PackPictures {
 public:
  struct Warning {
    int line;
    std::string what;
  };

  // packDir: the new pack's folder. mediaDir: --media, or empty. listDir: the
  // word list's own folder, also searched. Pictures are read as plain files
  // only (platform/plain_file.h), whatever the tool reads its list from;
  // they are read and the bitmaps written through files (its plain-file
  // calls; ReadPlainFile from several threads at once).
  PackPictures(std::string packDir, std::string mediaDir, std::string listDir, PictureBox box,
               FileSystem& files = RealFileSystem());

  // The pair's image name for what a row names (a picture file or a bitmap's
  // name in the pack's folder), with a warning when the picture is not to be
  // had: the pair then names none, or, with keepMissing (a plain list, whose
  // names a dump gives back as they are), the name as it was given.
  std::string ForRow(std::string_view named, int line, bool keepMissing = false);

  // Converts the pictures noted and writes those that are new, each under
  // a name nothing beside the pack has; call it once the pack is known to
  // be writable. A picture that cannot be read is a warning; its pair then
  // names none. The pictures are decoded on every core (setThreads: on so
  // many); the files and the warnings come in the order the rows named
  // them. Once *cancel is set, the pictures not yet begun are left out
  // (RemoveWritten then takes back those written).
  // progress, when given, counts the pictures done of all as they are.
  void Convert(const std::atomic<bool>* cancel = nullptr, ConversionProgress* progress = nullptr);
  // The threads Convert decodes on; 0 (the default): the processor count.
  void SetThreads(std::size_t threads) { threads_ = threads; }
  // The bytes the pictures in flight may hold at once (their files, their
  // decoding, the batch's bitmaps), whatever the number of threads; and
  // never more than twice the bytes of the pictures' files (but for one
  // picture alone that needs more).
  void SetMemoryBudget(std::uint64_t bytes) { budget_ = bytes; }
  // The media folder is where a package's pictures were unpacked, a folder
  // of the run's own: warnings name its pictures as the package does.
  void SetMediaOfPackage() { mediaOfPackage_ = true; }
  // The most the pictures in flight held at once in the last Convert.
  std::uint64_t peakBytes() const { return peakBytes_; }
  // Gives the pairs of doc the names Convert settled on (after a picture
  // failed or moved to a free name).
  void RenameIn(CPackDoc& doc) const;
  // Removes the pictures Convert wrote, when the pack itself was not.
  void RemoveWritten();

  const std::vector<Warning>& warnings() const { return warnings_; }
  int converted() const { return converted_; }

 private:
  struct Job {
    std::string source;  // the picture file
    std::string target;  // the bitmap in the pack's folder
    std::string name;    // as the pair names it
    int line;
  };
  // The file name in a searched folder, or empty.
  std::string Find(const std::string& name) const;
  bool Exists(const std::string& utf8Path) const;
  // Where job's bitmap goes: a new file, or one that holds exactly bitmap;
  // the name beside the pack, or empty when there is none.
  std::string Place(const Job& job, const std::string& targetPath, const Bytes& bitmap);
  // A picture's path as a warning names it.
  std::string Shown(const std::string& source) const;
  // Names and decoders' words in a warning come from files: escaped.
  void Warn(int line, const std::string& what);

  std::string packDir_, mediaDir_, listDir_;
  PictureBox box_;
  FileSystem& files_;
  std::map<std::string, std::string> named_;  // what rows named -> the pair's name
  std::map<std::string, std::string> targets_;  // a bitmap's name (lower case) -> its source
  std::vector<Job> jobs_;
  std::map<std::string, std::string> renamed_;  // a pair's name -> the one Convert settled on
  std::vector<std::string> written_;  // the files Convert made (platform paths)
  std::vector<Warning> warnings_;
  int converted_ = 0;
  std::size_t threads_ = 0;
  std::uint64_t budget_ = kPictureMemoryBudget;
  std::uint64_t peakBytes_ = 0;
  bool mediaOfPackage_ = false;
};
