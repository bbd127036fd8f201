// The content pack import tests' common ground: packs built by Python's
// zipfile from the XML sources in tests/data/packs (with overlays written by
// a test), an import into a repository in the test's HOME that records its
// progress and log, and the repository read back by Python.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <map>

#include "ContentTestSupport.h"
#include "RecordingLogger.h"
#include "YICPackImportExport.h"

namespace contenttest
{
struct Progress
{
    int32_t phase;
    double percent;
    uint32_t fileCount;
    int32_t fileNumber;
    std::wstring pack;
};

inline std::vector<Progress>& RecordedProgress()
{
    static std::vector<Progress> reports;
    return reports;
}

inline void RecordProgress(YIC_IMPORT_PROGRESS* progress)
{
    RecordedProgress().push_back(
        {progress->Phase, progress->Percent, progress->FileCount, progress->FileNumber, progress->PackName});
}

inline std::string PackSource(const std::string& name)
{
    return SourceFile("data/packs/" + name);
}

inline std::string PackTool()
{
    const char* source = std::getenv("YOREL_SOURCE_DIR");
    return std::string(CONTENT_PYTHON3) + " " +
           Quoted(std::string(source != nullptr ? source : ".") + "/tools/content/content_pack_tool.py");
}

class ContentImportTest : public ContentDatabaseTest
{
protected:
    void SetUp() override
    {
        ContentDatabaseTest::SetUp();
        m_assets = m_folder + "/assets";
        RecordedProgress().clear();
        g_oDebug.Attach(&m_log);
    }
    void TearDown() override
    {
        g_oDebug.Detach();
        ContentDatabaseTest::TearDown();
    }

    // A folder of the test holding the files given (name: text).
    std::string Overlay(const std::map<std::string, std::string>& files)
    {
        const std::string folder = m_folder + "/overlay" + std::to_string(++m_overlays);
        for (const auto& file : files)
        {
            const std::string path = folder + "/" + file.first;
            RunTool("mkdir -p " + Quoted(path.substr(0, path.rfind('/'))));
            std::ofstream(path, std::ios::binary) << file.second;
        }
        return folder;
    }
    // Builds a pack: arguments of the tool's build command after OUT.
    std::string Build(const std::string& arguments)
    {
        const std::string path = m_folder + "/pack" + std::to_string(++m_packs) + ".zip";
        const ToolResult built = RunTool(PackTool() + " build " + Quoted(path) + " " + arguments);
        EXPECT_EQ(built.status, 0) << arguments;
        return path;
    }
    std::string BuildFrom(std::initializer_list<std::string> sources, const std::string& extra = "")
    {
        std::string arguments;
        for (const std::string& source : sources)
            arguments += Quoted(source.find('/') == std::string::npos ? PackSource(source) : source) + " ";
        return Build(arguments + extra);
    }
    bool Import(const std::string& pack)
    {
        RecordedProgress().clear();
        m_log.Clear();
        YICPackImportExport import(Wide(m_assets).c_str());
        return import.Import(*m_database, Wide(pack).c_str(), RecordProgress);
    }
    // Rows through Python's sqlite3, columns joined by "|".
    std::vector<std::string> PythonRows(const std::string& sql) const
    {
        const ToolResult read = RunTool(PackTool() + " rows " + Quoted(m_path) + " " + Quoted(sql));
        std::vector<std::string> rows;
        size_t start = 0;
        while (start < read.output.size())
        {
            const size_t end = read.output.find('\n', start);
            rows.push_back(read.output.substr(start, end - start));
            start = end == std::string::npos ? read.output.size() : end + 1;
        }
        return rows;
    }
    // "path sha256" of every file below the folder.
    std::string Hashes(const std::string& folder) const
    {
        return RunTool(PackTool() + " hashes " + Quoted(folder)).output;
    }
    // Every table's rows, for comparing a whole repository.
    std::string Dump() const
    {
        return RunTool(PackTool() + " dump " + Quoted(m_path)).output;
    }
    std::string AssetFile(const std::string& signature) const
    {
        const size_t n = signature.size();
        return m_assets + "/" + signature.substr(n - 4, 2) + "/" + signature.substr(n - 2, 2) + "/" + signature +
               ".ink";
    }
    static bool Exists(const std::string& path)
    {
        struct stat info = {};
        return ::lstat(path.c_str(), &info) == 0;
    }
    size_t Logged(const std::wstring& text) { return m_log.Count(text); }
    std::string Log()
    {
        std::string text;
        for (const std::wstring& record : m_log.Records())
            text += Narrow(record.c_str()) + "\n";
        return text;
    }

    yoreltest::RecordingLogger m_log;
    std::string m_assets;
    int m_overlays = 0;
    int m_packs = 0;
};
} // namespace contenttest
