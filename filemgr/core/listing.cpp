/*
 * Turns what an instrument's directory search returns into rows for the file list view.
 * FlashListingRow converts the name to UTF-8 before any test on it, then uses the other helpers
 * for the date, the extension and the parent path; nothing here keeps state.
 */
#include "filemgr/core/listing.h"

#include <cstdio>

#include "platform/code_page.h"

namespace vrk::fm {

std::string DosDateTimeText(uint32_t stamp) {
  const uint32_t date = stamp >> 16, time = stamp & 0xFFFF;
  char text[32];
  // The high word is the date, counted from 1980, and the low word the time; a zero stamp gives
  // "00.00.80 00:00".
  std::snprintf(text, sizeof text, "%02u.%02u.%02u %02u:%02u", date & 31, (date >> 5) & 15,
                (1980 + (date >> 9)) % 100, time >> 11, (time >> 5) & 63);
  return text;
}

void SplitFileName(const std::string& name, std::string& caption, std::string& ext) {
  const size_t dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension.
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
    caption = name;
    ext.clear();
  } else {
    caption = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
}

bool PlainName(const std::string& name) {
  // The explicit length 3 keeps the NUL in the set; without it the string would end before it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string FlashParentDir(const std::string& path) {
  const size_t at = path.rfind('\\');
  return at == std::string::npos ? path : path.substr(0, at);
}

std::optional<ListingRow> FlashListingRow(const char* name1251, uint32_t attr, uint32_t dateTime,
                                          uint32_t size, const std::string& listPath) {
  const std::string name = ToUtf8(name1251, CodePage::Windows1251);
  if (name == ".") return std::nullopt;
  ListingRow row;
  row.date = DosDateTimeText(dateTime);
  if (attr & 0x10) {
    row.caption = name;
    row.ext = "<DIR>";
    if (name == "..") {
      row.image = kImageParent;
      // At "Z3:\A" the link is "Z3:".
      row.link = FlashParentDir(listPath);
    } else {
      row.image = kImageDir;
      row.link = listPath + "\\" + name;
    }
  } else {
    row.image = kImageFile;
    SplitFileName(name, row.caption, row.ext);
    row.size = std::to_string(size);
  }
  return row;
}

std::optional<std::string> FlashCollectedName(const char* name1251) {
  std::string name = ToUtf8(name1251, CodePage::Windows1251);
  // Taking ".." would lead a walk back up to the parent.
  if (name == "." || name == "..") return std::nullopt;
  return name;
}

}  // namespace vrk::fm
