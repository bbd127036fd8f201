// The attribute readers of notebook pages, the manifest's page list and the
// names attached files may take below the unpack folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KitCoreTest.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YDKXMLUtils.h"
#include "YOMNotebookPackage.h"
#include "YOMSVGAttributeReader.h"
#include "YOSXML.h"

namespace
{
using NotebookReaders = yoreltest::KitCoreTest;

// An element of one tag with the attributes (name, value, name, value ...).
YDKPtr<YOSXMLElement> Element(const std::vector<std::wstring>& attributes)
{
    YDKPtr<YOSXMLElement> element;
    g_oXMLFactory->CreateElement(L"e", &element);
    for (size_t i = 0; i + 1 < attributes.size(); i += 2)
        element->SetAttribute(attributes[i].c_str(), attributes[i + 1].c_str());
    return element;
}

YDKPtr<YOSXMLDocument> Parse(const wchar_t* text)
{
    YDKPtr<YOSXMLDocument> document;
    EXPECT_TRUE(YDKStringToXML(text, &document)) << text;
    return document;
}

TEST_F(NotebookReaders, ColoursOpacitiesAndLineStylesAsATable)
{
    const YOMSVGAttributeReader reader;
    const struct
    {
        const wchar_t* fill;
        uint32_t before, after;
    } colours[] = {{L"#00ff00", 0, 0xFF00FF00u},   {L"#80ff0000", 0, 0xFFFF0000u},
                   {L"#f00", 0, 0xFFFF0000u},      {L"red", 0, 0xFF000000u},
                   {L"rgb(1,2,3)", 0, 0xFF000000u}, {L"none", 0, 0},
                   {L"", 0x12345678u, 0x12345678u}, {L"#abc", 0, 0xFFAABBCCu}};
    for (const auto& row : colours)
    {
        uint32_t fill = row.before;
        reader.ReadFillColor(Element({L"fill", row.fill}), fill);
        EXPECT_EQ(row.after, fill) << row.fill;
    }
    uint32_t stroke = 0x00123456u;
    reader.ReadStrokeColor(Element({L"stroke", L"none"}), stroke);
    EXPECT_EQ(0xFF123456u, stroke) << "only the fill knows none";

    const struct
    {
        const wchar_t* text;
        uint32_t alpha;
    } opacities[] = {{L"1", 255}, {L"0.5", 127}, {L"0", 0}, {L"1.5", 255}, {L"-2", 0}, {L"half", 9}, {L"nan", 9}};
    for (const auto& row : opacities)
    {
        uint32_t alpha = 9;
        reader.ReadOpacity(Element({L"opacity", row.text}), alpha);
        EXPECT_EQ(row.alpha, alpha) << row.text;
    }

    const struct
    {
        const wchar_t* dashes;
        uint32_t style;
    } styles[] = {{L"9,3", 1},         {L"3,3", 2},     {L"9,3,3,3", 3}, {L"9,3,3,3,3,3", 4}, {L"9,3,3", 7},
                  {L"5,2", 0},         {L"9,3,3,4", 0}, {L"9", 7},       {L"9,x", 7},         {L"", 7},
                  {L"9,3,3,3,3,3,3", 7}};
    for (const auto& row : styles)
    {
        uint32_t style = 7;
        reader.ReadLineStyle(Element({L"stroke-dasharray", row.dashes}), style);
        EXPECT_EQ(row.style, style) << row.dashes;
    }
}

TEST_F(NotebookReaders, NumbersMarkersAndReferences)
{
    const YOMSVGAttributeReader reader;
    const struct
    {
        const wchar_t* text;
        float value;
    } numbers[] = {{L"12px", 12}, {L"2cm", 2}, {L"50%", 50}, {L" 7", 7}, {L"x", -1}, {L"inf", -1}, {L"1e40", -1}};
    for (const auto& row : numbers)
    {
        float value = -1;
        reader.ReadFloat(Element({L"width", row.text}), L"width", value);
        EXPECT_EQ(row.value, value) << row.text;
    }
    int32_t big = 0;
    reader.ReadInt(Element({L"n", L"99999999999"}), L"n", big);
    EXPECT_EQ(INT32_MAX, big);

    const struct
    {
        const wchar_t* start;
        const wchar_t* end;
        bool arrowStart, arrowEnd;
    } markers[] = {{L"url(#ArrowStart1)", L"url(#ArrowEnd1)", true, true},
                   {L"url(#Other)", L"", false, false},
                   {L"url(", L"url(#ArrowStart1)", true, false},
                   {L"", L"url(#ArrowEnd", false, true}};
    for (const auto& row : markers)
    {
        bool start = false, end = false;
        reader.ReadArrowMarkers(Element({L"marker-start", row.start, L"marker-end", row.end}), start, end);
        EXPECT_EQ(row.arrowStart, start) << row.start;
        EXPECT_EQ(row.arrowEnd, end) << row.end;
    }

    EXPECT_EQ(L"img7", reader.ReadUrlReference(Element({L"fill", L"url(#img7)"}), L"fill"));
    EXPECT_EQ(L"p1", reader.ReadUrlReference(Element({L"style", L"fill:url(#p1);stroke:none"}), L"style"));
    EXPECT_EQ(L"", reader.ReadUrlReference(Element({L"fill", L"url(#open"}), L"fill"));
    EXPECT_EQ(L"", reader.ReadUrlReference(Element({L"fill", L"#ff0000"}), L"fill"));

    EXPECT_EQ(L"png", yomsvg::FileExtension(L"a.b/Picture.PNG"));
    EXPECT_EQ(L"", yomsvg::FileExtension(L"README"));
    YDKPtr<YOSXMLDocument> runs = Parse(L"<r><a>Hi<b/>x</a><a><b/></a></r>");
    YDKPtr<YOSXMLElement> root;
    root.Attach(YDKGetChildElement(runs, L"r"));
    YDKPtr<YOSList> children;
    ASSERT_TRUE(YDKGetChildElements(root, L"a", &children));
    YOSInterface* first = nullptr;
    YOSInterface* second = nullptr;
    YDKPtr<YOSXMLElement> a, b;
    ASSERT_TRUE(children->GetHead(&first) && children->GetTail(&second));
    first->QueryInterface(IID_YOSXMLElement, a.Receive());
    second->QueryInterface(IID_YOSXMLElement, b.Receive());
    EXPECT_EQ(L"Hi", YOMSVGAttributeReader::GetText(a));
    EXPECT_EQ(L" ", YOMSVGAttributeReader::GetText(b));
}

TEST_F(NotebookReaders, TransformsRotationTranslationAndScale)
{
    const YOMSVGAttributeReader reader;
    const struct
    {
        const wchar_t* transform;
        const wchar_t* vendor;
        float angle, tx, ty, sx, sy;
    } rows[] = {
        {L"translate(10,20) rotate(45 50 50)", L"", 45, 10, 20, -1, -1},
        {L"translate(10, 20) scale(1.5,-2)", L"", -1, 10, 20, 1.5f, -2},
        {L"translate(10 20)", L"", -1, 10, -1, -1, -1},
        {L"", L"rotate(30)", 30, -1, -1, -1, -1},
        {L"rot rotate(12)", L"", -1, -1, -1, -1, -1},
        {L"skew(3) rotate(12)", L"", 12, -1, -1, -1, -1},
        {L"translate(5,6", L"", -1, -1, -1, -1, -1},
        {L"scale(2,3)", L"rotate(9)", -1, -1, -1, 2, 3},
    };
    for (const auto& row : rows)
    {
        float angle = -1, tx = -1, ty = -1, sx = -1, sy = -1;
        YDKPtr<YOSXMLElement> element = Element({L"transform", row.transform, L"xbk_transform", row.vendor});
        reader.ReadRotation(element, angle);
        reader.ReadTranslation(element, tx, ty);
        reader.ReadScale(element, sx, sy);
        EXPECT_EQ(row.angle, angle) << row.transform;
        EXPECT_EQ(row.tx, tx) << row.transform;
        EXPECT_EQ(row.ty, ty) << row.transform;
        EXPECT_EQ(row.sx, sx) << row.transform;
        EXPECT_EQ(row.sy, sy) << row.transform;
    }
}

std::wstring Points(const std::vector<YOSPOINT>& points)
{
    std::wstring text;
    for (const YOSPOINT& point : points)
        text += (text.empty() ? L"" : L" ") + std::to_wstring(int(point.x)) + L"," + std::to_wstring(int(point.y));
    return text;
}

TEST_F(NotebookReaders, PointsAndPathsReadWholeOrNotAtAll)
{
    const YOMSVGAttributeReader reader;
    const struct
    {
        const wchar_t* points;
        bool read;
        const wchar_t* got;
    } lists[] = {{L"0,0 10,0 10,10", true, L"0,0 10,0 10,10"},
                 {L"", true, L""},
                 {L"0,0 10 10,10", false, L""},
                 {L"0,0 x,1", false, L""},
                 {L"0,0px  1,1\n", true, L"0,0 1,1"},
                 {L"1, 2", false, L""}};
    for (const auto& row : lists)
    {
        std::vector<YOSPOINT> points;
        EXPECT_EQ(row.read, reader.ReadPoints(Element({L"points", row.points}), points)) << row.points;
        if (row.read)
        {
            EXPECT_EQ(row.got, Points(points)) << row.points;
        }
    }
    const struct
    {
        const wchar_t* lineType;
        const wchar_t* d;
        const wchar_t* got; // null: refused
    } paths[] = {{L"", L"M10 20 L30 40 z", L"10,20 30,40 10,20"},
                 {L"", L"M10 20 L30 40", L"10,20 30,40"},
                 {L"", L"M10 20 L30 40 z 1 2", L"10,20 30,40 10,20"},
                 {L"", L"M10 20 C1 2 3 4 5 6", nullptr},
                 {L"", L"M10 20 L30 40 Z", nullptr},
                 {L"", L"M10 20 A5 5", nullptr},
                 {L"", L"M10 20 l30 40", nullptr},
                 {L"", L"M10 20 L30", nullptr},
                 {L"", L"M 10 20", nullptr},
                 {L"", L"z", nullptr},
                 {L"", L"", nullptr},
                 {L"curve", L"M10 20 L30 40", nullptr}};
    for (const auto& row : paths)
    {
        std::vector<YOSPOINT> points;
        const bool read = reader.ReadPathPoints(Element({L"lineType", row.lineType, L"d", row.d}), points);
        EXPECT_EQ(row.got != nullptr, read) << row.d;
        EXPECT_EQ(row.got != nullptr ? row.got : L"", Points(points)) << row.d;
    }
}

TEST_F(NotebookReaders, ShortcutsBecomeLinks)
{
    const YOMSVGAttributeReader reader;
    const std::vector<std::wstring> pages = {L"page0.svg", L"page1.svg", L"page2.svg"};
    const struct
    {
        const wchar_t* shortcut;
        const wchar_t* link;
    } rows[] = {{L"nextPage();", L"page://next"},
                {L"firstPage();", L"page://first"},
                {L"previousPage();", L"page://prev"},
                {L"lastPage();", L"page://last"},
                {L"file://attachments/a.pdf", L"attach://a.pdf"},
                {L"page://page2.svg", L"page://2"},
                {L"page://page2.svg trailing", L"page://2"},
                {L"page://gone.svg", L"page://gone.svg"},
                {L"http://example.org/", L"http://example.org/"},
                {L"", L""}};
    for (const auto& row : rows)
        EXPECT_EQ(row.link, reader.ReadHyperlink(Element({L"shortcut", row.shortcut}), pages)) << row.shortcut;
}

TEST_F(NotebookReaders, ManifestPageGroupsChooseTheResources)
{
    const struct
    {
        const wchar_t* manifest;
        std::vector<std::wstring> pages;
    } rows[] = {
        {L"<manifest><organizations><organization id=\"pagegroups\"><item identifierref=\"group0\"/></organization>"
         L"</organizations><resources><resource identifier=\"pages\"><file href=\"all.svg\"/></resource>"
         L"<resource identifier=\"group0\"><file href=\"page1.svg\"/><file href=\"\"/><x href=\"page0.svg\"/>"
         L"<file href=\"page1.svg\"/></resource></resources></manifest>",
         {L"page1.svg", L"page0.svg", L"page1.svg"}},
        {L"<manifest><organizations><organization id=\"other\"><item identifierref=\"g\"/></organization>"
         L"</organizations><resources><resource identifier=\"pages\"><file href=\"a.svg\"/><file/></resource>"
         L"<resource identifier=\"g\"><file href=\"b.svg\"/></resource></resources></manifest>",
         {L"a.svg"}},
        {L"<other><resources><resource identifier=\"pages\"><file href=\"a.svg\"/></resource></resources></other>",
         {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.pages, YOMNotebookReadManifest(Parse(row.manifest))) << row.manifest;
}

TEST(NotebookNames, AttachedFilesStayBelowTheirFolder)
{
    const struct
    {
        const wchar_t* entry;
        const char* path; // empty: refused
    } rows[] = {{L"attachments\\a.pdf", "a.pdf"},
                {L"attachments\\sub\\b.txt", "sub/b.txt"},
                {L"x\\attachments\\.\\c\\\\d.txt", "c/d.txt"},
                {L"attachments\\..\\..\\evil", ""},
                {L"attachments\\/etc/x", ""},
                {L"attachments\\a\\..\\..\\b", ""},
                {L"attachments\\a\\..", ""},
                {L"attachments\\", ""},
                {L"attachments\\.", ""},
                {L"attachments/a.pdf", ""}};
    for (const auto& row : rows)
        EXPECT_EQ(row.path, YOMNotebookAttachmentPath(row.entry)) << row.entry;
    EXPECT_EQ("", YOMNotebookSafePath(std::wstring(L"a\0b", 3)));
    EXPECT_EQ("media/clip.mp4", YOMNotebookSafePath(L"media\\clip.mp4"));
}
} // namespace
