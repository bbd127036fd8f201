// Notebook files zipped from folders by Python's zipfile, every entry name
// written with backslashes as the vendor's files have them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "FileTestHelpers.h"

namespace nbtest
{
namespace fs = std::filesystem;

// Zips every file below the folder; names relative to it with "\".
inline bool ZipFolder(const fs::path& folder, const fs::path& archive)
{
    const std::string command =
        "python3 -c 'import os, sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[2], \"w\", zipfile.ZIP_DEFLATED) as z:\n"
        "    for root, dirs, files in os.walk(sys.argv[1]):\n"
        "        dirs.sort()\n"
        "        for f in sorted(files):\n"
        "            p = os.path.join(root, f)\n"
        "            z.write(p, os.path.relpath(p, sys.argv[1]).replace(os.sep, chr(92)))' '" +
        folder.string() + "' '" + archive.string() + "'";
    return std::system(command.c_str()) == 0;
}

// An archive of entries (name, "\" kept as written → bytes).
inline fs::path ZipEntries(const fs::path& scratch, const std::string& name,
                           const std::map<std::string, std::string>& entries)
{
    const fs::path folder = scratch / (name + ".entries");
    fs::create_directories(folder);
    std::string list;
    int n = 0;
    for (const auto& [entry, bytes] : entries)
    {
        const std::string file = (folder / std::to_string(n++)).string();
        yoreltest::WriteFile(file, bytes);
        yoreltest::WriteFile(file + ".name", entry);
        list += " '" + file + "'";
    }
    const fs::path archive = scratch / (name + ".notebook");
    const std::string command =
        "python3 -c 'import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED) as z:\n"
        "    for f in sys.argv[2:]:\n"
        "        z.write(f, open(f + \".name\", encoding=\"utf-8\").read())' '" +
        archive.string() + "'" + list;
    EXPECT_EQ(0, std::system(command.c_str())) << name;
    return archive;
}
} // namespace nbtest
