// The web download of the picture loaders: a picture named by a web address becomes a file in
// the temporary directory, named after the last part of the address.
#pragma once

#include <string>

#include "hostrt.h"

namespace orvix {

// Fetches the address into the temporary directory through the caller's file object (a
// record BUFFER of 4096 bytes). Returns 0 to go on: downloadName then holds the file's full
// name, or stays empty when the address names no file. Any other value is a failed download:
// its message has been shown, nothing was written and an earlier file of the same name is
// left as it was. A download counts only when it is whole (see the README for its limits of
// redirects, size and time) and, with judgePicture (an object with the engine bound), when the
// engine makes a picture of it.
host::BYTE DOWNLOADTOTEMP(host::Str address, host::DosFile& INFILE, std::string& downloadName,
                          bool judgePicture);

// The file name an address gives: the text after its last "/", at most 200 characters, with
// each of : " | > < ? * \ / and blank replaced by "_". Empty when nothing usable is left.
std::string DownloadFileName(host::Str address);

}  // namespace orvix
