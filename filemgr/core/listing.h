// The rows of a directory listing as the file list view shows them, and the name helpers the
// listings share (texts in UTF-8). No Qt here, so the fuzz build reaches the instrument's
// listing entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vrk::fm {

// Images of a listing.
enum ListImage { kImageFile = 2, kImageDir = 3, kImageParent = 4 };

// One row: image, caption and the four sub-items (extension or "<DIR>", size, date, the path a
// folder row opens).
struct ListingRow {
  int image = kImageFile;
  std::string caption;
  std::string ext;
  std::string size;
  std::string date;
  std::string link;
};

// "dd.mm.yy hh:mm" of a DOS date-time stamp.
std::string DosDateTimeText(uint32_t stamp);
// A file's caption and extension as a listing shows them: the name up to its last '.', and
// what follows it (a name without an extension keeps its whole name; so does ".name", whose
// dot makes it hidden).
void SplitFileName(const std::string& name, std::string& caption, std::string& ext);
// Whether a name is one path component: not empty, not "." or "..", no '/', '\\' or NUL.
bool PlainName(const std::string& name);
// The instrument's path above a path ('\\' separated): the path itself when it has none.
std::string FlashParentDir(const std::string& path);

// The row of one entry the instrument found in listPath (its name in windows-1251, as the
// find record holds it); none for ".", which a listing never shows.
std::optional<ListingRow> FlashListingRow(const char* name1251, uint32_t attr, uint32_t dateTime,
                                          uint32_t size, const std::string& listPath);
// The name of an entry a walk over a folder takes (UTF-8); none for "." and "..".
std::optional<std::string> FlashCollectedName(const char* name1251);

}  // namespace vrk::fm
