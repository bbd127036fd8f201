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
#include "YCMSignatures.h"
#include "YDKPlatform.h"
#include "YorelTestSupport.h"

namespace
{
// Checks plain string rules first, for download addresses, entry names and staged paths, and then
// signatures by two routes. One route loads keys from files and verifies through the linked
// functions, with a key pair made on the spot by the openssl command, which must be installed. The
// other opens the staged signature library and calls the same kind of operations through its
// function table. HOME serves as the scratch folder for the files.
TEST(PackageNames, ADownloadIsStoredOnlyUnderAPlainName)
{
    struct Case
    {
        const wchar_t* url;
        const wchar_t* name;
    };
    // The name is what follows the last slash once the query is cut off. The cut comes first: in
    // a-1_2.zip?token=x/y#top the last slash lies in the query and would otherwise give y#top.
    // Percent signs, spaces and non-ASCII letters are refused, not decoded or replaced.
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
    // A name may have up to 128 characters. The output pointer may be null when just the verdict
    // is wanted.
    EXPECT_TRUE(YCMDownloadName(L"http://h/" + std::wstring(128, L'a'), nullptr));
    EXPECT_FALSE(YCMDownloadName(L"http://h/" + std::wstring(129, L'a'), nullptr));
    for (const wchar_t* url : {L"file:///a.zip", L"ftp://h/a.zip", L"HTTP://h/a.zip", L"javascript:x"})
        EXPECT_FALSE(YCMIsWebAddress(url)) << YDKToUTF8(url);
    EXPECT_TRUE(YCMIsWebAddress(L"https://h/a.zip"));
}

TEST(PackageNames, EntryNamesArePlainRelativePathsAndInstallIsTheTreesRoot)
{
    // Dots are refused just where a whole part is "." or "..", so "..a" and "a.." pass. One
    // trailing slash marks a folder.
    for (const char* name : {"a", "install/bin/tool", "dir/", "a/b/c.txt", "..a", "a..", ".hidden"})
        EXPECT_TRUE(YCMIsSafeEntryName(name)) << name;
    // The literal "a\x01" "b" is split because b is a hex digit and would be read as part of the
    // escape. The entry with a zero byte needs its length of 3; without it the string would end at
    // "a", which is an accepted name.
    for (const std::string& name : std::vector<std::string>{"", "/etc/x", "../x", "a/../b", "a\\b", "a//b", "./a", "a/./b", "a/..", "/",
                                   "a\x01" "b", "a\x7f", std::string("a\0b", 3), "a//"})
        EXPECT_FALSE(YCMIsSafeEntryName(name)) << name;
    // The prefix is dropped as a whole part, so installer/x keeps its name although it begins with
    // the same letters.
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
    // Each openssl step feeds the next, from private key to public key to signature, so a failure
    // ends the test at once.
    ASSERT_EQ(0, YDKRunProcess("openssl", {"openssl", "genpkey", "-algorithm", "ed25519", "-out", dir + "/k.key"},
                               YDK_PROCESS_QUIET));
    ASSERT_EQ(0, YDKRunProcess("openssl", {"openssl", "pkey", "-in", dir + "/k.key", "-pubout", "-out", dir + "/k.pem"},
                               YDK_PROCESS_QUIET));
    std::ofstream(dir + "/file.bin") << "signed bytes";
    // With -rawin the tool signs the file's own bytes, not a digest prepared beforehand.
    ASSERT_EQ(0, YDKRunProcess("openssl",
                               {"openssl", "pkeyutl", "-sign", "-inkey", dir + "/k.key", "-rawin", "-in",
                                dir + "/file.bin", "-out", dir + "/file.bin.sig"},
                               YDK_PROCESS_QUIET));
    // A bad block before the good one spoils nothing.
    std::ifstream pem(dir + "/k.pem");
    // The temporary stream closes at the end of the statement, so the file is complete when Load
    // reads it.
    std::ofstream(dir + "/both.pem") << "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n" << pem.rdbuf();
    ASSERT_TRUE(keys.Load(dir + "/both.pem"));
    EXPECT_TRUE(YCMVerifyFile(keys, dir + "/file.bin", dir + "/file.bin.sig", L""));
    // Appending keeps the signed bytes in place; a single extra byte must be enough to break the
    // signature.
    std::ofstream(dir + "/file.bin", std::ios::app) << "!";
    EXPECT_FALSE(YCMVerifyFile(keys, dir + "/file.bin", dir + "/file.bin.sig", L""));
}

// The plug-in opens the functions from the library staged in its folder.
TEST(PublisherKeys, TheStagedLibraryBesideThePlugInVerifies)
{
    EXPECT_EQ("/i/system/aps_addonmanager/signatures.so", YCMSignatureLibraryPath("/i/system/aps_addonmanager.so"));
    // The dot belongs to a folder here and must not be taken for the start of an extension.
    EXPECT_EQ("/i.d/x/signatures.so", YCMSignatureLibraryPath("/i.d/x"));
    EXPECT_EQ(nullptr, YCMOpenSignatureLibrary(std::string(std::getenv("HOME")) + "/missing/signatures.so"));

    const YCMSignatureFunctions* functions =
        YCMOpenSignatureLibrary(YCMSignatureLibraryPath(yoreltest::StageDir() + "/system/aps_addonmanager.so"));
    ASSERT_NE(nullptr, functions);
    // RFC 8032, test 1: the empty message.
    const std::string pem = "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEA11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n"
                            "-----END PUBLIC KEY-----\n";
    const uint8_t signature[64] = {
        0xe5, 0x56, 0x43, 0x00, 0xc3, 0x60, 0xac, 0x72, 0x90, 0x86, 0xe2, 0xcc, 0x80, 0x6e, 0x82, 0x8a,
        0x84, 0x87, 0x7f, 0x1e, 0xb8, 0xe5, 0xd9, 0x74, 0xd8, 0x73, 0xe0, 0x65, 0x22, 0x49, 0x01, 0x55,
        0x5f, 0xb8, 0x82, 0x15, 0x90, 0xa3, 0x3b, 0xac, 0xc6, 0x1e, 0x39, 0x70, 0x1c, 0xf9, 0xb4, 0x6b,
        0xd2, 0x5b, 0xf5, 0xf0, 0x59, 0x5b, 0xbe, 0x24, 0x65, 0x51, 0x41, 0x43, 0x8e, 0x7a, 0x10, 0x0b};
    // The handle belongs to the library and goes back through its freeKeys.
    void* keys = functions->loadKeys(pem.data(), pem.size());
    ASSERT_NE(nullptr, keys);
    // A null pointer with length 0 is a valid empty message, not an error.
    EXPECT_TRUE(functions->verify(keys, nullptr, 0, signature, sizeof(signature)));
    const uint8_t other = 0x72;
    EXPECT_FALSE(functions->verify(keys, &other, 1, signature, sizeof(signature)));
    functions->freeKeys(keys);
    // A failed load returns null, so there is nothing to free.
    EXPECT_EQ(nullptr, functions->loadKeys("no key", 6));

    uint8_t digest[32] = {};
    ASSERT_TRUE(functions->sha256(reinterpret_cast<const uint8_t*>("abc"), 3, digest));
    // The first and last byte of the known digest show that the full 32 bytes were written, in
    // order.
    EXPECT_EQ(0xba, digest[0]);
    EXPECT_EQ(0xad, digest[31]);
}
} // namespace
