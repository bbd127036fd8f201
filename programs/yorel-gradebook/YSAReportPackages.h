// Report packages: folders holding "report.yrr" (a resource package whose
// descriptor is "report.xml") and the templates the vote model's report
// serializer fills. They are looked for in the user's "reports" folder, then
// in the installation's; the first package of a folder name wins. Packages
// are user-installed files: a descriptor above 1 MiB, a template above
// 16 MiB or a descriptor that does not parse keeps the package off the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class YOSStringTable;
class YOSXMLElement;

struct YSA_REPORT_INFO
{
    std::wstring name;
    std::wstring description;
    // The package folder, without a trailing separator.
    std::wstring path;
    // Subject bit | data bit, without the report bit.
    uint32_t objectType = 0;
};

constexpr uint32_t YSA_REPORT_MAX_DESCRIPTOR = 1u << 20;
constexpr uint64_t YSA_REPORT_MAX_TEMPLATE = 16u << 20;

// The reports one descriptor root declares that the mask allows, in
// document order; the names and descriptions through the string table when
// there is one, else as written. Entries with an empty text are left out.
std::vector<YSA_REPORT_INFO> YSAReadReportDescriptor(YOSXMLElement* root, YOSStringTable* strings, uint32_t mask,
                                                     const std::wstring& folder);

// The package in that folder; false (and a level-2 line) when it is not
// listed at all.
bool YSALoadReportPackage(const std::wstring& folder, uint32_t mask, std::vector<YSA_REPORT_INFO>* reports);

// The reports of every package of those folders, in order (a folder name
// found earlier hides the later ones).
std::vector<YSA_REPORT_INFO> YSAFindReports(const std::vector<std::wstring>& folders, uint32_t mask);

// The user's "reports" folder, then the installation's.
std::vector<YSA_REPORT_INFO> YSAFindInstalledReports(uint32_t mask);
