#include "RtfCodePages.h"

#include <glib.h>

#include <utility>

int32_t CharsetToCodePage(int32_t charset, int32_t current)
{
    static const std::pair<int32_t, int32_t> kTable[] = {
        {1, 0},       {2, 42},      {77, 10000},  {78, 10001},  {79, 10003},  {80, 10008}, {81, 10002},
        {82, 1361},   {83, 10005},  {84, 10004},  {85, 10006},  {86, 10081},  {87, 10021}, {88, 10029},
        {89, 10007},  {128, 932},   {129, 949},   {130, 1361},  {134, 936},   {136, 950},  {161, 1253},
        {162, 1254},  {163, 1258},  {177, 1255},  {178, 1256},  {179, 1256},  {180, 1256}, {181, 1255},
        {186, 1257},  {204, 1251},  {222, 874},   {238, 1250},  {254, 437},   {255, 850}};
    if (charset == 0)
        return 1252;
    for (const auto& row : kTable)
    {
        if (row.first == charset)
            return row.second;
    }
    return current;
}

// glibc's names of the sets it knows under another name.
const char* CodePageConverterName(const std::string& charset)
{
    static const std::pair<const char*, const char*> kAliases[] = {
        {"ibm737", "CP737"},           {"IBM00858", "IBM858"},         {"DOS-862", "CP862"},
        {"x-mac-ce", "MAC-CENTRALEUROPE"}, {"x-mac-cyrillic", "MAC-CYRILLIC"}, {"x-mac-icelandic", "MAC-IS"},
        {"x-mac-ukrainian", "MAC-UK"}, {"x-mac-japanese", "SHIFT_JIS"}, {"x-mac-chinesetrad", "BIG5"},
        {"x-mac-chinesesimp", "GB2312"}, {"x-mac-korean", "EUC-KR"}};
    for (const auto& alias : kAliases)
    {
        if (charset == alias.first)
            return alias.second;
    }
    return charset.c_str();
}

std::string CodePageToCharset(int32_t codePage)
{
    static const std::pair<int32_t, const char*> kTable[] = {
        {708, "ASMO-708"},         {720, "DOS-720"},           {737, "ibm737"},           {775, "ibm775"},
        {819, "IBM819"},           {850, "ibm850"},            {852, "ibm852"},           {855, "IBM855"},
        {857, "ibm857"},           {858, "IBM00858"},          {860, "IBM860"},           {861, "ibm861"},
        {862, "DOS-862"},          {863, "IBM863"},            {864, "IBM864"},           {865, "IBM865"},
        {866, "cp866"},            {869, "ibm869"},            {870, "IBM870"},           {874, "windows-874"},
        {875, "cp875"},            {932, "shift_jis"},         {936, "gb2312"},           {949, "EUC-KR"},
        {950, "big5"},             {1250, "windows-1250"},     {1251, "windows-1251"},    {1252, "windows-1252"},
        {1253, "windows-1253"},    {1254, "windows-1254"},     {1255, "windows-1255"},    {1256, "windows-1256"},
        {1257, "windows-1257"},    {1258, "windows-1258"},     {1361, "Johab"},           {10000, "macintosh"},
        {10001, "x-mac-japanese"}, {10002, "x-mac-chinesetrad"}, {10003, "x-mac-korean"}, {10004, "x-mac-arabic"},
        {10005, "x-mac-hebrew"},   {10006, "x-mac-greek"},     {10007, "x-mac-cyrillic"}, {10008, "x-mac-chinesesimp"},
        {10010, "x-mac-romanian"}, {10017, "x-mac-ukrainian"}, {10021, "x-mac-thai"},     {10029, "x-mac-ce"},
        {10079, "x-mac-icelandic"}, {10081, "x-mac-turkish"},  {10082, "x-mac-croatian"}, {57002, "x-iscii-de"},
        {57003, "x-iscii-be"},     {57004, "x-iscii-ta"},      {57005, "x-iscii-te"},     {57006, "x-iscii-as"},
        {57007, "x-iscii-or"},     {57008, "x-iscii-ka"},      {57009, "x-iscii-ma"},     {57010, "x-iscii-gu"},
        {57011, "x-iscii-pa"}};
    if (codePage == 437)
        return "IBM437";
    for (const auto& row : kTable)
    {
        if (row.first == codePage)
            return row.second;
    }
    return "windows-1252";
}

std::string ConvertCodePageText(const std::string& bytes, const std::string& charset, bool* failed)
{
    if (failed != nullptr)
        *failed = false;
    gsize written = 0;
    gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8",
                                 CodePageConverterName(charset), nullptr, &written, nullptr);
    if (converted != nullptr)
    {
        std::string out(converted, written);
        g_free(converted);
        return out;
    }
    // Keep what is plain ASCII, mark the rest.
    if (failed != nullptr)
        *failed = true;
    std::string out;
    for (char c : bytes)
    {
        if (static_cast<unsigned char>(c) < 0x80 && c != 0)
            out += c;
        else
            out += "\xEF\xBF\xBD";
    }
    return out;
}
