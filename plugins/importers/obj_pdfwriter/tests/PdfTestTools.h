// The outside readers the PDF tests run on written files: qpdf's check and
// object dump, pdfinfo and pdftoppm. Without one of them a test skips with
// a message, except under CI (CI set), where it fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "FileTestHelpers.h"

namespace pdftest
{
// The tools of the list that are not on PATH, blank-separated.
inline std::string MissingTools(std::initializer_list<const char*> tools)
{
    std::string missing;
    for (const char* tool : tools)
        if (yoreltest::RunTool(std::string("command -v ") + tool + " >/dev/null 2>&1").status != 0)
            missing += std::string(missing.empty() ? "" : " ") + tool;
    return missing;
}

#define PDFTEST_REQUIRE_TOOLS(...)                                                                                    \
    do                                                                                                                \
    {                                                                                                                 \
        const std::string missing_ = pdftest::MissingTools({__VA_ARGS__});                                            \
        if (!missing_.empty())                                                                                        \
        {                                                                                                             \
            if (std::getenv("CI") != nullptr)                                                                         \
                FAIL() << "missing outside tools: " << missing_;                                                      \
            GTEST_SKIP() << "missing outside tools (install qpdf and poppler-utils): " << missing_;                   \
        }                                                                                                             \
    } while (0)

// qpdf --check: its report (warnings included) and whether it found the
// file sound without a warning.
struct Check
{
    bool sound = false;
    std::string report;
};
inline Check QpdfCheck(const std::string& file)
{
    const yoreltest::ToolResult result = yoreltest::RunTool("qpdf --check " + yoreltest::Quoted(file) + " 2>&1");
    Check check;
    check.report = result.output;
    check.sound = result.status == 0 &&
                  result.output.find("No syntax or stream encoding errors found") != std::string::npos &&
                  result.output.find("WARNING") == std::string::npos;
    return check;
}

// qpdf's dump of one object.
inline std::string QpdfObject(const std::string& file, int number)
{
    return yoreltest::RunTool("qpdf --show-object=" + std::to_string(number) + " " + yoreltest::Quoted(file) + " 2>&1")
        .output;
}

// pdfinfo's lines as key and value ("Pages" -> "3"), over the pages asked.
inline std::map<std::string, std::string> PdfInfo(const std::string& file, int lastPage = 0)
{
    std::map<std::string, std::string> info;
    const std::string pages = lastPage > 0 ? "-f 1 -l " + std::to_string(lastPage) + " " : std::string();
    const std::string text = yoreltest::RunTool("pdfinfo " + pages + yoreltest::Quoted(file) + " 2>&1").output;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
        {
            const size_t value = line.find_first_not_of(' ', colon + 1);
            info[line.substr(0, colon)] = value == std::string::npos ? std::string() : line.substr(value);
        }
        at = end + 1;
    }
    return info;
}

// What pdfinfo says of a file: its page count, its version and each page's
// size in points ("792 x 612").
struct Info
{
    std::string pages;
    std::string version;
    std::vector<std::string> sizes;
};
inline Info PdfSummary(const std::string& file, int pages)
{
    std::map<std::string, std::string> lines = PdfInfo(file, pages);
    Info info{lines["Pages"], lines["PDF version"], {}};
    for (int page = 1; page <= pages; ++page)
    {
        const std::string number = std::to_string(page);
        const std::string size = lines["Page " + std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') +
                                       number + " size"];
        info.sizes.push_back(size.substr(0, size.find(" pts")));
    }
    return info;
}

// A picture read from a binary PPM file (P6, 8 bits).
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool Empty() const { return width <= 0 || height <= 0; }
    // 0xRRGGBB.
    uint32_t At(int x, int y) const
    {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

inline Picture ReadPpm(const std::string& path)
{
    Picture picture;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int most = 0;
    if (!(in >> magic >> picture.width >> picture.height >> most) || magic != "P6" || most != 255)
        return Picture();
    in.get();
    picture.rgb.resize(size_t(picture.width) * size_t(picture.height) * 3);
    if (!in.read(reinterpret_cast<char*>(picture.rgb.data()), std::streamsize(picture.rgb.size())))
        return Picture();
    return picture;
}

// pdftoppm's rendering of one page at the resolution, as a PPM read back;
// empty when it did not render. `png`, when given, also gets a PNG of it.
inline Picture RenderPage(const std::string& file, int page, double resolution, const std::string& folder,
                          const std::string& png = std::string())
{
    const std::string base = folder + "/render-" + std::to_string(page);
    const std::string range = " -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile ";
    const std::string resolutionText = " -r " + std::to_string(resolution);
    if (yoreltest::RunTool("pdftoppm" + resolutionText + range + yoreltest::Quoted(file) + " " +
                           yoreltest::Quoted(base) + " 2>&1")
            .status != 0)
        return Picture();
    if (!png.empty())
        yoreltest::RunTool("pdftoppm -png" + resolutionText + range + yoreltest::Quoted(file) + " " +
                           yoreltest::Quoted(png.substr(0, png.size() - 4)) + " 2>&1");
    return ReadPpm(base + ".ppm");
}

// The smallest rectangle holding every pixel of the colour (within the
// tolerance per channel): left, top, right, bottom inclusive; all -1 when
// there is none.
struct Box
{
    int left = -1, top = -1, right = -1, bottom = -1;
};
inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (const int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}
inline Box ColorBox(const Picture& picture, uint32_t color, int tolerance)
{
    Box box;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (Near(picture.At(x, y), color, tolerance))
            {
                if (box.left < 0 || x < box.left)
                    box.left = x;
                if (box.right < x)
                    box.right = x;
                if (box.top < 0)
                    box.top = y;
                box.bottom = y;
            }
    return box;
}
} // namespace pdftest
