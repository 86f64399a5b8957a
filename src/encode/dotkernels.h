#pragma once

#include <QtGlobal>

namespace qv {

// The ways of turning a run of 32-bit pixels into bit planes. Every kernel gives the same bytes;
// BitmapToDots takes the fastest this CPU runs, and the tests compare each one with the portable
// one.
enum class DotKernel {
    Portable, // plain C++, any CPU
    Sse2,     // every x86-64 CPU
    Avx2,     // chosen at run time when the CPU has it
};

bool DotKernelRuns(DotKernel kernel);
// The kernel BitmapToDots uses on this CPU.
DotKernel FastestDotKernel();

// `count` pixels (a multiple of 8) of 0xAARRGGBB, 8 LEDs a byte, the first pixel in bit 7 and 0 for
// a lit LED: red > threshold into `red`, green > threshold into `green` (null for one colour).
// `threshold` runs from 0 to 255; the kernel must run on this CPU.
void PackDots(DotKernel kernel, const quint32* pixels, qsizetype count, int threshold, uchar* red, uchar* green);

} // namespace qv
