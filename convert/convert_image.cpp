// Not built yet: its issue builds it. Until then it returns its failure value.
#include "orvix.h"

LONG ORVIX::CONVERTIMAGE(host::Str, host::Str) { return 0; }
