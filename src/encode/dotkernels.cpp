#include "dotkernels.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define QV_DOTS_X86 1
#include <immintrin.h>
#endif

namespace qv {

namespace {

// One byte of LEDs for pixels p[0..7]: a dark LED is a 1 bit, the first pixel in bit 7.
inline uchar darkByte(const quint32* p, int shift, unsigned threshold)
{
    unsigned dark = 0;
    for (int k = 0; k < 8; ++k)
        dark = (dark << 1) | unsigned(((p[k] >> shift) & 0xFFu) <= threshold);
    return uchar(dark);
}

void packPortable(const quint32* pixels, qsizetype count, int threshold, uchar* red, uchar* green)
{
    const auto t = unsigned(threshold);
    for (qsizetype i = 0, byte = 0; i < count; i += 8, ++byte) {
        red[byte] = darkByte(pixels + i, 16, t);
        if (green)
            green[byte] = darkByte(pixels + i, 8, t);
    }
}

#ifdef QV_DOTS_X86

// Pixels sit in memory as B, G, R, A bytes. Every kernel compares all four bytes of a pixel at once
// (a saturating subtraction is zero exactly where the byte is not above the threshold) and then
// gathers the red and green answers into bit order; nothing reads a pixel twice.

// SSE2: 8 pixels a step. The pixels are taken in reverse order, so the mask's low bit is the last
// pixel and the byte needs no bit reversal.
void packSse2(const quint32* pixels, qsizetype count, int threshold, uchar* red, uchar* green)
{
    const __m128i t = _mm_set1_epi8(char(threshold));
    const __m128i zero = _mm_setzero_si128();
    qsizetype i = 0, byte = 0;
    for (; i + 8 <= count; i += 8, ++byte) {
        const auto* p = reinterpret_cast<const __m128i*>(pixels + i);
        // Pixels 7..4, then 3..0.
        const __m128i hi = _mm_shuffle_epi32(_mm_loadu_si128(p + 1), _MM_SHUFFLE(0, 1, 2, 3));
        const __m128i lo = _mm_shuffle_epi32(_mm_loadu_si128(p), _MM_SHUFFLE(0, 1, 2, 3));
        const __m128i darkHi = _mm_cmpeq_epi8(_mm_subs_epu8(hi, t), zero);
        const __m128i darkLo = _mm_cmpeq_epi8(_mm_subs_epu8(lo, t), zero);
        // A channel's answer moved to the sign of its pixel survives both signed packs.
        const __m128i r = _mm_packs_epi32(_mm_slli_epi32(darkHi, 8), _mm_slli_epi32(darkLo, 8));
        if (green) {
            const __m128i g = _mm_packs_epi32(_mm_slli_epi32(darkHi, 16), _mm_slli_epi32(darkLo, 16));
            const auto bits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(r, g)));
            red[byte] = uchar(bits);
            green[byte] = uchar(bits >> 8);
        } else {
            red[byte] = uchar(_mm_movemask_epi8(_mm_packs_epi16(r, zero)));
        }
    }
    packPortable(pixels + i, count - i, threshold, red + byte, green ? green + byte : nullptr);
}

// The dark answers of 8 pixels, bytes picked by `pick`.
__attribute__((target("avx2"))) inline __m256i darkAvx2(const __m256i* p, __m256i threshold, __m256i pick)
{
    return _mm256_shuffle_epi8(
        _mm256_cmpeq_epi8(_mm256_subs_epu8(_mm256_loadu_si256(p), threshold), _mm256_setzero_si256()), pick);
}

// AVX2: the answers of four pixels of a 128-bit lane are picked into one 32-bit word, last pixel
// first, and the words put in order across lanes before one movemask.
__attribute__((target("avx2"))) void packAvx2(const quint32* pixels, qsizetype count, int threshold, uchar* red,
                                              uchar* green)
{
    const __m256i t = _mm256_set1_epi8(char(threshold));
    constexpr char no = char(0x80);
    qsizetype i = 0, byte = 0;
    if (green) {
        // 16 pixels: red then green of the first 8 into words 0/1 of each lane, of the next 8 into
        // words 2/3.
        const __m256i pickA = _mm256_setr_epi8(14, 10, 6, 2, 13, 9, 5, 1, no, no, no, no, no, no, no, no, //
                                               14, 10, 6, 2, 13, 9, 5, 1, no, no, no, no, no, no, no, no);
        const __m256i pickB = _mm256_setr_epi8(no, no, no, no, no, no, no, no, 14, 10, 6, 2, 13, 9, 5, 1, //
                                               no, no, no, no, no, no, no, no, 14, 10, 6, 2, 13, 9, 5, 1);
        const __m256i order = _mm256_setr_epi32(4, 0, 6, 2, 5, 1, 7, 3);
        for (; i + 16 <= count; i += 16, byte += 2) {
            const auto* p = reinterpret_cast<const __m256i*>(pixels + i);
            const __m256i picked = _mm256_or_si256(darkAvx2(p, t, pickA), darkAvx2(p + 1, t, pickB));
            const auto bits = unsigned(_mm256_movemask_epi8(_mm256_permutevar8x32_epi32(picked, order)));
            const auto r = quint16(bits), g = quint16(bits >> 16);
            std::memcpy(red + byte, &r, 2);
            std::memcpy(green + byte, &g, 2);
        }
    } else {
        // 32 pixels: the red answers of each 8 into their own word of each lane.
        const __m256i pick = _mm256_setr_epi8(14, 10, 6, 2, no, no, no, no, no, no, no, no, no, no, no, no, //
                                              14, 10, 6, 2, no, no, no, no, no, no, no, no, no, no, no, no);
        const __m256i order = _mm256_setr_epi32(4, 0, 5, 1, 6, 2, 7, 3);
        for (; i + 32 <= count; i += 32, byte += 4) {
            const auto* p = reinterpret_cast<const __m256i*>(pixels + i);
            const __m256i picked =
                _mm256_or_si256(_mm256_or_si256(darkAvx2(p, t, pick), _mm256_slli_si256(darkAvx2(p + 1, t, pick), 4)),
                                _mm256_or_si256(_mm256_slli_si256(darkAvx2(p + 2, t, pick), 8),
                                                _mm256_slli_si256(darkAvx2(p + 3, t, pick), 12)));
            const auto bits = unsigned(_mm256_movemask_epi8(_mm256_permutevar8x32_epi32(picked, order)));
            std::memcpy(red + byte, &bits, 4);
        }
    }
    packSse2(pixels + i, count - i, threshold, red + byte, green ? green + byte : nullptr);
}

#endif

} // namespace

bool DotKernelRuns(DotKernel kernel)
{
    switch (kernel) {
    case DotKernel::Portable:
        return true;
#ifdef QV_DOTS_X86
    case DotKernel::Sse2:
        return true;
    case DotKernel::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    case DotKernel::Sse2:
    case DotKernel::Avx2:
        return false;
#endif
    }
    return false;
}

DotKernel FastestDotKernel()
{
    static const DotKernel fastest = DotKernelRuns(DotKernel::Avx2)   ? DotKernel::Avx2
                                     : DotKernelRuns(DotKernel::Sse2) ? DotKernel::Sse2
                                                                      : DotKernel::Portable;
    return fastest;
}

void PackDots(DotKernel kernel, const quint32* pixels, qsizetype count, int threshold, uchar* red, uchar* green)
{
    switch (kernel) {
#ifdef QV_DOTS_X86
    case DotKernel::Avx2:
        packAvx2(pixels, count, threshold, red, green);
        return;
    case DotKernel::Sse2:
        packSse2(pixels, count, threshold, red, green);
        return;
#else
    case DotKernel::Avx2:
    case DotKernel::Sse2:
#endif
    case DotKernel::Portable:
        packPortable(pixels, count, threshold, red, green);
        return;
    }
}

} // namespace qv
