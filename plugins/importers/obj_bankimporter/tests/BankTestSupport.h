// A core of the test process with the kit bound to it, and question-bank
// packages zipped from folders by Python's zipfile, as another tool makes
// them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "FileTestHelpers.h"
#include "YDKServices.h"
#include "YOMBankReader.h"
#include "YOSCore.h"

namespace banktest
{
namespace fs = std::filesystem;

class KitCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pCore = CreateCore(2);
        ASSERT_NE(nullptr, m_pCore);
        m_pRoot = m_pCore->GetRoot();
        ASSERT_TRUE(YDKBindCoreServices(m_pRoot, nullptr));
    }
    void TearDown() override
    {
        YDKReleaseCoreServices();
        if (m_pRoot != nullptr)
            m_pRoot->Release();
        if (m_pCore != nullptr)
            m_pCore->Release();
    }

    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
};

// Zips every file below the folder, names relative to it.
inline bool ZipFolder(const fs::path& folder, const fs::path& archive)
{
    const std::string command =
        "python3 -c 'import os, sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[2], \"w\", zipfile.ZIP_DEFLATED) as z:\n"
        "    for root, _, files in os.walk(sys.argv[1]):\n"
        "        for f in sorted(files):\n"
        "            p = os.path.join(root, f)\n"
        "            z.write(p, os.path.relpath(p, sys.argv[1]))' '" +
        folder.string() + "' '" + archive.string() + "'";
    return std::system(command.c_str()) == 0;
}

// A package of the files (name → bytes), written to a folder of that name
// below `scratch` and zipped beside it.
inline fs::path ZipFiles(const fs::path& scratch, const std::string& name,
                         const std::map<std::string, std::string>& files)
{
    const fs::path folder = scratch / name;
    for (const auto& [path, bytes] : files)
    {
        fs::create_directories((folder / path).parent_path());
        yoreltest::WriteFile((folder / path).string(), bytes);
    }
    const fs::path archive = scratch / (name + ".zip");
    EXPECT_TRUE(ZipFolder(folder, archive)) << folder;
    return archive;
}

// Takes what starts as a PNG file.
inline bool LoadPng(const std::wstring&, const std::wstring&, const std::string& bytes)
{
    return bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

inline std::wstring Text(const YOMBankItems& items)
{
    std::wstring text;
    for (const YOMBankItem& item : items)
        text += (text.empty() ? L"" : L"|") + (item.image ? L"[" + item.text + L"]" : item.text);
    return text;
}
} // namespace banktest
