#include "YOMPdfPageObject.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "YDKGlobals.h"
#include "YOMPdfDocument.h"

namespace
{
// Letter in points, and the margin around a picture.
constexpr float kLetterShort = 612;
constexpr float kLetterLong = 792;
constexpr int64_t kMargin = 18;
// The RGB bytes converted before they go to the compressor.
constexpr size_t kRowBlock = 64 * 1024;

std::string ImageName(size_t index)
{
    return "/XImage" + std::to_string(index);
}
} // namespace

struct YOMPdfPageObject::PendingImage
{
    YDKPtr<YOMPdfDictionaryObject> dictionary;
    YOMPdfDeflater deflater;
    std::vector<uint8_t> row; // whole rows of RGB bytes
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rows = 0;
};

YOMPdfPageObject::YOMPdfPageObject(YOMPdfDocument* document, YOMPdfDictionaryObject* pageTree, bool portrait)
    : m_pDocument(document), m_fWidth(portrait ? kLetterShort : kLetterLong),
      m_fHeight(portrait ? kLetterLong : kLetterShort)
{
    m_page = document->NewDictionary(false);
    m_resources = document->NewDictionary(false);
    m_contents = document->NewDictionary(false);
    m_page->AddEntry("/Type", "/Page");
    m_page->AddEntry("/MediaBox", "[" + YOMPdfFixed(0) + " " + YOMPdfFixed(0) + " " + YOMPdfFixed(m_fWidth) + " " +
                                      YOMPdfFixed(m_fHeight) + "]");
    m_page->AddEntry("/Parent", pageTree);
    m_page->AddEntry("/Resources", m_resources);
    m_page->AddEntry("/Contents", m_contents);
    m_resources->AddEntry("/ProcSet", "[/PDF /Text /ImageB /ImageC /ImageI]");
}

YOMPdfPageObject::~YOMPdfPageObject() = default;

YOSBOOL YOMPdfPageObject::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

YOSBOOL YOMPdfPageObject::GetImage(YGSBitmapImage** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

void YOMPdfPageObject::MeasureText(const wchar_t*, const wchar_t*, float, uint32_t, uint32_t, float* width,
                                   float* height)
{
    MeasureRichText(nullptr, width, height);
}

void YOMPdfPageObject::MeasureRichText(const wchar_t*, float* width, float* height)
{
    if (width != nullptr)
        *width = 0;
    if (height != nullptr)
        *height = 0;
}

YOSBOOL YOMPdfPageObject::GetTransform(YOSTransform** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

void YOMPdfPageObject::_Fail(const wchar_t* why)
{
    if (!m_bFailed)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"PDF page %d: %ls", m_page->GetNumber(), why);
    m_bFailed = true;
    m_pending.reset();
}

void YOMPdfPageObject::DrawImage(YGSImage* image, float, float)
{
    YDKPtr<YGSBitmapImage> bitmap;
    if (image == nullptr || !image->QueryInterface(IID_YGSBitmapImage, reinterpret_cast<void**>(bitmap.Receive())) ||
        bitmap.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"Only bitmaps are drawn on a PDF page");
        return;
    }
    const uint32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    if (width == 0 || height == 0)
        return;
    if (uint64_t(width) * height > kYOMPdfMaxImagePixels)
    {
        _Fail(L"the picture is too large");
        return;
    }
    std::vector<uint32_t> pixels;
    try
    {
        pixels.resize(size_t(width) * height);
    }
    catch (const std::bad_alloc&)
    {
        _Fail(L"no memory for the picture");
        return;
    }
    if (!bitmap->GetPixelData(pixels.data()))
    {
        _Fail(L"the bitmap gave no pixels");
        return;
    }
    if (BeginImage(width, height) && AddImageRows(pixels.data(), height))
        EndImage();
}

bool YOMPdfPageObject::BeginImage(uint32_t width, uint32_t height)
{
    if (m_pending)
        _Fail(L"a picture was begun inside another");
    if (m_bFailed)
        return false;
    if (m_pDocument == nullptr || width == 0 || height == 0 || uint64_t(width) * height > kYOMPdfMaxImagePixels)
    {
        _Fail(L"a picture that cannot be placed");
        return false;
    }
    try
    {
        m_pending.reset(new PendingImage());
        // Whole rows of about 64 KiB, at least one.
        m_pending->row.resize(size_t(width) * 3 * std::max<size_t>(1, kRowBlock / (size_t(width) * 3)));
    }
    catch (const std::bad_alloc&)
    {
        _Fail(L"no memory for the picture");
        return false;
    }
    m_pending->width = width;
    m_pending->height = height;
    YDKPtr<YOMPdfDictionaryObject> dictionary = m_pDocument->NewDictionary(false);
    dictionary->AddEntry("/Type", "/XObject");
    dictionary->AddEntry("/Subtype", "/Image");
    dictionary->AddEntry("/Name", ImageName(m_images.size()));
    dictionary->AddEntry("/Height", std::to_string(height));
    dictionary->AddEntry("/Width", std::to_string(width));
    dictionary->AddEntry("/BitsPerComponent", "8");
    dictionary->AddEntry("/ColorSpace", "/DeviceRGB");
    m_pending->dictionary = dictionary;
    return true;
}

bool YOMPdfPageObject::AddImageRows(const uint32_t* pixels, uint32_t rows)
{
    if (!m_pending || pixels == nullptr || rows > m_pending->height - m_pending->rows)
    {
        _Fail(L"picture rows out of place");
        return false;
    }
    PendingImage& image = *m_pending;
    // Rows go to the compressor a block at a time.
    const uint32_t block = static_cast<uint32_t>(image.row.size() / (size_t(image.width) * 3));
    for (uint32_t y = 0; y < rows; y += block)
    {
        const uint32_t count = std::min(block, rows - y);
        const uint32_t* source = pixels + size_t(y) * image.width;
        uint8_t* target = image.row.data();
        for (size_t i = 0, n = size_t(count) * image.width; i < n; ++i, target += 3)
        {
            const uint32_t argb = source[i];
            target[0] = uint8_t(argb >> 16);
            target[1] = uint8_t(argb >> 8);
            target[2] = uint8_t(argb);
        }
        if (!image.deflater.Add(image.row.data(), size_t(count) * image.width * 3))
        {
            _Fail(L"the picture could not be compressed");
            return false;
        }
    }
    image.rows += rows;
    return true;
}

bool YOMPdfPageObject::EndImage()
{
    if (!m_pending || m_pending->rows != m_pending->height)
    {
        _Fail(L"a picture lacks rows");
        return false;
    }
    if (!m_pending->deflater.Finish())
    {
        _Fail(L"the picture could not be compressed");
        return false;
    }
    std::unique_ptr<PendingImage> image = std::move(m_pending);
    image->dictionary->SetDeflatedStream(image->deflater.Take());
    m_images.push_back(image->dictionary);
    _Place(image->width, image->height);
    // One dictionary names every picture of the page.
    std::string names = "<<";
    for (size_t i = 0; i < m_images.size(); ++i)
        names += " " + ImageName(i) + " " + std::to_string(m_images[i]->GetNumber()) + " 0 R";
    m_resources->SetEntry("/XObject", names + " >>");
    return true;
}

void YOMPdfPageObject::_Place(uint32_t width, uint32_t height)
{
    const int64_t pw = int64_t(m_fWidth) - 2 * kMargin, ph = int64_t(m_fHeight) - 2 * kMargin;
    const int64_t w = width, h = height;
    const double rx = double(w) / double(pw), ry = double(h) / double(ph);
    int64_t x = kMargin, y = kMargin, drawWidth = pw, drawHeight = ph;
    if (rx > ry - 0.01 && rx < ry + 0.01)
    {
    }
    else if (rx < ry)
    {
        // floor(w / ry), without the rounding of the division.
        drawWidth = std::max<int64_t>(1, w * ph / h);
        x = kMargin + (pw - drawWidth) / 2;
    }
    else
    {
        drawHeight = std::max<int64_t>(1, h * pw / w);
        y = kMargin + (ph - drawHeight) / 2;
    }
    m_content += " q " + std::to_string(drawWidth) + " 0 0 " + std::to_string(drawHeight) + " " + std::to_string(x) +
                 " " + std::to_string(y) + " cm" + ImageName(m_images.size() - 1) + " Do Q";
}

void YOMPdfPageObject::DrawLines(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t,
                                 uint32_t capStyle, uint32_t, uint32_t joinStyle)
{
    if (points == nullptr || count == 0 || !std::isfinite(width))
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return;
    std::string path = " q";
    switch (capStyle)
    {
    case YGS_LINE_CAP_STYLE_FLAT:
        path += " 0 J";
        break;
    case YGS_LINE_CAP_STYLE_SQUARE:
        path += " 2 J";
        break;
    case YGS_LINE_CAP_STYLE_ROUND:
    case YGS_LINE_CAP_STYLE_TRIANGLE:
        path += " 1 J";
        break;
    default:
        break;
    }
    switch (joinStyle)
    {
    case YGS_LINE_JOIN_STYLE_MITER:
        path += " 0 j";
        break;
    case YGS_LINE_JOIN_STYLE_BEVEL:
        path += " 2 j";
        break;
    case YGS_LINE_JOIN_STYLE_ROUND:
        path += " 1 j";
        break;
    default:
        break;
    }
    for (const int shift : {16, 8, 0})
        path += " " + YOMPdfFixed(double((color >> shift) & 0xFF) / 255.0);
    path += " RG " + YOMPdfFixed(width) + " w";
    for (uint32_t i = 0; i < count; ++i)
        path += " " + YOMPdfFixed(points[i].x, 2) + " " + YOMPdfFixed(points[i].y, 2) + (i == 0 ? " m" : " l");
    m_content += path + " S Q";
}

bool YOMPdfPageObject::WritePage(YOMPdfOutput& out)
{
    if (m_bFailed || m_pending)
    {
        _Fail(L"its picture is not whole");
        return false;
    }
    if (!m_page->Write(out) || !m_resources->Write(out))
        return false;
    m_contents->SetStream(std::vector<uint8_t>(m_content.begin(), m_content.end()));
    if (!m_contents->Write(out))
        return false;
    for (const YDKPtr<YOMPdfDictionaryObject>& image : m_images)
        if (!image->Write(out))
            return false;
    return true;
}
