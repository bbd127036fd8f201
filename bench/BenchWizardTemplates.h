// Template packages for the activity wizard's benchmarks, written as the
// shipped ones are made: a description of two topics of two categories
// (FULL), the resource index with its two languages, a preview and a
// disabled picture of 96 x 72 and a page entry.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "YDKGlobals.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKPlatform.h"

namespace benchwizard
{
// A 96 x 72 picture of boxes, as a template's preview is drawn.
inline std::string Picture(uint32_t seed)
{
    std::vector<uint32_t> pixels(96 * 72);
    // The lines at x 0, 32, 64 and y 0, 24, 48 are two pixels wide and cut the picture into three
    // by three boxes. The seed moves the diagonal of light boxes: with seed 0 the box at column 0,
    // row 0 has sum 0 and is light, with seed 1 its sum is 1 and it is not, and seed 3 gives the
    // same picture as seed 0.
    for (uint32_t y = 0; y < 72; ++y)
        for (uint32_t x = 0; x < 96; ++x)
            pixels[y * 96 + x] = (x % 32 < 2 || y % 24 < 2)             ? 0xFF5A6B7Cu
                                 : (x / 32 + y / 24 + seed) % 3 == 0 ? 0xFFEEF4FBu
                                                                     : 0xFFF6DDCFu;
    YDKPtr<YGSBitmapImage> image;
    std::string bytes;
    // The order matters: the factory is tested before it is used, and the image must exist before
    // it is encoded. A failure at any step gives an empty string, so a caller that needs a picture
    // has to test for that.
    if (g_oGraphicsFactory.IsNull() || !g_oGraphicsFactory->CreateBitmapImageFromData(96, 72, pixels.data(), &image) ||
        !YDKEncodeImage(image.Get(), L"image/png", &bytes))
        bytes.clear();
    return bytes;
}

// The STR_TEMPLATE_ and IMAGE_ names are keys into the tables ResourceIndex writes, so a change of
// one must be made in both. Number 7 gives the ID BENCH_7.
inline std::string Description(int number)
{
    const std::string n = std::to_string(number);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TEMPLATE VERSION=\"1,0,0,0\">\n  <ID>BENCH_" + n +
           "</ID>\n  <NAME>STR_TEMPLATE_NAME</NAME>\n  <TYPE>STR_TEMPLATE_TYPE</TYPE>\n"
           "  <DESCRIPTION>STR_TEMPLATE_DESCRIPTION</DESCRIPTION>\n  <OBJECTIVE>STR_TEMPLATE_OBJECTIVE</OBJECTIVE>\n"
           "  <INTERSECTION>FULL</INTERSECTION>\n  <PREVIEW_IMAGE>IMAGE_PREVIEW</PREVIEW_IMAGE>\n"
           "  <DISABLED_IMAGE>IMAGE_DISABLED</DISABLED_IMAGE>\n  <CHOICEPOOL OBJECT_INDEX=\"0\"/>\n"
           "  <TOPIC NAME=\"STR_TOPIC_ONE_CAPTION\">\n"
           "    <CATEGORY OBJECT_INDEX=\"1\"><AREA OBJECT_INDEX=\"2\" FLAGS=\"0x0\"/></CATEGORY>\n"
           "    <CATEGORY OBJECT_INDEX=\"3\"><AREA OBJECT_INDEX=\"4\" FLAGS=\"0x0\"/></CATEGORY>\n  </TOPIC>\n"
           "  <TOPIC NAME=\"STR_TOPIC_TWO_CAPTION\">\n"
           "    <CATEGORY OBJECT_INDEX=\"5\"><AREA OBJECT_INDEX=\"6\" FLAGS=\"0x0\"/></CATEGORY>\n"
           "    <CATEGORY OBJECT_INDEX=\"7\"><AREA OBJECT_INDEX=\"8\" FLAGS=\"0x0\"/></CATEGORY>\n  </TOPIC>\n"
           "</TEMPLATE>\n";
}

// The resource index, or a language's variant of its texts (without the
// image table).
inline std::string ResourceIndex(int number, const std::string& language = std::string())
{
    // The language goes into the name as it stands, unescaped, so it must hold no XML markup: 7
    // with " (de)" reads "Sort by two topics 7 (de)". The FILE paths must match the entry names in
    // WritePackage.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RESOURCE>\n  <STRINGTABLE>\n"
           "    <STRING NAME=\"STR_TEMPLATE_NAME\">Sort by two topics " +
           std::to_string(number) + language +
           "</STRING>\n    <STRING NAME=\"STR_TEMPLATE_TYPE\">Sorting</STRING>\n"
           "    <STRING NAME=\"STR_TEMPLATE_DESCRIPTION\">Pupils place each item where its two values meet."
           "</STRING>\n    <STRING NAME=\"STR_TEMPLATE_OBJECTIVE\">Sort the items by both topics.</STRING>\n"
           "  </STRINGTABLE>\n" +
           (language.empty() ? "  <IMAGETABLE>\n    <IMAGE NAME=\"IMAGE_PREVIEW\" FILE=\"images/preview.png\"/>\n"
                               "    <IMAGE NAME=\"IMAGE_DISABLED\" FILE=\"images/disabled.png\"/>\n"
                               "  </IMAGETABLE>\n"
                             : "") +
           "</RESOURCE>\n";
}

// The XML entries of a package as the shipped ones have them.
inline const wchar_t* const kDocuments[] = {L"template.xml", L"resource.xml", L"resource[fr_fr].xml",
                                     L"resource[de_de].xml"};

// Needs g_oIOFactory to be set. True means that each entry was written and the archive closed;
// after a failure the file is not removed here.
inline bool WritePackage(const std::wstring& path, int number, const std::string& preview, const std::string& disabled)
{
    YDKPtr<YOSZipFileIO> zip;
    if (!g_oIOFactory->CreateZipFileIO(&zip) || !zip->Open(path.c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
        return false;
    const std::string page(8192, 'p');
    // The entries stand in byte order of their names, where '.' sorts before '['. The four XML
    // names are also in kDocuments, in another order.
    const std::pair<const wchar_t*, std::string> entries[] = {
        {L"images/disabled.png", disabled},
        {L"images/preview.png", preview},
        {L"page.ink", page},
        {L"resource.xml", ResourceIndex(number)},
        {L"resource[de_de].xml", ResourceIndex(number, " (de)")},
        {L"resource[fr_fr].xml", ResourceIndex(number, " (fr)")},
        {L"template.xml", Description(number)}};
    bool ok = true;
    for (const auto& entry : entries)
    {
        uint32_t written = 0;
        // With ok tested first, the entries after a failed one are passed over.
        ok = ok && zip->OpenEntry(entry.first) &&
             zip->Write(entry.second.data(), 1, uint32_t(entry.second.size()), &written) && zip->CloseEntry();
    }
    // Close comes first so that it runs even when an entry failed; with ok in front it would be
    // skipped.
    return zip->Close() && ok;
}

} // namespace benchwizard
