// Not built yet: its issue builds it. Until then it returns its failure value.
#include "orvix.h"

LONG ORVIX::LOADIMAGEFROMCLIPBOARD(host::Window*, SHORT) { return 0; }
