// The database service and the encryption factory as a program reaches them:
// through the root of a core made by CreateCore.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LogRingReader.h"
#include "YDKPtr.h"
#include "YOSCore.h"
#include "YOSDatabase.h"
#include "YOSEncryption.h"
#include "YOSObject.h"

namespace
{
// Drives the database and encryption services through the root interface of a real core, with
// Service fetching each one by its interface id. The test creates, fills and reads a table,
// provokes a constraint violation, then hashes a text, draws random bytes and asks for ciphers.
// Afterwards it reads the log ring to see that the failures were logged and that no key text was.
// The service pointers live in an inner block, so they are gone before the log is read and the
// core is released.
template <class T> YDKPtr<T> Service(YOSRoot* root)
{
    YDKPtr<T> service;
    // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions that
    // return void. The caller can test the pointer for null before using it.
    EXPECT_TRUE(root->GetInterface(YOSIdOf<T>(), service.Receive()));
    return service;
}
} // namespace

TEST(DatabaseCryptoCore, ServicesWorkThroughTheRoot)
{
    YOSCore* core = CreateCore(2);
    ASSERT_NE(core, nullptr);
    YDKPtr<YOSRoot> root;
    root.Attach(core->GetRoot());
    {
        YDKPtr<YOSDatabaseFactory> databases = Service<YOSDatabaseFactory>(root);
        ASSERT_FALSE(databases.IsNull());
        YDKPtr<YOSDatabase> database;
        ASSERT_TRUE(databases->CreateDatabase(L"SQLITE", &database));
        const std::string home = std::getenv("HOME");
        const std::wstring path = std::wstring(home.begin(), home.end()) + L"/gradebook.db";
        ASSERT_TRUE(database->Open(path.c_str(), 0));

        YDKPtr<YOSDatabaseQuery> query;
        // Name is UNIQUE so that running the same INSERT twice fails below.
        ASSERT_TRUE(database->CreateQuery(L"CREATE TABLE [CLASS] ([ID] INTEGER PRIMARY KEY, [Name] VARCHAR UNIQUE)",
                                          &query));
        ASSERT_TRUE(query->Run());
        ASSERT_TRUE(database->CreateQuery(L"INSERT INTO [CLASS] ([Name]) VALUES (?)", &query));
        ASSERT_TRUE(query->BindText(0, L"Klasse 5\u00E4"));
        ASSERT_TRUE(query->Run());
        int32_t id = 0;
        // After an INSERT, column 0 answers the new row's id, which is 1 for the first row of a
        // new table.
        ASSERT_TRUE(query->GetInt(0, &id));
        EXPECT_EQ(id, 1);
        // A constraint violation is logged through the core's logger and fails.
        ASSERT_TRUE(query->Reset());
        EXPECT_FALSE(query->Run());

        ASSERT_TRUE(database->CreateQuery(L"SELECT [Name] FROM [CLASS] WHERE [ID] = ?", &query));
        ASSERT_TRUE(query->BindInt(0, id));
        ASSERT_TRUE(query->Run());
        YDKPtr<YOSString> name;
        ASSERT_TRUE(query->GetStringByName(L"Name", &name));
        EXPECT_STREQ(name->GetBuffer(), L"Klasse 5\u00E4");
        query = nullptr;
        EXPECT_TRUE(database->Close());

        YDKPtr<YOSEncryptionFactory> encryption = Service<YOSEncryptionFactory>(root);
        ASSERT_FALSE(encryption.IsNull());
        YDKPtr<YOSIO> hash;
        ASSERT_TRUE(encryption->CreateHash(L"SHA-256", &hash));
        uint32_t n = 0;
        ASSERT_TRUE(hash->Write("abc", 1, 3, &n));
        // SHA-256 gives 32 bytes, read back as 64 hex characters. They fill the array with no room
        // for a terminator, so the comparison passes the length explicitly.
        wchar_t digest[64] = {};
        ASSERT_TRUE(hash->Read(digest, sizeof(wchar_t), 64, &n));
        EXPECT_EQ(std::wstring(digest, 64), L"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
        YDKPtr<YOSString> random;
        ASSERT_TRUE(encryption->GetRandomBytes(16, &random));
        // Two characters for each of the 16 bytes.
        EXPECT_EQ(random->GetLength(), 32u);

        // Failures are logged by algorithm name, never with the key.
        YDKPtr<YOSIO> memory;
        YDKPtr<YOSIOFactory> streams = Service<YOSIOFactory>(root);
        ASSERT_TRUE(streams->CreateMemoryIO(&memory));
        ASSERT_TRUE(memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE));
        YDKPtr<YOSIO> cipher;
        // The call succeeds even though the algorithm is unknown; the log line checked below is
        // what shows the problem.
        ASSERT_TRUE(encryption->CreateEncryptor(L"AES-128/XYZ/PKCS7", L"00112233445566778899AABBCCDDEEFF", nullptr,
                                                memory, &cipher));
        ASSERT_TRUE(encryption->CreateEncryptor(L"AES-128/CBC/PKCS7", L"SECRET-KEY-TEXT", nullptr, memory, &cipher));
        cipher = nullptr;
    }

    const yoreltest::RingSnapshot ring = yoreltest::ReadLogRing();
    ASSERT_TRUE(ring.opened);
    std::string all;
    // Joins the unread records into one text, which is searched and also printed when a check
    // fails.
    for (const yoreltest::RawRecord& record : ring.unread)
        all += record.text + "\n";
    EXPECT_NE(all.find("YOSSQLiteDatabaseQueryImpl::Run Error: UNIQUE constraint failed: CLASS.Name"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("Don't know about the cipher algorithm: AES-128/XYZ/PKCS7"), std::string::npos) << all;
    // The beginnings of the two keys passed to CreateEncryptor must appear nowhere in the log.
    EXPECT_EQ(all.find("00112233"), std::string::npos) << all;
    EXPECT_EQ(all.find("SECRET"), std::string::npos) << all;
    // The root pointer holds a reference of its own, so it goes first; Release answering 0 then
    // shows that nothing from the test still holds the core.
    root = nullptr;
    EXPECT_EQ(core->Release(), 0);
}
