// Any bytes as JSON text. Nothing may crash, leak or read out of bounds, and
// what loads must save; the saved text loads and saves again to itself.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "YDKPtr.h"
#include "xml_json_fuzz_services.h"

namespace
{
// The tree saved as text; empty when the save failed.
std::string JsonFuzzSave(YOSJSONSerializer* serializer, YOSJSONNode* node, bool& saved)
{
    YDKPtr<YOSIO> stream;
    stream.Attach(YorelFuzzMemoryStream(nullptr, 0));
    YOREL_FUZZ_CHECK(stream != nullptr);
    saved = serializer->Save(node, stream) != 0;
    return YorelFuzzStreamBytes(stream);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    YorelFuzzSetUpDocumentServices();
    YOSJSONSerializer* serializer = nullptr;
    g_pYOSJSONFactory->CreateSerializer(&serializer);

    YDKPtr<YOSIO> stream;
    stream.Attach(YorelFuzzMemoryStream(data, size));
    if (stream == nullptr)
        return 0;
    YDKPtr<YOSJSONNode> node;
    if (!serializer->Load(stream, &node))
    {
        YOREL_FUZZ_CHECK(node == nullptr);
        return 0;
    }
    YOREL_FUZZ_CHECK(node != nullptr);

    bool saved = false;
    const std::string text = JsonFuzzSave(serializer, node, saved);
    YOREL_FUZZ_CHECK(saved);
    YDKPtr<YOSIO> again;
    again.Attach(YorelFuzzMemoryStream(text.data(), text.size()));
    YDKPtr<YOSJSONNode> reloaded;
    YOREL_FUZZ_CHECK(serializer->Load(again, &reloaded));
    const std::string second = JsonFuzzSave(serializer, reloaded, saved);
    YOREL_FUZZ_CHECK(saved);
    YOREL_FUZZ_CHECK(second == text);

    YDKPtr<YOSObject> copy;
    YOREL_FUZZ_CHECK(node->Clone(&copy));
    YOREL_FUZZ_CHECK(node->Compare(copy) == 0);
    return 0;
}
