// The capture operations: the module's capture object does the work. They need no engine.
#include "capture/win_capture.h"
#include "orvix.h"

using orvix::moduleCapture;

void ORVIX::CAPTUREDESKTOPTOBMP(host::Str file) {
  if (moduleCapture) moduleCapture->GRABDESKTOP(file);
}

void ORVIX::CAPTURECLIENTTOBMP(host::Str file) {
  if (moduleCapture) moduleCapture->GRABCLIENT(file);
}

void ORVIX::CAPTURECLIENTRECTTOBMP(host::Str file, LONG left, LONG top, LONG width, LONG height) {
  if (moduleCapture) moduleCapture->GRABCLIENTRECT(file, left, top, width, height);
}

void ORVIX::CAPTUREWINDOWTOBMP(host::Str file) {
  if (moduleCapture) moduleCapture->GRABWINDOW(file);
}
