// The template tests' world: a core of the test process running the object
// model and the graphics plug-in from a test installation (whose system
// folder is the staged one, with the shipped templates), the kit bound and
// its logger recording; packages written by the test; the staged templates
// and their entries.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "RecordingLogger.h"
#include "RunningCore.h"
#include "TestInstallation.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YICTemplateInfo.h"
#include "YICTemplatePackage.h"
#include "ZipTestHelpers.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace wizardtest
{
namespace fs = std::filesystem;

// The staged package of a shipped template ("two_groups", "two_topics").
inline std::string ShippedTemplate(const std::string& name)
{
    return yoreltest::StageDir() + "/system/con_lessonwizard/templates/" + name + ".ywt";
}

// The bytes of one entry of an archive; empty when it has none.
inline std::string EntryOf(const std::string& archive, const std::string& entry)
{
    for (const auto& found : yoreltest::ReadZipEntries(archive))
        if (found.first == entry)
            return found.second;
    return std::string();
}

// A description's root with the elements given as XML.
inline std::string TemplateXML(const std::string& elements, const std::string& root = "TEMPLATE VERSION=\"2,1\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + ">" + elements + "</" +
           root.substr(0, root.find(' ')) + ">";
}

// The names below a folder, relative to it; links are not followed.
inline std::set<std::string> Tree(const fs::path& root)
{
    std::set<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        names.insert(fs::relative(it->path(), root, error).string());
    return names;
}

class TemplateCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_running.reset(new yoreltest::RunningCore({IID_YOMSerializerManager, IID_YGSGraphicsFactory}));
        ASSERT_TRUE(m_running->Running());
        ASSERT_TRUE(YDKBindCoreServices(m_running->Root(), nullptr));
        g_oDebug.Attach(&m_log);
        ASSERT_TRUE(m_running->Root()->GetInterface(&m_objects));
        ASSERT_TRUE(m_running->Root()->GetInterface(&m_serializers));
    }
    void TearDown() override
    {
        m_objects.Release();
        m_serializers.Release();
        g_oDebug.Detach();
        YDKReleaseCoreServices();
        m_running.reset();
    }

    // A package in the test's home holding the entries in order.
    std::string Package(const std::string& name, const yoreltest::ZipEntries& entries)
    {
        const std::string path = std::string(std::getenv("HOME")) + "/" + name;
        yoreltest::WriteZip(path, entries);
        return path;
    }

    // The template of a package, through the loader the wizard lists them
    // with; null when it does not load.
    YDKPtr<YICTemplateInfo> LoadPackage(const std::string& path)
    {
        YDKPtr<YICTemplateInfo> info;
        YICLoadTemplatePackage(YDKFromUTF8(path.c_str()).c_str(), &info);
        return info;
    }

    // The first page of the package's template page, or null.
    YDKPtr<YOMPage> ExtractPage(const std::string& package)
    {
        YDKPtr<YOMDocument> document;
        YDKPtr<YOMPage> page;
        if (YICExtractTemplatePage(YDKFromUTF8(package.c_str()).c_str(), &document))
            YICGetFirstPage(document, &page);
        return page;
    }

    size_t Logged(const std::wstring& text) { return m_log.Count(text); }

    std::unique_ptr<yoreltest::RunningCore> m_running;
    YDKPtr<YOMObjectFactory> m_objects;
    YDKPtr<YOMSerializerManager> m_serializers;
    yoreltest::RecordingLogger m_log;
};
} // namespace wizardtest
