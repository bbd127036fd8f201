/*
 * Creates, resets, copies, inspects and prints pages and documents, and answers small questions
 * about recognizers, the interactive device, the locale and aspect ratio metadata. The page
 * functions ask an object for the interface a step needs and skip the step, or answer false, when
 * it has none. ResetPage and CopyPageProperties share the YOM_PAGE flags that select the parts to
 * touch, and both work inside a PageUpdate on the owning document. The state kept here is three
 * cached recognizer ids, filled by GetRecognizerId and cleared by ResetRecognizerIds.
 */
#include "YOMPageOperations.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

#include "YDKObject.h"
#include "YDKUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMPageObjects.h"
#include "YOMPastePlacement.h"
#include "YDKServices.h"
#include "YOSDebug.h"
#include "YOSSystem.h"
#include "ycs/YCSDevices.h"
#include "ygs/YGSGraphics.h"
#include "yis/YISManager.h"

namespace
{
YDKPtr<YOMObject> ActiveChildOf(YOMObject* object)
{
    YDKPtr<YOMObject> child;
    if (object != nullptr)
        object->GetActiveChild(&child);
    return child;
}

YDKPtr<YOMObject> LastChildOf(YOMObject* object)
{
    YDKPtr<YOMObject> child;
    // The count is unsigned, so count - 1 would wrap to a huge index for an object without
    // children.
    const uint32_t count = object != nullptr ? object->GetChildCount() : 0;
    if (count > 0)
        object->GetChild(count - 1, &child);
    return child;
}

// Null for a page that has no parent or whose parent is no document; PageUpdate then does nothing.
YDKPtr<YOMDocument> DocumentOfPage(YOMObject* page)
{
    YDKPtr<YOMObject> parent;
    if (page == nullptr || !page->GetParent(&parent) || parent.IsNull())
        return YDKPtr<YOMDocument>();
    return YOMAs<YOMDocument>(parent);
}

// An update bracket on the page's document; nothing outside a document.
class PageUpdate
{
public:
    // The document is looked up once and held, so EndUpdate reaches the one that got BeginUpdate
    // even if the page's parent changes in between.
    explicit PageUpdate(YOMObject* page) : m_document(DocumentOfPage(page))
    {
        if (!m_document.IsNull())
            m_document->BeginUpdate();
    }
    ~PageUpdate()
    {
        if (!m_document.IsNull())
            m_document->EndUpdate(0);
    }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    PageUpdate(const PageUpdate&) = delete;
    PageUpdate& operator=(const PageUpdate&) = delete;

private:
    YDKPtr<YOMDocument> m_document;
};

// The areas of a page's region. Our model keeps them beside the item list,
// yet they are items the page carries: an activity page's areas say where
// its items belong, so they go and come with the items.
std::vector<YDKPtr<YOMRegionArea>> RegionAreasOf(YOMRegion* region)
{
    // The caller gets a vector of its own, so ResetPage can remove areas from the region while it
    // loops over them.
    std::vector<YDKPtr<YOMRegionArea>> areas;
    YDKPtr<YOSList> list;
    if (region == nullptr || !region->GetAreas(&list) || list.IsNull())
        return areas;
    for (const YDKPtr<YOSInterface>& item : YOMItemsOf(list))
    {
        YDKPtr<YOMRegionArea> area = YOMAs<YOMRegionArea>(item);
        if (!area.IsNull())
            areas.push_back(area);
    }
    return areas;
}

// One cached id per kind of recognizer; -1 means that none has been found yet.
int32_t g_nHandwritingRecognizer = -1;
int32_t g_nShapeRecognizer = -1;
int32_t g_nOtherRecognizer = -1;
} // namespace

// Works out how a page looks at a given progress: the part shown, an offset and an opacity. An
// effect not handled below leaves the page whole, in place and opaque.
YOM_TRANSITION_LOOK GetTransitionLook(const YOM_TRANSITION& step, float progress, const YOSRECT& page)
{
    // A progress that is not finite counts as finished, so the page ends up fully shown. The clamp
    // keeps the shown part inside the page and the opacity within a byte.
    const float p = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 1.0f;
    YOM_TRANSITION_LOOK look{page, 0.0f, 0.0f, 255};
    const float w = page.right - page.left;
    const float h = page.bottom - page.top;
    // Just the two lowest bits choose the side, so a parameter of 6 acts like 2. Sides 0 to 3
    // stand for left, right, top and bottom.
    const uint32_t side = step.parameter & 3;
    if (step.effect == YOM_TRANSITION_WIPE)
    {
        // The shown part grows from the chosen side. For a page from 0 to 1000 at progress 0.25,
        // side 0 shows 0 to 250 and side 1 shows 750 to 1000.
        if (side == 0)
            look.shown.right = page.left + w * p;
        else if (side == 1)
            look.shown.left = page.right - w * p;
        else if (side == 2)
            look.shown.bottom = page.top + h * p;
        else
            look.shown.top = page.bottom - h * p;
    }
    else if (step.effect == YOM_TRANSITION_PUSH)
    {
        // The whole page is shifted and slides into place: at width 1000 and progress 0.25, side 0
        // gives dx = -750, which reaches 0 at the end.
        const float rest = 1.0f - p;
        look.dx = side == 0 ? -w * rest : side == 1 ? w * rest : 0.0f;
        look.dy = side == 2 ? -h * rest : side == 3 ? h * rest : 0.0f;
    }
    else if (step.effect == YOM_EFFECT_TRANSPARENCY)
    {
        // The low byte is the opacity at the start. From 55 at progress 0.5 the result is 55 + 200
        // * 0.5 = 155.
        const float start = static_cast<float>(step.parameter & 0xFF);
        look.opacity = static_cast<uint8_t>(std::lround(start + (255.0f - start) * p));
    }
    return look;
}

bool GetRunningTransitionLook(YOMObject* page, const YOSRECT& rect, YOM_TRANSITION_LOOK* out)
{
    YDKPtr<YOMAnimation> animation = page != nullptr ? YOMAs<YOMAnimation>(page) : YDKPtr<YOMAnimation>();
    YOM_TRANSITION step{};
    // Only the transition at index 0 is looked at. On false, *out is left as it was.
    if (out == nullptr || animation.IsNull() || !animation->IsRunning(YOM_ANIMATION_TRANSITION) ||
        !animation->Get(YOM_ANIMATION_TRANSITION, 0, &step))
        return false;
    *out = GetTransitionLook(step, animation->GetProgress(YOM_ANIMATION_TRANSITION), rect);
    return true;
}

// Blank means no objects on the active layer, no background mode or image and no items. A page
// that lacks an active layer or the item list interface counts as not blank, so a doubtful page is
// not taken for an empty one.
bool IsBlankPage(YOMObject* page)
{
    YDKPtr<YOMPage> asPage = YOMAs<YOMPage>(page);
    if (asPage.IsNull())
        return false;
    YDKPtr<YOMObject> layer = ActiveChildOf(page);
    if (layer.IsNull() || layer->GetChildCount() != 0)
        return false;
    if (asPage->GetBackgroundMode() != YOM_BACKGROUND_NONE)
        return false;
    YDKPtr<YOMObject> background;
    if (asPage->GetBackgroundImage(&background) && !background.IsNull())
        return false;
    YDKPtr<YOMItemList> items = YOMAs<YOMItemList>(page);
    return !items.IsNull() && !items->HasItems();
}

// True for a document whose single page is blank and which has nothing to redo.
bool IsUntouchedDocument(YOMObject* document)
{
    YDKPtr<YOMDocument> asDocument = YOMAs<YOMDocument>(document);
    if (asDocument.IsNull() || asDocument->GetPageCount() != 1)
        return false;
    YDKPtr<YOMPage> page;
    if (!asDocument->GetCurrentPage(&page) || !IsBlankPage(page))
        return false;
    // Undoing every step can leave a blank page too, but the work could still be brought back by
    // redo, so such a document counts as touched.
    return !asDocument->CanRedo();
}

// The first corner stays put and the second moves to the given point, so right and bottom are
// coordinates and not a width and height. The angle is kept.
void ResizeObjectTo(YOMObject* object, float right, float bottom)
{
    YOSPOINT first{}, second{};
    float angle = 0.0f;
    if (object != nullptr && object->GetGeometry(&first, &second, &angle))
        object->SetGeometry(first, YOSPOINT{right, bottom}, angle);
}

// Builds a page with one empty layer and makes that layer active. IsBlankPage and
// CopyPageProperties work on the active child, so without it the new page would not count as blank
// and could not receive copied objects.
bool CreateDefaultPage(YOMPage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YOMObjectFactory> factory = YOMGlobals().objectFactory;
    YDKPtr<YOMObject> layer;
    if (factory.IsNull() || !factory->CreateLayer(nullptr, nullptr, &layer) || layer.IsNull())
        return false;
    YDKPtr<YOSList> layers = YOMListOf({layer});
    if (!factory->CreatePage(nullptr, YOM_PAGE_WIDTH, YOM_PAGE_HEIGHT, YOM_COLOR_NONE, layers, out) || *out == nullptr)
        return false;
    (*out)->SetActiveChildIndex(0);
    return true;
}

// Wraps a default page in a document and makes it the active child before FinishBuild and
// PrepareForUse run.
bool CreateDefaultDocument(YOMDocument** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YOMPage> page;
    if (!CreateDefaultPage(&page))
        return false;
    YDKPtr<YOSList> pages = YOMListOf({YDKPtr<YOMObject>(page.Get())});
    // The factory needs no null test here, because CreateDefaultPage has already failed without
    // one.
    if (!YOMGlobals().objectFactory->CreateDocument(nullptr, pages, out) || *out == nullptr)
        return false;
    (*out)->SetActiveChild(page);
    (*out)->FinishBuild();
    (*out)->PrepareForUse();
    return true;
}

// Clears the parts of the page that the flags name and leaves the others alone. A null page is
// ignored.
void ResetPage(YOMObject* page, uint32_t flags)
{
    if (page == nullptr)
        return;
    // Has to be a named variable, so that the bracket stays open until the function ends and
    // covers all the changes below.
    PageUpdate update(page);
    YDKPtr<YOMPage> asPage = YOMAs<YOMPage>(page);
    if (!asPage.IsNull() && (flags & (YOM_PAGE_BACKGROUND_IMAGE | YOM_PAGE_BACKGROUND_MODE)) != 0)
    {
        // SetBackground takes the image and the mode together, so both current values are read
        // first and just the flagged one is replaced. Resetting the image alone therefore keeps
        // the mode.
        YDKPtr<YOMObject> image;
        asPage->GetBackgroundImage(&image);
        int32_t mode = asPage->GetBackgroundMode();
        if (flags & YOM_PAGE_BACKGROUND_IMAGE)
            image = nullptr;
        if (flags & YOM_PAGE_BACKGROUND_MODE)
            mode = YOM_BACKGROUND_PLACE;
        asPage->SetBackground(image, mode);
    }
    if (flags & YOM_PAGE_COLOR)
        page->SetFillColor(0xFFFFFFFFu);
    if ((flags & YOM_PAGE_OBJECTS) && page->GetChildCount() > 0)
    {
        // Only the last child of the page is emptied; the layer itself and its siblings stay. If
        // it cannot be fetched the child list is empty, and the null pointer is not used.
        YDKPtr<YOMObject> top = LastChildOf(page);
        std::vector<YDKPtr<YOMObject>> children = YOMChildrenOf(top);
        if (!children.empty())
            top->RemoveChildren(YOMListOf(children), 1);
    }
    // The keys are gathered into a vector beforehand, so changing the metadata does not disturb
    // the walk.
    if (flags & YOM_PAGE_METADATA)
        for (const YDKPtr<YOSString>& key : YOMMetadataKeysOf(page))
            page->SetMetadata(key->GetBuffer(), nullptr, 0);
    if (flags & YOM_PAGE_ANIMATIONS)
    {
        YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(page);
        if (!animation.IsNull())
            animation->RemoveAll(YOM_ANIMATION_ALL);
    }
    if (flags & YOM_PAGE_ITEMS)
    {
        YDKPtr<YOMItemList> items = YOMAs<YOMItemList>(page);
        if (!items.IsNull())
            items->Clear();
        YDKPtr<YOMRegion> region = YOMAs<YOMRegion>(page);
        // A page without the region interface yields no areas, so the null region is not used in
        // the loop.
        for (const YDKPtr<YOMRegionArea>& area : RegionAreasOf(region))
            region->RemoveArea(area);
    }
}

// Copies the flagged parts of source to target. Background, colour and transitions replace what
// the target has. Items and areas are added to it, and metadata overwrites equal keys while the
// target's other keys remain, so a target that should match the source in these has to be reset
// first.
void CopyPageProperties(YOMObject* target, YOMObject* source, uint32_t flags)
{
    if (target == nullptr || source == nullptr)
        return;
    PageUpdate update(target);
    YDKPtr<YOMPage> targetPage = YOMAs<YOMPage>(target);
    YDKPtr<YOMPage> sourcePage = YOMAs<YOMPage>(source);
    // The background needs the page interface on both sides. When one of them lacks it, the colour
    // can still be copied, in the else branch.
    if (!targetPage.IsNull() && !sourcePage.IsNull())
    {
        YDKPtr<YOMObject> image;
        YDKPtr<YOMObject> sourceImage;
        // Starts from the target's own image and mode, so that a flag for one of them leaves the
        // other unchanged in the joint SetBackground call.
        targetPage->GetBackgroundImage(&image);
        int32_t mode = targetPage->GetBackgroundMode();
        if (flags & YOM_PAGE_BACKGROUND_IMAGE)
        {
            sourcePage->GetBackgroundImage(&sourceImage);
            image = sourceImage;
        }
        if (flags & YOM_PAGE_BACKGROUND_MODE)
            mode = sourcePage->GetBackgroundMode();
        if (flags & YOM_PAGE_COLOR)
            target->SetFillColor(source->GetFillColor());
        if (flags & (YOM_PAGE_BACKGROUND_IMAGE | YOM_PAGE_BACKGROUND_MODE))
            targetPage->SetBackground(image, mode);
    }
    else if (flags & YOM_PAGE_COLOR)
        target->SetFillColor(source->GetFillColor());
    if ((flags & YOM_PAGE_OBJECTS) && source->GetChildCount() > 0)
    {
        // Objects come from the source's last child and go to the target's active one. They are
        // deep-copied as one list, so the source's own objects are not handed to the target.
        std::vector<YDKPtr<YOMObject>> children = YOMChildrenOf(LastChildOf(source));
        YDKPtr<YOSObject> copy;
        YDKPtr<YOMObject> layer = ActiveChildOf(target);
        if (!children.empty() && !layer.IsNull() && YDKDeepCopy(YOMListOf(children), &copy))
        {
            YDKPtr<YOSList> objects = YOMAs<YOSList>(copy);
            FilterVoteQuestionObjects(layer, objects);
        }
    }
    if (flags & YOM_PAGE_METADATA)
        for (const YDKPtr<YOSString>& key : YOMMetadataKeysOf(source))
        {
            YDKPtr<YOSObject> value;
            if (source->GetMetadata(key->GetBuffer(), &value))
                target->SetMetadata(key->GetBuffer(), value, 0);
        }
    if (flags & YOM_PAGE_ANIMATIONS)
    {
        YDKPtr<YOMAnimation> from = YOMAs<YOMAnimation>(source);
        YDKPtr<YOMAnimation> to = YOMAs<YOMAnimation>(target);
        if (!from.IsNull() && !to.IsNull())
        {
            // The transitions are read out before the target is cleared, so copying a page onto
            // itself does not lose them.
            std::vector<YOM_TRANSITION> transitions;
            const uint32_t count = from->GetCount(YOM_ANIMATION_TRANSITION);
            for (uint32_t i = 0; i < count; ++i)
            {
                YOM_TRANSITION transition{};
                if (from->GetAt(YOM_ANIMATION_TRANSITION, i, &transition))
                    transitions.push_back(transition);
            }
            to->RemoveAll(YOM_ANIMATION_TRANSITION);
            // The index counts the transitions that were read, so an entry that failed to read
            // leaves no gap in the target's order.
            for (size_t i = 0; i < transitions.size(); ++i)
                to->Add(YOM_ANIMATION_TRANSITION, static_cast<uint32_t>(i), &transitions[i]);
        }
    }
    if (flags & YOM_PAGE_ITEMS)
    {
        YDKPtr<YOMItemList> from = YOMAs<YOMItemList>(source);
        YDKPtr<YOMItemList> to = YOMAs<YOMItemList>(target);
        if (!from.IsNull() && !to.IsNull())
        {
            // The count is taken once before adding, so the loop ends even when both lists are the
            // same one.
            const uint32_t count = from->GetCount();
            for (uint32_t i = 0; i < count; ++i)
            {
                YDKPtr<YOSObject> item;
                if (from->GetAt(i, &item) && !item.IsNull())
                    to->Add(item);
            }
        }
        YDKPtr<YOMRegion> into = YOMAs<YOMRegion>(target);
        if (!into.IsNull())
            for (const YDKPtr<YOMRegionArea>& area : RegionAreasOf(YOMAs<YOMRegion>(source)))
            {
                // Each area is cloned, so the two regions do not share one. An area that cannot be
                // cloned is left out and the rest still follow.
                YDKPtr<YOSObject> copy;
                YDKPtr<YOMRegionArea> copied;
                if (area->Clone(&copy) && !(copied = YOMAs<YOMRegionArea>(copy)).IsNull())
                    into->AddArea(copied);
            }
    }
}

namespace
{
// Our graphics' alignments for the printed header (left, top), footer
// (left, bottom) and page number (centred, bottom).
constexpr uint32_t kPrintHeaderAlign = YGS_TEXT_ALIGN_LEFT;
constexpr uint32_t kPrintFooterAlign = YGS_TEXT_ALIGN_LEFT | YGS_TEXT_ALIGN_BOTTOM;
constexpr uint32_t kPrintNumberAlign = YGS_TEXT_ALIGN_CENTER | YGS_TEXT_ALIGN_BOTTOM;
constexpr YGSCOLOR kPrintBlack = 0xFF000000u;

void PrintRule(YGSGraphics* graphics, float x0, float x1, float y)
{
    const YOSPOINT rule[] = {{x0, y}, {x1, y}};
    graphics->DrawLines(rule, 2, kPrintBlack, 2.0f, 0, 0, 0, 0);
}
} // namespace

// Prints one page on one sheet. Header, footer and number are laid out first and take their height
// from the band between the margins; the page is then scaled uniformly into what is left and
// centred. The false returns all come before StartPage, so a started sheet reaches EndPage.
bool DrawPrintPage(YGSPrinterGraphics* graphics, YOMObject* page, uint32_t flags, const wchar_t* header,
                   const wchar_t* footer, int32_t number)
{
    if (graphics == nullptr || page == nullptr || g_oGeometryFactory.IsNull())
        return false;
    float left = 0, top = 0, right = 0, bottom = 0;
    page->GetBounds(&left, &top, &right, &bottom, nullptr);
    const float pageWidth = right - left;
    const float pageHeight = bottom - top;
    // A page from a file, a paste or a remote copy may have no size; the
    // scale would divide by it.
    if (!(pageWidth > 0.0f) || !(pageHeight > 0.0f) || !std::isfinite(pageWidth) || !std::isfinite(pageHeight))
    {
        YDK_LOG(YOS_LOG_ERROR, page, L"Page %u of size %f x %f not printed", page->GetId(), pageWidth, pageHeight);
        return false;
    }
    graphics->StartPage();
    float paperWidth = 0, paperHeight = 0;
    graphics->GetPageSize(&paperWidth, &paperHeight);
    // Margins are 5 % of the paper, rounded up: a width of 827 gives 41.35 and so 42.
    const float mx = std::ceil(paperWidth * 0.05f);
    const float my = std::ceil(paperHeight * 0.05f);
    float bandTop = my;
    float bandBottom = paperHeight - my;
    // face points into this string's buffer, so font has to live until the last text is drawn.
    const YDKString font = YDKGetDefaultFontName();
    const wchar_t* face = font.GetBuffer();
    if ((flags & YOM_PRINT_HEADER) && header != nullptr)
    {
        float width = 0, height = 0;
        graphics->MeasureText(header, face, 12.0f, 0, 0, &width, &height);
        graphics->DrawText(header, mx, bandTop, paperWidth - mx, bandTop + height, face, 12.0f, 0, 0,
                           kPrintHeaderAlign, kPrintBlack);
        PrintRule(graphics, mx, paperWidth - mx, bandTop + height);
        // One height for the text above the rule and one as a gap below it: a header 14 high moves
        // the band down by 28.
        bandTop += 2.0f * height;
    }
    if (flags & (YOM_PRINT_FOOTER | YOM_PRINT_NUMBER))
    {
        // Footer and number share one line, the first on the left and the second centred, so the
        // band is as high as the taller of the two and not their sum.
        float band = 0.0f;
        if ((flags & YOM_PRINT_FOOTER) && footer != nullptr)
        {
            float width = 0, height = 0;
            graphics->MeasureText(footer, face, 12.0f, 0, 0, &width, &height);
            graphics->DrawText(footer, mx, bandBottom - height, paperWidth - mx, bandBottom, face, 12.0f, 0, 0,
                               kPrintFooterAlign, kPrintBlack);
            band = height;
        }
        if (flags & YOM_PRINT_NUMBER)
        {
            wchar_t text[10];
            std::swprintf(text, 10, L"%d", number);
            float width = 0, height = 0;
            graphics->MeasureText(text, face, 12.0f, 0, 0, &width, &height);
            graphics->DrawText(text, mx, bandBottom - height, paperWidth - mx, bandBottom, face, 12.0f, 0, 0,
                               kPrintNumberAlign, kPrintBlack);
            band = std::max(band, height);
        }
        PrintRule(graphics, mx, paperWidth - mx, bandBottom - band);
        bandBottom -= 2.0f * band;
    }
    const float usableWidth = paperWidth - 2.0f * mx;
    const float usableHeight = bandBottom - bandTop;
    // The smaller ratio lets the page fit both ways. A usable area of 900 x 1260 and a page of
    // 1366 x 768 give 1.64 and 0.659, so the page is drawn about 900 x 506.
    const float scale = std::min(usableHeight / pageHeight, usableWidth / pageWidth);
    // Tall header and footer bands can use up the height. The scale is then zero or negative and
    // the page content is skipped, but the sheet is still finished.
    if (scale > 0.0f)
    {
        // Half of the spare room centres the page and the margin moves it onto the band.
        // Subtracting the scaled left edge makes a page whose bounds do not start at 0 land in the
        // same place.
        const double dx = (usableWidth - scale * pageWidth) * 0.5 + mx - scale * left;
        const double dy = (usableHeight - scale * pageHeight) * 0.5 + bandTop - scale * top;
        YDKPtr<YOSTransform> transform;
        if (g_oGeometryFactory->CreateFromMatrix(YOSMATRIX{scale, 0.0, dx, 0.0, scale, dy}, &transform))
        {
            graphics->SetTransform(transform);
            page->Draw(graphics, 0);
            // The frame uses page coordinates, so it has to be drawn while the page's transform is
            // still set.
            if (flags & YOM_PRINT_FRAME)
                graphics->DrawRectangle(left, top, right - 1.0f, bottom - 1.0f, kPrintBlack, 2.0f, 0, 0);
        }
    }
    // Drops the clip path and the page's transform before the sheet is closed, so neither is still
    // set on the graphics afterwards.
    graphics->SetClipPath(nullptr, 0);
    graphics->SetTransform(nullptr);
    graphics->EndPage();
    return true;
}

// Twenty units per page unit, so 1366 x 768 gives 27320 x 15360. Reversed corners still give
// positive sizes, and an object without bounds gives 0 x 0.
YOSSIZE GetPageSizeTwentieths(YOMObject* object)
{
    YOSSIZE size{0, 0};
    float left = 0, top = 0, right = 0, bottom = 0;
    if (object != nullptr && object->GetBounds(&left, &top, &right, &bottom, nullptr))
    {
        size.width = std::fabs(right - left) * 20.0f;
        size.height = std::fabs(bottom - top) * 20.0f;
    }
    return size;
}

int32_t GetRecognizerId(uint32_t kind)
{
    // A reference, so the assignment further down stores into the variable of the requested kind.
    // Kinds other than handwriting and shape share the third one.
    int32_t& cache = kind == YOM_RECOGNIZER_HANDWRITING ? g_nHandwritingRecognizer
                     : kind == YOM_RECOGNIZER_SHAPE     ? g_nShapeRecognizer
                                                        : g_nOtherRecognizer;
    YDKPtr<YOMRecognizerManager> manager = YOMGlobals().recognizerManager;
    if (manager.IsNull())
        return g_nOtherRecognizer;
    // A lookup that found nothing leaves -1 behind, so the next call asks the manager again.
    if (cache != -1)
        return cache;
    YDKPtr<YOSList> recognizers;
    // Borrowed from the list without a reference, so it has to be used while recognizers is alive.
    YOSInterface* first = nullptr;
    if (manager->GetRecognizers(kind, 1, &recognizers) && !recognizers.IsNull() && recognizers->GetHead(&first))
    {
        YDKPtr<YOMInkRecognizer> recognizer = YOMAs<YOMInkRecognizer>(first);
        if (!recognizer.IsNull())
            cache = recognizer->GetId();
    }
    return cache;
}

// True when the device is the manager's active target. With check set, a device for which
// YDKDeviceTreeHasFlag holds is refused even then.
bool IsCurrentInteractiveTarget(YCSDevice* device, bool check)
{
    YDKPtr<YISManager> manager;
    if (device == nullptr || g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YISManager, manager.Receive()) ||
        manager.IsNull())
        return false;
    YCSDevice* held = nullptr;
    if (!manager->GetActiveTarget(&held) || held == nullptr)
        return false;
    YDKPtr<YCSDevice> target;
    // Attach takes over the reference in held without adding another, so it is released when
    // target goes out of scope.
    target.Attach(held);
    // Ids are compared and not pointers, so two objects that stand for the same device match.
    return target->GetDeviceID() == device->GetDeviceID() && !(check && YDKDeviceTreeHasFlag(device));
}

// False covers both a missing manager and a manager whose Enable call returned 0.
bool DisableInteractiveMode()
{
    YDKPtr<YISManager> manager;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YISManager, manager.Receive()) || manager.IsNull())
        return false;
    return manager->Enable(0) != 0;
}

// Makes the next GetRecognizerId of each kind ask the manager again.
void ResetRecognizerIds()
{
    g_nHandwritingRecognizer = g_nShapeRecognizer = g_nOtherRecognizer = -1;
}

bool IsUSEnglishLocale()
{
    YDKPtr<YOSString> locale;
    if (g_oSystem.IsNull() || !g_oSystem->GetLocale(&locale) || locale.IsNull())
        return false;
    // Other English locales, such as en_gb, do not match.
    return locale->IsEqual(L"en_us") != 0;
}

// The flag may be stored as raw data, a boxed byte, a boxed bool or a string, and the forms are
// tried in that order. A missing entry or a value of another type means not fixed.
bool IsFixedAspectRatio(YOMObject* object)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(L"FIXED_ASPECT_RATIO", &value) || value.IsNull())
        return false;
    YDKPtr<YOSData> data = YOMAs<YOSData>(value);
    // The first byte decides, and empty data counts as not fixed. The size is tested first, so
    // that byte exists when it is read.
    if (!data.IsNull())
        return data->GetSize() > 0 && data->GetData()[0] != 0;
    if (YDKObject<uint8_t>* byte = dynamic_cast<YDKObject<uint8_t>*>(value.Get()))
        return byte->GetValue() != 0;
    if (YDKObject<bool>* flag = dynamic_cast<YDKObject<bool>*>(value.Get()))
        return flag->GetValue();
    YDKPtr<YOSString> text = YOMAs<YOSString>(value);
    // Only the first character is read: a leading 0 or an empty text means not fixed, and other
    // text such as 1 means fixed.
    return !text.IsNull() && text->GetLength() > 0 && text->GetAt(0) != L'0';
}

bool AreAllFixedAspectRatio(YOSCollection* objects)
{
    std::vector<YDKPtr<YOMObject>> list = YOMObjectsOf(objects);
    // Without this test an empty selection would pass the loop and count as fixed.
    if (list.empty())
        return false;
    for (const YDKPtr<YOMObject>& object : list)
        if (!IsFixedAspectRatio(object))
            return false;
    return true;
}
