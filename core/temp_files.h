// Every intermediate file of the library is named here: the temporary directory, reserved
// unique names, the dated name of the picture loaders, and an owner that removes a file.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "hostrt.h"

#include "base/handles.h"
#include "core/export.h"

namespace orvix {

// These, like every export, let no exception out: without memory they give their empty text.

// The temporary directory as GetTempPathA reports it (ending in a backslash), or empty text
// when the call fails or the path does not fit in 259 characters (characters, not the bytes
// of the code page: it is read through the wide call). Read afresh on every call.
ORVIX_INTERNAL_API std::string TEMPDIRECTORY();

// A new, empty file reserved by the system in the directory, named with the first three
// characters of the prefix, hexadecimal digits and ".tmp"; empty text on failure, and for a
// directory longer than GetTempFileName takes (246 characters).
ORVIX_INTERNAL_API std::string UNIQUETEMPNAME(host::Str prefix, host::Str directory);

// The prefix every caller of UNIQUETEMPNAME passes.
inline constexpr char TempPrefix[] = "_hv_";

// A reserved name in the temporary directory: UNIQUETEMPNAME(TempPrefix, TEMPDIRECTORY()).
ORVIX_INTERNAL_API std::string ReserveTempName();

// The dated name of the picture loaders: directory, date (YYMMDD), time (HHMMSS), "_", a number
// from 1 to 100, "kjj___.bmp". The file is created empty, exclusively: another number is drawn
// while the name is taken, so two calls never share it. Empty text when none could be had.
ORVIX_INTERNAL_API std::string ReserveDatedTempName();

// Removes its file when it goes, unless released.
class TempFile {
 public:
  TempFile() = default;
  explicit TempFile(std::string name) : name_(std::move(name)) {}
  ~TempFile() { reset(); }
  TempFile(TempFile&& o) noexcept : name_(o.release()) {}
  TempFile& operator=(TempFile&& o) noexcept {
    reset(o.release());
    return *this;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& name() const { return name_; }
  bool empty() const { return name_.empty(); }
  std::string release() { return std::exchange(name_, std::string()); }
  void reset(std::string name = {}) {
    if (!name_.empty()) host::RemoveFile(name_);
    name_ = std::move(name);
  }
  // Gives the file the name, replacing what is there, and lets it go; false (and the file still
  // held, GetLastError telling why) when the system refuses. The final step of every writer:
  // a read-only file or a folder under the name is refused (ERROR_ACCESS_DENIED) as Windows
  // refuses it; a replaced file's attributes (hidden, system, ...) are kept; a sharing or
  // access error is tried again for about a second, since a scanner or indexer may hold a
  // fresh file for a moment.
  ORVIX_INTERNAL_API bool MoveOver(const std::string& name);

 private:
  std::string name_;
};

// A name reserved in the folder of the file named, for a file written there in full before it
// takes that name (TempFile::MoveOver), so that a write that stops part way, or a process ended
// part way, leaves no cut file under the name. The name is TempPrefix, the reserving process's
// id, "-", a number and ".tmp" ("_hv_1234-7.tmp"): one that a writer left behind when it was
// ended can be told from a live writer's (RemoveStaleBeside). Empty when none can be reserved,
// and when its full path would be longer than Windows takes (see core/path_limit.h). A writer
// that writes the file at once passes opened, which then receives it open for reading and
// writing and shared with none: one open fewer.
ORVIX_INTERNAL_API TempFile ReserveBeside(const std::string& name,
                                          UniqueKernelHandle* opened = nullptr);

// Removes from the folder (a path with or without its final separator; empty text for the
// current directory) the names that ReserveBeside reserved there for processes that no longer
// run; live writers' names stay. Gives the number removed.
ORVIX_INTERNAL_API int RemoveStaleBeside(const std::string& folder);

// A reserved name ending in a format's extension (".bmp", ".png", ...), for steps that pick the
// format by the name's extension: the reserved ".tmp" name with the ending appended, created
// empty and exclusively. The ".tmp" file stays reserved alongside, so the system hands its name
// to no one else meanwhile.
class TypedTempFile {
 public:
  const std::string& name() const { return typed_.name(); }
  bool empty() const { return typed_.empty(); }

 private:
  friend ORVIX_INTERNAL_API TypedTempFile ReserveTypedTempName(std::string_view ending);
  TempFile reserved_;
  TempFile typed_;  // declared last, so it goes before its reservation
};

// An empty TypedTempFile when no name could be had (the temporary directory is missing, say).
ORVIX_INTERNAL_API TypedTempFile ReserveTypedTempName(std::string_view ending);

}  // namespace orvix
