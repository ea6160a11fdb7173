// Not built yet: its issue builds it. Until then it returns its failure value.
#include "orvix.h"

LONG ORVIX::COPYTOCLIPBOARD(host::Str) { return 0; }
void ORVIX::CAPTUREDESKTOPTOCLIPBOARD() {}
