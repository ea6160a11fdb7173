// Not built yet: its issue builds it. Until then it returns its failure value.
#include "orvix.h"

LONG ORVIX::LOADIMAGE(host::Window*, host::Str, SHORT) { return 0; }
LONG ORVIX::LOADIMAGE(host::Report*, host::Str, SHORT) { return 0; }
