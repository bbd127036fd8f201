// Bytes choose a document of pages (their boxes), pictures (sizes and
// pixels, whole or in bands) and lines (points, caps, joins), written into
// memory; the file is read back through its cross-reference table, and
// every offset must point at its "N 0 obj", every picture's stream must
// inflate to its pixels and every page's contents must inflate.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "PdfTestFiles.h"
#include "YOMPdfDocument.h"
#include "YOMPdfPageObject.h"

namespace
{
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}
    bool More() const { return m_nAt < m_nSize; }
    uint8_t Byte() { return m_nAt < m_nSize ? m_pData[m_nAt++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
    float Coordinate() { return float(int16_t(Word())) / 4.0f; }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nAt = 0;
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes bytes(data, size);
    YDKPtr<YOMPdfDocument> document;
    document.Attach(new YOMPdfDocument());
    YDKPtr<YOMPdfPageObject> page;
    // Each picture's number and its RGB bytes, to find again.
    std::vector<std::pair<int32_t, std::string>> pictures;
    std::vector<YDKPtr<YOMPdfPageObject>> pages;
    bool failed = false;
    for (int step = 0; step < 64 && bytes.More(); ++step)
    {
        const uint8_t op = bytes.Byte() % 4;
        if (op == 0 || page.IsNull())
        {
            const float right = float(bytes.Word() % 3000), bottom = float(bytes.Word() % 3000);
            page = document->NewPage(0, 0, right, bottom);
            pages.push_back(page);
        }
        else if (op == 1 || op == 2)
        {
            const uint32_t width = 1 + bytes.Byte() % 40, height = 1 + bytes.Byte() % 40;
            const uint32_t seed = bytes.Byte();
            std::vector<uint32_t> pixels(size_t(width) * height);
            std::string rgb;
            for (size_t i = 0; i < pixels.size(); ++i)
            {
                pixels[i] = uint32_t(i * 2654435761u) ^ (seed * 0x01010101u);
                rgb += {char(pixels[i] >> 16), char(pixels[i] >> 8), char(pixels[i])};
            }
            if (op == 1)
            {
                YDKPtr<pdftest::PixelBitmap> bitmap;
                bitmap.Attach(new pdftest::PixelBitmap(width, height, pixels));
                page->DrawImage(bitmap, 0, 0);
            }
            else
            {
                // In bands of a chosen height; a band past the end fails the page.
                const uint32_t band = 1 + bytes.Byte() % 48;
                page->BeginImage(width, height);
                for (uint32_t row = 0; row < height; row += band)
                    page->AddImageRows(pixels.data() + size_t(row) * width, std::min(band, height - row));
                page->EndImage();
            }
            if (page->HasFailed())
                failed = true;
            else
                pictures.emplace_back(page->GetPicture(page->GetPictureCount() - 1)->GetNumber(), rgb);
        }
        else
        {
            std::vector<YOSPOINT> points(bytes.Byte() % 12);
            for (YOSPOINT& point : points)
                point = YOSPOINT{bytes.Coordinate(), bytes.Coordinate()};
            const uint32_t cap = bytes.Byte() % 6, join = bytes.Byte() % 6;
            page->DrawLines(points.data(), uint32_t(points.size()), uint32_t(bytes.Word()) * 0x10001u,
                            float(bytes.Byte()) / 8, 0, cap, 0, join);
        }
    }
    YDKPtr<pdftest::MemoryIO> io;
    io.Attach(new pdftest::MemoryIO());
    const bool written = document->Write(io);
    Check(written == !failed);
    if (!written)
        return 0;
    const pdftest::PdfFile file(io->bytes);
    Check(file.Error().empty());
    Check(file.ObjectCount() == document->GetObjectCount());
    for (const auto& picture : pictures)
        Check(file.Stream(size_t(picture.first)) == picture.second);
    for (const YDKPtr<YOMPdfPageObject>& each : pages)
    {
        const size_t number = size_t(each->GetContents()->GetNumber());
        Check(file.Object(number).compare(file.Dictionary(number).size(), 8, "stream\r\n") == 0);
        Check(file.Stream(number) == each->GetContentText());
    }
    return 0;
}
