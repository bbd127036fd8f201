// An opened resource archive and the streams it lends out over its entries.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSCoreGlobals.h"
#include "YOSIOForwarder.h"
#include "YOSResource.h"

class YOSResourceFactoryImpl;

// Holds the index document (merged with its localized variant) and one
// property per table kind, both fixed at the open; keeps one zip stream over
// the archive open for its whole life and lends it out to one stream at a
// time (an overlapping request gets a private zip stream).
class YOSResourceImpl final : public YOSResource
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    // Captures the locale the index variant is chosen for.
    explicit YOSResourceImpl(const std::wstring& locale);
    ~YOSResourceImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetProperty(const wchar_t* name, YOSResourceProperty** out) override;
    YOSBOOL GetDocument(YOSXMLDocument** out) override;
    YOSBOOL OpenStream(const wchar_t* entry, YOSIO** out) override;

    // Steps of YOSResourceFactory::OpenResource.
    void SetArchive(const std::wstring& path, const std::wstring& indexName);
    // Loads the index document and its localized variant; false when neither loads.
    bool LoadDocument();
    void BuildProperties(YOSResourceFactoryImpl* factory);

    // The localized variant's entry name for the index among the entry
    // names, for a locale (see the definition for the rules).
    static std::wstring ChooseVariantName(const std::wstring& indexName, const std::vector<std::wstring>& entries,
                                          const std::wstring& locale);

    // Ends the lending of the shared stream (called by the lent stream).
    void ReturnSharedStream();

private:
    // Opens the archive for a zip stream: the path, else the path inside the
    // resource folder.
    bool _OpenArchive(YOSIO* stream);
    YDKPtr<YOSXMLDocument> _LoadBaseDocument();
    YDKPtr<YOSXMLDocument> _LoadLocalizedDocument();
    YDKPtr<YOSXMLDocument> _NewLocaleDocument();

    std::wstring m_locale;
    std::wstring m_archivePath;
    std::wstring m_indexName;
    YDKPtr<YOSXMLDocument> m_document;
    std::map<std::wstring, YDKPtr<YOSResourceProperty>> m_properties;
    std::mutex m_lock;
    YDKPtr<YOSZipFileIO> m_sharedStream;
    bool m_bBusy = false;
};

// A stream over one entry of a resource's shared zip stream. Close ends only
// the entry; the archive stays open for the next stream.
class YOSResourceIO final : public YOSIOForwarder<YOSZipFileIO>
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSResourceIO(YOSZipFileIO* stream, YOSResourceImpl* resource);
    ~YOSResourceIO() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL Close() override { return CloseEntry(); }
    YOSBOOL GetEntryNames(YOSArray** out) override { return m_pStream->GetEntryNames(out); }
    YOSBOOL OpenFirstEntry() override { return m_pStream->OpenFirstEntry(); }
    YOSBOOL OpenNextEntry() override { return m_pStream->OpenNextEntry(); }
    YOSBOOL OpenEntry(const wchar_t* name) override { return m_pStream->OpenEntry(name); }
    // A failed end opens the archive again, so later entries still read.
    YOSBOOL CloseEntry() override;

private:
    YOSZipFileIO* m_pStream;
    YOSResourceImpl* m_pResource;
};
