// A PDF 1.2 file being made: numbers and keeps its indirect objects (the
// catalog is 1, the page tree 2, then each page's objects in the order they
// are made), keeps its pages, and writes header, body (catalog, page tree,
// each page's objects, then any made outside a page), cross-reference table
// and trailer in one pass. A document is written once.
#pragma once

#include <vector>

#include "YOMPdfObjects.h"

class YOMPdfPageObject;

class YOMPdfDocument final : public YDKCounted<YOSInterface>
{
public:
    YOMPdfDocument();

    // Only the YOSInterface id.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // A direct object has no number; an indirect one takes the next number
    // and is kept in the document's objects.
    YDKPtr<YOMPdfArrayObject> NewArray(bool direct);
    YDKPtr<YOMPdfDictionaryObject> NewDictionary(bool direct);
    // A US Letter page, portrait when the box is taller than wide, else
    // landscape; the box sets only the orientation.
    YDKPtr<YOMPdfPageObject> NewPage(float left, float top, float right, float bottom);

    // The whole file from the stream's position: false at the first write
    // that fails (what was written stays), a page whose picture could not
    // be taken, or a file that would pass 4 GiB.
    bool Write(YOSIO* io);

    size_t GetObjectCount() const { return m_objects.size(); }
    size_t GetPageCount() const { return m_pages.size(); }
    YOMPdfDictionaryObject* GetCatalog() const { return m_catalog.Get(); }
    YOMPdfDictionaryObject* GetPageTree() const { return m_pageTree.Get(); }
    YOMPdfDictionaryObject* GetTrailer() const { return m_trailer.Get(); }

private:
    ~YOMPdfDocument() override;

    int32_t m_nNextNumber = 1;
    std::vector<YDKPtr<YOMPdfObject>> m_objects;
    YDKPtr<YOMPdfDictionaryObject> m_catalog;
    YDKPtr<YOMPdfDictionaryObject> m_pageTree;
    YDKPtr<YOMPdfDictionaryObject> m_trailer;
    std::vector<YDKPtr<YOMPdfPageObject>> m_pages;
};
