// The demo's own picture: a small landscape drawn with GDI, written as a 24-bit BMP file.
#pragma once

#include <string>

namespace demo {

constexpr int SampleWidth = 140, SampleHeight = 100;

// Draws the picture and writes it as a BMP file; false when the file could not be written.
bool WriteSamplePicture(const std::string& file);

}  // namespace demo
