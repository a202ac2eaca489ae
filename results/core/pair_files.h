// The files of a result pair on disk: the instance's temporary pair, the names a save gives,
// the partner of a chosen file, moving a pair into place, and appending one recorded frame so
// that a failure or a killed process never leaves an entry past the data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "results/core/result_codec.h"

namespace vrk {

// programDir ends with a '/'.
std::string TempIndexName(const std::string& programDir, int instance);
std::string TempDataName(const std::string& programDir, int instance);

std::string FileNamePart(const std::string& path);

// The two names a save gives: a "." in the file-name part cuts the extension off, else both
// extensions are appended to the whole path.
struct PairNames {
  std::string index, data;
};
PairNames SavedPairNames(const std::string& chosen, const char* indexExt = ".vwd",
                         const char* dataExt = ".vwr");

// The file beside path whose name is path's base name + ext, matched without regard to case;
// the exact name when it exists, empty when there is none.
std::string FindPartner(const std::string& path, const std::string& ext);

bool FileExists(const std::string& path);
long long FileSize(const std::string& path);  // -1 when it cannot be read

// Moves a file to its place, replacing what is there only once the whole file is there: a
// rename, or a copy beside the target renamed over it where the rename cannot cross file
// systems. The source goes only after success. False with a text naming the target on failure.
bool MoveFileInto(const std::string& from, const std::string& to, std::string& error);

// The note of a pair save under way, beside the instance's temporary pair: which pair is being
// saved and how far the save got, so that the next start can finish or undo a killed save.
std::string SaveJournalName(const std::string& programDir, int instance);

// Saves the temporary pair under the names a save gives, so that a kill at any instant leaves
// the old pair, the new one, or a pair without its index that the journal tells
// FinishInterruptedSave to complete. Both files are first staged beside their targets (a hard
// link, or a copy onto another file system) while the old pair stays whole; then the old index
// goes, the data file and the index take their names, and the temporary pair goes last. On
// failure the temporary pair stays as it was and error names the user's file and the reason.
bool SavePairFiles(const std::string& tempIndex, const std::string& tempData,
                   const PairNames& names, const std::string& journal, std::string& error);

// What the start found of a save that was killed: none, one undone before the old pair was
// touched (the temporary pair is offered again), one completed, or one that could not be
// completed (file and error say why; the temporary pair is offered again).
struct InterruptedSave {
  enum Kind { None, Undone, Completed, Failed } kind = None;
  PairNames names;    // the pair that was being saved
  std::string error;  // Failed: names the user's file and the reason
};
InterruptedSave FinishInterruptedSave(const std::string& journal, const std::string& tempIndex,
                                      const std::string& tempData);

// Appends one frame to the temporary pair. header is written first (and both files truncated)
// when given. The record goes before its entry, so a killed process leaves at most data no
// entry points to. On any failure both files are cut back to their length before the call.
// entry.offset is set from the data file's real length; a record that would start past what
// the entry's 32-bit offset can hold is refused like a failed write, so every entry replays.
// It does not wait for the disk: PairSync (results/core/pair_sync.h) does that behind it.
bool AppendFrame(const std::string& indexPath, const std::string& dataPath,
                 const std::array<uint8_t, kHeaderSize>* header, ResultIndexEntry& entry,
                 const std::vector<uint8_t>& record, std::string& error);

// Appends the comment trailer to a data file.
bool AppendComment(const std::string& dataPath, const std::string& comment, std::string& error);

}  // namespace vrk
