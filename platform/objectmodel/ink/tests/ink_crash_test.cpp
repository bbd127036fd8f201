// A save killed at any moment leaves the old lesson or the new one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "InkTestFiles.h"
#include "InkTestFixtures.h"

namespace
{
class InkCrashTest : public yomtest::ModelTest
{
};

// A forked copy of this process saving the two lessons alternately until it
// is killed. Forked rather than started afresh: a new sanitized process
// takes most of a second to start, and the saver needs only the serializer.
pid_t StartSaver(YOMSerializer* serializer, YOMDocument* a, YOMDocument* b, const std::wstring& path)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    YOMDocument* lessons[2] = {a, b};
    for (unsigned i = 1;; ++i)
        if (serializer->Save(inktest::ListOf({lessons[i % 2]}), path.c_str(), 0, 0, nullptr, nullptr, 1) != 0)
            ::_exit(1);
}

TEST_F(InkCrashTest, AKilledSaveLeavesLessonAOrLessonB)
{
    inktest::PngCodec codec;
    YDKPtr<YOMSerializer> serializer;
    serializer.Attach(new YOMInkSerializer(&codec));
    YDKPtr<YOMDocument> a = inktest::SmallLesson(Factory(), 50);
    YDKPtr<YOMDocument> b = inktest::SmallLesson(Factory(), 400);
    const std::string folder = inktest::NewFolder("crash");
    const std::wstring path = YDKFromUTF8((folder + "/lesson.ink").c_str());
    ASSERT_EQ(YOM_SERIALIZER_OK, serializer->Save(inktest::ListOf({a.Get()}), path.c_str(), 0, 0, nullptr, nullptr, 1));
    // Kills spread over the first saves of each child however busy the
    // machine is: the pauses scale with how long a save takes here and now.
    const std::wstring scratch = YDKFromUTF8((folder + "/timing.ink").c_str());
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(YOM_SERIALIZER_OK, serializer->Save(inktest::ListOf({b.Get()}), scratch.c_str(), 0, 0, nullptr, nullptr, 1));
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before);
    ::unlink((folder + "/timing.ink").c_str());
    std::mt19937 random(46);
    std::uniform_int_distribution<long> pause(0, std::max<long>(150000, 4 * saveTime.count()));
    uint32_t sawA = 0, sawB = 0;
    for (int round = 0; round < 200; ++round)
    {
        const pid_t child = StartSaver(serializer, a, b, path);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended on its own: " << status;
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        ASSERT_EQ(YOM_SERIALIZER_OK, serializer->Load(list, path.c_str(), nullptr, nullptr, 1)) << "round " << round;
        YOSInterface* head = nullptr; // the list's own reference
        YDKPtr<YOMDocument> loaded;
        list->GetHead(&head);
        head->QueryInterface(IID_YOMDocument, loaded.Receive());
        const bool isA = a->Compare(loaded) == 0, isB = b->Compare(loaded) == 0;
        ASSERT_TRUE(isA || isB) << "round " << round;
        EXPECT_TRUE(inktest::Temporaries(folder).empty()) << "opened again after a kill, round " << round;
        sawA += isA ? 1 : 0;
        sawB += isB ? 1 : 0;
    }
    RecordProperty("lessonA", int(sawA));
    RecordProperty("lessonB", int(sawB));
    std::printf("killed 200 saves: %u left lesson A, %u lesson B\n", sawA, sawB);
    EXPECT_GT(sawB, 0u) << "some saves were complete when killed";
    // A saver killed while its temporary file is there: opening the lesson
    // clears what it left, and so does the next save.
    const auto killWhileWriting = [&] {
        for (int attempt = 0; attempt < 20 && inktest::Temporaries(folder).empty(); ++attempt)
        {
            const pid_t child = StartSaver(serializer, a, b, path);
            ASSERT_GT(child, 0);
            for (int wait = 0; wait < 6000 && inktest::Temporaries(folder).empty(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::kill(child, SIGKILL);
            ASSERT_EQ(child, ::waitpid(child, nullptr, 0));
        }
        EXPECT_FALSE(inktest::Temporaries(folder).empty());
    };
    killWhileWriting();
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    ASSERT_EQ(YOM_SERIALIZER_OK, serializer->Load(list, path.c_str(), nullptr, nullptr, 1));
    EXPECT_TRUE(inktest::Temporaries(folder).empty());
    killWhileWriting();
    ASSERT_EQ(YOM_SERIALIZER_OK, serializer->Save(inktest::ListOf({a.Get()}), path.c_str(), 0, 0, nullptr, nullptr, 1));
    EXPECT_TRUE(inktest::Temporaries(folder).empty());
}
} // namespace
