// Not built yet: its issue builds it. Until then it returns its failure value.
#include "orvix.h"

LONG ORVIX::IMAGEHANDLEFROMRESOURCE(host::Str, host::OptStr) { return 0; }
LONG ORVIX::SAVERESOURCETOFILE(host::Str, host::Str, host::OptStr) { return 0; }
