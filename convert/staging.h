// The staged copy of an image control's picture, for the conversions whose source is a
// control number.
#pragma once

#include "hostrt.h"
#include "core/temp_files.h"

namespace orvix {

// The control number a conversion source names: a numeric source above 0, as a host control
// number (16 bits, signed); 0 when the source is a file name.
host::SHORT ControlNumberOf(host::Str source);

// Copies the picture of the control (property 7CB6h of the current target window) into a new
// reserved file in the temporary directory. A control without a picture gives an empty file; a
// copy that could not be made whole gives no file (an empty TempFile).
TempFile StageControlPicture(host::SHORT control);

}  // namespace orvix
