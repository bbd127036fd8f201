// A file dialog of the tests: it answers as scripted and notes what it was
// shown (filters, default filter, proposed name).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "YDKGlobals.h"
#include "YorelCounted.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

// The public fields are both script and record: result, folder, name and selectedFilter are what
// the dialog answers, while filters, defaultFilter and proposed hold what the caller set. Nothing
// is shown and DoModal returns at once. The index returned by AddFilter is the one
// AddFilterPattern expects.
class ScriptedFileDialog final : public yoreldouble::Counted<YWSFileDialog>
{
public:
    uint32_t DoModal(YWSWindow*) override { return result; }
    uint32_t AddFilter(uint32_t, const wchar_t* title) override
    {
        filters.push_back({title != nullptr ? title : L"(null)", {}});
        return static_cast<uint32_t>(filters.size() - 1);
    }
    YOSBOOL AddFilterPattern(uint32_t index, const wchar_t* pattern) override
    {
        // Patterns can only follow their filter: with two filters added, index 2 answers 0 and
        // stores nothing.
        if (index >= filters.size())
            return 0;
        filters[index].second.push_back(pattern);
        return 1;
    }
    YOSBOOL SetDefaultFilter(uint32_t index) override
    {
        // Stored without a check against filters; the initial -1 means that no default was set.
        defaultFilter = static_cast<int32_t>(index);
        return 1;
    }
    YOSBOOL SetFileName(const wchar_t* name) override
    {
        proposed = name != nullptr ? name : L"";
        return 1;
    }
    YOSBOOL GetFolder(YOSString** out) override { return g_oObjectFactory->CreateString(folder.c_str(), out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(name.c_str(), out); }
    uint32_t GetSelectedFilter() override { return selectedFilter; }

    uint32_t result = YWS_RESULT_OK;
    std::wstring folder;
    std::wstring name = L"a.ink";
    std::wstring proposed;
    int32_t defaultFilter = -1;
    uint32_t selectedFilter = UINT32_MAX;
    bool save = false;
    std::vector<std::pair<std::wstring, std::vector<std::wstring>>> filters;
};
