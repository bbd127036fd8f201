// The rules a download and its entries must meet: the file name a code base
// may give, the entry names a package may hold, where entries land, and the
// publisher's keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "YCMPackageSecurity.h"
#include "YCMPackageUnpacker.h"
#include "YDKPlatform.h"

namespace
{
TEST(PackageNames, ADownloadIsStoredOnlyUnderAPlainName)
{
    struct Case
    {
        const wchar_t* url;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"http://h/pkgs/a.zip", L"a.zip"},
        {L"https://h/a-1_2.zip?token=x/y#top", L"a-1_2.zip"},
        {L"http://h/pkgs/", nullptr},
        {L"http://h/pkgs/..", nullptr},
        {L"http://h/pkgs/.", nullptr},
        {L"http://h/pkgs/pkg.zip?x=/../y", L"pkg.zip"},
        {L"http://h/a%2F..", nullptr},
        {L"http://h/a b.zip", nullptr},
        {L"no-slash", nullptr},
        {L"http://h/caf\u00e9.zip", nullptr},
    };
    for (const Case& c : cases)
    {
        std::wstring name;
        EXPECT_EQ(c.name != nullptr, YCMDownloadName(c.url, &name)) << YDKToUTF8(c.url);
        if (c.name != nullptr)
        {
            EXPECT_EQ(c.name, name);
        }
    }
    EXPECT_TRUE(YCMDownloadName(L"http://h/" + std::wstring(128, L'a'), nullptr));
    EXPECT_FALSE(YCMDownloadName(L"http://h/" + std::wstring(129, L'a'), nullptr));
    for (const wchar_t* url : {L"file:///a.zip", L"ftp://h/a.zip", L"HTTP://h/a.zip", L"javascript:x"})
        EXPECT_FALSE(YCMIsWebAddress(url)) << YDKToUTF8(url);
    EXPECT_TRUE(YCMIsWebAddress(L"https://h/a.zip"));
}

TEST(PackageNames, EntryNamesArePlainRelativePathsAndInstallIsTheTreesRoot)
{
    for (const char* name : {"a", "install/bin/tool", "dir/", "a/b/c.txt", "..a", "a..", ".hidden"})
        EXPECT_TRUE(YCMIsSafeEntryName(name)) << name;
    for (const std::string& name : std::vector<std::string>{"", "/etc/x", "../x", "a/../b", "a\\b", "a//b", "./a", "a/./b", "a/..", "/",
                                   "a\x01" "b", "a\x7f", std::string("a\0b", 3), "a//"})
        EXPECT_FALSE(YCMIsSafeEntryName(name)) << name;
    EXPECT_EQ("bin/tool", YCMStagedName("install/bin/tool"));
    EXPECT_EQ("share/x", YCMStagedName("share/x"));
    EXPECT_EQ("installer/x", YCMStagedName("installer/x"));
}

TEST(PublisherKeys, OnlyAReadableFileWithAnEd25519KeyLoads)
{
    const std::string dir = std::string(std::getenv("HOME"));
    YCMPublisherKeys keys;
    EXPECT_FALSE(keys.Load(dir + "/missing.pem"));
    std::ofstream(dir + "/garbage.pem") << "-----BEGIN PUBLIC KEY-----\nnot base64\n-----END PUBLIC KEY-----\n";
    EXPECT_FALSE(keys.Load(dir + "/garbage.pem"));
    EXPECT_TRUE(keys.Empty());
    ASSERT_EQ(0, YDKRunProcess("openssl", {"openssl", "genpkey", "-algorithm", "ed25519", "-out", dir + "/k.key"},
                               YDK_PROCESS_QUIET));
    ASSERT_EQ(0, YDKRunProcess("openssl", {"openssl", "pkey", "-in", dir + "/k.key", "-pubout", "-out", dir + "/k.pem"},
                               YDK_PROCESS_QUIET));
    std::ofstream(dir + "/file.bin") << "signed bytes";
    ASSERT_EQ(0, YDKRunProcess("openssl",
                               {"openssl", "pkeyutl", "-sign", "-inkey", dir + "/k.key", "-rawin", "-in",
                                dir + "/file.bin", "-out", dir + "/file.bin.sig"},
                               YDK_PROCESS_QUIET));
    // A bad block before the good one spoils nothing.
    std::ifstream pem(dir + "/k.pem");
    std::ofstream(dir + "/both.pem") << "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n" << pem.rdbuf();
    ASSERT_TRUE(keys.Load(dir + "/both.pem"));
    EXPECT_TRUE(YCMVerifyFile(keys, dir + "/file.bin", dir + "/file.bin.sig", L""));
    std::ofstream(dir + "/file.bin", std::ios::app) << "!";
    EXPECT_FALSE(YCMVerifyFile(keys, dir + "/file.bin", dir + "/file.bin.sig", L""));
}
} // namespace
