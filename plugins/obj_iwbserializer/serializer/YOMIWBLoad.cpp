/*
 * Turns an interchange file into a native document: the text of content.xml becomes a tree, the
 * content reader walks that tree, and a sink receives the reader's events and builds pages from
 * them. The load context ties these steps together, since the sink, the conversion and the image
 * and clip loaders work on its waiting members and counters. Within a page the sink relies on the
 * order of begin, elements and group steps, and end. Link actions find their object by the number
 * that was returned when its element finished. The caller receives a document only when the whole
 * run succeeds.
 */
#include "YOMIWBLoad.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMIWBContexts.h"
#include "YOMIWBPackage.h"
#include "YOSBECTAYorelConversionFactory.h"
#include "YOSIWBContentReader.h"
#include "YOSSerializerProgress.h"
#include "yom/YOMObjectModel.h"

namespace
{
std::wstring LoadWide(const YDKString& text)
{
    // The length is passed along, so a null character inside the text does not cut it short. A
    // null buffer has to be caught here, because std::wstring cannot be built from one.
    return text.GetBuffer() != nullptr ? std::wstring(text.GetBuffer(), text.GetLength()) : std::wstring();
}

// Compares the object's own type id, and the static_casts in the sink depend on a true answer. A
// null object or one without a type id matches nothing.
bool IsType(YOSIWBObject* object, const YOSIID& type)
{
    const YOSIID* own = object != nullptr ? object->GetTypeId() : nullptr;
    return own != nullptr && YOSIsEqualId(*own, type);
}

// Gives null when the process has no object factory; SetAction takes a null value as no action.
YDKPtr<YOSString> NewString(const std::wstring& text)
{
    YDKPtr<YOSString> string;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text.c_str(), &string);
    return string;
}

// The action metadata of a click: the key it runs and what that holds.
void SetAction(YOMObject* object, const wchar_t* key, YOSObject* value)
{
    // Without a value the ONCLICK key is not written either. A sound whose clip could not be made
    // therefore leaves the object's click as it was, instead of naming an action with nothing
    // behind it.
    if (value == nullptr)
        return;
    object->SetMetadata(key, value, 0);
    object->SetMetadata(L"ONCLICK", NewString(key), 0);
}

int32_t PlacementOf(YOSSVGImage* image)
{
    // Every value other than 2 and 3 ends as plain placement, so a posture this code does not know
    // still shows the picture.
    switch (image->GetBackgroundPosture())
    {
    case 2:
        return YOM_BACKGROUND_STRETCH;
    case 3:
        return YOM_BACKGROUND_TILE;
    default:
        return YOM_BACKGROUND_PLACE;
    }
}

// The native half of the reader: what it finishes becomes objects of the
// page being read, which becomes a page of the document at its end.
class NativeSink final : public YOSIWBElementSink
{
public:
    NativeSink(YOM_BECTA_LOAD_CONTEXT& context, YOMObjectFactory* objects,
               YOSBECTAYorelConversionFactory& conversion, YOMDocument* document)
        : m_context(context), m_objects(objects), m_conversion(conversion), m_document(document)
    {
    }

    bool Progress(int32_t current, int32_t total) override
    {
        // The helper takes the total before the current position, the reverse of this method's
        // parameters.
        return YOSSerializerProgress(m_context.progress, YOM_PROGRESS_LOAD, uint32_t(total), uint32_t(current));
    }

    void PageBegun(YOSSVGPage*) override
    {
        if (!m_begun)
            _Begin();
        // All that belongs to one page is reset here, while m_natives runs on through the load
        // because links may be resolved after later pages were read. If no layer can be made,
        // m_layer stays null: elements and group steps are then ignored, and PageEnded marks the
        // load as failed.
        m_layer.Release();
        m_objects->CreateLayer(nullptr, nullptr, &m_layer);
        m_hasColor = false;
        m_color = YOM_COLOR_NONE;
        m_background.Release();
        m_revealer.Release();
        m_video.Release();
        m_order.clear();
    }

    // Returns the number under which LinkAction can find the native object later, or 0 when the
    // element gave no object to name. A converted element goes straight onto the layer, and a
    // group member is held in the context's waiting map until its group is made or the page ends.
    int32_t ElementFinished(YOSIWBObject* element, YOSIWBFinish how) override
    {
        if (m_layer.IsNull())
            return 0;
        if (how == YOSIWBFinish::Kept)
        {
            _Kept(element);
            return 0;
        }
        // Forgets an earlier video before this element is converted, even if the conversion then
        // makes nothing. For a video, a shape and a picture in that order, the picture no longer
        // counts as the video's alternative.
        const YDKPtr<YOMObject> video = std::move(m_video);
        YDKPtr<YOMObject> native;
        if (!m_conversion.MakeObject(&native, element, m_context) || native.IsNull())
            return 0;
        const uint32_t number = native->GetNumber();
        // Recorded before the two ways part, so a link can reach an object that is still waiting
        // for its group as well as one already on the layer.
        m_natives[number] = native;
        if (IsType(element, IID_YOSSVGMedia))
            m_video = native;
        if (how == YOSIWBFinish::Convert)
        {
            m_layer->AppendChild(native);
            return int32_t(number);
        }
        const std::wstring id = LoadWide(static_cast<YOSSVGElement*>(element)->GetId());
        const auto waiting = m_context.waiting.find(id);
        // A second element of one id: the first stays on the page as it is.
        if (waiting != m_context.waiting.end())
        {
            m_layer->AppendChild(waiting->second);
            m_context.waiting.erase(waiting);
        }
        // The newest element of an id is the one that waits. With two elements of id "a", the
        // first goes to the layer, the second waits and m_order holds "a" twice; PageEnded then
        // places the second at the first "a" and finds nothing at the other.
        m_context.waiting[id] = native;
        m_order.push_back(id);
        const auto owner = m_context.groupOf.find(id);
        // An id that no group lists is not noted here and simply waits for the end of the page. A
        // group with three members arriving is noted three times, so touched can hold equal
        // positions.
        if (owner != m_context.groupOf.end())
            m_context.touched.push_back(owner->second);
        return int32_t(number);
    }

    void GroupStep(YOSSVGPage*, bool allMembers) override
    {
        // A page whose layer could not be made has nowhere to put a group, so its members are left
        // alone.
        if (!m_layer.IsNull())
            m_conversion.MakeGroups(m_context, m_layer, allMembers);
    }

    void LinkAction(int32_t native, YOSIWBLinkAction action, const std::wstring& target) override
    {
        // Looks among the natives of the whole load, not just this page's. A number that was never
        // recorded changes nothing.
        const auto found = m_natives.find(uint32_t(native));
        if (found == m_natives.end())
            return;
        YOMObject* object = found->second;
        switch (action)
        {
        case YOSIWBLinkAction::Sound: {
            // Tested before the clip is looked for, so without a multimedia factory the sound
            // counts as silent and its entry is not read.
            if (m_context.multimedia.IsNull())
            {
                ++m_context.skipped.silentSounds;
                return;
            }
            YDKPtr<YMSMultimediaClip> clip = FindOrLoadClip(target, m_context);
            SetAction(object, L"AUDIO", clip);
            return;
        }
        case YOSIWBLinkAction::Hyperlink:
            SetAction(object, L"HYPERLINK", NewString(target));
            return;
        case YOSIWBLinkAction::InternalFile: {
            // The copy in the unpack folder is what the click opens.
            std::wstring entry, path;
            // If the entry cannot be unpacked, the object stays on the page without this action
            // and the load goes on.
            if (YOMIWBUnpackEntry(target, YOMIWBPackage::kMaxLinkedFile, m_context, &entry, &path))
                SetAction(object, L"HYPERLINK", NewString(path));
            return;
        }
        }
    }

    void PageEnded(YOSSVGPage*) override
    {
        if (m_layer.IsNull())
        {
            // One page that cannot be built fails the whole load: the flag is not cleared again,
            // and YOMIWBReadPackage refuses the file once reading has ended.
            m_failed = true;
            return;
        }
        // The revealer shades the whole page, over everything on it.
        YDKPtr<YOMObject> shade;
        if (!m_revealer.IsNull() &&
            m_conversion.MakeRectangleObject(&shade, static_cast<YOSSVGRectangle*>(m_revealer.Get()),
                                             m_context.pageWidth, m_context.pageHeight, m_context))
            m_layer->AppendChild(shade);
        // Members whose group was made on an earlier page, or never could
        // be, stay on the page by themselves.
        for (const std::wstring& id : m_order)
        {
            // An id that is no longer waiting was used already, by its group or by an equal id
            // earlier in m_order.
            const auto waiting = m_context.waiting.find(id);
            if (waiting == m_context.waiting.end())
                continue;
            m_layer->AppendChild(waiting->second);
            m_context.waiting.erase(waiting);
        }
        // Both cover a single page, so no object of this page can be taken into a group on the
        // next. groupsMade, in contrast, is kept for the whole load.
        m_context.waiting.clear();
        m_context.touched.clear();
        YDKPtr<YOMObject> picture;
        int32_t placement = YOM_BACKGROUND_PLACE;
        if (!m_background.IsNull())
        {
            YOSSVGImage* image = static_cast<YOSSVGImage*>(m_background.Get());
            placement = PlacementOf(image);
            // The result is not needed for the page to exist: a background that converts to
            // nothing leaves picture null, and the page is made with its colour alone.
            m_conversion.MakeImageObject(&picture, image, m_context);
        }
        YDKPtr<YOSList> layers;
        YDKPtr<YOMPage> page;
        if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&layers) || layers.IsNull())
        {
            m_failed = true;
            return;
        }
        layers->AddTail(m_layer.Get());
        if (!m_objects->CreatePage(nullptr, m_context.pageWidth, m_context.pageHeight, m_color, layers, &page) ||
            page.IsNull())
        {
            m_failed = true;
            return;
        }
        if (!picture.IsNull())
            page->SetBackground(picture, placement);
        // The last child becomes the current one, so a page with a single layer gets index 0. The
        // test keeps a page without children from being given an index before the first.
        if (page->GetChildCount() > 0)
            page->SetCurrentChild(page->GetChildCount() - 1);
        // The page holds the folder its links' copies lie in, wherever it
        // goes (an import moves it into another lesson).
        if (m_context.package != nullptr && m_context.package->Keeper() != nullptr)
            page->SetMetadata(YOM_METADATA_UNPACK_FOLDER, m_context.package->Keeper(), YOM_METADATA_MODEL_ONLY);
        if (!m_document->AppendChild(page))
            m_failed = true;
        // Closes the page: until the next PageBegun, ElementFinished and GroupStep see a null
        // layer and do nothing.
        m_layer.Release();
    }

    bool Failed() const { return m_failed; }

private:
    // The view box and the groups are known once the first page begins.
    void _Begin()
    {
        m_begun = true;
        YOSSVGDocument* svg = m_context.document->GetSVGDocument();
        if (svg != nullptr)
        {
            // The origin is taken even when the size is not usable. The size is replaced only as a
            // pair: a width of 800 with a height of 0 leaves both defaults in place.
            m_context.originX = svg->GetOriginX();
            m_context.originY = svg->GetOriginY();
            // A file without a view box gets the size of a new page.
            if (svg->GetWidth() > 0.0f && svg->GetHeight() > 0.0f)
            {
                m_context.pageWidth = svg->GetWidth();
                m_context.pageHeight = svg->GetHeight();
            }
        }
        const auto& groups = m_context.document->GetGroups();
        // One flag for each group in document order, so the positions stored in groupOf and
        // touched index this list as well.
        m_context.groupsMade.assign(groups.size(), false);
        // emplace does not replace an existing key, so an id listed by groups 0 and 2 stays with
        // group 0.
        for (size_t index = 0; index < groups.size(); ++index)
            for (size_t i = 0; i < groups[index]->GetMemberCount(); ++i)
                m_context.groupOf.emplace(LoadWide(groups[index]->GetMemberAt(i)), index);
    }

    // A background colour or picture, a revealer, or a switch's alternative:
    // the picture after a video is what shows in its place without a player.
    void _Kept(YOSIWBObject* element)
    {
        // Taken out before the type is looked at, so a kept rectangle between a video and a
        // picture also ends the link between them.
        const YDKPtr<YOMObject> video = std::move(m_video);
        if (IsType(element, IID_YOSSVGRectangle))
        {
            auto* rectangle = static_cast<YOSSVGRectangle*>(element);
            // The first background rectangle decides, even a transparent one, because m_hasColor
            // is set before the fill is looked at. A later one falls through to the revealer test.
            if (rectangle->IsBackground() == 1 && !m_hasColor)
            {
                m_hasColor = true;
                const uint32_t fill = rectangle->GetFillColor();
                // The top byte is the opacity. A fill of 0x00FF0000 is fully transparent and gives
                // no colour, while 0x80FF0000 is kept whole, its opacity included.
                m_color = (fill >> 24) == 0 ? YOM_COLOR_NONE : fill;
            }
            else if (rectangle->IsRevealer() == 1)
                m_revealer.Assign(element);
            return;
        }
        if (!IsType(element, IID_YOSSVGImage))
            return;
        auto* image = static_cast<YOSSVGImage*>(element);
        if (image->IsBackground() == 1)
        {
            // Of several background pictures the first is kept, whereas a later revealer replaces
            // an earlier one. The picture is only noted here and is converted in PageEnded.
            if (m_background.IsNull())
                m_background.Assign(element);
            return;
        }
        YDKPtr<YOMMultimediaObject> media;
        // A picture with no video directly before it is dropped, and so is one whose video gave a
        // native without the multimedia interface.
        if (video.IsNull() || !video->QueryInterface(IID_YOMMultimediaObject, media.Receive()) || media.IsNull())
            return;
        YDKPtr<YGSImage> preview = YOMIWBLoadImage(LoadWide(image->GetPath()), m_context);
        if (!preview.IsNull())
            media->SetPreviewImage(preview);
    }

    // The context and the conversion are held by reference, the factory and the document as bare
    // pointers, so all four must outlive the sink.
    YOM_BECTA_LOAD_CONTEXT& m_context;
    YOMObjectFactory* m_objects;
    YOSBECTAYorelConversionFactory& m_conversion;
    YOMDocument* m_document;
    bool m_begun = false;
    bool m_failed = false;
    // The page being read.
    YDKPtr<YOMObject> m_layer;
    // Kept apart from m_color because YOM_COLOR_NONE is also what a transparent first rectangle
    // gives; the colour alone could not tell whether one was seen.
    bool m_hasColor = false;
    uint32_t m_color = YOM_COLOR_NONE;
    YDKPtr<YOSIWBObject> m_background;
    YDKPtr<YOSIWBObject> m_revealer;
    // The native of the last element when it was a video.
    YDKPtr<YOMObject> m_video;
    // The ids of the waiting members in the order they came.
    std::vector<std::wstring> m_order;
    // Every native of the load by its number, for link actions and the page
    // links resolved at the end.
    std::unordered_map<uint32_t, YDKPtr<YOMObject>> m_natives;
};

// Elements deeper than this in content.xml lie past every limit of the
// reader (groups, links and switches nest 64 deep, spans as deep): they are
// left out, so that the rest of the file still opens.
constexpr size_t kMaxContentDepth = 160;

// A tree of content.xml built from the parser's events, without what lies
// deeper than kMaxContentDepth: for files the document model refuses whole
// for their depth.
class PrunedTree final : public YOSXMLParserCallback
{
public:
    explicit PrunedTree(YOSXMLDocument* document) : m_document(document) {}

    // Once an element or node could not be added, this asks the parser to stop. Complete tests
    // m_ok as well, so the result does not depend on how soon that happens.
    YOSBOOL CanContinue() override { return m_ok ? 1 : 0; }
    void OnStartDocument() override {}
    void OnEndDocument() override {}
    void OnStartElement(const wchar_t* name, const wchar_t** attributes) override
    {
        // Text gathered so far stands before the new child, so it has to become a node first to
        // keep the order of the content.
        _EndText();
        // m_skipped counts the open elements inside a cut subtree. With 160 elements open, the
        // next start sets it to 1 and adds one to pruned, and a child of that one sets it to 2.
        // Their end events bring it back to 0 without touching the stack. pruned thus counts
        // subtrees, not elements.
        if (m_skipped > 0 || m_stack.size() >= kMaxContentDepth)
        {
            if (m_skipped++ == 0)
                ++pruned;
            return;
        }
        YDKPtr<YOSXMLElement> element;
        if (!g_oXMLFactory->CreateElement(name, &element) || element.IsNull())
        {
            // The element is not on the stack now, so its end event would pop its parent. The
            // cleared flag makes Complete refuse the tree whatever follows.
            m_ok = false;
            return;
        }
        // The attributes come as one flat list of name, value, name, value, closed by a null name.
        for (const wchar_t** pair = attributes; pair != nullptr && pair[0] != nullptr; pair += 2)
            element->SetAttribute(pair[0], pair[1]);
        YOSXMLNode* parent = m_stack.empty() ? static_cast<YOSXMLNode*>(m_document) : m_stack.back().Get();
        // AppendChild stands before the && so that it runs in any case, and m_ok after it keeps an
        // earlier failure from being overwritten.
        m_ok = parent->AppendChild(element) != 0 && m_ok;
        m_stack.emplace_back(element.Get());
    }
    void OnEndElement(const wchar_t*) override
    {
        _EndText();
        if (m_skipped > 0)
            --m_skipped;
        else if (!m_stack.empty())
            m_stack.pop_back();
    }
    // Text may arrive in several pieces, which are joined until the next tag or CDATA edge and
    // become one node. Text outside the root element or inside a cut subtree is dropped.
    void OnCharacterData(const wchar_t* text, uint32_t) override
    {
        if (m_skipped == 0 && !m_stack.empty() && text != nullptr)
            m_text += text;
    }
    void OnStartCDATA() override
    {
        // The flush must come before the flag changes: a<![CDATA[b]]>c gives a text node, a CDATA
        // section and another text node.
        _EndText();
        m_cdata = true;
    }
    void OnEndCDATA() override
    {
        // Flushed while the flag is still set, or the section's content would become a plain text
        // node.
        _EndText();
        m_cdata = false;
    }
    void OnProcessingInstruction(const wchar_t*, const wchar_t*) override {}
    void OnNotationDecl(const wchar_t*, const wchar_t*, const wchar_t*) override {}
    void OnUnparsedEntityDecl(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) override {}
    void OnComment(const wchar_t*) override {}

    // An element still open or a subtree still being skipped means that the input broke off, so
    // half a tree is not taken for a whole one. An empty document passes here; ParseContent
    // catches it by asking for the root.
    bool Complete() const { return m_ok && m_stack.empty() && m_skipped == 0; }
    int pruned = 0;

private:
    void _EndText()
    {
        if (m_text.empty() || m_stack.empty())
        {
            m_text.clear();
            return;
        }
        YDKPtr<YOSXMLCharacterData> node;
        if (m_cdata ? g_oXMLFactory->CreateCDATASection(m_text.c_str(), &node)
                    : g_oXMLFactory->CreateTextNode(m_text.c_str(), &node))
            m_ok = m_stack.back()->AppendChild(node) != 0 && m_ok;
        m_text.clear();
    }

    YOSXMLDocument* m_document;
    std::vector<YDKPtr<YOSXMLElement>> m_stack;
    std::wstring m_text;
    bool m_cdata = false;
    size_t m_skipped = 0;
    bool m_ok = true;
};

YDKPtr<YOSIO> MemoryStream(const std::string& content)
{
    YDKPtr<YOSIO> stream;
    uint32_t written = 0;
    // Writing leaves the position at the end, so it is set back to 0 for the parser. A failure at
    // any step releases the stream, and callers need to test only for null.
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateMemoryIO(&stream) || stream.IsNull() ||
        !stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) ||
        !stream->Write(content.data(), 1, uint32_t(content.size()), &written) || !stream->SetPosition(0))
        stream.Release();
    return stream;
}

// The tree of content.xml; *pruned counts the deepest parts left out.
bool ParseContent(std::string& content, YDKPtr<YOSXMLElement>& root, int* pruned)
{
    YDKPtr<YOSIO> stream = MemoryStream(content);
    YDKPtr<YOSXMLDocument> xml;
    bool parsed = !stream.IsNull() && !g_oXMLFactory.IsNull() && g_oXMLFactory->CreateDocument(&xml) &&
                  !xml.IsNull() && xml->Load(stream) && xml->GetDocumentElement(&root) && !root.IsNull();
    // The second attempt needs a fresh stream because the failed load has moved the first.
    // Malformed text fails the parser too, so parsed stays false for it. When the first attempt
    // succeeds, *pruned keeps the value the caller gave it.
    if (!parsed && !(stream = MemoryStream(content)).IsNull() && !xml.IsNull())
    {
        // Malformed, or deeper than the document model takes.
        YDKPtr<YOSXMLParser> parser;
        // A failed load leaves the document empty.
        PrunedTree tree(xml);
        parsed = g_oXMLFactory->CreateParser(&parser) && !parser.IsNull() && parser->Parse(&tree, stream) &&
                 tree.Complete() && xml->GetDocumentElement(&root) && !root.IsNull();
        *pruned = tree.pruned;
    }
    // Done after both attempts, since the second one reads the text again. It frees a possibly
    // large buffer before the pages are built.
    content.clear();
    content.shrink_to_fit();
    return parsed;
}

// Returns the code so that a caller can log and leave in one statement. The result is the same for
// every reason, also when it was an object that could not be made.
uint32_t Refuse(const wchar_t* path, const std::wstring& reason)
{
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"%ls: not an interchange file that opens: %ls", path, reason.c_str());
    return YOM_SERIALIZER_INVALID_FORMAT;
}

void Report(const wchar_t* path, const YOM_BECTA_LOAD_CONTEXT& context, const YOSIWBReadReport& read)
{
    const YOMIWBSkipped& s = context.skipped;
    // Merged records and unresolved page links are printed but not added to this sum: 2 missing
    // media, 1 unknown element and 3 merged records give 3 left out. Either of them alone is still
    // enough for a line.
    const int left = s.missingMedia + s.tooLarge + s.refusedImages + s.unmade + read.unknownElements + read.tooDeep;
    if (left > 0 || read.extensions.merged > 0 || read.unresolvedLinks > 0)
        YDK_LOG(YOS_LOG_ERROR, nullptr,
                L"%ls: %d elements or actions left out (%d media missing, %d past the limits, %d pictures refused, "
                L"%d made nothing, %d unknown, %d nested too deep); %d element records merged, %d page links "
                L"unresolved",
                path, left, s.missingMedia, s.tooLarge, s.refusedImages, s.unmade, read.unknownElements, read.tooDeep,
                read.extensions.merged, read.unresolvedLinks);
    if (s.silentSounds > 0)
        YDK_LOG(YOS_LOG_TRACE, nullptr, L"%ls: %d sounds left out: no multimedia system made clips of them", path,
                s.silentSounds);
}
} // namespace

uint32_t YOMIWBReadPackage(const wchar_t* path, YOMObjectFactory* objects,
                           YOSBECTAYorelConversionFactory& conversion, YOMProgressReceiver* progress,
                           YOMDocument** out)
{
    *out = nullptr;
    if (objects == nullptr)
        return YOM_SERIALIZER_FAILED;
    // Declared before the context, and so destroyed after it: the context holds a bare pointer to
    // the package, whose archive must stay open while the reader fetches pictures and media.
    YOMIWBPackage package(objects);
    std::string content;
    std::wstring reason;
    const uint32_t opened = package.Open(path, &content, &reason);
    // Only a wrong format is logged here. Other failures go back as they are, and their reason is
    // not used.
    if (opened == YOM_SERIALIZER_INVALID_FORMAT)
        return Refuse(path, reason);
    if (opened != YOM_SERIALIZER_OK)
        return opened;
    YDKPtr<YOSXMLElement> root;
    int pruned = 0;
    if (!ParseContent(content, root, &pruned))
        return Refuse(path, L"content.xml is not well-formed XML");

    YOM_BECTA_LOAD_CONTEXT context;
    context.package = &package;
    context.progress = progress;
    // A multimedia plug-in may make clips without a whole multimedia
    // system: the root is asked when the kit bound none.
    context.multimedia = g_oMultimediaFactory;
    if (context.multimedia.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YMSMultimediaFactory, context.multimedia.Receive());
    context.document.Attach(new YOSIWBDocument());
    YDKPtr<YOMDocument> document;
    if (!objects->CreateDocument(nullptr, nullptr, &document) || document.IsNull())
        return Refuse(path, L"no document could be made");
    NativeSink sink(context, objects, conversion, document);
    YOSIWBReadReport report;
    report.tooDeep = pruned;
    if (!YOSIWBReadContent(root, *context.document, &sink, &report))
        return Refuse(path, L"content.xml has no root of the format or no svg:svg in it");
    root.Release();
    // Asked before the sink's failure, so a cancelled load is not logged as a bad file. On both
    // ways out the local pointer drops the unfinished document and *out stays null.
    if (report.stopped)
        return YOM_SERIALIZER_CANCELLED;
    if (sink.Failed())
        return Refuse(path, L"a page could not be made");
    if (document->GetChildCount() > 0)
        document->SetCurrentChild(0);
    // The keeper is null when no entry had to be copied out, and the document then names no
    // folder.
    if (package.Keeper() != nullptr)
        document->SetMetadata(YOM_METADATA_UNPACK_FOLDER, package.Keeper(), YOM_METADATA_MODEL_ONLY);
    document->FinishBuild();
    Report(path, context, report);
    // Everything that touches the document stands above the Detach, which hands the reference to
    // the caller and leaves the local pointer empty.
    context.leftOut.GiveTo(document);
    *out = document.Detach();
    return YOM_SERIALIZER_OK;
}
