/*
 * Connects the serializer interface to the package reader and writer. Load settles which object
 * factory to use, has the file read into one document and appends it to the caller's list only
 * when that succeeded. Save first collects the pages, taken from snapshots where they belong to a
 * document, and then writes them through a helper that replaces the target file. The collected
 * pages hold their references until the writing is over, because the writer works with plain
 * pointers.
 */
#include "YOMIWBSerializerImpl.h"

#include <vector>

#include "YDKGlobals.h"
#include "YOMIWBLoad.h"
#include "YOMIWBSave.h"
#include "YOMInkFiles.h"
#include "YOSIWBTables.h"
#include "YOSSerializerProgress.h"

namespace
{
std::vector<YDKPtr<YOMObject>> ListObjects(YOSList* objects)
{
    std::vector<YDKPtr<YOMObject>> found;
    YDKPtr<YOSEnumeration> items;
    if (objects == nullptr || !objects->CreateEnumeration(&items) || items.IsNull())
        return found;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr; // borrowed
        items->GetNext(&item);
        YDKPtr<YOMObject> object;
        if (item != nullptr)
            item->QueryInterface(IID_YOMObject, object.Receive());
        // An item that is no native object is kept as null rather than dropped, so that Save sees
        // it and can refuse the list.
        found.push_back(object);
    }
    return found;
}

// Null both for an object that is no document and for a snapshot that fails; callers treat the two
// alike.
YDKPtr<YOMDocument> TakeSnapshot(YOMObject* object)
{
    YDKPtr<YOMDocument> document, snapshot;
    if (object != nullptr && object->QueryInterface(IID_YOMDocument, document.Receive()) && !document.IsNull() &&
        document->Snapshot(&snapshot))
        return snapshot;
    return YDKPtr<YOMDocument>();
}

// What a save writes, held until it ends: snapshots of the documents the
// pages belong to, and the pages of them in the order asked.
struct SavedPages
{
    std::vector<YDKPtr<YOMDocument>> snapshots;
    // Owns the references behind the plain pointers in `pages`; the two grow together in Add, and
    // neither may be changed alone.
    std::vector<YDKPtr<YOMObject>> held;
    std::vector<YOMObject*> pages;

    void Add(YOMObject* page)
    {
        held.emplace_back(page);
        pages.push_back(page);
    }

    bool AddDocument(YOMObject* object)
    {
        YDKPtr<YOMDocument> snapshot = TakeSnapshot(object);
        if (snapshot.IsNull())
            return false;
        snapshots.push_back(snapshot);
        for (uint32_t i = 0; i < snapshot->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> page;
            if (snapshot->GetChild(i, &page) && !page.IsNull() && page->GetType() == YOM_OBJECT_PAGE)
                Add(page);
        }
        return true;
    }

    // A page of a document is taken from a snapshot of it (one for all its
    // pages), so that it keeps its ids and nobody changes it meanwhile.
    bool AddPage(YOMObject* page)
    {
        YDKPtr<YOMObject> parent;
        YDKPtr<YOMDocument> document;
        // A page that belongs to no document has nothing to take a snapshot of and is written as
        // it is.
        if (!page->GetParent(&parent) || parent.IsNull() ||
            !parent->QueryInterface(IID_YOMDocument, document.Receive()) || document.IsNull())
        {
            Add(page);
            return true;
        }
        YDKPtr<YOMDocument> snapshot;
        // One snapshot serves all pages of a document: with pages 1 and 3 of the same one, the
        // second call finds the first call's snapshot here.
        for (size_t i = 0; i < sources.size() && snapshot.IsNull(); ++i)
            if (sources[i] == document.Get())
                snapshot = snapshots[i];
        if (snapshot.IsNull())
        {
            snapshot = TakeSnapshot(document);
            if (snapshot.IsNull())
                return false;
            sources.push_back(document.Get());
            snapshots.push_back(snapshot);
        }
        // The copy is found by position, so this relies on the snapshot keeping its children in
        // the order of the document.
        const int32_t index = document->IndexOfChild(page);
        YDKPtr<YOMObject> copy;
        if (index < 0 || !snapshot->GetChild(uint32_t(index), &copy) || copy.IsNull())
            return false;
        Add(copy);
        return true;
    }

    // Runs parallel to `snapshots`: entry i is the document that snapshot i was taken from.
    // AddDocument adds a snapshot without a source, so one object must not use both AddDocument
    // and AddPage; Save picks one of them per call.
    std::vector<YOMDocument*> sources;
};
} // namespace

YOMIWBSerializerImpl::YOMIWBSerializerImpl(YOSIWBObjectFactory* factory, YOSBECTABectaConversionFactory* conversion,
                                           YOMObjectFactory* objects)
    : m_factory(factory), m_conversion(conversion), m_objects(objects)
{
    // Without an object factory the conversion is left null too, and Load makes both for itself.
    if (!m_objects.IsNull())
        m_toNative.Attach(new YOSBECTAYorelConversionFactory(m_objects));
}

YOSBOOL YOMIWBSerializerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOMSerializer>(this, id, out);
}

uint32_t YOMIWBSerializerImpl::Load(YOSList* objects, const wchar_t* path, YOSInterface*,
                                    YOMProgressReceiver* progress, uint32_t)
{
    if (objects == nullptr || path == nullptr || *path == 0)
        return YOM_SERIALIZER_FAILED;
    // Local references: a factory found through the root is not stored in the member, so loads
    // running at once do not write shared state.
    YDKPtr<YOMObjectFactory> factory = m_objects;
    YDKPtr<YOSBECTAYorelConversionFactory> conversion = m_toNative;
    if (factory.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMObjectFactory, factory.Receive());
    if (factory.IsNull())
        return YOM_SERIALIZER_FAILED;
    if (conversion.IsNull())
        conversion.Attach(new YOSBECTAYorelConversionFactory(factory));
    if (!YOSSerializerProgress(progress, YOM_PROGRESS_LOAD, 0, 0))
        return YOM_SERIALIZER_CANCELLED;
    FillColorTable();
    YDKPtr<YOMDocument> document;
    const uint32_t code = YOMIWBReadPackage(path, factory, *conversion, progress, &document);
    // A read that reports success but hands out no document still counts as a failure.
    if (code != YOM_SERIALIZER_OK || document.IsNull())
        return code != YOM_SERIALIZER_OK ? code : YOM_SERIALIZER_FAILED;
    // Both steps run before the list sees the document, so the caller never receives a half-built
    // one.
    document->FinishBuild();
    document->PrepareForUse();
    objects->AddTail(document.Get());
    return YOM_SERIALIZER_OK;
}

uint32_t YOMIWBSerializerImpl::Save(YOSList* objects, const wchar_t* path, float, float, YOSInterface*,
                                    YOMProgressReceiver* progress, uint32_t)
{
    const std::vector<YDKPtr<YOMObject>> items = ListObjects(objects);
    if (items.empty() || path == nullptr || *path == 0 || g_oIOFactory.IsNull())
        return YOM_SERIALIZER_FAILED;
    SavedPages saved;
    // A first item that is null gets type 0 and falls through to "not supported".
    const uint32_t first = items[0].IsNull() ? 0 : items[0]->GetType();
    // Only the first document is saved; items after it are not looked at.
    if (first == YOM_OBJECT_DOCUMENT)
    {
        if (!saved.AddDocument(items[0]))
            return YOM_SERIALIZER_FAILED;
    }
    else if (first == YOM_OBJECT_PAGE)
    {
        // Anything but pages in a list of pages fails the save before a
        // file is made.
        for (const YDKPtr<YOMObject>& item : items)
            if (item.IsNull() || item->GetType() != YOM_OBJECT_PAGE || !saved.AddPage(item))
                return YOM_SERIALIZER_FAILED;
    }
    else
    {
        return YOM_SERIALIZER_NOT_SUPPORTED;
    }
    // Reached by a document whose children include no page; refused before any file is opened.
    if (saved.pages.empty())
        return YOM_SERIALIZER_FAILED;
    // The lambda captures `saved` by reference, and its return code becomes the result of the
    // save.
    return yomink::WriteZipReplacing(path, [&](YOSZipFileIO* zip) {
        return YOMIWBWritePackage(saved.pages, zip, *m_factory, *m_conversion, progress);
    });
}
