// Not built yet: its issue builds it. Until then it returns its failure value.
#include "orvix.h"

LONG ORVIX::DISPLAYIMAGE(host::Window*, host::Str, SHORT, LONG, LONG) { return 0; }
LONG ORVIX::DISPLAYIMAGEASBACKGROUND(host::Window*, host::Str, LONG) { return 0; }
