// Locale-aware wrappers of the core's XML document, file system and streams.
//
// YDKLocaleXMLDocument resolves, when it loads, every group of LOCALE
// alternatives (attribute LOCALE_CODE) to the one that suits the locale best,
// and keeps of the OS alternatives (attribute OS_CODE) those naming this
// platform. YDKLocaleFileSystem picks, among locale variants of a file or
// folder ("help[fr_fr].html" beside "help.html"), the best one. YDKLocaleIO
// opens a file for re-creation while the old file stays readable beside it
// until Close, so that a document saved over its own file can merge what it
// did not load.
//
// Each object is counted plainly and used by one thread at a time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSCore.h"
#include "YOSFileSystem.h"
#include "YOSIO.h"
#include "YOSIOForwarder.h"
#include "YOSObject.h"
#include "YOSSystem.h"
#include "YOSXML.h"

// How well a locale code suits a locale: 4 the locale itself, 3 its
// language, 2 another region of the language, 1 "en_us", 0 anything else.
int32_t YDKLocaleScore(const std::wstring& code, const std::wstring& locale, const std::wstring& language);

// A locale's language: the text before its first "_", or all of it.
std::wstring YDKLocaleLanguage(const std::wstring& locale);

// A locale wrapper's count: the kit's.
template <class Interface> using YDKLocaleCounted = YDKCounted<Interface>;

// Modes of the XML document.
constexpr int32_t YDK_LOCALE_PASS_LOCALE = 1;
constexpr int32_t YDK_LOCALE_PASS_OS = 2;
constexpr int32_t YDK_LOCALE_MARK_ON_SAVE = 4;

class YDKLocaleXMLDocument final : public YDKLocaleCounted<YOSXMLDocument>
{
public:
    // Null locale: the system's. Fetches its services from the root.
    YDKLocaleXMLDocument(YOSRoot* root, int32_t mode, const wchar_t* locale);
    ~YDKLocaleXMLDocument() override;
    // False when the root lacks a service the document needs.
    bool IsReady() const { return !m_oDocument.IsNull(); }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YDKLocaleXMLDocument; }

    uint32_t GetNodeType() override { return m_oDocument->GetNodeType(); }
    YOSBOOL GetParent(YOSXMLNode** out) override { return m_oDocument->GetParent(out); }
    YOSBOOL GetChildNodes(YOSList** out, YOSBOOL deep) override { return m_oDocument->GetChildNodes(out, deep); }
    YOSBOOL GetFirstChild(YOSXMLNode** out) override { return m_oDocument->GetFirstChild(out); }
    YOSBOOL GetLastChild(YOSXMLNode** out) override { return m_oDocument->GetLastChild(out); }
    YOSBOOL GetPreviousSibling(YOSXMLNode** out) override { return m_oDocument->GetPreviousSibling(out); }
    YOSBOOL GetNextSibling(YOSXMLNode** out) override { return m_oDocument->GetNextSibling(out); }
    YOSBOOL GetAttributes(YOSList** out) override { return m_oDocument->GetAttributes(out); }
    YOSBOOL AppendChild(YOSXMLNode* node) override { return m_oDocument->AppendChild(node); }
    YOSBOOL HasChildNodes() override { return m_oDocument->HasChildNodes(); }
    YOSBOOL InsertBefore(YOSXMLNode* node, YOSXMLNode* reference) override
    {
        return m_oDocument->InsertBefore(node, reference);
    }
    YOSBOOL InsertAfter(YOSXMLNode* node, YOSXMLNode* reference) override
    {
        return m_oDocument->InsertAfter(node, reference);
    }
    YOSBOOL RemoveChild(YOSXMLNode* node) override { return m_oDocument->RemoveChild(node); }
    YOSBOOL ReplaceChild(YOSXMLNode* node, YOSXMLNode* old) override { return m_oDocument->ReplaceChild(node, old); }

    // Loads, then resolves the LOCALE and OS alternatives as the mode asks.
    YOSBOOL Load(YOSIO* stream) override;
    // Leaves every alternative in place.
    YOSBOOL Parse(const wchar_t* text) override { return m_oDocument->Parse(text); }
    // Wraps the registered content of registered elements in a LOCALE block
    // of the current locale (mode 4), merges back the other locales' blocks
    // of the file being replaced (a YDKLocaleIO that set one aside), then saves.
    YOSBOOL Save(YOSIO* stream) override;
    YOSBOOL SaveToString(YOSString** out) override { return m_oDocument->SaveToString(out); }
    YOSBOOL GetDocumentElement(YOSXMLElement** out) override { return m_oDocument->GetDocumentElement(out); }
    YOSBOOL SetUnindentedElements(const wchar_t* const* names, uint32_t count) override
    {
        return m_oDocument->SetUnindentedElements(names, count);
    }

    // Marks, in elements of that name, the children of a node kind (and for
    // elements and attributes of a name, null for any) as localized content.
    virtual void RegisterElement(const wchar_t* elementName, uint32_t nodeKind, const wchar_t* name);

private:
    struct Registration
    {
        uint32_t kind;
        bool anyName;
        std::wstring name;
    };

    void _Localize(int32_t pass);
    bool _Matches(const std::wstring& elementName, YOSXMLNode* child) const;
    void _Mark();
    void _MergeOldLocales(YOSIO* stream);
    void _MergeInto(YOSXMLNode* current, YOSXMLNode* old);

    int32_t m_nMode;
    std::wstring m_locale;
    std::wstring m_language;
    YDKPtr<YOSXMLDocument> m_oDocument;
    YDKPtr<YOSRoot> m_oRoot;
    YDKPtr<YOSSystem> m_oSystem;
    YDKPtr<YOSObjectFactory> m_oObjectFactory;
    YDKPtr<YOSXMLFactory> m_oXMLFactory;
    std::wstring m_osCode;
    bool m_bHasOSCode = false;
    // Element name -> what counts as its localized content.
    std::map<std::wstring, std::vector<Registration>> m_registrations;
};

class YDKLocaleFileSystem final : public YDKLocaleCounted<YOSFileSystem>
{
public:
    // Null locale: the system's.
    YDKLocaleFileSystem(YOSRoot* root, const wchar_t* locale);
    ~YDKLocaleFileSystem() override = default;
    bool IsReady() const { return !m_oFiles.IsNull(); }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL ChangeDirectory(uint32_t folderId) override { return m_oFiles->ChangeDirectory(folderId); }
    YOSBOOL SetCurrentDirectory(const wchar_t* path) override;
    YOSBOOL ChangeToParentDirectory() override { return m_oFiles->ChangeToParentDirectory(); }
    YOSBOOL GetCurrentDirectory(YOSString** out) override { return m_oFiles->GetCurrentDirectory(out); }
    YOSBOOL CreateDirectory(const wchar_t* path) override { return m_oFiles->CreateDirectory(path); }
    YOSBOOL RemoveDirectory(const wchar_t* path, YOSBOOL recursive) override;
    YOSBOOL RenameDirectory(const wchar_t* from, const wchar_t* to) override;
    YOSBOOL MoveDirectory(const wchar_t* from, const wchar_t* to) override;
    YOSBOOL CopyDirectory(const wchar_t* from, const wchar_t* to) override;
    YOSBOOL GetFullPath(const wchar_t* path, YOSString** out) override;
    YOSBOOL RemoveFile(const wchar_t* path) override;
    YOSBOOL RenameFile(const wchar_t* from, const wchar_t* to) override;
    YOSBOOL MoveFile(const wchar_t* from, const wchar_t* to) override;
    YOSBOOL CopyFile(const wchar_t* from, const wchar_t* to) override;
    // Each plain name once, as its best variant, in the order of the plain names.
    YOSBOOL FindFiles(const wchar_t* pattern, YOSList** out, uint32_t flags) override;
    YOSBOOL FindDirectories(const wchar_t* pattern, YOSList** out, uint32_t flags) override;
    YOSBOOL GetFileAttributes(const wchar_t* path, uint32_t* attributes) override;
    YOSBOOL SetFileAttributes(const wchar_t* path, uint32_t attributes) override;
    YOSBOOL GetExtension(const wchar_t* path, YOSString** out) override;

private:
    enum class Listing
    {
        Files,
        Folders,
        FilesThenFolders
    };
    // The best variant in the current folder whose plain name is the path,
    // else the path itself; a path with a bracketed part stays as it is.
    std::wstring _Resolve(const wchar_t* path, Listing listing);
    // The operation on the resolved path (a null path stays null).
    template <class Operation> YOSBOOL _OnResolved(const wchar_t* path, Listing listing, Operation operation);
    bool _Lookup(const std::wstring& path, bool folders, std::wstring* resolved);
    void _KeepBestVariants(YOSList* list);

    std::wstring m_locale;
    std::wstring m_language;
    YDKPtr<YOSFileSystem> m_oFiles;
    YDKPtr<YOSSystem> m_oSystem;
    YDKPtr<YOSObjectFactory> m_oObjectFactory;
};

class YDKLocaleIO final : public YOSIOForwarder<YDKLocaleCounted<YOSZipFileIO>>
{
public:
    // Over a new core file stream, or over a zip stream when `zip` is set.
    YDKLocaleIO(YOSRoot* root, bool zip);
    ~YDKLocaleIO() override;
    bool IsReady() const { return !m_oStream.IsNull(); }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // With the create bit an existing file is first set aside beside itself
    // (a read-only one refuses the open). When the set-aside or the open
    // fails, the old file stays where it was and the open fails.
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override;
    // Closes the stream; the set-aside file is then removed, or put back in
    // place when a write or the close failed.
    YOSBOOL Close() override;
    // Fails, and marks the stream failed, also when fewer elements than asked went.
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL Flush() override;

    // Without a zip stream these answer false (and null).
    YOSBOOL GetEntryNames(YOSArray** out) override;
    YOSBOOL OpenFirstEntry() override;
    YOSBOOL OpenNextEntry() override;
    YOSBOOL OpenEntry(const wchar_t* name) override;
    YOSBOOL CloseEntry() override;

    // The full path of the old file while it is set aside, else empty.
    virtual const std::wstring& GetSetAsidePath() const { return m_setAsidePath; }
    // The name of the open zip entry, else empty.
    virtual const std::wstring& GetCurrentEntryName() const { return m_entryName; }
    virtual bool IsZip() const { return !m_oZip.IsNull(); }

private:
    bool _SetAside(const std::wstring& path);
    void _PutBack();
    void _TakeEntryName(uint32_t index);

    std::wstring m_setAsidePath;
    // Where the set-aside file goes back to.
    std::wstring m_originalPath;
    YDKPtr<YOSIO> m_oStream;
    YDKPtr<YOSZipFileIO> m_oZip;
    uint32_t m_nEntryIndex = 0;
    std::wstring m_entryName;
    bool m_bWriteFailed = false;
    YDKPtr<YOSFileSystem> m_oFiles;
    YDKPtr<YOSObjectFactory> m_oObjectFactory;
    YDKPtr<YOSIOFactory> m_oIOFactory;
};

// Creation functions: 1 and a new object with one reference; 0 and null when
// the root lacks the services the object needs.
YOSBOOL YDKCreateLocaleIO(YOSRoot* root, YOSIO** out);
YOSBOOL YDKCreateLocaleZipIO(YOSRoot* root, YOSZipFileIO** out);
YOSBOOL YDKCreateLocaleXMLDocument(YOSRoot* root, YOSXMLDocument** out);
YOSBOOL YDKCreateLocaleXMLDocumentForLocale(YOSRoot* root, int32_t mode, const wchar_t* locale,
                                            YOSXMLDocument** out);
YOSBOOL YDKCreateLocaleFileSystem(YOSRoot* root, YOSFileSystem** out);
YOSBOOL YDKCreateLocaleFileSystemForLocale(YOSRoot* root, const wchar_t* locale, YOSFileSystem** out);
