// Not built yet: its issue builds it. Until then it returns its failure value.
#include "orvix.h"

LONG ORVIX::LOADIMAGE(host::Window*, host::Blob*, SHORT) { return 0; }
LONG ORVIX::DISPLAYIMAGE(host::Window*, host::Blob*, SHORT, LONG, LONG) { return 0; }
LONG ORVIX::DRAWIMAGE(host::Window*, host::Blob*, SHORT, LONG, LONG, LONG) { return 0; }
