// The web download of the picture loaders: a picture named by a web address becomes a file in
// the temporary directory, named after the last part of the address.
#pragma once

#include <string>

#include "hostrt.h"
#include "core/export.h"
#include "core/temp_files.h"

namespace orvix {

// A whole download: the reserved file it was written to, which only its own call reads, and
// the name it takes in the temporary directory. Concurrent loads of one address each read their
// own copy, since the name may be replaced by another thread's download at any moment (and a
// name the engine holds open cannot be replaced).
struct Download {
  TempFile file;
  std::string name;
  // Gives the file its name, replacing an earlier download (TempFile::MoveOver); true when
  // there is none to give. False, after saying why, when the name cannot be had.
  bool Keep();
};

// Fetches the address into a reserved file of the temporary directory through the caller's
// file object (a record BUFFER of 4096 bytes). Returns 0 to go on: download then holds the
// file, or stays empty when the address names no file. Any other value is a failed download:
// its message has been shown and nothing was left (no file can be made in the temporary
// directory: "<name>: cannot be written: <reason>"). A download counts only when it is whole
// (see the README for its limits of redirects, size and time) and, with judgePicture (an
// object with the engine bound), when it is a picture: by its structure and headers where they
// settle it, otherwise when the engine makes a picture of it.
host::BYTE DOWNLOADTOTEMP(host::Str address, host::DosFile& INFILE, Download& download,
                          bool judgePicture);

// The file name an address gives: the text after its last "/", at most 200 characters, with
// each of : " | > < ? * \ / and blank replaced by "_". Empty when nothing usable is left.
ORVIX_INTERNAL_API std::string DownloadFileName(host::Str address);

// Whether a redirect from one full address to the next is followed: not from "https:" down to
// "http:", which WinINet refuses by default when it follows redirects itself.
ORVIX_INTERNAL_API bool RedirectAllowed(host::Str from, host::Str to);

}  // namespace orvix
