#pragma once

namespace qv {

// Maps the font names the documents and the language texts expect ("宋体" and friends) to the
// CJK fonts this machine has, and gives the application a default font with CJK glyphs.
void InstallApplicationFonts();

} // namespace qv
