// Gradebook reports: HTML pages filled from the templates "template.html"
// (the main page) and "data.html" (one detail page per listed class,
// student or session) of a report folder. Export only; `extra` of Export is
// the report folder as a core string.
#pragma once

#include <string>

#include "YVMExportSupport.h"

// Nesting of conditions and loops, and the text of one page, are bounded so
// that no template from outside can exhaust the stack or the memory.
constexpr int YVM_REPORT_MAX_NESTING = 64;
constexpr size_t YVM_REPORT_MAX_PAGE_BYTES = 64u * 1024 * 1024;
// Nested loops with empty bodies write nothing yet may never end: tokens of
// template filled per page are bounded too.
constexpr uint64_t YVM_REPORT_MAX_PAGE_STEPS = 10u * 1000 * 1000;

class YVMReportSerializerImpl final : public YVMSerializerBase
{
public:
    YVMReportSerializerImpl(const wchar_t* type, const wchar_t* description, const wchar_t* extensions,
                            int32_t objectType);
    // 0 when every page was written, else 1 (the main page is then not
    // written).
    int32_t Export(YOSCollection* objects, const wchar_t* path, YOSInterface* extra,
                   YOSEventListener* progress) override;

private:
    ~YVMReportSerializerImpl() override = default;
};

// Checks a template's markers without a gradebook: false for a "$$" without
// its closing one, a condition or loop without its end, an end or "ELSE"
// without its start, or nesting deeper than the limit.
bool YVMCheckReportTemplate(const std::wstring& text);
