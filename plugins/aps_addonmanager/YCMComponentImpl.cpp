/*
 * Loads a package descriptor, an XML document whose root element is SOFTPKG, into a component with
 * its builds and dependencies. ParseYCDFile opens the file, puts a size limit between it and the
 * XML parser, and hands the root to a reader that calls itself for packages nested inside
 * dependencies. While reading, a component gets its name and version first, then its status, then
 * its builds, and last the first build that fits the current platform. ResolveDependencies works
 * on that chosen build, so it has to come after reading. The getters build new strings and lists
 * from the stored values.
 */
#include "YCMComponentImpl.h"

#include <cstdlib>
#include <cwchar>
#include <mutex>

#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YDKVersion.h"
#include "YOSIOForwarder.h"

namespace
{
// The position in this table is shared with kOperatingSystemCodes and with the m_osVersions array
// of an implementation, so a new entry or another order has to be carried through to both.
const wchar_t* const kOperatingSystems[4] = {L"WinNT", L"Win9X", L"MacOSX", L"Linux"};
const uint32_t kOperatingSystemCodes[4] = {0, 1, 0x100000, 0x200000};
// Stands for an unrecognized processor name and for a platform not yet read. It equals neither 0
// nor 1 nor an entry of kOperatingSystemCodes, so such a value matches no build requirement.
constexpr uint32_t kUnknownCode = 0xFFFFF;

// The match is exact and case-sensitive: "Linux" gives 3, "linux" gives -1. Callers must test for
// -1 before using the result as an index.
int OperatingSystemIndex(const std::wstring& name)
{
    for (int i = 0; i < 4; ++i)
        if (name == kOperatingSystems[i])
            return i;
    return -1;
}

// The codes line up with YCMPlatform::is64Bit, which Fits compares them to. "x86" is 0 and so
// matches a 32-bit system alone; a build meant for both kinds has to list both names.
uint32_t ProcessorCode(const std::wstring& name)
{
    if (name == L"x86")
        return 0;
    if (name == L"x64")
        return 1;
    return kUnknownCode;
}

// Fails with a null result while the object factory is not bound. The text goes over as a bare
// pointer, so it ends at its first null character.
YOSBOOL NewString(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), out);
}

// An empty vector still succeeds and gives an empty list. A string that cannot be created is left
// out, so the list can be shorter than the input.
YOSBOOL NewStringList(const std::vector<std::wstring>& texts, YOSList** out)
{
    if (out == nullptr || !YDKCreateList(out))
        return 0;
    for (const std::wstring& text : texts)
    {
        YDKPtr<YOSString> string;
        if (NewString(text, &string))
            (*out)->AddTail(string);
    }
    return 1;
}

template <class T> YOSBOOL NewObjectList(const std::vector<YDKPtr<T>>& objects, YOSList** out)
{
    if (out == nullptr || !YDKCreateList(out))
        return 0;
    for (const YDKPtr<T>& object : objects)
        (*out)->AddTail(object.Get());
    return 1;
}

// A missing attribute and an empty one both return an empty string; `present` is what tells them
// apart.
std::wstring Attribute(YOSXMLElement* element, const wchar_t* name, bool* present = nullptr)
{
    YDKPtr<YOSString> value;
    const bool found = element->GetAttribute(name, &value) && !value.IsNull();
    if (present != nullptr)
        *present = found;
    return found ? std::wstring(value->GetBuffer(), value->GetLength()) : std::wstring();
}

// The data of the element's first child when that child is a CDATA section.
std::wstring CDataText(YOSXMLElement* element)
{
    YDKPtr<YOSXMLNode> first;
    // Just the first child is looked at, so a text node or comment ahead of the CDATA section
    // makes the result empty.
    if (!element->GetFirstChild(&first) || first.IsNull() || first->GetNodeType() != YOS_XML_CDATA_SECTION_NODE)
        return std::wstring();
    YDKPtr<YOSString> data;
    // The node type tested above is what makes this cast valid.
    if (!static_cast<YOSXMLCharacterData*>(first.Get())->GetData(&data) || data.IsNull())
        return std::wstring();
    return std::wstring(data->GetBuffer(), data->GetLength());
}

// The leading decimal number of at most 255 characters, 0 without digits.
int32_t DecimalValue(const std::wstring& text)
{
    std::string narrow;
    // A character outside ASCII becomes '?', which ends the number where it stands instead of
    // being cut down to some other character, perhaps a digit.
    for (size_t i = 0; i < text.size() && i < 255; ++i)
        narrow.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    // strtoll stops at the first character that is no digit and saturates on overflow, so the two
    // tests below see a usable value: "12 MB" gives 12 and "3000000000" gives 2147483647.
    const long long value = std::strtoll(narrow.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Reads a stream up to a limit; a stream longer than that fails its read
// and stays marked, so a parser never sees more than the limit.
class BoundedIO final : public YOSIOForwarder<YOSIO>
{
public:
    // Borrows the target, which must stay open for as long as this object is read from.
    BoundedIO(YOSIO* target, uint32_t limit) : m_nLimit(limit) { m_pTarget = target; }
    // The object lives on its creator's stack, so references are not counted and a release must
    // not delete it.
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YOSQueryInterfaceAs<YOSIO>(this, id, out); }
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override
    {
        // Set before the first return, so a refused call reports no bytes.
        if (countRead != nullptr)
            *countRead = 0;
        // With one-byte elements, `count` is a number of bytes and can be compared with the limit
        // directly.
        if (elementSize != 1)
            return 0;
        // One byte beyond the limit tells a long stream from one of exactly the limit.
        const uint32_t room = m_nLimit + 1 - m_nRead;
        uint32_t got = 0;
        // With a limit of 1048576 the first call may take up to 1048577 bytes. A file of exactly
        // 1048576 leaves room for one more, gets nothing and passes; one byte more brings m_nRead
        // to 1048577 and the read fails.
        const YOSBOOL read = m_pTarget->Read(buffer, 1, count < room ? count : room, &got);
        m_nRead += got;
        if (countRead != nullptr)
            *countRead = got;
        // Once set, the flag stays, so later reads fail too, even when the target itself succeeds.
        m_bExceeded = m_bExceeded || m_nRead > m_nLimit;
        return m_bExceeded ? 0 : read;
    }
    // The parser asks first; a file above the limit is not read at all.
    YOSBOOL GetSize(uint32_t* size) override
    {
        // Fails both for an unknown size and for one above the limit; in the second case the flag
        // also makes later reads fail.
        const YOSBOOL known = m_pTarget->GetSize(size);
        m_bExceeded = m_bExceeded || (known && *size > m_nLimit);
        return known && !m_bExceeded;
    }
    // Lets the caller refuse the document even if the parser put up with a failed read.
    bool Exceeded() const { return m_bExceeded; }

private:
    uint32_t m_nLimit;
    // Bytes taken from the target so far, at most the limit plus one, which keeps the subtraction
    // in Read from wrapping.
    uint32_t m_nRead = 0;
    bool m_bExceeded = false;
};

// A tag name as the walk hands it out: valid during the visit only.
struct TagName
{
    const wchar_t* text;
    // Compares the characters, not the pointers.
    bool operator==(const wchar_t* other) const { return std::wcscmp(text, other) == 0; }
    bool operator!=(const wchar_t* other) const { return !(*this == other); }
};

// Walks the element children of a node, element by element.
template <class Visit> void ForEachChildElement(YOSXMLNode* parent, Visit visit)
{
    // `visit` returns false to end the walk early. Grandchildren are not entered; a visitor that
    // wants them starts a walk of its own.
    YDKPtr<YOSXMLNode> node;
    if (!parent->GetFirstChild(&node))
        return;
    while (!node.IsNull())
    {
        // Text, comments and other nodes between the elements are passed over, as is an element
        // that gives no tag name.
        if (node->GetNodeType() == YOS_XML_ELEMENT_NODE)
        {
            YOSXMLElement* element = static_cast<YOSXMLElement*>(node.Get());
            YDKPtr<YOSString> tag;
            if (element->GetTagName(&tag) && !tag.IsNull() && !visit(element, TagName{tag->GetBuffer()}))
                return;
        }
        // The sibling is fetched while `node` still holds the current one; assigning it below
        // gives that one up.
        YDKPtr<YOSXMLNode> next;
        if (!node->GetNextSibling(&next))
            break;
        node = next;
    }
}
} // namespace

YCMVersion YCMStringToVersion(const wchar_t* text)
{
    const YDK_VERSION version = YDKStringToVersion(text);
    // Braces do not allow narrowing from signed to unsigned, hence the casts. YCMCompareVersions
    // casts back, so the kit's comparison gets the words it produced here.
    return {static_cast<uint32_t>(version.Major), static_cast<uint32_t>(version.Minor),
            static_cast<uint32_t>(version.Build), static_cast<uint32_t>(version.Release)};
}

int32_t YCMCompareVersions(const YCMVersion& first, const YCMVersion& second)
{
    const YDK_VERSION a = {static_cast<int32_t>(first.major), static_cast<int32_t>(first.minor),
                           static_cast<int32_t>(first.build), static_cast<int32_t>(first.release)};
    const YDK_VERSION b = {static_cast<int32_t>(second.major), static_cast<int32_t>(second.minor),
                           static_cast<int32_t>(second.build), static_cast<int32_t>(second.release)};
    return YDKCompareVersions(a, b);
}

YCMPlatform YCMCurrentPlatform()
{
    // Reading the OS version opens the system's release files: once a process.
    static std::mutex lock;
    // Stays false until the system service is bound. A call before that returns the unknown
    // platform, which no build fits, and a later call tries again.
    static bool known = false;
    static YCMPlatform platform = {kUnknownCode, 0, {}};
    std::lock_guard<std::mutex> guard(lock);
    if (!known && !g_oSystem.IsNull())
    {
        platform.platformFlags = g_oSystem->GetPlatformFlags();
        platform.is64Bit = g_oSystem->Is64BitOS() ? 1 : 0;
        const YOS_OS_VERSION os = g_oSystem->GetOSVersion();
        platform.osVersion = {os.major, os.minor, os.reserved1, os.reserved2};
        known = true;
    }
    // Returned as a copy made under the lock, so the caller needs no locking of its own.
    return platform;
}

// Accepts 1 to 64 characters, the first a letter or digit. This keeps out path separators and the
// names "." and "..", while "tool-1.2_b" passes. The ranges are spelled out so that the locale has
// no say in what counts as a letter.
bool YCMIsValidComponentName(const std::wstring& name)
{
    auto plain = [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9');
    };
    if (name.empty() || name.size() > 64 || !plain(name[0]))
        return false;
    for (wchar_t c : name)
        if (!plain(c) && c != L'_' && c != L'.' && c != L'-')
            return false;
    return true;
}

// ---- dependency

YOSBOOL YCMDependencyImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCMDependency>(this, id, out);
}

// Gives what the last Resolve found, so the list is empty before that call and after a Resolve
// with null.
YOSBOOL YCMDependencyImpl::GetComponents(YOSList** out)
{
    return YCMMakeList(m_resolved, out);
}

void YCMDependencyImpl::AddRequiredComponent(YCMComponentImpl* component)
{
    m_required.push_back(YDKPtr<YCMComponentImpl>(component));
}

// Takes requirements from the front until none is left or one cannot be met; an unmet one stays at
// the front of m_required. The first candidate that is new enough wins, not the newest: for a
// wanted 1,2 and a list of 1,0 then 1,3 then 2,0 it takes 1,3.
bool YCMDependencyImpl::Resolve(const YCMComponentVector* list)
{
    m_resolved.clear();
    while (!m_required.empty())
    {
        YCMComponentImpl* wanted = m_required.front().Get();
        YCMComponentImpl* found = nullptr;
        if (list != nullptr)
        {
            for (const YDKPtr<YCMComponentImpl>& candidate : *list)
                if (candidate->Name() == wanted->Name() &&
                    YCMCompareVersions(candidate->Version(), wanted->Version()) >= 0)
                {
                    found = candidate.Get();
                    break;
                }
            if (found == nullptr)
                return false;
            m_resolved.push_back(found);
        }
        // Drops the requirement's reference, so `wanted` must not be used after this.
        m_required.erase(m_required.begin());
    }
    return true;
}

// ---- implementation

YOSBOOL YCMImplementationImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCMImplementation>(this, id, out);
}

YOSBOOL YCMImplementationImpl::GetOperatingSystems(YOSList** out)
{
    return NewStringList(m_operatingSystems, out);
}

YOSBOOL YCMImplementationImpl::GetOSVersions(const wchar_t* os, YOSList** out)
{
    // A null or unknown system name is no error: the caller gets an empty list and success.
    const int index = os != nullptr ? OperatingSystemIndex(os) : -1;
    return NewStringList(index >= 0 ? m_osVersions[index] : std::vector<std::wstring>(), out);
}

YOSBOOL YCMImplementationImpl::GetProcessors(YOSList** out)
{
    return NewStringList(m_processors, out);
}

YOSBOOL YCMImplementationImpl::GetLanguages(YOSList** out)
{
    return NewStringList(m_languages, out);
}

YOSBOOL YCMImplementationImpl::GetType(YOSString** out)
{
    return NewString(m_type, out);
}

YOSBOOL YCMImplementationImpl::GetCodeBases(YOSList** out)
{
    return NewStringList(m_codeBases, out);
}

YOSBOOL YCMImplementationImpl::GetDependencies(YOSList** out)
{
    return NewObjectList(m_dependencies, out);
}

// Needs a matching processor and one listed system with a version no higher than the running one.
// No processor entry means that any will do, but a build without a system, or with a system
// lacking versions, fits nowhere.
bool YCMImplementationImpl::Fits(const YCMPlatform& platform) const
{
    bool processorFits = m_processors.empty();
    for (const std::wstring& processor : m_processors)
        processorFits = processorFits || ProcessorCode(processor) == platform.is64Bit;
    if (!processorFits)
        return false;
    // Nothing on Linux could run a native installer.
    if (platform.platformFlags == kOperatingSystemCodes[3] && (m_type == L"msi" || m_type == L"dmg"))
        return false;
    for (const std::wstring& os : m_operatingSystems)
    {
        const int index = OperatingSystemIndex(os);
        if (index < 0 || kOperatingSystemCodes[index] != platform.platformFlags)
            continue;
        // The texts are minimum versions and one that is met suffices: "10,0" and "12,0" on a
        // system at 11,0 fit through the first.
        for (const std::wstring& text : m_osVersions[index])
            if (YCMCompareVersions(YCMStringToVersion(text.c_str()), platform.osVersion) <= 0)
                return true;
    }
    return false;
}

// ---- component

YOSBOOL YCMComponentImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCMComponent>(this, id, out);
}

YOSBOOL YCMComponentImpl::GetFileName(YOSString** out)
{
    return NewString(m_fileName, out);
}

YOSBOOL YCMComponentImpl::GetName(YOSString** out)
{
    return NewString(m_name, out);
}

YOSBOOL YCMComponentImpl::GetTitle(YOSString** out)
{
    return NewString(m_title, out);
}

YOSBOOL YCMComponentImpl::GetAbstract(YOSString** out)
{
    return NewString(m_abstract, out);
}

YOSBOOL YCMComponentImpl::GetWebPage(YOSString** out)
{
    return NewString(m_webPage, out);
}

YOSBOOL YCMComponentImpl::GetPackageInfo(const wchar_t* key, YOSString** out)
{
    if (out != nullptr)
        *out = nullptr;
    // A null key takes the same way out as an unknown one; find would otherwise build a string
    // from a null pointer, which is undefined.
    const auto found = key != nullptr ? m_packageInfo.find(key) : m_packageInfo.end();
    if (found == m_packageInfo.end())
        return 0;
    return NewString(found->second, out);
}

YOSBOOL YCMComponentImpl::GetLicense(YOSString** out)
{
    return NewString(m_license, out);
}

YOSBOOL YCMComponentImpl::GetImplementation(YCMImplementation** out)
{
    if (out == nullptr)
        return 0;
    *out = m_pChosen;
    if (m_pChosen == nullptr)
        return 0;
    // m_pChosen is not counted, so the caller gets a reference of its own and has to release it.
    m_pChosen->Retain();
    return 1;
}

YOSBOOL YCMComponentImpl::GetImplementations(YOSList** out)
{
    return NewObjectList(m_implementations, out);
}

// Needs m_name and m_version to be set. With version 2,1 here, an installed 2,0 gives UPDATE and
// an installed 1,9 gives NEW. Equal or higher versions do not count, and without a lower one the
// default stays. If several are lower, the last in the list decides.
void YCMComponentImpl::ComputeStatus(const YCMComponentVector* known, uint32_t defaultStatus)
{
    m_nStatus = defaultStatus;
    if (known == nullptr)
        return;
    for (const YDKPtr<YCMComponentImpl>& other : *known)
    {
        if (other->Name() != m_name || YCMCompareVersions(other->Version(), m_version) >= 0)
            continue;
        const uint32_t status = other->GetStatus();
        const bool sameMajor = other->Version().major == m_version.major;
        m_nStatus = (status == YCM_STATUS_INSTALLED || status == YCM_STATUS_UPDATE) && sameMajor ? YCM_STATUS_UPDATE
                                                                                                  : YCM_STATUS_NEW;
    }
}

// The order in the descriptor is the order of preference. m_pChosen points at an object that
// m_implementations keeps alive, so that entry must stay in the vector.
void YCMComponentImpl::ChooseImplementation(const YCMPlatform& platform)
{
    m_pChosen = nullptr;
    for (const YDKPtr<YCMImplementationImpl>& implementation : m_implementations)
        if (implementation->Fits(platform))
        {
            m_pChosen = implementation.Get();
            return;
        }
}

bool YCMComponentImpl::ResolveDependencies(const YCMComponentVector& list)
{
    // Without a fitting build there is nothing to pull in, which counts as success.
    if (m_bResolved || m_pChosen == nullptr)
        return true;
    for (const YDKPtr<YCMDependencyImpl>& dependency : m_pChosen->Dependencies())
    {
        // An installed group does not pull its members.
        if (m_nStatus == YCM_STATUS_INSTALLED && dependency->GetAction() == YCM_ACTION_GROUP)
            dependency->Resolve(nullptr);
        else if (dependency->Resolve(&list))
            m_bResolved = true;
        else
            return false;
    }
    return true;
}

// ---- reader

class YCMDescriptorReader
{
public:
    // Good for one descriptor: the refusal flag and the nested count are not reset between calls.
    explicit YCMDescriptorReader(const YCMPlatform& platform) : m_platform(platform) {}

    // Null for a refused component; `m_bRefused` refuses the whole file.
    YCMComponentImpl* ReadComponent(YOSXMLElement* element, const wchar_t* fileName, const YCMComponentVector* known,
                                    uint32_t defaultStatus, uint32_t depth);
    bool m_bRefused = false;

private:
    YCMImplementationImpl* ReadImplementation(YOSXMLElement* element, uint32_t depth);

    YCMPlatform m_platform;
    // Counts nested packages over the whole file, at whatever depth, not per dependency.
    uint32_t m_nNested = 0;
};

// Returns a new reference that the caller must take over. A null with m_bRefused unset drops this
// package alone, so an outer component can still be read; with the flag set, the calls further up
// give up as well.
YCMComponentImpl* YCMDescriptorReader::ReadComponent(YOSXMLElement* element, const wchar_t* fileName,
                                                     const YCMComponentVector* known, uint32_t defaultStatus,
                                                     uint32_t depth)
{
    // Bounds the recursion. The root is depth 1, so 16 levels are read and the 17th refuses the
    // file.
    if (depth > YCM_MAX_NESTING)
    {
        m_bRefused = true;
        return nullptr;
    }
    bool hasName = false;
    bool hasVersion = false;
    const std::wstring name = Attribute(element, L"NAME", &hasName);
    const std::wstring version = Attribute(element, L"VERSION", &hasVersion);
    if (!hasName || !hasVersion || !YCMIsValidComponentName(name))
        return nullptr;
    YDKPtr<YCMComponentImpl> component;
    // Held by a smart pointer so that the refusal return further down frees the partly filled
    // component.
    component.Attach(new YCMComponentImpl());
    if (fileName != nullptr)
        component->m_fileName = fileName;
    component->m_name = name;
    component->m_version = YCMStringToVersion(version.c_str());
    // Has to follow the name and version, which it compares with the known components.
    component->ComputeStatus(known, defaultStatus);
    ForEachChildElement(element, [&](YOSXMLElement* child, const TagName& tag) {
        if (tag == L"TITLE")
            component->m_title = CDataText(child);
        else if (tag == L"ABSTRACT")
            component->m_abstract = CDataText(child);
        else if (tag == L"WEBPAGE")
            component->m_webPage = CDataText(child);
        else if (tag == L"LICENSE")
            component->m_license = Attribute(child, L"HREF");
        else if (tag == L"CMVERSION")
            component->m_formatVersion = YCMStringToVersion(Attribute(child, L"VALUE").c_str());
        else if (tag == L"PKGINFO")
            ForEachChildElement(child, [&](YOSXMLElement* entry, const TagName&) {
                // The entry's tag name is not looked at, just its attributes. Both must be
                // present, though the value may be empty; a repeated key keeps its last value.
                bool hasKey = false;
                bool hasValue = false;
                const std::wstring key = Attribute(entry, L"KEY", &hasKey);
                const std::wstring value = Attribute(entry, L"VALUE", &hasValue);
                if (hasKey && hasValue)
                    component->m_packageInfo[key] = value;
                return true;
            });
        else if (tag == L"IMPLEMENTATION")
        {
            // The 64th build is still read; one more refuses the file instead of being skipped.
            if (component->m_implementations.size() >= YCM_MAX_IMPLEMENTATIONS)
                m_bRefused = true;
            else
            {
                YDKPtr<YCMImplementationImpl> implementation;
                // ReadImplementation returns an object even after a refusal. It is stored in
                // either case and goes away with the component below.
                implementation.Attach(ReadImplementation(child, depth));
                component->m_implementations.push_back(implementation);
            }
        }
        return !m_bRefused;
    });
    if (m_bRefused)
        return nullptr;
    // Done after the walk, when the builds are complete. Nested packages pass through here as well
    // and choose for the same platform.
    component->ChooseImplementation(m_platform);
    return component.Detach();
}

// Does not return null. After a refusal the object is partly filled, so the caller has to look at
// m_bRefused before using it.
YCMImplementationImpl* YCMDescriptorReader::ReadImplementation(YOSXMLElement* element, uint32_t depth)
{
    YCMImplementationImpl* implementation = new YCMImplementationImpl();
    ForEachChildElement(element, [&](YOSXMLElement* child, const TagName& tag) {
        if (tag == L"OS")
        {
            const std::wstring os = Attribute(child, L"VALUE");
            const int index = OperatingSystemIndex(os);
            // An unknown system keeps an empty entry in the list, but its versions are not read,
            // and Fits skips it.
            implementation->m_operatingSystems.push_back(index >= 0 ? os : std::wstring());
            if (index >= 0)
                ForEachChildElement(child, [&](YOSXMLElement* entry, const TagName& entryTag) {
                    // OSVERSION entries without a VALUE are ignored. If the same system appears in
                    // two OS elements, their versions gather in one list.
                    bool present = false;
                    const std::wstring value = Attribute(entry, L"VALUE", &present);
                    if (entryTag == L"OSVERSION" && present)
                        implementation->m_osVersions[index].push_back(value);
                    return true;
                });
        }
        else if (tag == L"PROCESSOR")
            implementation->m_processors.push_back(Attribute(child, L"VALUE"));
        else if (tag == L"LANGUAGE")
            implementation->m_languages.push_back(Attribute(child, L"VALUE"));
        else if (tag == L"IMPLTYPE")
            implementation->m_type = Attribute(child, L"VALUE");
        else if (tag == L"CODEBASE")
        {
            if (implementation->m_codeBases.size() >= YCM_MAX_CODE_BASES)
                m_bRefused = true;
            else
                implementation->m_codeBases.push_back(Attribute(child, L"HREF"));
        }
        else if (tag == L"MEMSIZE")
            implementation->m_nMemorySize = DecimalValue(Attribute(child, L"VALUE"));
        else if (tag == L"DISKSIZE")
            implementation->m_nDiskSize = DecimalValue(Attribute(child, L"VALUE"));
        else if (tag == L"DEPENDENCY")
        {
            // A missing or unrecognized ACTION gives YCM_ACTION_NONE; the dependency is kept all
            // the same.
            const std::wstring action = Attribute(child, L"ACTION");
            YDKPtr<YCMDependencyImpl> dependency;
            dependency.Attach(new YCMDependencyImpl(action == L"INSTALL" ? YCM_ACTION_INSTALL
                                                    : action == L"GROUP" ? YCM_ACTION_GROUP
                                                                         : YCM_ACTION_NONE));
            ForEachChildElement(child, [&](YOSXMLElement* nested, const TagName& nestedTag) {
                if (nestedTag != L"SOFTPKG")
                    return true;
                // Counted before the package is read, so those dropped for a bad name use up the
                // limit too. The 257th refuses the file.
                if (++m_nNested > YCM_MAX_NESTED_COMPONENTS)
                {
                    m_bRefused = true;
                    return false;
                }
                YDKPtr<YCMComponentImpl> required;
                // A nested package states a requirement and has no file of its own. With no known
                // list its status stays YCM_STATUS_NEW.
                required.Attach(ReadComponent(nested, nullptr, nullptr, YCM_STATUS_NEW, depth + 1));
                if (!required.IsNull())
                    dependency->AddRequiredComponent(required);
                return !m_bRefused;
            });
            implementation->m_dependencies.push_back(dependency);
        }
        return !m_bRefused;
    });
    return implementation;
}

// The caller owns the returned reference. The component holds its own copies of the texts, so the
// document and the file can go away on return.
YCMComponentImpl* ParseYCDFile(const wchar_t* path, const YCMComponentVector* known, uint32_t defaultStatus)
{
    YDKPtr<YOSIO> file;
    // The order matters: a file object must exist before Open is called on it, and a null path is
    // caught before either.
    if (path == nullptr || g_oIOFactory.IsNull() || !g_oIOFactory->CreateFileIO(&file) ||
        !file->Open(path, YOS_IO_READ))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Unable to open YCD file: %ls", path != nullptr ? path : L"");
        return nullptr;
    }
    // Lives on the stack: the document lets go of it when Load returns.
    BoundedIO bounded(file, YCM_MAX_DESCRIPTOR_BYTES);
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    YDKPtr<YOSString> tag;
    YCMComponentImpl* component = nullptr;
    // The checks run left to right, each relying on the one before. Exceeded is asked after Load,
    // since both Read and GetSize can set it during the load.
    if (!g_oXMLFactory.IsNull() && g_oXMLFactory->CreateDocument(&document) && document->Load(&bounded) &&
        !bounded.Exceeded() && document->GetDocumentElement(&root) && !root.IsNull() && root->GetTagName(&tag) &&
        !tag.IsNull() && tag->IsEqual(L"SOFTPKG"))
    {
        YCMDescriptorReader reader(YCMCurrentPlatform());
        component = reader.ReadComponent(root, path, known, defaultStatus, 1);
    }
    file->Close();
    // A null path has already returned above, so it can be logged here as it is.
    if (component == nullptr)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error creating component from file: %ls", path);
    return component;
}

// One group dependency in the chosen build is enough. A component with no fitting build is not a
// group.
bool YCMIsComponentGroup(YCMComponent* component)
{
    YDKPtr<YCMImplementation> implementation;
    if (component == nullptr || !component->GetImplementation(&implementation) || implementation.IsNull())
        return false;
    YDKPtr<YOSList> dependencies;
    if (!implementation->GetDependencies(&dependencies) || dependencies.IsNull())
        return false;
    bool group = false;
    YOSInterface* element = nullptr;
    // Popping empties the list, which does no harm to the component: GetDependencies builds a new
    // one for each call.
    while (dependencies->PopHead(&element))
    {
        group = group || static_cast<YCMDependency*>(element)->GetAction() == YCM_ACTION_GROUP;
        // PopHead hands its reference over, so each element is released here, including those
        // after the first group; that is why the loop does not stop early.
        element->Release();
    }
    return group;
}

// An empty vector gives an empty list and success; 0 means that `out` was null or the list could
// not be created.
YOSBOOL YCMMakeList(const std::vector<YCMComponentImpl*>& components, YOSList** out)
{
    if (out == nullptr || !YDKCreateList(out))
        return 0;
    for (YCMComponentImpl* component : components)
        (*out)->AddTail(static_cast<YCMComponent*>(component));
    return 1;
}
