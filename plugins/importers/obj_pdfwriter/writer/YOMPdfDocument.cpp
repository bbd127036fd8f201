/*
 * Builds a PDF file as numbered objects in memory and writes them in one pass. The New methods
 * hand out numbers and keep the objects in that order; Write then sends catalog, page tree, pages
 * and leftovers through one YOMPdfOutput, where each object notes its offset, and the table is
 * made from those offsets at the end.
 */
#include "YOMPdfDocument.h"

#include <cstdio>

#include "YOMPdfPageObject.h"

YOMPdfDocument::YOMPdfDocument()
{
    // The order fixes the numbers: catalog 1, page tree 2. The trailer is direct and takes none.
    m_catalog = NewDictionary(false);
    m_pageTree = NewDictionary(false);
    m_trailer = NewDictionary(true);
    m_catalog->AddEntry("/Type", "/Catalog");
    m_catalog->AddEntry("/Pages", m_pageTree);
    m_pageTree->AddEntry("/Type", "/Pages");
    m_trailer->AddEntry("/Root", m_catalog);
}

YOMPdfDocument::~YOMPdfDocument()
{
    // The page tree and its pages refer to each other.
    for (const YDKPtr<YOMPdfPageObject>& page : m_pages)
        page->ForgetDocument();
    for (const YDKPtr<YOMPdfObject>& object : m_objects)
        object->ReleaseValues();
    // Being direct, the trailer is not in m_objects and needs its own call.
    m_trailer->ReleaseValues();
}

YOSBOOL YOMPdfDocument::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

YDKPtr<YOMPdfArrayObject> YOMPdfDocument::NewArray(bool direct)
{
    YDKPtr<YOMPdfArrayObject> array;
    // An object's number is its index in m_objects plus one, which the table relies on.
    array.Attach(new YOMPdfArrayObject(direct ? -1 : m_nNextNumber++));
    if (!direct)
        m_objects.emplace_back(array.Get());
    return array;
}

YDKPtr<YOMPdfDictionaryObject> YOMPdfDocument::NewDictionary(bool direct)
{
    YDKPtr<YOMPdfDictionaryObject> dictionary;
    dictionary.Attach(new YOMPdfDictionaryObject(direct ? -1 : m_nNextNumber++));
    if (!direct)
        m_objects.emplace_back(dictionary.Get());
    return dictionary;
}

YDKPtr<YOMPdfPageObject> YOMPdfDocument::NewPage(float left, float top, float right, float bottom)
{
    YDKPtr<YOMPdfPageObject> page;
    // Strictly taller: a square box gives landscape.
    page.Attach(new YOMPdfPageObject(this, m_pageTree, bottom - top > right - left));
    m_pages.push_back(page);
    return page;
}

bool YOMPdfDocument::Write(YOSIO* io)
{
    YOMPdfOutput out(io);
    if (!YOMWritePdfText(out, L"%PDF-1.2\r\n%\u00e2\u00e3\u00cf\u00d3\r\n") || !m_catalog->Write(out))
        return false;
    YDKPtr<YOMPdfArrayObject> kids = NewArray(true);
    for (const YDKPtr<YOMPdfPageObject>& page : m_pages)
        kids->Add(page->GetPageDictionary());
    // Known only now, when no more pages are to come.
    m_pageTree->SetEntry("/Count", std::to_string(m_pages.size()));
    m_pageTree->SetEntry("/Kids", kids);
    if (!m_pageTree->Write(out))
        return false;
    for (const YDKPtr<YOMPdfPageObject>& page : m_pages)
        if (!page->WritePage(out))
            return false;
    // Objects made outside the pages, so that the table points at each.
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (!m_objects[i]->IsWritten() && !m_objects[i]->Write(out))
            return false;

    // Taken before the table's first byte, as startxref must point at the word xref.
    const uint64_t table = out.Position();
    // One more than the objects, for the free entry 0.
    if (!out.WriteText("xref\r\n0 " + std::to_string(m_objects.size() + 1) + "\r\n0000000000 65535 f\r\n"))
        return false;
    for (const YDKPtr<YOMPdfObject>& object : m_objects)
    {
        // Every offset fits 10 digits: the output ends the file before 4 GiB.
        char entry[24];
        std::snprintf(entry, sizeof(entry), "%010llu 00000 n\r\n",
                      static_cast<unsigned long long>(object->GetOffset()));
        if (!out.WriteText(entry))
            return false;
    }
    m_trailer->SetEntry("/Size", std::to_string(m_objects.size() + 1));
    return out.WriteText("trailer\r\n") && m_trailer->Write(out) &&
           out.WriteText("startxref\r\n" + std::to_string(table) + "\r\n%%EOF");
}
