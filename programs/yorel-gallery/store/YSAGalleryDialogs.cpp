// "Last Path", the gallery's file dialogs and filters, and printing a page.
#include "YSAGalleryDialogs.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YDKWalk.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryStorage.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Creates and runs the gallery's file dialogs and lays out printed pages. The dialogs share one
// piece of state, the remembered folder in the registry: it is read when a dialog is created and
// written when one is confirmed with OK. Filters are built by asking the serializer, image and
// multimedia services what they can read, and AddFileFilter puts them into the dialog either as a
// new filter or as more patterns of an existing one. PrintPage works apart from this, taking bands
// off the top and bottom of a page and fitting the drawing into what remains.
const wchar_t kRegistryFolder[] = L"Gallery";
const wchar_t kLastPath[] = L"Last Path";
constexpr YGSCOLOR kBlack = 0xFF000000u;
// One size for the title, the footer text and the page number; measuring and drawing must use the
// same value or the bands no longer fit their text.
constexpr float kTitlePoints = 12.0f;
// Text alignments of the title, the footer text and the page number.
constexpr uint32_t kTitleAlignment = 9;
constexpr uint32_t kFooterAlignment = 12;
constexpr uint32_t kNumberMeasure = 36;
constexpr uint32_t kNumberAlignment = 33;

// Prefers the bound global and asks the root only when that is null. The result can still be null,
// so callers test it.
YDKPtr<YWSWindowFactory> WindowFactory()
{
    YDKPtr<YWSWindowFactory> factory = g_oWindowFactory;
    if (factory.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YWSWindowFactory, factory.Receive());
    return factory;
}

// A null manager or a failed query gives an empty list, which leaves the filter in place but
// without patterns.
std::vector<std::wstring> MediaPatterns(YMSMultimediaManager* media, uint32_t kind)
{
    YDKPtr<YOSList> patterns;
    if (media == nullptr || !media->GetFilePatterns(kind, &patterns, 1))
        return std::vector<std::wstring>();
    return ydkwalk::Texts(patterns);
}

// One readable document format as the insert dialog needs it; the description falls back to the
// extension, so the filter has a name.
struct DocumentType
{
    std::wstring extension;
    std::wstring description;
};

// The document types the object model reads, but the lesson's own.
std::vector<DocumentType> DocumentTypes()
{
    std::vector<DocumentType> types;
    YDKPtr<YOMSerializerManager> serializers = YSAGetSerializerManager();
    YDKPtr<YOSList> readers;
    if (serializers.IsNull() ||
        !serializers->GetSerializers(YOM_SERIALIZER_READ, 0, YOM_OBJECT_DOCUMENT, &readers, 1) || readers.IsNull())
        return types;
    for (const YDKPtr<YOSInterface>& item : YSAElementsOf(readers))
    {
        YDKPtr<YOMSerializer> serializer;
        if (item.IsNull() || !item->QueryInterface(IID_YOMSerializer, serializer.Receive()) || serializer.IsNull() ||
            serializer->GetExtension() == nullptr)
            continue;
        const std::wstring extension = serializer->GetExtension();
        // GetInsertFileFilters adds the lesson's filter itself, so ink is left out here to keep it
        // from appearing twice. The comparison ignores case, but the extension is stored as the
        // serializer spells it.
        if (ToLowerCopy(extension) == L"ink")
            continue;
        const wchar_t* description = serializer->GetDescription();
        types.push_back({extension, description != nullptr ? description : extension});
    }
    return types;
}
} // namespace

void SetLastPath(const wchar_t* folder)
{
    YDKRememberFolder(kRegistryFolder, kLastPath, folder);
}

std::wstring GetLastPath()
{
    return YDKRememberedFolder(kRegistryFolder, kLastPath);
}

// The out pointer is cleared before anything can fail, so after false from a failed factory lookup
// it is null and not a stale dialog.
bool CreateFileDialogAtLastPath(YWSWindow* parent, YWSFileDialog** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YWSWindowFactory> factory = WindowFactory();
    const std::wstring folder = GetLastPath();
    return !factory.IsNull() && factory->CreateFileDialog(folder.empty() ? nullptr : folder.c_str(), parent, out) &&
           *out != nullptr;
}

// Takes no parent window; that is given later, when RunFileDialogAndRememberPath runs the dialog.
// A null name leaves the dialog's file name alone.
bool CreateSaveDialogAtLastPath(const wchar_t* defaultName, YWSFileDialog** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YWSWindowFactory> factory = WindowFactory();
    const std::wstring folder = GetLastPath();
    if (factory.IsNull() ||
        !factory->CreateSaveFileDialog(folder.empty() ? nullptr : folder.c_str(), nullptr, out) || *out == nullptr)
        return false;
    if (defaultName != nullptr)
        (*out)->SetFileName(defaultName);
    return true;
}

// A null dialog answers 0. The folder is stored here, inside the run, so callers that go on to
// read the path need not do it themselves.
uint32_t RunFileDialogAndRememberPath(YWSFileDialog* dialog, YWSWindow* parent)
{
    if (dialog == nullptr)
        return 0;
    const uint32_t result = dialog->DoModal(parent);
    // Only OK chooses a folder: a cancelled dialog keeps the one remembered.
    if (result != YWS_RESULT_OK)
        return result;
    YDKPtr<YOSString> folder;
    dialog->GetFolder(&folder);
    SetLastPath(folder.IsNull() || folder->IsEmpty() ? nullptr : folder->GetBuffer());
    return result;
}

// The path is written only on success, so after false the caller's string is unchanged. The folder
// may have been remembered even so, because that happens before the file name is read.
bool ChooseFileAtLastPath(YWSWindow* parent, const std::function<void(YWSFileDialog*)>& filters,
                          std::wstring* path)
{
    YDKPtr<YWSFileDialog> dialog;
    if (path == nullptr || !CreateFileDialogAtLastPath(parent, &dialog) || dialog.IsNull())
        return false;
    // An empty std::function throws when called, so a caller without filters is handled by
    // skipping this step.
    if (filters)
        filters(dialog);
    if (RunFileDialogAndRememberPath(dialog, parent) != YWS_RESULT_OK)
        return false;
    YDKPtr<YOSString> folder;
    YDKPtr<YOSString> name;
    if (!dialog->GetFolder(&folder) || folder.IsNull() || !dialog->GetFileName(&name) || name.IsNull())
        return false;
    *path = std::wstring(folder->GetBuffer()) + name->GetBuffer();
    return true;
}

// Returns the index so that a caller can create a filter with -1 and pass the answer back to
// extend it. The name counts only on creation, which is why later calls for the same filter pass
// null. An empty extension list still creates the filter.
int32_t AddFileFilter(YWSFileDialog* dialog, const wchar_t* name, const std::vector<std::wstring>& extensions,
                      int32_t index)
{
    if (dialog == nullptr)
        return index;
    if (index == -1)
        index = static_cast<int32_t>(dialog->AddFilter(0, name != nullptr ? name : L""));
    for (const std::wstring& extension : extensions)
        dialog->AddFilterPattern(static_cast<uint32_t>(index), extension.c_str());
    return index;
}

// Goes from the readable MIME types to the extensions declared for each. Nothing is sorted or made
// unique: an extension declared by two types is listed twice.
std::vector<std::wstring> CollectImageExtensions()
{
    std::vector<std::wstring> extensions;
    YDKPtr<YGSImageManager> manager;
    YDKPtr<YOSList> types;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YGSImageManager, manager.Receive()) || manager.IsNull() ||
        !manager->GetMimeTypes(YGS_SERIALIZER_LOAD | YGS_SERIALIZER_LOAD_ALTERNATE, &types) || types.IsNull())
        return extensions;
    for (const std::wstring& type : ydkwalk::Texts(types))
    {
        YDKPtr<YOSList> declared;
        if (manager->GetExtensions(type.c_str(), &declared))
        {
            const std::vector<std::wstring> more = ydkwalk::Texts(declared);
            extensions.insert(extensions.end(), more.begin(), more.end());
        }
    }
    return extensions;
}

void GetPictureFileFilter(YWSFileDialog* dialog)
{
    AddFileFilter(dialog, YSAModuleText(L"STR_PICTURE_FILES").c_str(), CollectImageExtensions(), -1);
}

void GetInsertFileFilters(YWSFileDialog* dialog)
{
    if (dialog == nullptr)
        return;
    const std::vector<std::wstring> lessons{L"ink"};
    // The lists are gathered once and used twice below, for the combined filter and for the
    // separate ones.
    const std::vector<DocumentType> documents = DocumentTypes();
    const std::vector<std::wstring> pictures = CollectImageExtensions();
    YDKPtr<YMSMultimediaManager> media = YSAGetMultimediaManager();
    const std::vector<std::wstring> audio = MediaPatterns(media, YMS_MEDIA_AUDIO);
    const std::vector<std::wstring> video = MediaPatterns(media, YMS_MEDIA_VIDEO);
    const std::vector<std::wstring> flash = MediaPatterns(media, YMS_MEDIA_FLASH);

    // This filter is created first, so it precedes the others, and its index lets the loops below
    // add their patterns to it.
    const int32_t all = AddFileFilter(dialog, YSAModuleText(L"STR_ALL_FILES").c_str(), lessons, -1);
    for (const DocumentType& document : documents)
        AddFileFilter(dialog, nullptr, {document.extension}, all);
    // The loop runs over pointers so that the four lists are not copied into the initializer list.
    for (const std::vector<std::wstring>* kind : {&pictures, &video, &audio, &flash})
        AddFileFilter(dialog, nullptr, *kind, all);
    AddFileFilter(dialog, YSAModuleText(L"STR_INK_FILES").c_str(), lessons, -1);
    for (const DocumentType& document : documents)
        AddFileFilter(dialog, document.description.c_str(), {document.extension}, -1);
    AddFileFilter(dialog, YSAModuleText(L"STR_PICTURE_FILES").c_str(), pictures, -1);
    AddFileFilter(dialog, YSAModuleText(L"STR_VIDEO_FILES").c_str(), video, -1);
    AddFileFilter(dialog, YSAModuleText(L"STR_AUDIO_FILES").c_str(), audio, -1);
    AddFileFilter(dialog, YSAModuleText(L"STR_FLASH_FILES").c_str(), flash, -1);
}

// Lays out from the outside in: margins, then the title band, then the footer band, then the page
// in the remaining rectangle. The order matters because each band moves the edge the next step
// uses. The result tells whether the page itself was placed; the bands are drawn before that is
// known.
bool PrintPage(YGSPrinterGraphics* printer, YOMObject* page, uint32_t flags, const wchar_t* title,
               const wchar_t* footer, int32_t pageNumber)
{
    if (printer == nullptr || page == nullptr)
        return false;
    printer->StartPage();
    float width = 0, height = 0;
    printer->GetPageSize(&width, &height);
    float pageLeft = 0, pageTop = 0, pageRight = 0, pageBottom = 0;
    page->GetBounds(&pageLeft, &pageTop, &pageRight, &pageBottom, nullptr);
    // Margins are rounded up to whole units: a 595 by 842 sheet has 29.75 and 42.1, so 30 and 43,
    // leaving a rectangle from 30, 43 to 565, 799.
    const float marginX = std::ceil(width * 0.05f);
    const float marginY = std::ceil(height * 0.05f);
    float left = marginX, top = marginY, right = width - marginX, bottom = height - marginY;
    const YDKString font = YDKGetDefaultFontName();

    if ((flags & YSA_PRINT_TITLE) != 0 && title != nullptr && *title != 0)
    {
        float w = 0, h = 0;
        printer->MeasureText(title, font.GetBuffer(), kTitlePoints, 0, 0, kTitleAlignment, &w, &h);
        printer->DrawText(title, left, top, right, top + h, font.GetBuffer(), kTitlePoints, 0, 0, kTitleAlignment,
                          kBlack);
        const YOSPOINT line[2] = {{left, top + h}, {right, top + h}};
        printer->DrawLines(line, 2, kBlack, 1, YGS_LINE_STYLE_SOLID, YGS_LINE_CAP_STYLE_FLAT,
                           YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_JOIN_STYLE_MITER);
        // The band takes twice the text height, leaving a gap as high as the text under the line.
        // With top 43 and a height of 15 the line is at 58 and the page area starts at 73.
        top += 2 * h;
    }
    if ((flags & (YSA_PRINT_FOOTER | YSA_PRINT_PAGE_NUMBER)) != 0)
    {
        float footerHeight = 0, numberHeight = 0, w = 0;
        const bool withFooter = (flags & YSA_PRINT_FOOTER) != 0 && footer != nullptr;
        // Room for ten digits and the terminator, enough for the largest int32_t, 2147483647.
        wchar_t number[11];
        std::swprintf(number, sizeof(number) / sizeof(number[0]), L"%d", pageNumber);
        if (withFooter)
            printer->MeasureText(footer, font.GetBuffer(), kTitlePoints, 0, 0, kFooterAlignment, &w, &footerHeight);
        if ((flags & YSA_PRINT_PAGE_NUMBER) != 0)
            printer->MeasureText(number, font.GetBuffer(), kTitlePoints, 0, 0, kNumberMeasure, &w, &numberHeight);
        // Footer text and number share one band as high as the taller of them. With bottom 799 and
        // heights 15 and 12 the line is drawn at 784 and the page area ends at 769.
        const float band = std::max(footerHeight, numberHeight);
        if (withFooter)
            printer->DrawText(footer, left, bottom - band, right, bottom, font.GetBuffer(), kTitlePoints, 0, 0,
                              kFooterAlignment, kBlack);
        if ((flags & YSA_PRINT_PAGE_NUMBER) != 0)
            printer->DrawText(number, left, bottom - band, right, bottom, font.GetBuffer(), kTitlePoints, 0, 0,
                              kNumberAlignment, kBlack);
        const YOSPOINT line[2] = {{left, bottom - band}, {right, bottom - band}};
        printer->DrawLines(line, 2, kBlack, 1, YGS_LINE_STYLE_SOLID, YGS_LINE_CAP_STYLE_FLAT,
                           YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_JOIN_STYLE_MITER);
        bottom -= 2 * band;
    }

    const float pageWidth = pageRight - pageLeft;
    const float pageHeight = pageBottom - pageTop;
    // The smaller ratio keeps the proportions and fits both directions: a 1000 by 700 page in 535
    // by 756 gets min(0.535, 1.08) = 0.535. A zero extent gives infinity or NaN in IEEE
    // arithmetic, which the test below rejects before the scale is used.
    const float scale = std::min((right - left) / pageWidth, (bottom - top) / pageHeight);
    YDKPtr<YOSTransform> transform;
    // A page without extent, or bands that leave no room, prints no page.
    const bool placed = pageWidth > 0 && pageHeight > 0 && std::isfinite(scale) && scale > 0 &&
                        !g_oGeometryFactory.IsNull() && g_oGeometryFactory->CreateScaling(scale, scale, &transform) &&
                        !transform.IsNull();
    if (placed)
    {
        // Half of the unused room goes on each side. In that example the page becomes 535 by
        // 374.5, so it starts at 30 across and at 190.75 + 43 = 233.75 down.
        transform->Translate(((right - left) - pageWidth * scale) * 0.5 + left,
                             ((bottom - top) - pageHeight * scale) * 0.5 + top);
        printer->SetTransform(transform);
        page->Draw(printer, 0);
        // Drawn while the transform is still set, so the frame uses the page's own coordinates and
        // scales with it.
        if ((flags & YSA_PRINT_FRAME) != 0)
            printer->DrawRectangle(pageLeft, pageTop, pageRight, pageBottom, kBlack, 1, YGS_LINE_STYLE_SOLID,
                                   YGS_LINE_JOIN_STYLE_MITER);
    }
    // The clip and transform are reset before the page ends, so that the next page's margins and
    // bands start from plain printer coordinates.
    printer->SetClipPath(nullptr, YGS_CLIP_REPLACE);
    printer->SetTransform(nullptr);
    // Reached even when the page was not placed, so that every StartPage above has its EndPage.
    printer->EndPage();
    return placed;
}
