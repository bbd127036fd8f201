/*
 * Wraps an XML document so that callers see the content for one locale and one operating system
 * while the file may hold several. Load runs _Localize for LOCALE blocks and then for OS blocks,
 * putting the contents of fitting blocks in their place and removing the rest. Save goes the other
 * way: _Mark puts registered content into a LOCALE block, and _MergeOldLocales brings over the
 * other locales' blocks from the file that YDKLocaleIO set aside. Elements must therefore be
 * registered before Save, and Save must come before the stream's Close. The scoring functions here
 * also serve the file system wrapper.
 */
#include <utility>

#include "YDKLocaleCommon.h"
#include "YDKWalk.h"

namespace
{
const wchar_t* const kLocaleTag = L"LOCALE";
const wchar_t* const kLocaleCodeAttribute = L"LOCALE_CODE";
const wchar_t* const kOSTag = L"OS";
const wchar_t* const kOSCodeAttribute = L"OS_CODE";

// The element children of a node other than LOCALE blocks.
std::vector<YDKPtr<YOSXMLNode>> LocaleDocPlainElements(YOSXMLNode* node)
{
    std::vector<YDKPtr<YOSXMLNode>> elements;
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(node))
    {
        // At save time _Mark may already have added LOCALE blocks to one of the trees compared;
        // counting them would make equal documents look different.
        if (child->GetNodeType() == YOS_XML_ELEMENT_NODE && ydkwalk::TagOf(child) != kLocaleTag)
            elements.push_back(child);
    }
    return elements;
}

// Same kinds, same tags and, level by level, as many element children
// (text, attributes, comments and LOCALE blocks do not count).
bool LocaleDocSameShape(YOSXMLNode* a, YOSXMLNode* b)
{
    if (a->GetNodeType() != b->GetNodeType() || ydkwalk::TagOf(a) != ydkwalk::TagOf(b))
        return false;
    const std::vector<YDKPtr<YOSXMLNode>> left = LocaleDocPlainElements(a);
    const std::vector<YDKPtr<YOSXMLNode>> right = LocaleDocPlainElements(b);
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i)
    {
        if (!LocaleDocSameShape(left[i], right[i]))
            return false;
    }
    return true;
}
} // namespace

// Rates how well a code fits, higher being better. For fr_fr with the language fr: "fr_fr" gives
// 4, "fr" 3, "fr_ca" 2, "en_us" 1, and "de_de" or an empty code 0.
int32_t YDKLocaleScore(const std::wstring& code, const std::wstring& locale, const std::wstring& language)
{
    // Must come first: with an unknown, empty locale an empty code would otherwise count as an
    // exact match.
    if (code.empty())
        return 0;
    if (code == locale)
        return 4;
    if (code == language)
        return 3;
    // The prefix may stand anywhere in the code. Without the test for an empty language the search
    // would be for "_" alone and match nearly every code.
    if (!language.empty() && code.find(language + L"_") != std::wstring::npos)
        return 2;
    if (code == L"en_us")
        return 1;
    return 0;
}

std::wstring YDKLocaleLanguage(const std::wstring& locale)
{
    // Without an underscore find answers npos, and substr then keeps the whole text, so "fr" is
    // its own language.
    return locale.substr(0, locale.find(L'_'));
}

std::wstring YDKLocaleOrSystem(YOSSystem* system, const wchar_t* locale)
{
    // Only null asks the system; an empty string is taken as given.
    if (locale != nullptr)
        return locale;
    YDKPtr<YOSString> current;
    if (system == nullptr || !system->GetLocale(&current) || current.IsNull())
        return std::wstring();
    return std::wstring(current->GetBuffer(), current->GetLength());
}

YDKLocaleXMLDocument::YDKLocaleXMLDocument(YOSRoot* root, int32_t mode, const wchar_t* locale)
    : m_nMode(mode), m_oRoot(root)
{
    if (root == nullptr || !root->GetInterface(&m_oSystem) || !root->GetInterface(&m_oObjectFactory) ||
        !root->GetInterface(&m_oXMLFactory) || m_oSystem.IsNull() || m_oXMLFactory.IsNull())
        return;
    m_locale = YDKLocaleOrSystem(m_oSystem, locale);
    m_language = YDKLocaleLanguage(m_locale);
    // The platform number sits in bits 20 to 27: flags of 0x00200000 give 2, hence LINUX.
    switch ((m_oSystem->GetPlatformFlags() >> 20) & 0xFF)
    {
    case 0:
        m_osCode = L"WIN";
        break;
    case 1:
        m_osCode = L"MAC";
        break;
    case 2:
        m_osCode = L"LINUX";
        break;
    default:
        break;
    }
    // An empty code would be found in every OS_CODE, so an unknown platform must open no block at
    // all; the OS pass then just removes them.
    m_bHasOSCode = !m_osCode.empty();
    m_oXMLFactory->CreateDocument(&m_oDocument);
}

YDKLocaleXMLDocument::~YDKLocaleXMLDocument() = default;

YOSBOOL YDKLocaleXMLDocument::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YDKLocaleXMLDocument, YOSXMLDocument, YOSXMLNode, YOSObject>(this, id, out);
}

YOSBOOL YDKLocaleXMLDocument::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSObject> copy;
    YDKPtr<YOSXMLDocument> copiedDocument;
    if (!m_oDocument->Clone(&copy) || copy.IsNull() || !copy.QueryInterface(copiedDocument))
        return 0;
    // The locale is handed over explicitly, so the copy keeps it even if the system's has changed
    // since.
    YDKLocaleXMLDocument* clone = new YDKLocaleXMLDocument(m_oRoot, m_nMode, m_locale.c_str());
    if (!clone->IsReady())
    {
        clone->Release();
        return 0;
    }
    // Replaces the empty document that the constructor made. Registrations are not carried over,
    // so the clone needs its own before its Save will mark or merge.
    clone->m_oDocument = copiedDocument;
    *out = clone;
    return 1;
}

int32_t YDKLocaleXMLDocument::Compare(YOSObject* other)
{
    if (other == static_cast<YOSObject*>(this))
        return 0;
    YDKPtr<YDKLocaleXMLDocument> locale;
    if (other != nullptr && other->QueryInterface(IID_YDKLocaleXMLDocument, locale.Receive()))
        return m_oDocument->Compare(other);
    // Other objects are ordered by address, which is consistent for as long as both exist; a null
    // one sorts lowest and gives 1.
    return reinterpret_cast<uintptr_t>(other) < reinterpret_cast<uintptr_t>(static_cast<YOSObject*>(this)) ? 1 : -1;
}

YOSBOOL YDKLocaleXMLDocument::Load(YOSIO* stream)
{
    if (!m_oDocument->Load(stream))
        return 0;
    // Each pass walks the whole tree, so OS blocks that come out of a chosen LOCALE block are met
    // by the second pass.
    if ((m_nMode & YDK_LOCALE_PASS_LOCALE) != 0)
        _Localize(YDK_LOCALE_PASS_LOCALE);
    if ((m_nMode & YDK_LOCALE_PASS_OS) != 0)
        _Localize(YDK_LOCALE_PASS_OS);
    return 1;
}

// Resolves the blocks of one kind, parent by parent. In the locale pass at most one of the LOCALE
// blocks found together under a parent is opened; in the OS pass every block that names the
// platform is.
void YDKLocaleXMLDocument::_Localize(int32_t pass)
{
    const bool localePass = pass == YDK_LOCALE_PASS_LOCALE;
    const wchar_t* const groupTag = localePass ? kLocaleTag : kOSTag;
    // A work list rather than recursion: documents may nest deeply.
    std::vector<YDKPtr<YOSXMLNode>> work{YDKPtr<YOSXMLNode>(m_oDocument.Get())};
    while (!work.empty())
    {
        YDKPtr<YOSXMLNode> node = std::move(work.back());
        work.pop_back();
        std::vector<YDKPtr<YOSXMLNode>> descend;
        for (bool again = true; again;)
        {
            // Each round scans all children of the node afresh, so entries kept from the round
            // before would be queued twice.
            descend.clear();
            std::vector<YDKPtr<YOSXMLNode>> removals;
            YDKPtr<YOSXMLNode> chosen;
            std::wstring chosenCode;
            bool broughtUp = false;
            // Moves an element's children into its place.
            auto open = [&](YOSXMLNode* element) {
                // The block itself serves as the starting mark and stays until the removals below.
                // With a, block(x, y), b the parent goes through a, block, x, y, b and ends as a,
                // x, y, b.
                YDKPtr<YOSXMLNode> after(element);
                for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(element))
                {
                    // Detached before it is inserted elsewhere, so a child whose insertion is
                    // refused is gone from the tree.
                    element->RemoveChild(child);
                    if (child->GetNodeType() == YOS_XML_ELEMENT_NODE)
                    {
                        descend.push_back(child);
                        broughtUp = broughtUp || ydkwalk::TagOf(child) == groupTag;
                    }
                    // An attribute cannot stand in a document: it is dropped there.
                    if (node->InsertAfter(child, after))
                        after = child;
                }
            };
            for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(node))
            {
                YDKPtr<YOSXMLElement> element = ydkwalk::AsElement(child);
                if (element.IsNull())
                    continue;
                if (ydkwalk::TagOf(child) != groupTag)
                {
                    descend.push_back(child);
                    continue;
                }
                // Every block goes, chosen or not; the contents of an opened one have moved out by
                // the time it is removed.
                removals.push_back(child);
                std::wstring code;
                if (localePass)
                {
                    // The first block with a code is taken whatever its score, so some content
                    // remains even if no code fits. Later ones need a strictly higher score, and
                    // the first of equals stays. For fr_fr, blocks de_de, en_us and fr_ca score 0,
                    // 1 and 2, and fr_ca wins. A block without the attribute is never chosen.
                    if (ydkwalk::AttributeOf(element, kLocaleCodeAttribute, &code) &&
                        (chosen.IsNull() || chosenCode.empty() ||
                         YDKLocaleScore(code, m_locale, m_language) >
                             YDKLocaleScore(chosenCode, m_locale, m_language)))
                    {
                        chosen = child;
                        chosenCode = code;
                    }
                }
                else if (m_bHasOSCode && ydkwalk::AttributeOf(element, kOSCodeAttribute, &code) &&
                         code.find(m_osCode) != std::wstring::npos)
                {
                    // Removed first, or open would carry the attribute over to the parent with the
                    // rest. The code is searched as text, so "WIN,MAC" serves both platforms.
                    element->RemoveAttribute(kOSCodeAttribute);
                    open(child);
                }
            }
            // Opened only after the loop, when all the candidates have been compared.
            if (!chosen.IsNull())
            {
                ydkwalk::AsElement(chosen)->RemoveAttribute(kLocaleCodeAttribute);
                open(chosen);
            }
            for (const YDKPtr<YOSXMLNode>& removal : removals)
                node->RemoveChild(removal);
            // A group brought up from inside an opened block is resolved in
            // the same place.
            again = broughtUp;
        }
        // Only now does the walk go deeper, with the elements that remain once no group is left
        // directly under this node.
        for (YDKPtr<YOSXMLNode>& child : descend)
            work.push_back(std::move(child));
    }
}

// Adds a rule to those the element already has; a null name stands for any name.
void YDKLocaleXMLDocument::RegisterElement(const wchar_t* elementName, uint32_t nodeKind, const wchar_t* name)
{
    if (elementName == nullptr)
        return;
    Registration registration{nodeKind, name == nullptr, name != nullptr ? name : L""};
    m_registrations[elementName].push_back(registration);
}

bool YDKLocaleXMLDocument::_Matches(const std::wstring& elementName, YOSXMLNode* child) const
{
    const auto found = m_registrations.find(elementName);
    if (found == m_registrations.end())
        return false;
    const uint32_t kind = child->GetNodeType();
    for (const Registration& registration : found->second)
    {
        if (registration.kind != kind)
            continue;
        // Text and other kinds have no name to compare here, so the kind alone decides.
        if (registration.anyName || (kind != YOS_XML_ELEMENT_NODE && kind != YOS_XML_ATTRIBUTE_NODE))
            return true;
        std::wstring name;
        if (kind == YOS_XML_ELEMENT_NODE)
        {
            name = ydkwalk::TagOf(child);
        }
        else
        {
            YDKPtr<YOSXMLAttribute> attribute;
            YDKPtr<YOSString> text;
            if (child->QueryInterface(IID_YOSXMLAttribute, attribute.Receive()) && attribute->GetName(&text) &&
                !text.IsNull())
                name.assign(text->GetBuffer(), text->GetLength());
        }
        if (name == registration.name)
            return true;
    }
    return false;
}

// Works on the document itself, not on a copy. With fr_fr, a registered TITLE holding the text
// "Bonjour" ends up holding a LOCALE block with the code fr_fr, and the text sits inside that
// block.
void YDKLocaleXMLDocument::_Mark()
{
    // Every registered element of the tree, found before any block is added.
    std::vector<YDKPtr<YOSXMLNode>> marked;
    std::vector<YDKPtr<YOSXMLNode>> work{YDKPtr<YOSXMLNode>(m_oDocument.Get())};
    while (!work.empty())
    {
        YDKPtr<YOSXMLNode> node = std::move(work.back());
        work.pop_back();
        for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(node))
        {
            if (child->GetNodeType() != YOS_XML_ELEMENT_NODE)
                continue;
            if (m_registrations.count(ydkwalk::TagOf(child)) != 0)
                marked.push_back(child);
            // The walk continues below registered elements too, since others may be nested in
            // them.
            work.push_back(child);
        }
    }
    for (const YDKPtr<YOSXMLNode>& element : marked)
    {
        const std::wstring tag = ydkwalk::TagOf(element);
        YDKPtr<YOSXMLElement> block;
        if (!m_oXMLFactory->CreateElement(kLocaleTag, &block) || block.IsNull())
            continue;
        block->SetAttribute(kLocaleCodeAttribute, m_locale.c_str());
        bool moved = false;
        for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(element))
        {
            if (!_Matches(tag, child))
                continue;
            element->RemoveChild(child);
            // The call stands before "|| moved" on purpose: the other way round, the first success
            // would short-circuit the rest and lose children already taken out of the element.
            moved = block->AppendChild(child) != 0 || moved;
        }
        // An element with no matching child gets no empty block.
        if (moved)
            element->AppendChild(block);
    }
}

// Walks both trees in step and, at registered elements, appends the old blocks to the current
// element.
void YDKLocaleXMLDocument::_MergeInto(YOSXMLNode* current, YOSXMLNode* old)
{
    if (current->GetNodeType() == YOS_XML_ELEMENT_NODE && m_registrations.count(ydkwalk::TagOf(current)) != 0)
    {
        for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(old))
        {
            // A block for this document's own locale is skipped, as the content being saved takes
            // its place. Blocks without a code are kept.
            YDKPtr<YOSXMLElement> block = ydkwalk::AsElement(child);
            std::wstring code;
            if (block.IsNull() || ydkwalk::TagOf(child) != kLocaleTag ||
                (ydkwalk::AttributeOf(block, kLocaleCodeAttribute, &code) && code == m_locale))
                continue;
            // The old document keeps its own node; a clone is what joins the current tree.
            YDKPtr<YOSObject> copy;
            YDKPtr<YOSXMLNode> copied;
            if (child->Clone(&copy) && !copy.IsNull() && copy.QueryInterface(copied))
                current->AppendChild(copied);
        }
    }
    const std::vector<YDKPtr<YOSXMLNode>> left = LocaleDocPlainElements(current);
    const std::vector<YDKPtr<YOSXMLNode>> right = LocaleDocPlainElements(old);
    // LocaleDocSameShape has compared these counts already, and appended LOCALE blocks do not
    // change them. The test keeps the paired index within both lists.
    if (left.size() != right.size())
        return;
    for (size_t i = 0; i < left.size(); ++i)
        _MergeInto(left[i], right[i]);
}

void YDKLocaleXMLDocument::_MergeOldLocales(YOSIO* stream)
{
    YDKPtr<YDKLocaleIO> target;
    // Any other kind of stream, or one that replaced no file, has nothing to merge, and the save
    // simply goes on.
    if (stream == nullptr || !stream->QueryInterface(IID_YDKLocaleIO, target.Receive()) ||
        target->GetSetAsidePath().empty())
        return;
    // A current entry name means that the old file is an archive too, to be opened as a zip and
    // read at the same entry.
    const std::wstring entry = target->GetCurrentEntryName();
    YDKPtr<YDKLocaleIO> oldFile;
    oldFile.Attach(new YDKLocaleIO(m_oRoot, !entry.empty()));
    YDKPtr<YOSXMLDocument> old;
    // The old content is loaded into a document straight from the factory, not into this wrapper,
    // whose Load would resolve the very LOCALE blocks wanted here. If any step fails, the merge is
    // left out without failing the save.
    if (!oldFile->IsReady() || !oldFile->Open(target->GetSetAsidePath().c_str(), YOS_IO_READ) ||
        (!entry.empty() && !oldFile->OpenEntry(entry.c_str())) || !m_oXMLFactory->CreateDocument(&old) ||
        old.IsNull() || !old->Load(oldFile))
        return;
    YDKPtr<YOSXMLNode> currentRoot = YDKPtr<YOSXMLNode>(m_oDocument.Get());
    YDKPtr<YOSXMLNode> oldRoot = YDKPtr<YOSXMLNode>(old.Get());
    // Elements are paired by position alone, so trees of different shape would get translations on
    // the wrong elements; then nothing is merged.
    if (LocaleDocSameShape(currentRoot, oldRoot))
        _MergeInto(currentRoot, oldRoot);
}

YOSBOOL YDKLocaleXMLDocument::Save(YOSIO* stream)
{
    // Marking comes before merging. A rule for child elements of any name would also match merged
    // LOCALE blocks and wrap them in the new one.
    if ((m_nMode & YDK_LOCALE_MARK_ON_SAVE) != 0 && !m_registrations.empty())
        _Mark();
    if (!m_registrations.empty())
        _MergeOldLocales(stream);
    return m_oDocument->Save(stream);
}

YOSBOOL YDKCreateLocaleXMLDocument(YOSRoot* root, YOSXMLDocument** out)
{
    // A mode of -1 has every bit set, which turns on both passes at load and the marking at save.
    return YDKCreateLocaleXMLDocumentForLocale(root, -1, nullptr, out);
}

YOSBOOL YDKCreateLocaleXMLDocumentForLocale(YOSRoot* root, int32_t mode, const wchar_t* locale,
                                            YOSXMLDocument** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YDKLocaleHandOut(new YDKLocaleXMLDocument(root, mode, locale), out);
}
