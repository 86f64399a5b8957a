#include "dotmatrix.h"

#include <QImage>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

namespace {

#if defined(__SSE2__)
// Lit mask of 8 pixels for the channel at `shift`: bit 0 for the first pixel.
inline unsigned litMask8(const QRgb* p, __m128i threshold, int shift)
{
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i a = _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), shift), byte);
    const __m128i b =
        _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), shift), byte);
    const __m128i lit = _mm_packs_epi32(_mm_cmpgt_epi32(a, threshold), _mm_cmpgt_epi32(b, threshold));
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(lit, _mm_setzero_si128())));
}
#endif

// One row of one plane: `shift` picks the channel out of 0xAARRGGBB (16 red, 8 green). The
// leftmost pixel goes to bit 7, and a lit LED is a 0 bit.
inline void packRow(const QRgb* pixels, int width, int threshold, int shift, uchar* out)
{
    const int bytes = width / 8;
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi32(threshold);
    for (int i = 0; i < bytes; ++i)
        out[i] = uchar(~ReverseBits(quint8(litMask8(pixels + i * 8, t, shift))));
#else
    for (int i = 0; i < bytes; ++i) {
        const QRgb* p = pixels + i * 8;
        unsigned lit = 0;
        for (int bit = 0; bit < 8; ++bit)
            lit |= unsigned(int((p[bit] >> shift) & 0xFF) > threshold) << (7 - bit);
        out[i] = uchar(~lit);
    }
#endif
}

} // namespace

bool BitmapToDots(const QImage& page, int width, int height, int threshold, bool twoColour, QByteArray* out)
{
    if (page.width() != width || page.height() != height || width <= 0 || height <= 0 || width % 8 != 0)
        return false;
    // Scan lines of 32-bit pixels; other formats are converted once, never read pixel by pixel.
    const QImage rgb = page.format() == QImage::Format_RGB32 || page.format() == QImage::Format_ARGB32
                           ? page
                           : page.convertToFormat(QImage::Format_RGB32);
    const qsizetype plane = qsizetype(width) * height / 8;
    out->resize(twoColour ? plane * 2 : plane);
    uchar* red = reinterpret_cast<uchar*>(out->data());
    uchar* green = red + plane;
    const int rowBytes = width / 8;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        packRow(line, width, threshold, 16, red + qsizetype(y) * rowBytes);
        if (twoColour)
            packRow(line, width, threshold, 8, green + qsizetype(y) * rowBytes);
    }
    return true;
}

QByteArray BitmapToDots(const QImage& page, int threshold, bool twoColour)
{
    QByteArray out;
    if (!BitmapToDots(page, page.width(), page.height(), threshold, twoColour, &out))
        return {};
    return out;
}

} // namespace qv
