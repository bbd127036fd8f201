// Content packs as files, without a store: which documents read how by
// their version, where entry names and catalog locations land inside a
// pack, and the bounds a pack's entries keep.
#include <gtest/gtest.h>

#include "YDKPlatform.h"
#include "YOSIO.h"
#include "YSAGalleryPackFiles.h"

namespace
{
// Puts the separator only between components, so {a, b} gives "a/b" and an empty list gives "",
// which is what the "./" row below expects. The result is UTF-8, to compare with plain char
// literals.
std::string Joined(const std::vector<std::wstring>& components)
{
    std::string text;
    for (const std::wstring& part : components)
        text += (text.empty() ? "" : "/") + YDKToUTF8(part.c_str());
    return text;
}

TEST(GalleryPackFiles, ADocumentsVersionComparesOnItsFirstSecondAndFourthNumber)
{
    const struct
    {
        // Null and empty are kept apart: null gives the kind without a version, while an empty
        // text is read as a catalog.
        const wchar_t* version;
        YSA_PACK_DOCUMENT_KIND kind;
    } cases[] = {
        {nullptr, YSA_PACK_DOCUMENT_NO_VERSION},
        {L"", YSA_PACK_DOCUMENT_CATALOG},
        {L"2,9", YSA_PACK_DOCUMENT_CATALOG},
        {L"2,99,99,99", YSA_PACK_DOCUMENT_CATALOG},
        {L"3", YSA_PACK_DOCUMENT_DESCRIPTORS},
        {L"3,00,0,0", YSA_PACK_DOCUMENT_DESCRIPTORS},
        {L"5,0,0,0", YSA_PACK_DOCUMENT_DESCRIPTORS},
        // The third number takes no part.
        {L"5,0,1,0", YSA_PACK_DOCUMENT_DESCRIPTORS},
        {L"5,0,0,1", YSA_PACK_DOCUMENT_TOO_NEW},
        {L"5,1", YSA_PACK_DOCUMENT_TOO_NEW},
        {L"8,0,0,0", YSA_PACK_DOCUMENT_TOO_NEW},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(YSAPackDocumentKind(entry.version), entry.kind)
            << (entry.version != nullptr ? YDKToUTF8(entry.version) : "absent");

    YDK_VERSION version{};
    // A text with fewer than four numbers still has to compare: "8" alone reaches 8,0.
    for (const wchar_t* text : {L"8", L"8,0,5,0", L"8,0,0,1", L"9,1"})
    {
        YSAReadVersion(text, version);
        EXPECT_GE(YSACompareVersion(version, 8, 0), 0) << YDKToUTF8(text);
    }
    // The first number decides before the others, so 7,9,9,9 stays below 8,0 however large its
    // later numbers are.
    for (const wchar_t* text : {L"7,9,9,9", L"7,99", L"0"})
    {
        YSAReadVersion(text, version);
        EXPECT_LT(YSACompareVersion(version, 8, 0), 0) << YDKToUTF8(text);
    }
    // The loop above would also accept a greater result for this text; here it has to be equal,
    // since the 5 stands in the ignored third place.
    YSAReadVersion(L"8,0,5,0", version);
    EXPECT_EQ(YSACompareVersion(version, 8, 0), 0) << "8,0,5,0 is exactly 8.0.0";
}

TEST(GalleryPackFiles, NamesResolveInsideTheirPackOrNotAtAll)
{
    // Depth is judged at each step and not only at the end: "a/../b" goes down and back up and
    // gives "b", while "a/../../x" leaves the root at its second ".." and is refused.
    const struct
    {
        std::vector<std::wstring> base;
        const wchar_t* name;
        const char* resolved; // null: refused
        // Follows the trailing separator, not what the name leads to: "." from old expects false
        // although it ends at a folder, and "./" expects true.
        bool folder;
    } cases[] = {
        {{}, L"0.xml", "0.xml", false},
        {{}, L"a/b/c.ink", "a/b/c.ink", false},
        {{}, L"a\\b\\c.ink", "a/b/c.ink", false},
        {{}, L"a//./b/", "a/b", true},
        {{}, L"a/../b", "b", false},
        {{}, L"sub/", "sub", true},
        {{}, L"./", "", true},
        {{}, L"../x", nullptr, false},
        {{}, L"a/../../x", nullptr, false},
        {{}, L"..", nullptr, false},
        {{}, L"/etc/passwd", nullptr, false},
        {{}, L"\\x", nullptr, false},
        {{}, L"C:\\x", nullptr, false},
        {{}, L"c:x", nullptr, false},
        {{}, L"", nullptr, false},
        {{}, L"a/b\x01/c", nullptr, false},
        // Catalog locations, relative to their document's folder.
        {{L"old"}, L"pictures/cat.ink", "old/pictures/cat.ink", false},
        {{L"old", L"deep"}, L"../cat.ink", "old/cat.ink", false},
        {{L"old"}, L".", "old", false},
        {{L"old"}, L"../..", nullptr, false},
        {{L"old"}, L"../../etc", nullptr, false},
    };
    for (const auto& entry : cases)
    {
        std::vector<std::wstring> components;
        // Starts as the opposite of what is expected, so a call that leaves the flag untouched
        // fails.
        bool folder = !entry.folder;
        const bool resolved = YSAResolvePackPath(entry.base, entry.name, components, &folder);
        const std::string name = YDKToUTF8(entry.name);
        if (entry.resolved == nullptr)
        {
            EXPECT_FALSE(resolved) << name << " gave " << Joined(components);
            // A refusal must leave no half-built path behind for a caller to use.
            EXPECT_TRUE(components.empty()) << name;
            continue;
        }
        ASSERT_TRUE(resolved) << name;
        EXPECT_EQ(Joined(components), entry.resolved) << name;
        EXPECT_EQ(folder, entry.folder) << name;
    }
    // A component longer than a file name may be is refused as well.
    std::vector<std::wstring> components;
    // The null flag shows that a caller may leave it out.
    EXPECT_FALSE(YSAResolvePackPath({}, std::wstring(256, L'a'), components, nullptr));
    EXPECT_EQ(YDKToUTF8(YSAJoinPackPath(L"/tmp/import/", {L"a", L"b.xml"}).c_str()), "/tmp/import/a/b.xml");
}

TEST(GalleryPackFiles, EntriesKeepTheirBoundsAloneAndTogether)
{
    // Widened before the shift, because eight times 512 MiB is 2^32 and would not fit in 32 bits.
    constexpr uint64_t MiB = uint64_t(1) << 20;
    const struct
    {
        // The last number of an entry is its Unix mode in octal: 0100644 is a regular file, 040755
        // a folder and 0120777 a symbolic link, which is refused whatever its size.
        std::vector<YOS_ZIP_ENTRY_INFO> entries;
        bool inBounds;
    } cases[] = {
        {{}, true},
        {{{512 * MiB, 1, 0100644}}, true},
        {{{512 * MiB + 1, 1, 0100644}}, false},
        {{{10, 10, 0120777}}, false},
        // A maker that is no Unix declares no type.
        {{{10, 10, 0}}, true},
        {{{10, 10, 040755}}, true},
        // Eight entries of 512 MiB are 4 GiB exactly; one byte more is too much.
        {std::vector<YOS_ZIP_ENTRY_INFO>(8, {512 * MiB, 1, 0}), true},
        {[] {
             // Each of the nine entries is within bounds alone, so only the sum of 4294967297
             // bytes can refuse them.
             std::vector<YOS_ZIP_ENTRY_INFO> entries(8, {512 * MiB, 1, 0});
             entries.push_back({1, 1, 0});
             return entries;
         }(),
         false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        std::wstring why;
        EXPECT_EQ(YSAPackEntriesInBounds(cases[i].entries, &why), cases[i].inBounds) << "case " << i;
        // A reason is given exactly when the entries are refused.
        EXPECT_EQ(why.empty(), cases[i].inBounds) << "case " << i;
    }
}
} // namespace
