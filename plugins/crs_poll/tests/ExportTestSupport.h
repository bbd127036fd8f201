// What the export, list and report tests share: the vote model with the
// module's string table under the C.UTF-8 locale, files in the temporary
// HOME, and core collections of row objects.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "TestInstallation.h"
#include "VoteModelFixture.h"
#include "YDKPlatform.h"
#include "YVMExportSupport.h"
#include "YVMSerializerManagerImpl.h"

namespace votetest
{
inline std::string HomePath(const std::string& name)
{
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "/tmp") + "/" + name;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool Exists(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;
}

// Runs a command line; its exit code.
inline int RunCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ExportTest : public VoteModelTest
{
protected:
    void SetUp() override
    {
        // Dates in the POSIX pattern, wide texts in UTF-8.
        ::setenv("LC_ALL", "C.UTF-8", 1);
        VoteModelTest::SetUp();
        YVMAddSerializers(g_pYVMSerializerManager);
        YVMLoadAnswerWords();
    }
    void TearDown() override
    {
        YVMFreeAnswerWords();
        VoteModelTest::TearDown();
    }
    const wchar_t* Archive() const override { return L"crs_poll.yrf"; }

    static YDKPtr<YVMSerializer> Serializer(const wchar_t* type)
    {
        YDKPtr<YVMSerializer> found;
        g_pYVMSerializerManager->GetSerializer(type, &found);
        return found;
    }
    static YDKPtr<YOSList> Collection(std::initializer_list<YOSInterface*> items)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (YOSInterface* item : items)
            list->AddTail(item);
        return list;
    }
    static std::wstring Wide(const std::string& text) { return YDKFromUTF8(text.c_str()); }

    // The staged archives, the module's and the core's (yes and no words),
    // for the cores this test creates.
    yoreltest::TestInstallation m_install;
};
} // namespace votetest
