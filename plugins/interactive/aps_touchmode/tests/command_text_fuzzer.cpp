// Button command texts from outside: a key-command id, an application's
// "INTERACTIVE" entry or a stored assignment (its value name and bytes).
// The first byte chooses; the rest is the text (UTF-32 units for the stored
// bytes, one unit per byte otherwise). Nothing may crash; what parses must
// hold together.
#include <cstdlib>
#include <string>

#include "YISCommandText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[0] % 3;
    std::wstring text;
    for (size_t i = 1; i < size; ++i)
        text.push_back(static_cast<wchar_t>(data[i]));
    if (choice == 0)
    {
        YIS_COMMAND record;
        record.id = L"YIS_CMD_" + text;
        const bool parsed = YISParseKeyCommand(&record);
        if (parsed != (record.key != YIS_NO_KEY) || record.alt > 1 || record.ctrl > 1 || record.shift > 1)
            std::abort();
    }
    else if (choice == 1)
    {
        YISApplicationEntry entry;
        if (YISParseApplicationEntry(text, &entry))
        {
            for (const YISApplicationAssignment& one : entry.assignments)
                if (one.kind != -1 && one.kind != YIS_ACTION_PEN && one.kind != YIS_ACTION_FUNCTION)
                    std::abort();
            std::wstring launch, running;
            YISSplitApplicationCommand(entry.command, &launch, &running);
        }
    }
    else
    {
        std::wstring id;
        if (YISDecodeStoredCommand(data + 1, size - 1, &id))
        {
            // What reads back is what would be written again.
            const std::vector<uint8_t> again = YISEncodeStoredCommand(id);
            std::wstring back;
            if (!YISDecodeStoredCommand(again.data(), again.size(), &back) || back != id)
                std::abort();
        }
        YIS_ACTION action;
        if (YISParseActionValueName(text, &action))
        {
            YIS_ACTION back;
            if (!YISParseActionValueName(YISActionValueName(action), &back) || !(back == action))
                std::abort();
        }
    }
    return 0;
}
