// The wizard's archive against its sources: every "STR_", "IMAGE_",
// "LAYOUT_" and "MENU_" literal of the plug-in's code is in the staged
// "con_lessonwizard.yrf", its texts in every language's index and its
// pictures with their files; the keys a template package answers itself
// are in every shipped template instead. A key taken out of an index is
// found missing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestInstallation.h"
#include "YDKServices.h"
#include "ZipTestHelpers.h"

namespace
{
namespace fs = std::filesystem;

using Entries = std::map<std::string, std::string>;

// Keys that a template's description names in its own package.
const std::set<std::string> kPackageKeys = {"IMAGE_PREVIEW", "IMAGE_DISABLED"};
const char* const kLocales[] = {"en_us", "fr_fr", "de_de"};
// The numbered keys are those of the four age ranges.
const int kNumbered = 4;

Entries Read(const std::string& archive)
{
    Entries entries;
    for (const auto& entry : yoreltest::ReadZipEntries(archive))
        entries[entry.first] = entry.second;
    return entries;
}

// The key literals of the plug-in's code, tests left out; a "%d" stands for
// each number of a range.
std::set<std::string> SourceKeys()
{
    std::set<std::string> keys;
    const std::regex literal("\"((STR|IMAGE|LAYOUT|MENU)_[A-Za-z0-9_%]*)\"");
    for (const auto& file : fs::recursive_directory_iterator(WIZARD_SOURCE_DIR))
    {
        const std::string path = file.path().string();
        const std::string extension = file.path().extension().string();
        if (!file.is_regular_file() || path.find("/tests/") != std::string::npos ||
            (extension != ".cpp" && extension != ".h"))
            continue;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), literal), end; it != end; ++it)
        {
            const std::string key = (*it)[1];
            const size_t number = key.find("%d");
            if (number == std::string::npos)
                keys.insert(key);
            else
                for (int n = 0; n < kNumbered; ++n)
                    keys.insert(key.substr(0, number) + std::to_string(n) + key.substr(number + 2));
        }
    }
    return keys;
}

// The NAME and FILE attributes of one table's elements.
std::map<std::string, std::string> Table(const std::string& index, const std::string& table)
{
    std::map<std::string, std::string> names;
    const size_t start = index.find("<" + table + ">");
    const size_t end = index.find("</" + table + ">");
    if (start == std::string::npos || end == std::string::npos)
        return names;
    const std::string body = index.substr(start, end - start);
    const std::regex element("NAME=\"([^\"]+)\"(\\s+FILE=\"([^\"]+)\")?");
    for (std::sregex_iterator it(body.begin(), body.end(), element), last; it != last; ++it)
        names[(*it)[1]] = (*it)[3];
    return names;
}

// What the archive lacks of the keys, one line each.
std::vector<std::string> Missing(const Entries& archive, const std::set<std::string>& keys)
{
    std::vector<std::string> missing;
    const auto index = archive.find("resource.xml");
    if (index == archive.end())
        return {"no resource.xml"};
    const std::map<std::string, std::string> strings = Table(index->second, "STRINGTABLE");
    const std::map<std::string, std::string> images = Table(index->second, "IMAGETABLE");
    for (const std::string& key : keys)
    {
        if (kPackageKeys.count(key) != 0)
            continue;
        // A control of a layout may have a picture's prefix (the refine
        // step's IMAGE_TEXT_FILTER, a drop-down).
        if (key.compare(0, 6, "IMAGE_") == 0 && images.count(key) == 0 &&
            index->second.find("<DROP_DOWN NAME=\"" + key + "\"") != std::string::npos)
            continue;
        if (key.compare(0, 6, "IMAGE_") == 0)
        {
            const auto image = images.find(key);
            if (image == images.end())
                missing.push_back(key + " is no picture");
            else if (archive.count(image->second) == 0)
                missing.push_back(key + " names no file: " + image->second);
            continue;
        }
        if (key.compare(0, 7, "LAYOUT_") == 0 || key.compare(0, 5, "MENU_") == 0)
        {
            if (Table(index->second, "WINDOWTABLE").count(key) == 0)
                missing.push_back(key + " is no layout");
            continue;
        }
        if (strings.count(key) == 0)
            missing.push_back(key + " is no text");
        for (const char* locale : kLocales)
        {
            const auto variant = archive.find(std::string("resource[") + locale + "].xml");
            if (variant == archive.end())
                missing.push_back(std::string("no index for ") + locale);
            // US English keeps the index's texts as they stand.
            else if (std::string(locale) != "en_us" && Table(variant->second, "STRINGTABLE").count(key) == 0)
                missing.push_back(key + " has no text in " + locale);
        }
    }
    return missing;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A core of the test process, for its zip stream.
class WizardResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_core.reset(new yoreltest::TestCore());
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
    }
    void TearDown() override
    {
        YDKReleaseCoreServices();
        m_core.reset();
    }

    std::unique_ptr<yoreltest::TestCore> m_core;
};

TEST_F(WizardResourcesTest, EveryKeyOfTheCodeIsInTheArchiveInEveryLanguage)
{
    const std::set<std::string> keys = SourceKeys();
    ASSERT_TRUE(keys.count("STR_WIZARD_DIALOG_TITLE"));
    ASSERT_TRUE(keys.count("IMAGE_DISABLED_AGE_RANGE_3"));
    const Entries archive = Read(WIZARD_ARCHIVE);
    ASSERT_FALSE(archive.empty()) << WIZARD_ARCHIVE;
    EXPECT_EQ(Lines(Missing(archive, keys)), "");
    // The shipped templates' captions and the subject of the demo content.
    EXPECT_EQ(Lines(Missing(archive, {"STR_TOPIC_CAPTION", "STR_TOPIC_ONE_CAPTION", "STR_TOPIC_TWO_CAPTION"})), "");
    EXPECT_EQ(Table(archive.at("resource.xml"), "STRINGTABLE").count("SCIENCE"), 1u);
    EXPECT_EQ(Table(archive.at("resource.xml"), "IMAGETABLE").count("SCIENCE"), 1u);

    for (const char* shipped : {"two_groups", "two_topics"})
    {
        const Entries package = Read(std::string(WIZARD_TEMPLATES) + "/" + shipped + ".ywt");
        const std::map<std::string, std::string> images = Table(package.at("resource.xml"), "IMAGETABLE");
        for (const std::string& key : kPackageKeys)
            EXPECT_EQ(images.count(key), 1u) << shipped << " " << key;
    }
}

TEST_F(WizardResourcesTest, AKeyTakenOutIsFoundMissing)
{
    const Entries archive = Read(WIZARD_ARCHIVE);
    ASSERT_FALSE(archive.empty());
    const struct
    {
        const char* entry;
        const char* key;
        const char* line;
    } cases[] = {
        {"resource[de_de].xml", "STR_AGE_RANGE_2", "STR_AGE_RANGE_2 has no text in de_de\n"},
        {"resource.xml", "STR_WIZARD_DIALOG_TITLE", "STR_WIZARD_DIALOG_TITLE is no text\n"},
        {"resource.xml", "IMAGE_AGE_RANGE_1", "IMAGE_AGE_RANGE_1 is no picture\n"},
    };
    for (const auto& test : cases)
    {
        Entries changed = archive;
        std::string& index = changed.at(test.entry);
        const size_t at = index.find(std::string("NAME=\"") + test.key + "\"");
        ASSERT_NE(at, std::string::npos) << test.key;
        index.replace(at, 6 + std::strlen(test.key) + 1, "NAME=\"GONE\"");
        EXPECT_EQ(Lines(Missing(changed, SourceKeys())), test.line) << test.entry;
    }
}
} // namespace
