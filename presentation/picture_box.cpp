// Not built yet: its issue builds it. Until then it returns its failure value.
#include "orvix.h"

LONG ORVIX::CREATEPICTUREBOX(host::Window*, SHORT, LONG) { return 0; }
void ORVIX::RESIZEIMAGE() {}
