// Not built yet: its issue builds it. Until then it returns its failure value.
#include "orvix.h"

void ORVIX::CAPTUREDESKTOPTOBMP(host::Str) {}
void ORVIX::CAPTURECLIENTTOBMP(host::Str) {}
void ORVIX::CAPTURECLIENTRECTTOBMP(host::Str, LONG, LONG, LONG, LONG) {}
void ORVIX::CAPTUREWINDOWTOBMP(host::Str) {}
