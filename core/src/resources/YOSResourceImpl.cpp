#include "YOSResourceImpl.h"

#include "YDKLocale.h"
#include "YOSCore.h"
#include "YOSFileSystem.h"
#include "YOSFileIOImpl.h"
#include "YOSResourceFactoryImpl.h"
#include "YDKWalk.h"
#include "YOSSystemImpl.h"
#include "YOSZipFileIOImpl.h"

// The index loader reports under the name callers of the log look for.
#define YOS_RESOURCE_DOCUMENT_LOG(...)                                                                      \
    do                                                                                                      \
    {                                                                                                       \
        if (YOSDebug* resourceLogger_ = g_pYOSDebug.Get())                                                  \
            resourceLogger_->LogFormat(YOSSourceBaseName(__FILE__), __LINE__, "GetResourceDocument",        \
                                       YOS_LOG_ERROR, YOS_LOG_FLAG_SHARED, 0, this, __VA_ARGS__);           \
    } while (0)

namespace
{
// Merges the localized node L into the base node B; false asks the caller to
// replace B by L. Tables (depth 2) merge element by element, and an element
// inside a table (depth 3) is replaced as a whole by its localized version.
bool ResourceMergeNodes(YOSXMLNode* base, YOSXMLNode* localized, int depth)
{
    if (depth > 2)
        return false;
    for (const YDKPtr<YOSXMLNode>& l : ydkwalk::Children(localized))
    {
        YDKPtr<YOSXMLElement> lElement = ydkwalk::AsElement(l);
        if (lElement.IsNull())
            continue;
        const std::wstring lTag = ydkwalk::TagOf(l);
        std::wstring lName;
        const bool lNamed = ydkwalk::AttributeOf(lElement, L"NAME", &lName);
        for (const YDKPtr<YOSXMLNode>& b : ydkwalk::Children(base))
        {
            YDKPtr<YOSXMLElement> bElement = ydkwalk::AsElement(b);
            if (bElement.IsNull() || ydkwalk::TagOf(b) != lTag)
                continue;
            std::wstring bName;
            const bool bNamed = ydkwalk::AttributeOf(bElement, L"NAME", &bName);
            if (lNamed && bNamed && lName != bName)
                continue;
            if (!ResourceMergeNodes(b, l, depth + 1))
                base->ReplaceChild(l, b);
            localized->RemoveChild(l);
        }
    }
    // What found no counterpart goes to the end; at the top, into the
    // document element.
    YDKPtr<YOSXMLNode> target(base);
    YDKPtr<YOSXMLDocument> document;
    if (base->GetNodeType() == YOS_XML_DOCUMENT_NODE &&
        base->QueryInterface(IID_YOSXMLDocument, document.Receive()))
    {
        YDKPtr<YOSXMLElement> top;
        if (document->GetDocumentElement(&top) && !top.IsNull())
            top->QueryInterface(IID_YOSXMLNode, target.Receive());
    }
    for (const YDKPtr<YOSXMLNode>& rest : ydkwalk::Children(localized))
    {
        localized->RemoveChild(rest);
        target->AppendChild(rest);
    }
    return true;
}

// Ends the open entry of a zip stream. A failed end (a bad checksum after
// the entry was read to its end) leaves the stream refusing every later
// entry, so the archive is opened again in place: the next entry gets a clean
// stream and the caller still learns of the failure.
YOSBOOL ResourceEndEntry(YOSZipFileIO* stream)
{
    if (stream->CloseEntry())
        return 1;
    YDKPtr<YOSString> name;
    if (stream->GetLastError() != YOS_IO_ERROR_NOT_OPEN && stream->GetName(&name) && !name.IsNull())
    {
        const std::wstring path = name->GetBuffer();
        stream->Close();
        stream->Open(path.c_str(), YOS_IO_READ);
    }
    return 0;
}

std::wstring ResourceVariantName(const std::wstring& base, const std::wstring& locale, const std::wstring& extension)
{
    return base + L"[" + locale + L"]" + extension;
}
} // namespace

YOSResourceImpl::YOSResourceImpl(const std::wstring& locale) : m_locale(locale) {}

YOSResourceImpl::~YOSResourceImpl()
{
    if (!m_sharedStream.IsNull())
        m_sharedStream->Close();
}

YOSBOOL YOSResourceImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSResource>(this, id, out);
}

YOSBOOL YOSResourceImpl::GetProperty(const wchar_t* name, YOSResourceProperty** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (name == nullptr)
        return 0;
    const auto found = m_properties.find(name);
    if (found == m_properties.end())
        return 0;
    *out = found->second.Get();
    (*out)->Retain();
    return 1;
}

YOSBOOL YOSResourceImpl::GetDocument(YOSXMLDocument** out)
{
    if (out == nullptr)
        return 0;
    *out = m_document.Get();
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}

void YOSResourceImpl::SetArchive(const std::wstring& path, const std::wstring& indexName)
{
    m_archivePath = path;
    m_indexName = indexName;
}

bool YOSResourceImpl::_OpenArchive(YOSIO* stream)
{
    if (stream->Open(m_archivePath.c_str(), YOS_IO_READ))
        return true;
    YOSSystemImpl* system = g_pYOSSystem.Get();
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> path;
    if (system == nullptr || !system->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_RESOURCES) || !files->GetFullPath(m_archivePath.c_str(), &path) ||
        path.IsNull())
        return false;
    return stream->Open(path->GetBuffer(), YOS_IO_READ) != 0;
}

YOSBOOL YOSResourceImpl::OpenStream(const wchar_t* entry, YOSIO** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (entry == nullptr || *entry == 0)
    {
        YDKPtr<YOSIO> file;
        file.Attach(new YOSFileIOImpl());
        if (!_OpenArchive(file))
            return 0;
        *out = file.Detach();
        return 1;
    }

    YDKPtr<YOSZipFileIO> stream;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_bBusy)
        {
            if (m_sharedStream.IsNull())
            {
                YDKPtr<YOSZipFileIO> shared;
                shared.Attach(new YOSZipFileIOImpl());
                if (_OpenArchive(shared))
                    m_sharedStream = shared;
            }
            if (!m_sharedStream.IsNull())
            {
                m_bBusy = true;
                stream.Attach(new YOSResourceIO(m_sharedStream, this));
            }
        }
    }
    if (stream.IsNull())
    {
        // The shared stream is lent out (or cannot open): a private one.
        stream.Attach(new YOSZipFileIOImpl());
        if (!_OpenArchive(stream))
            return 0;
    }
    // A failed open releases the lent wrapper, which frees the shared stream.
    if (!stream->OpenEntry(entry))
        return 0;
    *out = stream.Detach();
    return 1;
}

void YOSResourceImpl::ReturnSharedStream()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bBusy = false;
}

YDKPtr<YOSXMLDocument> YOSResourceImpl::_NewLocaleDocument()
{
    YDKPtr<YOSXMLDocument> document;
    if (YOSRoot* root = g_pYOSRoot.Get())
        YDKCreateLocaleXMLDocumentForLocale(root, -1, m_locale.c_str(), &document);
    // Outside a whole core there is nothing to localize with.
    if (document.IsNull() && g_pYOSXMLFactory.Get() != nullptr)
        g_pYOSXMLFactory->CreateDocument(&document);
    return document;
}

YDKPtr<YOSXMLDocument> YOSResourceImpl::_LoadBaseDocument()
{
    YDKPtr<YOSIO> stream;
    if (!OpenStream(m_indexName.c_str(), &stream) || stream.IsNull())
        return YDKPtr<YOSXMLDocument>();
    YDKPtr<YOSXMLDocument> document = _NewLocaleDocument();
    if (document.IsNull() || !document->Load(stream))
        return YDKPtr<YOSXMLDocument>();
    return document;
}

std::wstring YOSResourceImpl::ChooseVariantName(const std::wstring& indexName,
                                                const std::vector<std::wstring>& entries,
                                                const std::wstring& locale)
{
    const size_t firstDot = indexName.find(L'.');
    const size_t lastDot = indexName.rfind(L'.');
    const std::wstring base = indexName.substr(0, firstDot);
    const std::wstring extension = lastDot != std::wstring::npos ? indexName.substr(lastDot) : std::wstring();

    std::vector<std::wstring> candidates;
    for (const std::wstring& entry : entries)
    {
        const size_t open = entry.find(L'[');
        const size_t close = entry.find(L']');
        if (open == std::wstring::npos || close == std::wstring::npos || close < open ||
            entry.compare(0, open, base) != 0 || open != base.size())
            continue;
        const std::wstring candidate = entry.substr(open + 1, close - open - 1);
        if (candidate == locale)
            return ResourceVariantName(base, candidate, extension);
        candidates.push_back(candidate);
    }
    std::wstring chosen = L"en_us";
    if (candidates.size() == 1)
    {
        chosen = candidates.front();
    }
    else
    {
        // Several: the first of the same language.
        for (const std::wstring& candidate : candidates)
        {
            if (candidate.size() >= 2 && locale.size() >= 2 && candidate.compare(0, 2, locale, 0, 2) == 0)
            {
                chosen = candidate;
                break;
            }
        }
    }
    return ResourceVariantName(base, chosen, extension);
}

YDKPtr<YOSXMLDocument> YOSResourceImpl::_LoadLocalizedDocument()
{
    // The resource is not handed out yet, so the shared stream the index was
    // read through is free. Without it the archive did not open: a stream
    // that is not open fails the steps below as the archive would.
    YDKPtr<YOSZipFileIO> zip = m_sharedStream;
    if (zip.IsNull())
        zip.Attach(new YOSZipFileIOImpl());
    std::vector<std::wstring> entries;
    YDKPtr<YOSArray> names;
    if (zip->GetEntryNames(&names) && !names.IsNull())
        entries = ydkwalk::Texts(names);
    const std::wstring variant = ChooseVariantName(m_indexName, entries, m_locale);
    if (!zip->OpenEntry(variant.c_str()))
        YOS_RESOURCE_DOCUMENT_LOG(L"Error opening entry: %ls", variant.c_str());
    YDKPtr<YOSXMLDocument> document = _NewLocaleDocument();
    if (!document.IsNull() && !document->Load(zip))
        document.Release();
    if (!ResourceEndEntry(zip))
        YOS_RESOURCE_DOCUMENT_LOG(L"Error closing entry: %ls", variant.c_str());
    return document;
}

bool YOSResourceImpl::LoadDocument()
{
    if (m_indexName.empty())
        return false;
    YDKPtr<YOSXMLDocument> base = _LoadBaseDocument();
    YDKPtr<YOSXMLDocument> localized = _LoadLocalizedDocument();
    if (!base.IsNull() && !localized.IsNull())
        ResourceMergeNodes(base, localized, 0);
    YDKPtr<YOSXMLDocument> result = !base.IsNull() ? base : localized;
    if (result.IsNull())
        return false;
    // The resource hands out a plain document with the merged tree.
    YDKPtr<YOSXMLElement> top;
    YDKPtr<YOSXMLDocument> document;
    if (!result->GetDocumentElement(&top) || top.IsNull() || g_pYOSXMLFactory.Get() == nullptr ||
        !g_pYOSXMLFactory->CreateDocument(&document) || document.IsNull() || !document->AppendChild(top))
        return false;
    m_document = document;
    return true;
}

void YOSResourceImpl::BuildProperties(YOSResourceFactoryImpl* factory)
{
    for (auto& property : factory->BuildProperties(this))
        m_properties[property.first] = property.second;
}

YOSResourceIO::YOSResourceIO(YOSZipFileIO* stream, YOSResourceImpl* resource)
    : m_pStream(stream), m_pResource(resource)
{
    m_pTarget = stream;
    m_pStream->Retain();
    m_pResource->Retain();
}

YOSResourceIO::~YOSResourceIO()
{
    ResourceEndEntry(m_pStream);
    m_pStream->Release();
    m_pResource->ReturnSharedStream();
    m_pResource->Release();
}

YOSBOOL YOSResourceIO::CloseEntry()
{
    return ResourceEndEntry(m_pStream);
}

YOSBOOL YOSResourceIO::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSZipFileIO, YOSIO>(this, id, out);
}
