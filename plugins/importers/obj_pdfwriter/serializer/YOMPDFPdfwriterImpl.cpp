#include "YOMPDFPdfwriterImpl.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOMPdfDocument.h"
#include "YOMPdfPageObject.h"
#include "YOSSerializerProgress.h"

namespace
{
// White paper under every page: a page without a background colour would
// otherwise come out black (the pictures carry no alpha).
constexpr YGSCOLOR kPaper = 0xFFFFFFFFu;

// An asked size as a whole number of pixels; anything else is 0 (the
// page's own).
int64_t WholePixels(float value)
{
    return std::isfinite(value) && value >= 1 && value < 1e9f ? static_cast<int64_t>(value) : 0;
}

// The pages of the list, a document standing for its pages, in order.
std::vector<YDKPtr<YOMObject>> CollectPages(YOSList* items)
{
    std::vector<YDKPtr<YOMObject>> pages;
    YDKPtr<YOSEnumeration> walk;
    if (items == nullptr || !items->CreateEnumeration(&walk) || walk.IsNull())
        return pages;
    while (walk->HasMore())
    {
        YOSInterface* item = nullptr; // borrowed
        walk->GetNext(&item);
        YDKPtr<YOMObject> object;
        if (item == nullptr || !item->QueryInterface(IID_YOMObject, reinterpret_cast<void**>(object.Receive())) ||
            object.IsNull())
            continue;
        const uint32_t type = object->GetType();
        if (type == YOM_OBJECT_PAGE)
            pages.push_back(object);
        else if (type == YOM_OBJECT_DOCUMENT)
            for (uint32_t i = 0; i < object->GetChildCount(); ++i)
            {
                YDKPtr<YOMObject> child;
                if (object->GetChild(i, &child) && !child.IsNull() && child->GetType() == YOM_OBJECT_PAGE)
                    pages.push_back(child);
            }
    }
    return pages;
}

// The temporary file of an export and its stream: abandoned unless
// committed.
class ExportFile
{
public:
    ~ExportFile() { Abandon(); }

    bool Open(const wchar_t* path)
    {
        if (g_oIOFactory.IsNull() || !YDKBeginAtomicFile(path, m_file))
            return false;
        if (!g_oIOFactory->CreateFileIO(&m_io) || m_io.IsNull() ||
            !m_io->Open(YDKFromUTF8(m_file.temporary.c_str()).c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
        {
            Abandon();
            return false;
        }
        return true;
    }
    YOSIO* IO() const { return m_io.Get(); }
    // Closes the stream and puts the file in place.
    bool Commit()
    {
        const bool closed = m_io->Close() != 0;
        m_io.Release();
        if (!closed)
        {
            Abandon();
            return false;
        }
        return YDKCommitAtomicFile(m_file);
    }
    void Abandon()
    {
        if (!m_io.IsNull())
            m_io->Close();
        m_io.Release();
        YDKAbandonAtomicFile(m_file);
    }

private:
    YDKAtomicFile m_file;
    YDKPtr<YOSIO> m_io;
};
} // namespace

YOMPdfPictureSize YOMPdfChoosePictureSize(float left, float top, float right, float bottom, int64_t width,
                                          int64_t height)
{
    YOMPdfPictureSize size;
    const double pageWidth = double(right) - left, pageHeight = double(bottom) - top;
    if (!(std::isfinite(pageWidth) && std::isfinite(pageHeight) && pageWidth > 0 && pageHeight > 0) || width <= 0 ||
        height <= 0)
        return size;
    double scale = std::min(double(width) / pageWidth, double(height) / pageHeight);
    // At scale 1 the page's own size, within the asked one: a size of
    // other proportions would leave paper beside the page.
    double w = std::min(double(width), std::floor(pageWidth + 0.5)),
           h = std::min(double(height), std::floor(pageHeight + 0.5));
    if (scale <= 0.9999 || scale >= 1.0001)
    {
        w = std::floor(pageWidth * scale);
        h = std::floor(pageHeight * scale);
    }
    const double most = double(kYOMPdfMaxImagePixels), side = double(kYOMPdfMaxPictureSide);
    // Coarser rather than no picture: the scale comes down until it fits.
    for (int round = 0; round < 64 && (w * h > most || w > side || h > side); ++round)
    {
        const double factor = std::min({std::sqrt(most / (w * h)), side / w, side / h, 0.9999});
        scale *= factor;
        w = std::floor(pageWidth * scale);
        h = std::floor(pageHeight * scale);
    }
    if (!(w * h <= most && w <= side && h <= side) || !(scale > 0))
        return size;
    size.valid = true;
    size.width = static_cast<uint32_t>(std::max(1.0, w));
    size.height = static_cast<uint32_t>(std::max(1.0, h));
    size.scale = scale;
    return size;
}

YOMPDFPdfwriterImpl::YOMPDFPdfwriterImpl(YGSGraphicsFactory* graphics, uint32_t eventType)
    : m_graphics(graphics), m_nEventId(YOSMakeEventId(eventType, 8, 0))
{
}

YOSBOOL YOMPDFPdfwriterImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOMSerializer>(this, id, out);
}

uint32_t YOMPDFPdfwriterImpl::Load(YOSList*, const wchar_t*, YOSInterface*, YOMProgressReceiver*, uint32_t)
{
    return YOM_SERIALIZER_NOT_SUPPORTED;
}

uint32_t YOMPDFPdfwriterImpl::Save(YOSList* objects, const wchar_t* path, float width, float height, YOSInterface*,
                                   YOMProgressReceiver* progress, uint32_t)
{
    const std::vector<YDKPtr<YOMObject>> pages = CollectPages(objects);
    if (pages.empty() || path == nullptr || *path == 0)
        return YOM_SERIALIZER_FAILED;
    ExportFile file;
    if (!file.Open(path))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The PDF file '%ls' cannot be written", path);
        return YOM_SERIALIZER_FAILED;
    }
    YDKPtr<YOMPdfDocument> document;
    document.Attach(new YOMPdfDocument());
    const uint32_t count = static_cast<uint32_t>(pages.size());
    for (uint32_t number = 1; number <= count; ++number)
    {
        if (!YOSSerializerProgress(progress, m_nEventId, YOM_PROGRESS_SAVE, count, number))
            return YOM_SERIALIZER_CANCELLED;
        if (_ExportPage(document, pages[number - 1], number, WholePixels(width), WholePixels(height)) ==
            PageResult::Failed)
            return YOM_SERIALIZER_FAILED;
    }
    if (!document->Write(file.IO()) || !file.Commit())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The PDF file '%ls' could not be written; an older file stays", path);
        return YOM_SERIALIZER_FAILED;
    }
    return YOM_SERIALIZER_OK;
}

YOMPDFPdfwriterImpl::PageResult YOMPDFPdfwriterImpl::_ExportPage(YOMPdfDocument* document, YOMObject* page,
                                                                 uint32_t number, int64_t width, int64_t height)
{
    float left = 0, top = 0, right = 0, bottom = 0;
    if (!page->GetBounds(&left, &top, &right, &bottom, nullptr))
        left = top = right = bottom = 0;
    // The second corner stands for a size not asked.
    auto own = [](float value) { return std::isfinite(value) && value > 0 && value < 1e9f ? int64_t(value) : 0; };
    if (width == 0 || height == 0)
    {
        if (width == 0)
            width = own(right);
        if (height == 0)
            height = own(bottom);
    }
    const YOMPdfPictureSize size = YOMPdfChoosePictureSize(left, top, right, bottom, width, height);
    if (!size.valid)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Page %u has no area (%g x %g) and is left out of the PDF file", number,
                double(right) - left, double(bottom) - top);
        return PageResult::Written;
    }
    YDKPtr<YOMPdfPageObject> target = document->NewPage(0, 0, float(size.width), float(size.height));
    const uint32_t band =
        static_cast<uint32_t>(std::min<uint64_t>(size.height, std::max<uint64_t>(1, kYOMPdfBandPixels / size.width)));
    YDKPtr<YGSGraphics> surface;
    if (m_graphics.IsNull() || !m_graphics->CreateBitmapImage(size.width, band, &surface) || surface.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Page %u is written blank: no drawing surface of %u x %u pixels", number,
                size.width, band);
        return PageResult::Written;
    }
    if (band < size.height)
        return _DrawBands(target, surface, page, size, left, top, number);
    YGSBitmapImage* image = nullptr; // not retained
    if (!_Render(surface, page, size, left, top, 0, band) || !surface->GetImage(&image) || image == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Page %u could not be drawn for the PDF file", number);
        return PageResult::Failed;
    }
    target->DrawImage(image, 0, 0);
    return target->HasFailed() ? PageResult::Failed : PageResult::Written;
}

YOMPDFPdfwriterImpl::PageResult YOMPDFPdfwriterImpl::_DrawBands(YOMPdfPageObject* target, YGSGraphics* first,
                                                                YOMObject* page, const YOMPdfPictureSize& size,
                                                                float left, float top, uint32_t number)
{
    const uint32_t band = first->GetHeight();
    std::vector<uint32_t> pixels;
    try
    {
        pixels.resize(size_t(size.width) * band);
    }
    catch (const std::bad_alloc&)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Page %u: no memory for its picture", number);
        return PageResult::Failed;
    }
    if (!target->BeginImage(size.width, size.height))
        return PageResult::Failed;
    YDKPtr<YGSGraphics> surface(first);
    for (uint32_t row = 0; row < size.height; row += band)
    {
        const uint32_t rows = std::min(band, size.height - row);
        if (surface.IsNull() && (!m_graphics->CreateBitmapImage(size.width, band, &surface) || surface.IsNull()))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Page %u: no drawing surface for rows from %u", number, row);
            return PageResult::Failed;
        }
        YGSBitmapImage* image = nullptr; // not retained
        if (!_Render(surface, page, size, left, top, row, rows) || !surface->GetImage(&image) || image == nullptr ||
            !image->GetPixelData(pixels.data()) || !target->AddImageRows(pixels.data(), rows))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Page %u could not be drawn for the PDF file", number);
            return PageResult::Failed;
        }
        // A new surface a band: nothing of the last one stays.
        surface.Release();
    }
    return target->EndImage() ? PageResult::Written : PageResult::Failed;
}

bool YOMPDFPdfwriterImpl::_Render(YGSGraphics* surface, YOMObject* page, const YOMPdfPictureSize& size, float left,
                                  float top, uint32_t firstRow, uint32_t rows)
{
    YDKPtr<YOSTransform> transform;
    const double s = size.scale;
    if (g_oGeometryFactory.IsNull() ||
        !g_oGeometryFactory->CreateFromMatrix(YOSMATRIX{s, 0, -left * s, 0, s, -top * s - double(firstRow)},
                                              &transform) ||
        transform.IsNull())
        return false;
    surface->SetAntialias(1);
    surface->SetTransform(nullptr);
    surface->FillRectangle(0, 0, float(size.width), float(rows), kPaper);
    surface->SetTransform(transform);
    const bool drawn = page->Draw(surface, 0) != 0;
    surface->SetTransform(nullptr);
    return drawn;
}
