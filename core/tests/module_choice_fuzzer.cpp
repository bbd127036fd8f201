// Any bytes as a module choice record. Nothing may crash; what parses must
// format back to the same bytes, and every chosen index names a file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "YOSModuleChoice.h"
#include "xml_json_fuzz_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    yosmodulechoice::Record record;
    if (!yosmodulechoice::Parse(text, &record))
        return 0;
    for (size_t index : record.chosen)
        YOREL_FUZZ_CHECK(index < record.files.size());
    YOREL_FUZZ_CHECK(yosmodulechoice::Format(record) == text);
    YOREL_FUZZ_CHECK(yosmodulechoice::SameKey(record, record));
    return 0;
}
