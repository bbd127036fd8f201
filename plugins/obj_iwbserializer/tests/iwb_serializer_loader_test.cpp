// The plug-in as programs meet it: a program of a test installation asks
// the core's loader for document serializers and gets the interchange
// serializer beside the object model, with no multimedia system; its save
// of the lesson is a package outside readers accept. A program killed in
// the middle of a long save leaves the old file as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "IwbSaveTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::ProcessPeer;

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (struct dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

TEST(InterchangePlugin, TheLoaderKeepsItForSerializersAndItSavesWithoutAMultimediaSystem)
{
    yoreltest::TestInstallation installation;
    const std::string home = std::getenv("HOME");
    const std::string file = home + "/lesson.iwb";
    ProcessPeer host(IWB_SERIALIZER_HOST, {"lesson", file});
    ASSERT_EQ(0, host.WaitExit(std::chrono::seconds(120)));
    const std::vector<std::string> lines = host.Lines();
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("kept Graphics") && has("kept Object Model") && has("kept iwbserializer"))
        << testing::PrintToString(lines);
    EXPECT_TRUE(has("multimedia 0")) << testing::PrintToString(lines);
    EXPECT_TRUE(has("found 1")) << testing::PrintToString(lines);
    ASSERT_TRUE(has("saved 0")) << testing::PrintToString(lines);
    const iwbtest::Outcome python =
        iwbtest::CheckPackage(file, {"--lesson"},
                              {"images/image1.png", "images/image2.png", "images/image3.png", "videos/video1.mp4",
                               "audio/audio1.wav"});
    EXPECT_EQ(0, python.status) << python.output;
}

TEST(InterchangePlugin, WithoutAMultimediaSystemTheLessonOpensWithItsVideoAndWithoutItsSound)
{
    yoreltest::TestInstallation installation;
    const std::string home = std::getenv("HOME");
    const std::string file = home + "/lesson.iwb";
    ProcessPeer saver(IWB_SERIALIZER_HOST, {"lesson", file});
    ASSERT_EQ(0, saver.WaitExit(std::chrono::seconds(120)));
    ProcessPeer opener(IWB_SERIALIZER_HOST, {"open", file});
    ASSERT_EQ(0, opener.WaitExit(std::chrono::seconds(120)));
    const std::vector<std::string> lines = opener.Lines();
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("multimedia 0")) << testing::PrintToString(lines);
    EXPECT_TRUE(has("opened 0 pages 3")) << testing::PrintToString(lines);
    EXPECT_TRUE(has("sounds 0")) << testing::PrintToString(lines);
    // The video's media, copied where the program's unpack folders go.
    const auto media = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.compare(0, 6, "media ") == 0; });
    ASSERT_NE(lines.end(), media) << testing::PrintToString(lines);
    EXPECT_NE(std::string::npos, media->find("/yorel-attachments/")) << *media;
    // Gone with the program's document.
    EXPECT_NE(0, ::access(media->substr(6).c_str(), F_OK));
}

TEST(InterchangePlugin, AProgramKilledInTheMiddleOfASaveLeavesTheOldFile)
{
    yoreltest::TestInstallation installation;
    const std::string home = std::getenv("HOME");
    const std::string folder = home + "/lessons";
    ::mkdir(folder.c_str(), 0700);
    const std::string file = folder + "/old.iwb";
    const std::string old = "the lesson saved before, whatever it holds";
    yoreltest::WriteFile(file, old);
    {
        ProcessPeer host(IWB_SERIALIZER_HOST, {"pages", file, "200"});
        ASSERT_FALSE(host.WaitLine("page 100", 0, std::chrono::seconds(120)).empty())
            << testing::PrintToString(host.Lines());
        // Half of it is in the temporary file beside the lesson.
        std::vector<std::string> names = Names(folder);
        ASSERT_EQ(2u, names.size()) << testing::PrintToString(names);
        ASSERT_TRUE(host.Signal(SIGKILL));
        EXPECT_EQ(128 + SIGKILL, host.WaitExit());
    }
    EXPECT_EQ(old, yoreltest::ReadFile(file));
}
} // namespace
