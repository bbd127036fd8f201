// The local repository's tests: a temporary installation whose global
// folder holds the content folders, a core with the kit bound and the item
// factory registered, and packs written into the repository's file.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ContentImportSupport.h"
#include "ContentTestSupport.h"
#include "RecordingLogger.h"
#include "YICCatalogServices.h"
#include "YICContentModel.h"
#include "YICLocalRepositoryImpl.h"

namespace contenttest
{
// Gives the local repository's tests a fixture and small readers that turn kit strings, items and
// lists into standard C++ values a test can compare. A test calls Write to put packs into the
// repository's file through a database object of its own, and MakeDefault to create the repository
// on that same path. Knowledge and AssetBase then query the repository, so both need MakeDefault
// to have run. A missing text comes back as a marker text rather than as an empty string.
inline std::wstring TextOf(YOSString* text)
{
    return text != nullptr ? std::wstring(text->GetBuffer()) : std::wstring(L"<none>");
}

// A getter that fails and one that succeeds with a null text give the same marker, so a caller
// can't tell the two apart.
inline std::wstring Property(YICItem* item, const wchar_t* key, bool extended = false)
{
    YDKPtr<YOSString> text;
    const bool found = extended ? item->GetExtendedProperty(key, &text) : item->GetProperty(key, &text);
    return found ? TextOf(text) : std::wstring(L"<none>");
}

// The items' untranslated names, in order.
inline std::vector<std::wstring> Keys(YOSList* items)
{
    std::vector<std::wstring> keys;
    for (YICItem* item : ElementsOf<YICItem>(items))
        keys.push_back(Property(item, YIC_PROPERTY_KEY));
    return keys;
}

inline std::vector<std::wstring> Strings(YOSList* strings)
{
    std::vector<std::wstring> texts;
    for (YOSString* text : ElementsOf<YOSString>(strings))
        texts.push_back(TextOf(text));
    return texts;
}

inline std::vector<std::wstring> Sorted(std::vector<std::wstring> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// lstat looks at the entry itself, so a symbolic link counts as existing even when its target is
// gone.
inline bool Exists(const std::string& path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0;
}

inline std::string CurrentFolder()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
}

class LocalRepositoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_global = m_installation.GlobalDir();
        ::mkdir(m_global.c_str(), 01777);
        ::chmod(m_global.c_str(), 01777);
        // The kit is bound to this core's root and the factory is registered there, so the core
        // must exist before both; TearDown undoes these steps in reverse.
        m_core.reset(new yoreltest::TestCore());
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        m_factory.Attach(new YICItemFactoryImpl());
        ASSERT_TRUE(m_core->Root()->RegisterInterface(IID_YICItemFactory, m_factory.Get()));
        g_oDebug.Attach(&m_log);
        m_workingFolder = CurrentFolder();
    }
    void TearDown() override
    {
        // The repository goes first, while the logger, the factory and the bound services are
        // still there.
        m_repository.Release();
        EXPECT_EQ(CurrentFolder(), m_workingFolder) << "the working folder never moves";
        g_oDebug.Detach();
        m_core->Root()->UnregisterInterface(IID_YICItemFactory);
        m_factory.Release();
        YDKReleaseCoreServices();
        m_core.reset();
    }

    std::string Content() const { return m_global + "/yorel/content"; }
    std::string AssetFolder() const { return Content() + "/assets"; }
    std::string DefaultPath() const { return Content() + "/contentrepository.db"; }

    // The default repository, as the module makes it.
    void MakeDefault()
    {
        YDKString path;
        ASSERT_TRUE(YICDefaultRepositoryPath(path));
        // Ties the path built by DefaultPath to the one the module chooses; if they differed,
        // Write would fill a file that the repository doesn't open.
        ASSERT_EQ(Narrow(path), DefaultPath());
        m_repository.Attach(new YICLocalRepositoryImpl(path.GetBuffer()));
    }
    // Writes the packs into the repository's file as an import would.
    void Write(const std::vector<TestPack>& packs, const std::string& path = "")
    {
        YICDatabase database(Wide(path.empty() ? DefaultPath() : path).c_str());
        ASSERT_TRUE(database.CreateDatabase());
        ASSERT_TRUE(database.Open());
        for (const TestPack& pack : packs)
            ASSERT_EQ(WritePackInTransaction(database, pack), "") << Narrow(pack.name.c_str());
        database.Close();
    }
    YDKPtr<YICKnowledgeBase> Knowledge()
    {
        YDKPtr<YICKnowledgeBase> knowledge;
        EXPECT_TRUE(m_repository->GetKnowledgeBase(&knowledge));
        return knowledge;
    }
    YDKPtr<YICAssetBase> AssetBase()
    {
        YDKPtr<YICAssetBase> assets;
        EXPECT_TRUE(m_repository->GetAssetBase(&assets));
        return assets;
    }
    // A type that is neither entity nor attribute falls through to a value item.
    YDKPtr<YICItem> Item(int32_t type, int32_t id)
    {
        YDKPtr<YICItem> item;
        if (type == YIC_ITEM_ENTITY)
            m_factory->CreateEntity(id, nullptr, &item);
        else if (type == YIC_ITEM_ATTRIBUTE)
            m_factory->CreateAttribute(id, nullptr, &item);
        else
            m_factory->CreateValue(id, nullptr, &item);
        return item;
    }
    size_t Logged(const std::wstring& text) { return m_log.Count(text); }
    FileReader File() const { return FileReader(DefaultPath()); }

    yoreltest::TestInstallation m_installation;
    std::string m_global;
    std::unique_ptr<yoreltest::TestCore> m_core;
    YDKPtr<YICItemFactory> m_factory;
    yoreltest::RecordingLogger m_log;
    std::string m_workingFolder;
    YDKPtr<YICLocalRepositoryImpl> m_repository;
};

// Packs built by the pack tool from the sources in data/packs.
class RepositoryImportTest : public LocalRepositoryTest
{
protected:
    // The process id and the source name keep the archives of parallel test processes apart in a
    // shared HOME; the same source built twice in one process goes to the same path. A failed
    // build is recorded but doesn't stop the test, so the path is returned either way.
    std::string Pack(const std::string& source)
    {
        const std::string path = Home() + "/pack-" + std::to_string(::getpid()) + "-" + source + ".zip";
        const ToolResult built = RunTool(PackTool() + " build " + Quoted(path) + " " + Quoted(PackSource(source)));
        EXPECT_EQ(built.status, 0) << built.output;
        return path;
    }
};
} // namespace contenttest
