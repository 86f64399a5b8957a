// Files that reach the card whole: an export file as the card reads it from a USB stick at
// power-up (quorvex-card --load-export), and font libraries and firmware images as the application
// checks them, cuts them into blocks and the card writes them to flash.
//
// Input: one byte (bit 0 firmware instead of font), a 16-bit block size, then the file. The
// export loader reads the file as it is; the download takes it with that block size.
#include "fuzzcommon.h"

#include "admin/downloads.h"
#include "admin/flashdownload.h"
#include "card/ledrenderer.h"
#include "card/virtualcard.h"
#include "link/framecodec.h"

namespace {

// Block building is linear in the file; beyond this many blocks an input would only be slow.
constexpr int kMostBlocks = 256;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::Input in(data, size);
    const qv::FlashKind kind = (in.byte() & 1) ? qv::FlashKind::Firmware : qv::FlashKind::Font;
    const int blockSize = in.word();
    const QByteArray file = in.rest();
    qint64 kept = 0;

    {
        qv::VirtualCard card;
        QString error;
        if (card.loadExport(file, &error)) {
            for (const auto& [slot, page] : card.pages())
                kept += qv::led::RenderPage(page, card.screen()).size();
        } else {
            kept += error.size();
        }
    }

    const qv::FlashRefusal refusal = qv::CheckFlashDownload(kind, file.size(), blockSize);
    kept += qv::DescribeFlashRefusal(refusal, kind, file.size(), blockSize, 3).size();
    const int blocks = qv::cmd::BlockCount(file.size(), blockSize);
    if (refusal != qv::FlashRefusal::None || blocks > kMostBlocks) {
        qvfuzz::Keep(kept);
        return 0;
    }
    qv::VirtualCardOptions options;
    options.fontBlock = blockSize;
    qv::VirtualCard card(options);
    const bool font = kind == qv::FlashKind::Font;
    const qv::Command start = font ? qv::cmd::StartFontDownload() : qv::cmd::StartFirmwareUpgrade();
    kept += card.feed(qv::BuildFrame(start.payload, start.letter)).size();
    for (int number = 1; number <= blocks; ++number) {
        const qv::Command block =
            font ? qv::cmd::FontBlock(file, blockSize, number) : qv::cmd::FirmwareBlock(file, blockSize, number);
        if (block.payload.size() != qv::kFlashHeaderBytes + qMin<qsizetype>(blockSize, file.size() - qsizetype(number - 1) * blockSize))
            abort();
        kept += card.feed(qv::BuildFrame(block.payload, block.letter)).size();
    }
    const qv::FlashImage& image = font ? card.font() : card.firmwareImage();
    // A block the card's receiver takes whole must leave the file in flash exactly as it was sent.
    if (qv::kFrameOverhead + qv::kFlashHeaderBytes + blockSize <= qv::CardFrameReceiver::kMaxFrame &&
        (!image.complete || image.data != file)) {
        fprintf(stderr, "a download of %lld bytes in blocks of %d did not arrive whole\n",
                static_cast<long long>(file.size()), blockSize);
        abort();
    }
    qvfuzz::Keep(kept);
    return 0;
}
