/*
 * Checks an object's reference counting and interface queries through gtest expectations, polls
 * conditions with a growing pause, and reads two folder paths from the environment. The contract
 * check collects one reference for each id answered, queries every collected face for all the ids,
 * then releases them and compares the count with the one it began with. Its count readings retain
 * and release the object, so other threads must not change the count meanwhile.
 */
#include "YorelTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace yoreltest
{
namespace
{
// An id no object answers.
constexpr YOSIID kUnknownId = {0x0BADF00D, 0xDEAD, 0xBEEF, {1, 2, 3, 4, 5, 6, 7, 8}};

// The current count, measured without changing it.
int32_t CountOf(YOSInterface* object)
{
    // Retain answers the raised count: an object held 3 times answers 4, which gives 3 here.
    const int32_t count = object->Retain() - 1;
    object->Release();
    return count;
}

YOSInterface* IdentityOf(YOSInterface* object)
{
    void* identity = nullptr;
    EXPECT_TRUE(object->QueryInterface(IID_YOSInterface, &identity));
    YOSInterface* result = static_cast<YOSInterface*>(identity);
    // The reference goes back at once because the pointer serves only for comparison; the caller's
    // own reference keeps the object alive.
    if (result != nullptr)
        result->Release();
    return result;
}
} // namespace

void ExpectInterfaceContract(YOSInterface* object, std::initializer_list<YOSIID> answered, Counting counting)
{
    // A failed ASSERT returns from this function only; the calling test carries on.
    ASSERT_NE(object, nullptr);
    const int32_t before = counting == Counting::Counted ? CountOf(object) : 0;
    if (counting == Counting::NotCounted)
    {
        EXPECT_EQ(object->Retain(), 1);
        EXPECT_EQ(object->Release(), 1);
    }
    // This reference is held until the end, so the counts read in between include it.
    YOSInterface* identity = nullptr;
    {
        void* out = nullptr;
        if (object->QueryInterface(IID_YOSInterface, &out))
            identity = static_cast<YOSInterface*>(out);
    }

    std::vector<YOSIID> ids(answered);
    if (identity != nullptr)
        ids.push_back(IID_YOSInterface);
    else
        EXPECT_EQ(counting, Counting::NotCounted) << "every counted object answers YOSInterface";

    std::vector<YOSInterface*> faces;
    for (const YOSIID& id : ids)
    {
        void* out = reinterpret_cast<void*>(1);
        // Read anew for each id, as earlier faces keep their references: from 1 at the start, the
        // identity makes 2 and the first face 3.
        const int32_t countBefore = counting == Counting::Counted ? CountOf(object) : 0;
        const YOSBOOL answeredId = object->QueryInterface(id, &out);
        EXPECT_TRUE(answeredId);
        EXPECT_NE(out, nullptr);
        if (!answeredId || out == nullptr)
            continue;
        YOSInterface* face = static_cast<YOSInterface*>(out);
        if (counting == Counting::Counted)
        {
            EXPECT_EQ(CountOf(object), countBefore + 1) << "QueryInterface retains what it hands out";
        }
        // Reflexive: the face answers its own id with itself.
        void* again = nullptr;
        EXPECT_TRUE(face->QueryInterface(id, &again));
        EXPECT_EQ(again, out);
        if (again != nullptr)
            static_cast<YOSInterface*>(again)->Release();
        faces.push_back(face);
    }

    // Symmetric: every face answers every other id, and all lead to one object.
    for (YOSInterface* face : faces)
    {
        if (identity != nullptr)
        {
            EXPECT_EQ(IdentityOf(face), identity);
        }
        for (const YOSIID& id : ids)
        {
            void* other = nullptr;
            EXPECT_TRUE(face->QueryInterface(id, &other));
            if (other != nullptr)
                static_cast<YOSInterface*>(other)->Release();
        }
        // The non-null start value shows that a refused query really writes null.
        void* unknown = reinterpret_cast<void*>(1);
        EXPECT_FALSE(face->QueryInterface(kUnknownId, &unknown));
        EXPECT_EQ(unknown, nullptr);
    }

    // The faces are released only now because the loops above still call through them.
    for (YOSInterface* face : faces)
        face->Release();
    if (identity != nullptr)
        identity->Release();
    if (counting == Counting::Counted)
    {
        EXPECT_EQ(CountOf(object), before) << "counts balance";
    }
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    // Many conditions start a program or read the whole log ring: asked
    // every 5 ms through a long wait they take the cores from what they
    // wait for. The pause grows with the wait, to an eighth of it, at most 40 ms.
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + deadline;
    while (!condition())
    {
        const auto now = std::chrono::steady_clock::now();
        // Asked once more at the deadline, so a condition that came true during the last pause
        // still counts.
        if (now >= end)
            return condition();
        typedef std::chrono::steady_clock::duration Duration;
        // After 80 ms the pause is 10 ms; below 40 ms of waiting it stays at 5, and from 320 ms on
        // at 40.
        const Duration pause =
            std::clamp<Duration>((now - start) / 8, std::chrono::milliseconds(5), std::chrono::milliseconds(40));
        // The last pause is cut to the time left, so the sleep asked for does not run past the
        // deadline.
        std::this_thread::sleep_for(std::min<Duration>(pause, end - now));
    }
    return true;
}

std::string StageDir()
{
    // An unset variable gives an empty string, since a std::string must not be built from null.
    const char* stage = std::getenv("YOREL_STAGE");
    return stage != nullptr ? stage : "";
}

std::string SourceDir()
{
    const char* source = std::getenv("YOREL_SOURCE_DIR");
    return source != nullptr ? source : "";
}
} // namespace yoreltest
