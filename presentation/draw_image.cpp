// Not built yet: its issue builds it. Until then it returns its failure value.
#include "orvix.h"

LONG ORVIX::DRAWIMAGE(host::Window*, host::Str, SHORT, LONG, LONG, LONG) { return 0; }
