// The capture operations: the module's capture object does the work. They need no engine.
#include "capture/win_capture.h"
#include "core/failure.h"
#include "orvix.h"

using orvix::Failed;
using orvix::moduleCapture;

void ORVIX::CAPTUREDESKTOPTOBMP(host::Str file) try {
  if (moduleCapture) moduleCapture->GRABDESKTOP(file);
} catch (...) {
  Failed();
}

void ORVIX::CAPTURECLIENTTOBMP(host::Str file) try {
  if (moduleCapture) moduleCapture->GRABCLIENT(file);
} catch (...) {
  Failed();
}

void ORVIX::CAPTURECLIENTRECTTOBMP(host::Str file, LONG left, LONG top, LONG width,
                                   LONG height) try {
  if (moduleCapture) moduleCapture->GRABCLIENTRECT(file, left, top, width, height);
} catch (...) {
  Failed();
}

void ORVIX::CAPTUREWINDOWTOBMP(host::Str file) try {
  if (moduleCapture) moduleCapture->GRABWINDOW(file);
} catch (...) {
  Failed();
}
