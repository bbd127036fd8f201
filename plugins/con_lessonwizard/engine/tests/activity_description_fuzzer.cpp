// Any bytes as XML, their root read as a stored activity description: when
// it loads, the description is written again and that reads back with the
// same keys, ages and items; when it does not, nothing of it was kept.
#include <cstdlib>
#include <string>

#include "FuzzCore.h"
#include "YDKGlobals.h"
#include "YICActivityDataDTO.h"
#include "YICCollectionWalk.h"

namespace
{
void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// What must come back from a written description: all but the version it
// always writes and the objective, whose line ends the XML text may change.
std::wstring Kept(YICActivityDataDTO* dto)
{
    std::wstring kept = std::wstring(dto->localeId.GetBuffer()) + L"|" + dto->subjectKey.GetBuffer() + L"|" +
                        std::to_wstring(dto->minAge) + L"|" + std::to_wstring(dto->maxAge) + L"|" +
                        dto->templateId.GetBuffer() + L"|" + std::to_wstring(dto->mode) + L"|" +
                        std::to_wstring(dto->feedback);
    YICForEachElement(dto->topics, [&](YOSInterface* element) {
        const YIC_TOPIC_DATA_DTO& topic = YDKObject<YIC_TOPIC_DATA_DTO>::FromElement(element)->GetValue();
        kept += L"|topic " + std::wstring(topic.name.GetBuffer());
        YICForEachElement(topic.categories, [&](YOSInterface* category) {
            kept += L"," + std::wstring(YDKObject<YDKString>::FromElement(category)->GetValue().GetBuffer());
        });
    });
    for (YOSArray* items : {dto->includeItems.Get(), dto->excludeItems.Get(), dto->choicePoolItems.Get()})
    {
        kept += L"|items";
        YICForEachElement(items, [&](YOSInterface* element) {
            const YIC_ACTIVITY_ITEM_DTO& item = YDKObject<YIC_ACTIVITY_ITEM_DTO>::FromElement(element)->GetValue();
            kept += L"," + std::wstring(item.name.GetBuffer()) + L"/" + item.signature.GetBuffer();
        });
    }
    return kept;
}

YDKPtr<YOSXMLElement> Root(YOSXMLDocument* document)
{
    YDKPtr<YOSXMLElement> root;
    if (document != nullptr)
        document->GetDocumentElement(&root);
    return root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore::Get("activity-description");
    YDKPtr<YOSIO> memory;
    YDKPtr<YOSXMLDocument> document;
    uint32_t written = 0;
    if (size == 0 || !g_oIOFactory->CreateMemoryIO(&memory) ||
        !memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) ||
        !memory->Write(data, 1, uint32_t(size), &written) || !memory->SetPosition(0) ||
        !g_oXMLFactory->CreateDocument(&document) || !document->Load(memory))
        return 0;
    YDKPtr<YICActivityDataDTO> dto;
    dto.Attach(new YICActivityDataDTO());
    const std::wstring empty = Kept(dto);
    if (!dto->LoadFromXML(Root(document)))
    {
        Check(Kept(dto) == empty);
        return 0;
    }
    Check(dto->minAge >= 0 && dto->minAge <= 99 && dto->maxAge >= 0 && dto->maxAge <= 99);
    YDKPtr<YOSXMLDocument> again;
    Check(dto->ConvertToXML(&again));
    YDKPtr<YOSString> text;
    YDKPtr<YOSXMLDocument> reread;
    Check(again->SaveToString(&text) && g_oXMLFactory->CreateDocument(&reread) && reread->Parse(text->GetBuffer()));
    YDKPtr<YICActivityDataDTO> copy;
    copy.Attach(new YICActivityDataDTO());
    Check(copy->LoadFromXML(Root(reread)));
    Check(Kept(copy) == Kept(dto));
    return 0;
}
