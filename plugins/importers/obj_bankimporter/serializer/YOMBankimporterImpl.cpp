/*
 * Turns the questions of a package into one document with a page per question. Load gives
 * YOMBankReadPackage a loader that decodes pictures into a map keyed by source, looks up the vote
 * question clip and calls _BuildQuestionPage for each question. That method hangs the XML from
 * BuildVoteQuestionXML on a vote object, made from the clip or from a drawn card, and has
 * _LayoutImages place the pictures found in the map. The XML, the card and the captions number
 * images with separate counters, so all three must start at 1 and take the question before its
 * answers.
 */
#include "YOMBankimporterImpl.h"

#include <cmath>
#include <cwchar>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKXMLUtils.h"
#include "YOSImageBytes.h"
#include "YOSSerializerProgress.h"
#include "YOSXML.h"
#include "yms/YMSMultimedia.h"

// The clip the installation keeps in the multimedia clip table for vote
// questions.
const YOSGUID kYOMVoteQuestionClipId = {0x5e1c7a42, 0x930b, 0x4d6f, {0xa1, 0x28, 0x3c, 0xd4, 0x77, 0x10, 0xe9, 0x5b}};

namespace
{
// Page units of the 1024 x 768 page.
struct Area
{
    // Edges, not sizes: kQuestionArea is 495 wide and 355 high.
    float left, top, right, bottom;
};
constexpr Area kQuestionArea = {10, 400, 505, 755};
// The first answer's area by the number of answers (2 to 5).
constexpr Area kAnswerAreas[4] = {{550, 127, 997, 377}, {550, 32, 900, 252}, {550, 0, 900, 182}, {550, 8, 850, 158}};
// Left between cells, beside an answer label and under a caption.
constexpr float kGap = 10;
constexpr float kEnlarge = 1.2f;
constexpr const wchar_t* kFont = L"%DEFAULT_FONT%";
// Where the card's text goes, and its sizes.
constexpr float kCardMargin = 12;
constexpr float kCardTextSize = 14;
constexpr float kCardAnswerSize = 12;

// Puts the number into a module string by hand instead of passing that string to a printf
// function. With 3, "Image %d" gives "Image 3" and "%d%%" gives "3%"; other sequences such as "%s"
// are copied as they stand. A missing or empty string falls back to the bare number.
std::wstring Format(const wchar_t* key, int number)
{
    const wchar_t* format = YDKGetModuleString(key);
    if (format == nullptr || *format == 0)
        format = L"%d";
    // One integer only: a format from the archive is trusted no further.
    std::wstring text;
    for (const wchar_t* p = format; *p != 0; ++p)
    {
        // At the last character p[1] is the terminating zero, so a trailing "%" matches neither
        // case and is copied.
        if (*p == L'%' && p[1] == L'd')
        {
            text += std::to_wstring(number);
            ++p;
        }
        else if (*p == L'%' && p[1] == L'%')
        {
            text += L'%';
            ++p;
        }
        else
            text += *p;
    }
    return text;
}

// The counter is passed on by the caller from one text to the next, so that image numbers run on
// through a whole question.
std::wstring PlainText(const YOMBankItems& items, int* counter)
{
    // The reader fills the first "%d" itself.
    const wchar_t* format = YDKGetModuleString(L"STR_SEE_IMAGE_NUM_FORMAT");
    return YOMBankItemsToPlainText(items, counter, format != nullptr && *format != 0 ? format : L"%d");
}

// Null when there is no object factory or the list is not made; callers test for it before adding
// anything.
YDKPtr<YOSList> NewList()
{
    YDKPtr<YOSList> list;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&list);
    return list;
}

// Sets out only after the element is in its parent, so on failure the caller's pointer is left as
// it was.
bool AppendTextElement(YOSXMLElement* parent, const wchar_t* tag, const std::wstring& text,
                       YDKPtr<YOSXMLElement>& out)
{
    YDKPtr<YOSXMLElement> element;
    YDKPtr<YOSXMLCharacterData> data;
    if (!g_oXMLFactory->CreateElement(tag, &element) || element.IsNull() ||
        !g_oXMLFactory->CreateCDATASection(text.c_str(), &data) || data.IsNull() || !element->AppendChild(data) ||
        !parent->AppendChild(element))
        return false;
    out = element;
    return true;
}

std::wstring QuestionType(const YOMBankQuestion& question)
{
    if (question.kind == YOM_BANK_TRUE_FALSE)
        return L"TF";
    // Indexed by the number of answers less two: three answers take kTypes[1], "ABC". Fewer than
    // two or more than five give an empty type.
    static const wchar_t* const kTypes[] = {L"AB", L"ABC", L"ABCD", L"ABCDE"};
    const size_t n = question.answers.size();
    return n >= 2 && n <= 5 ? kTypes[n - 2] : L"";
}

// At most three characters: points beyond them are held at the bounds.
std::wstring Weight(int32_t points)
{
    if (points > 999)
        points = 999;
    // The minus sign takes one of the three characters, which is why the lower bound is -99: 1500
    // becomes "999" and -250 becomes "-99".
    if (points < -99)
        points = -99;
    return std::to_wstring(points);
}
} // namespace

// Null factories are not refused here; Load tests both before it uses them.
YOMBankimporterImpl::YOMBankimporterImpl(YOMObjectFactory* objects, YGSGraphicsFactory* graphics)
    : m_objects(objects), m_graphics(graphics)
{
}

uint32_t YOMBankimporterImpl::Load(YOSList* objects, const wchar_t* path, YOSInterface*,
                                   YOMProgressReceiver* progress, uint32_t)
{
    if (objects == nullptr || path == nullptr || *path == 0 || m_objects.IsNull() || m_graphics.IsNull() ||
        g_oXMLFactory.IsNull())
        return YOM_SERIALIZER_FAILED;
    // Asked before the package is opened, so a cancelled import has done no work.
    if (!YOSSerializerProgress(progress, YOM_PROGRESS_LOAD, 0, 0))
        return YOM_SERIALIZER_CANCELLED;

    // The loader holds this map by reference and fills it; the pages then look pictures up in it.
    // It must outlive both.
    Images images;
    YGSGraphicsFactory* graphics = m_graphics.Get();
    const YOMBankImageLoader loader = [&images, graphics](const std::wstring& source, const std::wstring& extension,
                                                          const std::string& bytes) {
        const YDKString mime = YDKGetImageMimeType(extension.c_str());
        YDKPtr<YGSBitmapImage> image;
        // Files of other types are no pictures: passed over quietly.
        if (mime.IsEmpty() || mime.GetBuffer() == nullptr)
            return false;
        // A picture of a known type that fails to decode is logged and reported as false, but does
        // not by itself end the import.
        if (!YOSDecodeImage(graphics, bytes, mime.GetBuffer(), image))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Question bank: the image \"%ls\" does not decode; left out",
                    source.c_str());
            return false;
        }
        // The key is the source name, which _LayoutImages later compares with an item's text. A
        // second picture with the same source replaces the first.
        images[source] = YDKPtr<YGSImage>(image.Get());
        return true;
    };
    const YOMBankPool pool = YOMBankReadPackage(path, loader);
    if (pool.result != YOM_BANK_OK)
    {
        // The reader's own result goes back to the caller unchanged, which is how codes other than
        // this method's own get out.
        YDK_LOG(YOS_LOG_ERROR, this, L"Question bank \"%ls\" imports nothing: %ls", path, pool.failure.c_str());
        return pool.result;
    }
    if (!pool.leftOut.empty())
    {
        std::wstring counts;
        // Joins the reasons into one line, each with its count in front and a comma between them.
        for (const auto& reason : pool.leftOut)
            counts += (counts.empty() ? L"" : L", ") + std::to_wstring(reason.second) + L" " + reason.first;
        YDK_LOG(YOS_LOG_TRACE, this, L"Question bank \"%ls\": questions left out: %ls", path, counts.c_str());
    }

    YDKPtr<YMSMultimediaClip> clip;
    YGSImage* clipPreview = nullptr; // kept by the clip
    // A non-zero result from GetPreviewImage counts as failure. The clip is then dropped, and all
    // pages take the drawn card just as if no clip had been found.
    if (!g_oMultimediaFactory.IsNull() && g_oMultimediaFactory->FindClip(kYOMVoteQuestionClipId, &clip) &&
        !clip.IsNull() && clip->GetPreviewImage(&clipPreview, nullptr) != 0)
        clip.Release();
    if (clip.IsNull())
        YDK_LOG(YOS_LOG_TRACE, this, L"Question bank \"%ls\": no vote question clip; the pages show a drawn card",
                path);

    YDKPtr<YOSList> pages = NewList();
    if (pages.IsNull())
        return YOM_SERIALIZER_FAILED;
    // The result is not tested: a question whose page fails is missing from the document while the
    // others still come in. Only when no page at all was made does the import fail below.
    for (const YOMBankQuestion& question : pool.questions)
        _BuildQuestionPage(pages, question, images, clip, clip.IsNull() ? nullptr : clipPreview);
    YDKPtr<YOMDocument> document;
    if (pages->GetCount() == 0 || !m_objects->CreateDocument(nullptr, pages, &document) || document.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Question bank \"%ls\": no page could be made", path);
        return YOM_SERIALIZER_FAILED;
    }
    document->FinishBuild();
    document->PrepareForUse();
    document->SetActiveChildIndex(0);
    // The caller's list is touched only here, after the last step that can fail, so an import that
    // fails or is cancelled leaves it unchanged.
    objects->AddTail(document.Get());
    return YOM_SERIALIZER_OK;
}

bool YOMBankimporterImpl::BuildVoteQuestionXML(const YOMBankQuestion& question, YDKPtr<YOSXMLElement>& out)
{
    if (g_oXMLFactory.IsNull())
        return false;
    YDKPtr<YOSXMLElement> element;
    if (!g_oXMLFactory->CreateElement(L"QUESTION", &element) || element.IsNull())
        return false;
    element->SetAttribute(L"TYPE", QuestionType(question).c_str());
    element->SetAttribute(L"WEIGHT", Weight(question.points).c_str());
    element->SetAttribute(L"ANIMATION", L"CIRCLE");
    // One counter serves the question and its answers: with two images in the question, the first
    // image of the answers is number 3.
    int counter = 1;
    YDKPtr<YOSXMLElement> unused;
    if (!AppendTextElement(element, L"TEXT", PlainText(question.items, &counter), unused))
        return false;
    for (const YOMBankAnswer& answer : question.answers)
    {
        YDKPtr<YOSXMLElement> made;
        if (!AppendTextElement(element, L"ANSWER", PlainText(answer.items, &counter), made))
            return false;
        // Only correct answers carry the attribute; the others have none rather than a "NO".
        if (answer.correct)
            made->SetAttribute(L"CORRECT", L"YES");
    }
    // Handed over only when complete, so a caller never sees a question with some of its answers.
    out = element;
    return true;
}

// Builds from the inside out: vote object and pictures into a list, the list into a layer, the
// layer into a page. The page joins pages as the last step, so a false result leaves that list as
// it was.
bool YOMBankimporterImpl::_BuildQuestionPage(YOSList* pages, const YOMBankQuestion& question, const Images& images,
                                             YMSMultimediaClip* clip, YGSImage* clipPreview)
{
    YDKPtr<YOSXMLElement> metadata;
    if (!BuildVoteQuestionXML(question, metadata))
        return false;
    YDKPtr<YOMObject> vote;
    if (clip != nullptr)
    {
        if (!m_objects->CreateMultimediaAt(12, 12, clip, clipPreview, 255, &vote) || vote.IsNull())
            return false;
    }
    else
    {
        YDKPtr<YGSImage> card;
        _RenderQuestionCard(question, card);
        if (!m_objects->CreateMediaObject(12, 12, 12 + kYOMBankCardWidth, 12 + kYOMBankCardHeight, 0, nullptr,
                                          L"yvq", card, 255, &vote) ||
            vote.IsNull())
            return false;
    }
    YOSPOINT first{}, second{};
    float angle = 0;
    if (vote->GetGeometry(&first, &second, &angle))
        vote->SetGeometry(first, YOSPOINT{second.x * kEnlarge, second.y * kEnlarge}, angle);
    if (!vote->SetMetadata(L"YM_VOTE_QUESTION", metadata, 0))
        return false;
    // Must follow SetGeometry and SetMetadata: _RenderPreviewImage takes the player's size from
    // the object's geometry and its properties from the object's metadata. A preview that cannot
    // be drawn does not cost the page.
    if (clip != nullptr)
    {
        YDKPtr<YGSImage> preview;
        YDKPtr<YOMMultimediaObject> media;
        if (_RenderPreviewImage(vote, preview) && vote->QueryInterface(IID_YOMMultimediaObject,
                                                                        media.Receive()))
            media->SetPreviewImage(preview);
    }

    YDKPtr<YOSList> objects = NewList();
    if (objects.IsNull())
        return false;
    objects->AddTail(vote.Get());
    // Starts at 1 and goes on through the answers below, as in BuildVoteQuestionXML, so that
    // captions follow the numbering of the texts.
    int counter = 1;
    _LayoutImages(objects, question.items, images, &counter, kQuestionArea.left, kQuestionArea.top,
                  kQuestionArea.right, kQuestionArea.bottom, nullptr);
    const size_t count = question.answers.size();
    // Keeps count - 2 inside kAnswerAreas. With any other number of answers the page shows no
    // answer pictures.
    if (count >= 2 && count <= 5)
    {
        const Area area = kAnswerAreas[count - 2];
        const float height = area.bottom - area.top;
        for (size_t i = 0; i < count; ++i)
        {
            // Stays null when there is no label image; the answer's pictures are then laid out
            // without one.
            YDKPtr<YGSBitmapImage> label;
            _GetAnswerLabelImage(question.kind, i, label);
            // Each answer's area is the first one moved down by whole heights. Three answers have
            // a height of 220 and so take 32 to 252, 252 to 472 and 472 to 692.
            _LayoutImages(objects, question.answers[i].items, images, &counter, area.left, area.top + i * height,
                          area.right, area.bottom + i * height, label);
        }
    }

    YDKPtr<YOMObject> layer;
    if (!m_objects->CreateLayer(nullptr, objects, &layer) || layer.IsNull())
        return false;
    YDKPtr<YOSList> layers = NewList();
    YDKPtr<YOMPage> page;
    if (layers.IsNull())
        return false;
    layers->AddTail(layer.Get());
    if (!m_objects->CreatePage(nullptr, 1024, 768, 0xFFFFFFFFu, layers, &page) || page.IsNull())
        return false;
    page->SetActiveChildIndex(0);
    pages->AddTail(page.Get());
    return true;
}

void YOMBankimporterImpl::_LayoutImages(YOSList* objects, const YOMBankItems& items, const Images& images,
                                        int* counter, float left, float top, float right, float bottom,
                                        YGSImage* label)
{
    // Borrowed from the map, which Load keeps until all pages are built. Images missing from the
    // map are skipped and take neither a cell nor a number.
    std::vector<YGSImage*> pictures;
    for (const YOMBankItem& item : items)
        if (item.image)
        {
            const auto found = images.find(item.text);
            if (found != images.end())
                pictures.push_back(found->second.Get());
        }
    const size_t n = pictures.size();
    // Comes before the label is made, so an answer without pictures shows no label either.
    if (n == 0)
        return;
    float cellWidth = 0, cellHeight = 0;
    if (label != nullptr)
    {
        YDKPtr<YOMObject> labelObject;
        // Centres the label vertically: in an area from 32 to 252, a label 40 high starts at 122.
        const float y = top + (bottom - top) / 2 - float(label->GetHeight()) / 2;
        if (m_objects->CreateImageAt(nullptr, left, y, label, &labelObject) && !labelObject.IsNull())
            objects->AddTail(labelObject.Get());
        // The pictures start to the right of the label, and later rows return to this moved edge.
        left += float(label->GetWidth()) + kGap;
    }
    if (label != nullptr || n <= 2)
    {
        // One row, with the gap taken out of each cell. Two pictures in the question area get 495
        // / 2 - 10 = 237.5 by 355 - 10 = 345.
        cellWidth = (right - left) / float(n) - kGap;
        cellHeight = (bottom - top) - kGap;
    }
    else
    {
        // Two rows, with an odd count rounded up so that both have the same number of cells. Three
        // pictures count as four: each cell is 2 * 495 / 4 - 10 = 237.5 wide and 355 / 2 - 10 =
        // 167.5 high.
        const size_t m = n + (n % 2);
        cellWidth = 2 * (right - left) / float(m) - kGap;
        cellHeight = (bottom - top) / 2 - kGap;
    }
    float x = left, y = top;
    for (YGSImage* picture : pictures)
    {
        YDKPtr<YOSString> rtf;
        YDKPtr<YOMObject> caption;
        const std::wstring text = Format(L"STR_IMAGE_NUM_FORMAT", *counter);
        // Holds when the caption is not made or cannot be measured; otherwise the measured text
        // height is added to it.
        float captionHeight = kGap;
        if (m_graphics->ConvertRichText(text.c_str(), kFont, 10, 0xFF000000u, 0, 0, &rtf) && !rtf.IsNull() &&
            m_objects->CreateText(nullptr, x, y, x + cellWidth, y + cellHeight, 1.0f, 0, 0, 0, 255,
                                  rtf->GetBuffer(), &caption) &&
            !caption.IsNull())
        {
            YDKPtr<YOMTextObject> textObject;
            float width = 0, height = 0;
            if (caption->QueryInterface(IID_YOMTextObject, textObject.Receive()) &&
                textObject->GetTextSize(&width, &height))
                captionHeight = height + kGap;
        }
        // Without a caption the image still takes its cell.
        YDKPtr<YGSBitmapImage> scaled;
        if (YDKScaleImageToFit(picture, cellWidth, cellHeight - captionHeight, &scaled) && !scaled.IsNull())
        {
            // Centres caption and image together in the cell. With a cell 345 high, a caption
            // height of 25 and an image 200 high, the offset is 60: the caption moves down by 60
            // and the image starts at y + 85.
            const float offset = (cellHeight - (float(scaled->GetHeight()) + captionHeight)) / 2;
            if (!caption.IsNull())
                caption->Offset(0, offset);
            YDKPtr<YOMObject> imageObject;
            if (m_objects->CreateImageAt(nullptr, x, y + offset + captionHeight, scaled, &imageObject) &&
                !imageObject.IsNull())
                objects->AddTail(imageObject.Get());
        }
        // Added even when the image could not be scaled; the caption then stays at the top of the
        // cell.
        if (!caption.IsNull())
            objects->AddTail(caption.Get());
        // Wraps once the next cell would start at or past the right edge. With three pictures in
        // the question area, x goes from 10 to 257.5, and the next step reaches 505, so the third
        // starts the second row.
        if (x + cellWidth + kGap >= right)
        {
            y += cellHeight + kGap;
            x = left;
        }
        else
            x += cellWidth + kGap;
        // Counts a picture that could not be placed too, so the numbers after it do not shift.
        ++*counter;
    }
}

// The label follows the answer's position alone, so a true/false question needs its true answer
// first. An index past the table or another kind gives false and leaves label untouched.
bool YOMBankimporterImpl::_GetAnswerLabelImage(int32_t kind, size_t index, YDKPtr<YGSBitmapImage>& label)
{
    static const wchar_t* const kTrueFalse[] = {L"IMAGE_T", L"IMAGE_F"};
    static const wchar_t* const kChoice[] = {L"IMAGE_A", L"IMAGE_B", L"IMAGE_C", L"IMAGE_D", L"IMAGE_E"};
    const wchar_t* name = nullptr;
    if (kind == YOM_BANK_TRUE_FALSE && index < 2)
        name = kTrueFalse[index];
    else if (kind == YOM_BANK_MULTIPLE_CHOICE && index < 5)
        name = kChoice[index];
    return name != nullptr && YDKGetImage(name, &label) && !label.IsNull();
}

// Draws the object's clip through a player of its own, with the object's size and properties, and
// returns a copy of the result.
bool YOMBankimporterImpl::_RenderPreviewImage(YOMObject* object, YDKPtr<YGSImage>& preview)
{
    YDKPtr<YMSMultimediaPlayer> player;
    YDKPtr<YOMMultimediaObject> media;
    YDKPtr<YMSMultimediaClip> clip;
    if (g_oMultimediaFactory.IsNull() || !g_oMultimediaFactory->CreatePlayer(&player) || player.IsNull() ||
        !object->QueryInterface(IID_YOMMultimediaObject, media.Receive()) ||
        !media->GetClip(&clip) || clip.IsNull() || player->Open(clip, nullptr) != YMS_OPEN_OK)
        return false;
    YOSPOINT first{}, second{};
    float angle = 0;
    if (!object->GetGeometry(&first, &second, &angle))
        return false;
    const float width = std::fabs(second.x - first.x), height = std::fabs(second.y - first.y);
    player->SetSize(width, height);
    _CopyPlayerProperties(object, player);
    YGSImage* clipPreview = nullptr;
    clip->GetPreviewImage(&clipPreview, nullptr);
    YDKPtr<YGSGraphics> surface;
    YGSBitmapImage* drawn = nullptr; // the surface's
    YDKPtr<YOSObject> copy;
    // The sides are cut to whole numbers, so anything below 1 would ask for a bitmap without width
    // or height.
    if (width < 1 || height < 1 || !m_graphics->CreateBitmapImage(uint32_t(width), uint32_t(height), &surface) ||
        surface.IsNull())
        return false;
    player->Draw(surface);
    // The drawn image belongs to the surface, which is released on return; the clone is what
    // outlives it.
    if (!surface->GetImage(&drawn) || drawn == nullptr || !drawn->Clone(&copy) || copy.IsNull())
        return false;
    return copy->QueryInterface(IID_YGSImage, preview.Receive()) && !preview.IsNull();
}

// The player describes its properties as XML, and that list decides which of the object's metadata
// is copied to it. Without a readable description nothing is copied and drawing goes on.
void YOMBankimporterImpl::_CopyPlayerProperties(YOMObject* object, YMSMultimediaPlayer* player)
{
    YDKPtr<YOSString> described;
    YDKPtr<YOSXMLDocument> document;
    if (!player->GetProperty(L"YM_PROPERTIES", &described) || described.IsNull() ||
        !YDKStringToXML(described->GetBuffer(), &document) || document.IsNull())
        return;
    YDKPtr<YOSXMLElement> root;
    YDKPtr<YOSList> properties;
    if (!document->GetDocumentElement(&root) || root.IsNull() ||
        !YDKGetChildElements(root, L"PROPERTY", &properties) || properties.IsNull())
        return;
    auto attribute = [](YOSXMLElement* element, const wchar_t* name) {
        YDKPtr<YOSString> value;
        return element->GetAttribute(name, &value) && !value.IsNull() && value->GetBuffer() != nullptr
                   ? std::wstring(value->GetBuffer())
                   : std::wstring();
    };
    YDKPtr<YOSEnumeration> walk;
    if (!properties->CreateEnumeration(&walk) || walk.IsNull())
        return;
    while (walk->HasMore())
    {
        YOSInterface* item = nullptr; // borrowed
        walk->GetNext(&item);
        YDKPtr<YOSXMLElement> property;
        if (item == nullptr || !item->QueryInterface(IID_YOSXMLElement, property.Receive()) || property.IsNull())
            continue;
        const std::wstring name = attribute(property, L"NAME");
        std::wstring type = attribute(property, L"TYPE");
        if (type.empty())
            type = L"STRING";
        // Both attributes must be spelled out: a property without READ_ONLY reads as empty, which
        // is not "FALSE", and is skipped.
        if (name.empty() || attribute(property, L"READ_ONLY") != L"FALSE" || attribute(property, L"SERIALIZE") != L"TRUE")
            continue;
        YDKPtr<YOSObject> value;
        if (!object->GetMetadata(name.c_str(), &value) || value.IsNull())
            continue;
        std::wstring text;
        YDKPtr<YOSString> string;
        YDKPtr<YOSXMLElement> element;
        if (type == L"STRING" && value->QueryInterface(IID_YOSString, string.Receive()))
            text = string->GetBuffer() != nullptr ? string->GetBuffer() : L"";
        else if (type == L"XML" &&
                 value->QueryInterface(IID_YOSXMLElement, element.Receive()))
        {
            // The element is written out through a document of its own. A clone goes into it, so
            // the element held as the object's metadata stays where it is.
            YDKPtr<YOSXMLDocument> holder;
            YDKPtr<YOSObject> copy;
            YDKPtr<YOSXMLNode> node;
            YDKPtr<YOSString> saved;
            if (g_oXMLFactory->CreateDocument(&holder) && !holder.IsNull() && element->Clone(&copy) &&
                !copy.IsNull() && copy->QueryInterface(IID_YOSXMLNode, node.Receive()) &&
                holder->AppendChild(node) && YDKXMLToString(holder, &saved) && !saved.IsNull())
                text = saved->GetBuffer() != nullptr ? saved->GetBuffer() : L"";
        }
        player->SetProperty(name.c_str(), text.c_str());
    }
}

bool YOMBankimporterImpl::_RenderQuestionCard(const YOMBankQuestion& question, YDKPtr<YGSImage>& card)
{
    YDKPtr<YGSGraphics> surface;
    if (!m_graphics->CreateBitmapImage(kYOMBankCardWidth, kYOMBankCardHeight, &surface) || surface.IsNull())
        return false;
    const float w = float(kYOMBankCardWidth), h = float(kYOMBankCardHeight);
    surface->FillRectangle(0, 0, w, h, 0xFFFFFFFFu);
    // The half-unit inset keeps the frame within the surface, from 0.5 to 319.5 across and 0.5 to
    // 239.5 down.
    surface->DrawRectangle(0.5f, 0.5f, w - 0.5f, h - 0.5f, 0xFF2B3A55u, 1, 0, 0);
    int counter = 1;
    std::wstring text = PlainText(question.items, &counter);
    static const wchar_t* const kTrueFalse[] = {L"T", L"F"};
    static const wchar_t* const kChoice[] = {L"A", L"B", L"C", L"D", L"E"};
    std::wstring answers;
    // Stops at five, the number of letters in kChoice.
    for (size_t i = 0; i < question.answers.size() && i < 5; ++i)
    {
        const wchar_t* letter = question.kind == YOM_BANK_TRUE_FALSE ? (i < 2 ? kTrueFalse[i] : L"") : kChoice[i];
        // One line per answer, such as "A  first" and "B  second", with the line break only
        // between answers.
        answers += (answers.empty() ? L"" : L"\n") + std::wstring(letter) + L"  " +
                   PlainText(question.answers[i].items, &counter);
    }
    YDKPtr<YOSString> questionRtf, answersRtf;
    // The question starts at the top margin and the answers at half height, 120. A text that
    // cannot be converted is left off and the card is still returned.
    if (m_graphics->ConvertRichText(text.c_str(), kFont, kCardTextSize, 0x2B3A55u, YGS_TEXT_STYLE_BOLD, 0,
                                    &questionRtf) &&
        !questionRtf.IsNull())
        surface->DrawRichText(questionRtf->GetBuffer(), kCardMargin, kCardMargin, w - kCardMargin, h / 2);
    if (m_graphics->ConvertRichText(answers.c_str(), kFont, kCardAnswerSize, 0x2B3A55u, 0, 0, &answersRtf) &&
        !answersRtf.IsNull())
        surface->DrawRichText(answersRtf->GetBuffer(), kCardMargin, h / 2, w - kCardMargin, h - kCardMargin);
    YGSBitmapImage* drawn = nullptr; // the surface's
    YDKPtr<YOSObject> copy;
    if (!surface->GetImage(&drawn) || drawn == nullptr || !drawn->Clone(&copy) || copy.IsNull())
        return false;
    return copy->QueryInterface(IID_YGSImage, card.Receive()) && !card.IsNull();
}
