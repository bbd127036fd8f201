// The logger and its shared-memory ring, checked by readers in other
// processes: record layout, cuts, ring rules, the reader's event, version
// and ownership checks, fatal signals and GLib messages.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LogRingReader.h"
#include "YOSDebugImpl.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::ReadLogRing;
using yoreltest::RingSnapshot;

// Asks the logger itself for the name, so the helpers below open the same object that a logger in
// this process opens.
std::string RingName()
{
    char name[64];
    YOSGetLogRingName(name, sizeof(name));
    return name;
}

// Wall-clock milliseconds since the epoch. Records carry their time stamp in the same unit and
// clock, so a value taken before and one taken after a call must enclose the stamp.
int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Gives a test its own logger. Several tests expect the write index to equal the number of records
// they wrote themselves, so they depend on a ring that starts empty and not on one kept from an
// earlier test.
class LogRing : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pLogger = new YOSDebugImpl();
        // A fatal failure in SetUp skips the test body, so the bodies can use the logger without
        // checking it again. TearDown still runs and deletes it.
        ASSERT_TRUE(m_pLogger->IsOpen());
    }
    void TearDown() override { delete m_pLogger; }

    YOSDebugImpl* m_pLogger = nullptr;
};

// Runs `body` in a forked child; answers its exit status, or -signal.
template <class Body> int InChild(Body body)
{
    // The child starts with a copy of this process, including the fixture's logger and its signal
    // handlers. It leaves through _exit, so the fixture's TearDown and the handlers registered
    // with atexit do not run a second time there. A failed expectation in the child would not
    // reach the parent, so bodies report through their return value.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    // The sign tells the two endings apart: a body returning 12 gives 12, while death by signal 11
    // gives -11.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A shared object under the ring's name, made by hand as another process would.
class HandMadeRing
{
public:
    // O_EXCL makes the open fail if the name is already taken, so a ring left by someone else is
    // noticed instead of reused. With size 0 the object stays empty and unmapped, and Header()
    // must not be used before Size() has been called.
    explicit HandMadeRing(size_t size) : m_name(RingName())
    {
        m_fd = ::shm_open(m_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        EXPECT_GE(m_fd, 0);
        if (size > 0)
            Size(size);
    }
    ~HandMadeRing()
    {
        // An object that was not sized has no mapping to release. The unlink goes by name, so it
        // also removes a ring that a logger has meanwhile made under that name, which lets the
        // next test create its own with O_EXCL.
        if (m_pMapped != nullptr)
            ::munmap(m_pMapped, m_nSize);
        ::close(m_fd);
        ::shm_unlink(m_name.c_str());
    }
    // Bytes added by ftruncate read as zero, so a freshly sized object has version 0, which stands
    // for a ring that is not yet published. Call it once per object, because it replaces the
    // pointer and size that the destructor unmaps.
    void Size(size_t size)
    {
        EXPECT_EQ(::ftruncate(m_fd, static_cast<off_t>(size)), 0);
        m_nSize = size;
        m_pMapped = static_cast<uint8_t*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0));
    }
    // The object starts with a 4-byte address word and the header follows it. The YOSLogHeader
    // offsets count from the header, not from the start of the mapping.
    uint8_t* Header() const { return m_pMapped + 4; }
    // A plain copy without memory ordering. It suits tests that prepare the header before a logger
    // looks at it; where a logger is already waiting, the version has to be stored atomically.
    void SetWord(size_t headerOffset, uint32_t value) { std::memcpy(Header() + headerOffset, &value, 4); }
    uint32_t Word(size_t headerOffset) const
    {
        uint32_t value;
        std::memcpy(&value, Header() + headerOffset, 4);
        return value;
    }
    // Gives tests the descriptor for calls that act on the object itself, such as flock and
    // fchown.
    int Descriptor() const { return m_fd; }

private:
    std::string m_name;
    int m_fd = -1;
    uint8_t* m_pMapped = nullptr;
    size_t m_nSize = 0;
};
} // namespace

TEST_F(LogRing, KeepsTheInterfaceContractWithoutCounting)
{
    // The logger is not reference counted: the fixture owns it and deletes it, so the check must
    // not expect its lifetime to follow AddRef and Release.
    yoreltest::ExpectInterfaceContract(m_pLogger, {IID_YOSDebug}, yoreltest::Counting::NotCounted);
}

TEST_F(LogRing, AnotherProcessReadsTheRecordAtThePublishedOffsets)
{
    const std::string suffix = "-" + std::to_string(::geteuid());
    EXPECT_EQ(RingName().substr(RingName().size() - suffix.size()), suffix) << "one ring per user";

    // The sixteen hexadecimal digits differ from one another, so a pointer cut to 32 bits or
    // stored with its halves exchanged could not pass the comparison below.
    const void* object = reinterpret_cast<const void*>(uintptr_t(0x1234567890ABCDEFull));
    const int64_t before = NowMilliseconds();
    // The C locale of this process cannot convert these characters: the record is UTF-8 all the same.
    EXPECT_EQ(m_pLogger->LogFormat("layout_test.cpp", 4242, "LayoutFunction", 1, YOS_LOG_FLAG_SHARED, 0xFF112233,
                                   object, L"value %d and %ls", 42, L"wide \u00fc\u00f1\u00ee \u20ac"),
              1);
    const int64_t after = NowMilliseconds();

    const RingSnapshot ring = ReadLogRing();
    ASSERT_TRUE(ring.opened);
    EXPECT_EQ(ring.mode, 0600u);
    EXPECT_EQ(ring.owner, ::geteuid());
    // The sum is 52,953,344 bytes: address word, header, then 65536 records of 808 bytes. Sizes
    // and version are written as literals here, so a changed layout constant fails this test
    // instead of changing the expectation along with it.
    EXPECT_EQ(ring.objectSize, 4u + 252u + 65536u * 808u);
    EXPECT_EQ(ring.addressWord, 0u);
    EXPECT_EQ(ring.version, 0x20001u);
    EXPECT_EQ(ring.headerSize, 252u);
    EXPECT_EQ(ring.writeIndex, 1u);
    // Taking a snapshot does not consume records: the read index stays at 0 and the record remains
    // unread.
    EXPECT_EQ(ring.readIndex, 0u);
    EXPECT_EQ(ring.eventSignalled, 1) << "the first record signals the reader";
    ASSERT_EQ(ring.unread.size(), 1u);
    const yoreltest::RawRecord& r = ring.unread[0];
    EXPECT_EQ(r.file, "layout_test.cpp");
    EXPECT_EQ(r.function, "LayoutFunction");
    EXPECT_EQ(r.line, 4242);
    EXPECT_EQ(r.level, 1);
    EXPECT_EQ(r.reserved, 0);
    EXPECT_EQ(r.processId, ::getpid());
    EXPECT_EQ(r.threadId, ::gettid());
    EXPECT_GE(r.timeStamp, before);
    EXPECT_LE(r.timeStamp, after);
    EXPECT_EQ(r.colour, 0xFF112233u);
    EXPECT_EQ(r.object, 0x1234567890ABCDEFull);
    // The three accented letters take two bytes each and the euro sign three, so this also shows
    // that the wide argument was encoded and not narrowed byte by byte.
    EXPECT_EQ(r.text, "value 42 and wide \xC3\xBC\xC3\xB1\xC3\xAE \xE2\x82\xAC");
}

TEST_F(LogRing, NamesAndTextsAreCutAsTheRecordPrescribes)
{
    // The name fields hold 128 bytes. A name of 127 leaves room for the NUL, one of 128 fills the
    // field exactly, and one of 200 loses its last 72 bytes.
    const std::string name127(127, 'f');
    const std::string name128(128, 'g');
    const std::string name200(200, 'h');
    // The flag value 2 is bit 1, without which a call writes nothing to the ring.
    m_pLogger->Log(name127.c_str(), 1, name128.c_str(), 0, 2, 0, nullptr, "names");
    m_pLogger->Log(name200.c_str(), 1, "", 0, 2, 0, nullptr, "long file");
    RingSnapshot ring = ReadLogRing();
    ASSERT_EQ(ring.unread.size(), 2u);
    EXPECT_EQ(ring.unread[0].file, name127);
    EXPECT_TRUE(ring.unread[0].fileTerminated);
    EXPECT_EQ(ring.unread[0].function, name128);
    EXPECT_FALSE(ring.unread[0].functionTerminated) << "128 bytes fill the field without a NUL";
    EXPECT_EQ(ring.unread[1].file, name200.substr(0, 128));

    struct TextCase
    {
        const char* title;
        std::string text;
        std::string stored;
    };
    const std::string twoByte = "\xC3\xA9"; // é
    // The text field keeps at most 511 bytes and a NUL. With 510 letters the two-byte character
    // would need bytes 511 and 512, so it is dropped whole and 510 bytes remain; with 509 letters
    // it ends exactly at 511 and stays. Line breaks are removed at the end of the text but kept
    // inside it.
    const TextCase texts[] = {
        {"600 bytes keep the first 511", std::string(600, 'x'), std::string(511, 'x')},
        {"trailing CR LF go", "line\r\n", "line"},
        {"only line feeds leave nothing", "\n\n\n", ""},
        {"inner line breaks stay", "mid\r\nline\n", "mid\r\nline"},
        {"a character across byte 511 is left out", std::string(510, 'a') + twoByte, std::string(510, 'a')},
        {"a character ending at byte 511 stays", std::string(509, 'a') + twoByte, std::string(509, 'a') + twoByte},
    };
    for (const TextCase& c : texts)
        m_pLogger->Log("cuts.cpp", 1, "TextCut", 0, 2, 0, nullptr, c.text.c_str());
    ring = ReadLogRing();
    const std::vector<std::string> stored = yoreltest::TextsFrom(ring, "TextCut");
    ASSERT_EQ(stored.size(), sizeof(texts) / sizeof(texts[0]));
    for (size_t i = 0; i < stored.size(); ++i)
    {
        EXPECT_EQ(stored[i], texts[i].stored) << texts[i].title;
        // The snapshot still contains the two records from the name checks above, as nothing has
        // read them out of the ring, so the first text case is at index 2.
        EXPECT_TRUE(ring.unread[2 + i].textTerminated) << texts[i].title;
    }
}

// Records land in slots that held the longest record there is: every byte
// of the new one is its own, zero after each name and text, as a record
// cleared and then filled would be.
TEST_F(LogRing, ARecordOverwritesEveryByteOfItsSlot)
{
    // Longer than the name and text fields, so the junk fills them as far as a record allows. Any
    // byte that a later, shorter record fails to write would show up as a J.
    const std::string junk(600, 'J');
    const void* allOnes = reinterpret_cast<const void*>(~uintptr_t(0));
    // One record for each slot of the ring, so whichever slots the cases land in have held junk
    // before.
    for (uint32_t i = 0; i < YOS_LOG_RECORD_COUNT; ++i)
        m_pLogger->Log(junk.c_str(), -1, junk.c_str(), 7, YOS_LOG_FLAG_SHARED, 0xFFFFFFFFu, allOnes, junk.c_str());
    std::vector<YOS_LOG_RECORD> records(4096);
    // Empties the ring without waiting, at most 4096 records per call, until a call returns 0.
    // Otherwise leftover junk would come back ahead of the cases and spoil the count checked
    // below.
    while (m_pLogger->GetRecords(records.data(), uint32_t(records.size()), nullptr, nullptr, 0) > 0)
    {
    }

    struct RecordCase
    {
        const char* file;
        const char* function;
        int32_t line;
        int32_t level;
        uint32_t colour;
        uintptr_t object;
        const char* text;
        std::string stored;
    };
    const std::string name127(127, 'f');
    const std::string name128(128, 'g');
    const std::string long600(600, 'x');
    // The cases cover text with trailing spaces, which are kept, null and empty names and texts,
    // which leave zero bytes, and fields filled to their limit. In the last one the invalid byte
    // FF becomes the three bytes of U+FFFD. Its literals are split because a hexadecimal escape
    // takes in as many hex digits as follow, so an adjoining b would become part of the number.
    const RecordCase cases[] = {
        {"LinuxUSBIO.cpp", "LogTraffic", 47, 0, 0, 0x5000, "Rx: 81 12 34 56 78 9A BC 00 ", "Rx: 81 12 34 56 78 9A BC 00 "},
        {"LinuxUSBIO.cpp", "LogTraffic", 47, 0, 0, 0x5000, "Tx: 0A ", "Tx: 0A "},
        {"LinuxUSBIO.cpp", "LogTraffic", 47, 0, 0, 0x5000, "Rx: ", "Rx: "},
        {"a.cpp", "F", 1, 2, 0xFF00FF00u, 0, nullptr, ""},
        {"a.cpp", "F", 1, 1, 0, 0, "", ""},
        {nullptr, nullptr, 0, 0, 0, 0, "no names", "no names"},
        {name127.c_str(), name128.c_str(), 9, 0, 0, 0, "names", "names"},
        {"a.cpp", "F", 1, 0, 0, 0, "line\r\n", "line"},
        {"a.cpp", "F", 1, 0, 0, 0, long600.c_str(), std::string(511, 'x')},
        {"a.cpp", "F", 1, 0, 0, 0, "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
    };
    const int64_t before = NowMilliseconds();
    for (const RecordCase& c : cases)
        m_pLogger->Log(c.file, c.line, c.function, c.level, YOS_LOG_FLAG_SHARED, c.colour,
                       reinterpret_cast<const void*>(c.object), c.text);
    const int64_t after = NowMilliseconds();
    const uint32_t count = sizeof(cases) / sizeof(cases[0]);
    // A timeout of 0 is enough: the records were written by this same thread before the call.
    ASSERT_EQ(m_pLogger->GetRecords(records.data(), uint32_t(records.size()), nullptr, nullptr, 0), count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const RecordCase& c = cases[i];
        const YOS_LOG_RECORD& got = records[i];
        EXPECT_GE(got.timeStamp, before) << i;
        EXPECT_LE(got.timeStamp, after) << i;
        YOS_LOG_RECORD expected;
        // The comparison below covers the raw bytes of the whole structure, so the expected record
        // must start as zeros, including its reserved field and whatever follows the end of a name
        // or text.
        std::memset(&expected, 0, sizeof(expected));
        if (c.file != nullptr)
            std::memcpy(expected.file, c.file, std::min<size_t>(std::strlen(c.file), 128));
        if (c.function != nullptr)
            std::memcpy(expected.function, c.function, std::min<size_t>(std::strlen(c.function), 128));
        expected.line = c.line;
        expected.level = c.level;
        expected.processId = ::getpid();
        expected.threadId = ::gettid();
        // The exact stamp cannot be predicted. Its range was checked above, so it is copied to
        // keep it from counting as a difference.
        expected.timeStamp = got.timeStamp;
        expected.colour = c.colour;
        expected.object = c.object;
        std::memcpy(expected.text, c.stored.data(), c.stored.size());
        const uint8_t* a = reinterpret_cast<const uint8_t*>(&got);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&expected);
        // The result is the offset of the first differing byte, or the size of the record if the
        // two are equal. On a failure the offset leads straight to the field that was not written
        // properly.
        const size_t differs = size_t(std::mismatch(a, a + sizeof(expected), b).first - a);
        EXPECT_EQ(differs, sizeof(expected)) << "case " << i << ": first differing byte at offset " << differs;
    }
}

TEST_F(LogRing, FormatsAreFormattedOnlyWithAPercentAndCappedAt1024Characters)
{
    const std::string tooLong = "<< LOGGER ERROR - Formatted string too long >>";
    const std::wstring wide1100(1100, L'w');
    // The limit applies to text without a percent sign too: 1023 characters pass and are then cut
    // to 511 bytes, while 1024 are replaced by the error text. In both cases the call still
    // returns 1.
    const std::wstring literal1024(1024, L'y');
    const std::wstring literal1023(1023, L'y');
    // These 600 characters are below the limit of 1024 although they take 1200 bytes in UTF-8,
    // which shows that the limit counts characters and not bytes.
    const std::wstring accents(600, L'\u00e9');
    auto log = [&](const wchar_t* format, auto... args) {
        return m_pLogger->LogFormat("formats.cpp", 1, "Format", 0, 2, 0, nullptr, format, args...);
    };
    EXPECT_EQ(log(L"no percent here"), 1);
    // The percent sign sends this text through formatting, which turns the doubled sign into one.
    EXPECT_EQ(log(L"100%% sure"), 1);
    EXPECT_EQ(log(L"%ls", wide1100.c_str()), 1);
    EXPECT_EQ(log(literal1024.c_str()), 1);
    EXPECT_EQ(log(literal1023.c_str()), 1);
    EXPECT_EQ(log(accents.c_str()), 1);
    const RingSnapshot ring = ReadLogRing();
    EXPECT_EQ(yoreltest::TextsFrom(ring, "Format"),
              std::vector<std::string>({"no percent here", "100% sure", tooLong, tooLong, std::string(511, 'y'),
                                        [] {
                                            std::string s;
                                            // 255 characters of two bytes make 510 bytes. A 256th
                                            // would end at byte 512, past the 511 that fit, so it
                                            // is left out whole.
                                            for (int i = 0; i < 255; ++i)
                                                s += "\xC3\xA9";
                                            return s;
                                        }()}));
}

TEST_F(LogRing, TextIsFormattedTheSameInEveryLocaleAndStoredAsUTF8)
{
    const std::string e = "\xC3\xA9";          // é
    const std::string replaced = "\xEF\xBF\xBD"; // U+FFFD
    struct Case
    {
        const char* title;
        // The cases differ in the number and types of their variadic arguments, so each one wraps
        // its whole call in a function instead of listing arguments as data.
        std::function<YOSBOOL(YOSDebugImpl*)> log;
        std::string stored;
    };
    // In the replacement cases each byte that belongs to no valid sequence becomes one U+FFFD: the
    // overlong C0 AF gives two, the surrogate ED A0 80 gives three, and a lone lead byte at the
    // end gives one.
    const Case cases[] = {
        {"a non-ASCII path in a narrow argument",
         [](YOSDebugImpl* l) {
             // In a wide format, %s takes narrow text that the standard library converts by the
             // current locale, and the C locale has no conversion for the bytes of é. The logger
             // therefore has to decode the argument as UTF-8 whatever the locale is.
             return l->LogFormat("f.cpp", 1, "Locale", 2, 2, 0, nullptr,
                                 L"Failed to open/create the FIFO '%s' - check permissions!",
                                 "/home/caf\xC3\xA9/.yorel/bus:x");
         },
         "Failed to open/create the FIFO '/home/caf" + e + "/.yorel/bus:x' - check permissions!"},
        {"bytes that are no UTF-8 in a narrow argument",
         [](YOSDebugImpl* l) { return l->LogFormat("f.cpp", 1, "Locale", 2, 2, 0, nullptr, L"[%s]", "caf\xE9.txt"); },
         "[caf" + replaced + ".txt]"},
        {"a cut sequence at the end of a narrow argument",
         [](YOSDebugImpl* l) { return l->LogFormat("f.cpp", 1, "Locale", 2, 2, 0, nullptr, L"%s|", "ab\xC3"); },
         "ab" + replaced + "|"},
        {"wide and narrow text side by side",
         [](YOSDebugImpl* l) {
             return l->LogFormat("f.cpp", 1, "Locale", 2, 2, 0, nullptr, L"%ls and %s", L"wide \u00e9",
                                 "narrow \xC3\xA9");
         },
         "wide " + e + " and narrow " + e},
        {"numbers, widths and precisions",
         [](YOSDebugImpl* l) {
             // The * widths take their own int argument ahead of the value: 4 and 7 give 7 padded
             // to four places, 3 and x give x padded on the right. The cast is needed because %lc
             // reads a wint_t.
             return l->LogFormat("f.cpp", 1, "Locale", 2, 2, 0, nullptr, L"%d|%5.2f|%x|%-4s|%.3s|%c|%lc|%%|%*d|%-*s|",
                                 -42, 3.14159, 255u, "ab", "abcdef", 'z', static_cast<wint_t>(L'\u00e9'), 4, 7, 3,
                                 "x");
         },
         "-42| 3.14|ff|ab  |abc|z|" + e + "|%|   7|x  |"},
        {"long and size arguments",
         [](YOSDebugImpl* l) {
             // Each value shows whether its length modifier is respected: -9000000000 needs more
             // than 32 bits, 4000000000 is beyond a signed int, and %hd reduces 70000 to 70000 -
             // 65536 = 4464.
             return l->LogFormat("f.cpp", 1, "Locale", 2, 2, 0, nullptr, L"%lld %zu %lu %hd", -9000000000LL,
                                 size_t(18), 4000000000UL, 70000);
         },
         "-9000000000 18 4000000000 4464"},
        {"a precision counts characters of narrow text",
         [](YOSDebugImpl* l) {
             // Counted in bytes, a precision of 2 would keep one é and a width of 4 would add two
             // spaces. Counted in characters, two é remain and three spaces are added.
             return l->LogFormat("f.cpp", 1, "Locale", 2, 2, 0, nullptr, L"%.2s|%4s", "\xC3\xA9\xC3\xA9\xC3\xA9",
                                 "\xC3\xA9");
         },
         e + e + "|   " + e},
        {"a narrow text logged as it is",
         [](YOSDebugImpl* l) { return l->Log("f.cpp", 1, "Locale", 2, 2, 0, nullptr, "bad \xE9 byte\xC3"); },
         "bad " + replaced + " byte" + replaced},
        {"an overlong form and a surrogate",
         [](YOSDebugImpl* l) { return l->Log("f.cpp", 1, "Locale", 2, 2, 0, nullptr, "<\xC0\xAF|\xED\xA0\x80>"); },
         "<" + replaced + replaced + "|" + replaced + replaced + replaced + ">"},
    };
    const size_t count = sizeof(cases) / sizeof(cases[0]);
    // The returned pointer refers to storage that a later setlocale call may change, so the name
    // is copied before the loop switches locales.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* const locales[] = {"C", "C.UTF-8"};
    for (const char* locale : locales)
    {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        for (const Case& c : cases)
            EXPECT_EQ(c.log(m_pLogger), 1) << locale << ": " << c.title;
    }
    // The locale belongs to the whole process, so it is put back before other tests run.
    std::setlocale(LC_ALL, saved.c_str());
    const std::vector<std::string> stored = yoreltest::TextsFrom(ReadLogRing(), "Locale");
    ASSERT_EQ(stored.size(), 2 * count);
    // Texts lie in the order they were logged, one block per locale. With nine cases, the first
    // text of the second locale is at index 1 * 9 + 0 = 9.
    for (size_t l = 0; l < 2; ++l)
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(stored[l * count + i], cases[i].stored) << locales[l] << ": " << cases[i].title;
}

TEST_F(LogRing, CallsWithoutFlagBit1WriteNothingAndSucceed)
{
    // Bit 1 is clear in all four values; 0xFFFFFFFD has every other bit set, so no other flag can
    // stand in for it. A skipped call still returns 1, the same as a written one.
    for (uint32_t flags : {0u, 1u, 4u, 0xFFFFFFFDu})
    {
        EXPECT_EQ(m_pLogger->LogFormat("flags.cpp", 1, "Flags", 2, flags, 0, nullptr, L"skipped %d", 1), 1);
        EXPECT_EQ(m_pLogger->Log("flags.cpp", 1, "Flags", 2, flags, 0, nullptr, "skipped"), 1);
    }
    EXPECT_EQ(m_pLogger->Log("flags.cpp", 1, "Flags", 2, 0xFFFFFFFFu, 0, nullptr, "written"), 1);
    const RingSnapshot ring = ReadLogRing();
    // The eight skipped calls must not have taken a slot either: the index counts just the one
    // written record.
    EXPECT_EQ(ring.writeIndex, 1u);
    EXPECT_EQ(yoreltest::TextsFrom(ring, "Flags"), std::vector<std::string>({"written"}));
}

TEST_F(LogRing, AtMost65535RecordsWaitForTheReader)
{
    // 65546 records are written and 65535 may wait, so the first 11 are given up. Numbering starts
    // at 0, which makes record 11 the oldest one left.
    const uint32_t total = 65536 + 10;
    for (uint32_t i = 0; i < total; ++i)
        m_pLogger->LogFormat("flood.cpp", 1, "Flood", 0, 2, 0, nullptr, L"record %u", i);
    // Copies one record at most, as the oldest is the one this test looks at.
    const RingSnapshot ring = ReadLogRing(1);
    EXPECT_EQ(ring.writeIndex, total);
    EXPECT_EQ(ring.writeIndex - ring.readIndex, 65535u);
    ASSERT_EQ(ring.unread.size(), 1u);
    EXPECT_EQ(ring.unread[0].text, "record 11") << "the oldest records were given up";
}

TEST_F(LogRing, AReaderInAnotherProcessTakesTheRecordsAndResetsTheEvent)
{
    for (int i = 0; i < 3; ++i)
        m_pLogger->LogFormat("reader.cpp", 1, "Reader", 0, 2, 0, nullptr, L"record %d", i);
    const int status = InChild([] {
        // The reader is destroyed when the body returns, before the parent takes its snapshot, so
        // the ring also has to outlive a process that opened and closed it.
        YOSDebugImpl reader; // opens the ring this test process made
        if (!reader.IsOpen())
            return 10;
        YOS_LOG_RECORD records[10];
        // Starting at 99 shows that the call fills in both values. They come back as the indexes
        // before the records were taken, 0 and 3, not as the position after the read.
        uint32_t read = 99, written = 99;
        if (reader.GetRecords(records, 10, &read, &written, 5000) != 3)
            return 11;
        if (read != 0 || written != 3 || std::string(records[2].text) != "record 2")
            return 12;
        if (reader.GetRecords(records, 10, &read, &written, 100) != 0)
            return 13; // the emptied ring's event is reset: the wait runs out
        return 0;
    });
    EXPECT_EQ(status, 0);
    const RingSnapshot ring = ReadLogRing();
    EXPECT_EQ(ring.readIndex, 3u);
    EXPECT_EQ(ring.eventSignalled, 0);
    EXPECT_TRUE(ring.unread.empty());
}

TEST_F(LogRing, AWaitingReaderWakesWhenARecordArrives)
{
    // Forked by hand and not through InChild, which would wait for the child before the parent
    // could log. The order in which the two run does not matter: a record written before the
    // reader starts waiting leaves the event signalled.
    const pid_t child = ::fork();
    if (child == 0)
    {
        YOSDebugImpl reader;
        YOS_LOG_RECORD record;
        uint32_t read = 0, written = 0;
        // The long timeout allows for a slow machine; the call returns as soon as the record is
        // there.
        const uint32_t copied = reader.GetRecords(&record, 1, &read, &written, 60000);
        ::_exit(copied == 1 && std::string(record.text) == "wake up" ? 0 : 1);
    }
    m_pLogger->Log("reader.cpp", 1, "Reader", 0, 2, 0, nullptr, "wake up");
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status has a meaning only if the child ended normally, so that is established
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(LogRing, AWriterThatDiedHoldingTheMutexCostsNothing)
{
    const int status = InChild([] {
        const int fd = ::shm_open(RingName().c_str(), O_RDWR, 0);
        void* mapped = ::mmap(nullptr, YOS_LOG_OBJECT_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        // Builds a mutex object on the block inside the shared ring, so this lock is the one the
        // parent's logger uses. The block's offset counts from the header, hence the 4 for the
        // address word.
        cMutex mutex(static_cast<uint8_t*>(mapped) + 4 + YOSLogHeader::kMutexBlock);
        return mutex.Lock(1000) ? 0 : 1; // and end without unlocking
    });
    ASSERT_EQ(status, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_pLogger->Log("dead.cpp", 1, "AfterDeath", 0, 2, 0, nullptr, "still logging"), 1);
    // Nothing on standard error means that the logger got the lock and did not report a timeout.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(yoreltest::TextsFrom(ReadLogRing(), "AfterDeath"), std::vector<std::string>({"still logging"}));
}

TEST_F(LogRing, AFatalSignalIsLoggedAndStillEndsTheProcess)
{
    // Writing to address 16, in the unmapped first page, raises a segmentation fault, and volatile
    // keeps the compiler from dropping the write. The child inherits the signal handlers along
    // with the parent's logger and the shared ring, so the parent can read what it logged.
    const int status = InChild([] {
        *reinterpret_cast<volatile int*>(uintptr_t(16)) = 1;
        return 0;
    });
    // The handler must not swallow the signal: the parent has to see a death by SIGSEGV and not an
    // exit status.
    EXPECT_EQ(status, -SIGSEGV);
    const RingSnapshot ring = ReadLogRing();
    EXPECT_EQ(yoreltest::TextsFrom(ring, "SignalHandler"),
              std::vector<std::string>({"Signal 11 (invalid memory reference) received", "Address: 0x10",
                                        "Reason: address not mapped to object"}));
    const std::vector<std::string> registers = yoreltest::TextsFrom(ring, "DumpContext");
    // Sixteen general registers, then the instruction pointer at index 16 and the flags at 17. The
    // names are those of x86-64, so the test depends on that architecture.
    ASSERT_EQ(registers.size(), 18u);
    EXPECT_EQ(registers[0].substr(0, 9), "   RAX : ");
    EXPECT_EQ(registers[16].substr(0, 9), "   RIP : ");
    EXPECT_EQ(registers[16].size(), 9u + 16u) << "64-bit registers as 16 hexadecimal digits";
    EXPECT_EQ(registers[17].substr(0, 9), " Flags : ");
    // The contents of the stack vary from run to run, so the test asks just for some output.
    EXPECT_FALSE(yoreltest::TextsFrom(ring, "DumpStack").empty());
    for (const yoreltest::RawRecord& record : ring.unread)
        EXPECT_EQ(record.level, 2);
}

TEST_F(LogRing, AFatalSignalWhileTheRingIsHeldWritesToStandardErrorWithoutWaitingPerLine)
{
    // Another process of the user holds the ring's lock all along.
    const int fd = ::shm_open(RingName().c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    void* mapped = ::mmap(nullptr, YOS_LOG_OBJECT_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    cMutex held(static_cast<uint8_t*>(mapped) + 4 + YOSLogHeader::kMutexBlock);
    ASSERT_TRUE(held.Lock(1000));
    // HOME has to be set, as a std::string cannot be built from a null pointer.
    const std::string errorsPath = std::string(std::getenv("HOME")) + "/crash-errors";
    // The child's standard error goes to a file because the child dies in the middle of writing;
    // the parent reads the file once it has ended.
    const int status = InChild([&] {
        const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(errors, STDERR_FILENO);
        *reinterpret_cast<volatile int*>(uintptr_t(16)) = 1;
        return 0;
    });
    // Released only after InChild has waited for the child, so the lock was out of the child's
    // reach during the whole crash.
    held.Unlock();
    ::munmap(mapped, YOS_LOG_OBJECT_SIZE);
    EXPECT_EQ(status, -SIGSEGV);

    std::ostringstream read;
    read << std::ifstream(errorsPath).rdbuf();
    const std::string errors = read.str();
    size_t timeouts = 0;
    for (size_t at = errors.find("Timeout acquiring log mutex!"); at != std::string::npos;
         at = errors.find("Timeout acquiring log mutex!", at + 1))
        ++timeouts;
    // The crash report has many lines. Waiting for the lock again on each would hold up the dying
    // process for one timeout per line, so after the first timeout the rest must go straight to
    // standard error.
    EXPECT_EQ(timeouts, 1u) << "the lock is waited for once\n" << errors;
    for (const char* line : {"Signal 11 (invalid memory reference) received\n", "Address: 0x10\n",
                             "Reason: address not mapped to object\n", "   RIP : ", " Flags : "})
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
    // The report went to standard error instead of the ring, not to both.
    EXPECT_TRUE(yoreltest::TextsFrom(ReadLogRing(), "SignalHandler").empty());
}

TEST(GlibLevels, FatalAndRecursionBitsAreMaskedFirst)
{
    struct Case
    {
        uint32_t glib;
        int32_t level;
    };
    // G_LOG_LEVEL_ERROR with the fatal flag is 4 | 2 = 6; without the two flag bits it is 4 again
    // and maps to 2. Warning and critical together match no single level and fall to 0.
    const Case cases[] = {{G_LOG_LEVEL_WARNING, 2},
                          {G_LOG_LEVEL_CRITICAL, 2},
                          {G_LOG_LEVEL_ERROR, 2},
                          {G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL, 2},
                          {G_LOG_LEVEL_WARNING | G_LOG_FLAG_RECURSION, 2},
                          {G_LOG_LEVEL_MESSAGE, 0},
                          {G_LOG_LEVEL_INFO, 0},
                          {G_LOG_LEVEL_DEBUG, 0},
                          {G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(YOSGlibLogLevel(c.glib), c.level) << c.glib;
}

TEST_F(LogRing, GlibMessagesOfTheSuitesDomainsAreLogged)
{
    // g_warning uses the domain this file was compiled with. It has none, so the stored text
    // starts with the colon.
    g_warning("careful %d", 7);
    g_log("Gtk", G_LOG_LEVEL_WARNING, "%s", "na\xC3\xAFve");
    g_log("GLib", G_LOG_LEVEL_MESSAGE, "note");
    // GLib's default handler prints a message of a foreign domain to standard error. Capturing it
    // just keeps the test output quiet; the proof is that the ring holds three texts and not four.
    testing::internal::CaptureStderr();
    g_log("SomebodyElse", G_LOG_LEVEL_MESSAGE, "not ours");
    testing::internal::GetCapturedStderr();
    const RingSnapshot ring = ReadLogRing();
    ASSERT_EQ(yoreltest::TextsFrom(ring, "GlibLogFunc"),
              std::vector<std::string>({": careful 7", "Gtk: na\xC3\xAFve", "GLib: note"}));
    EXPECT_EQ(ring.unread[0].level, 2);
    EXPECT_EQ(ring.unread[1].level, 2);
    EXPECT_EQ(ring.unread[2].level, 0);
}

TEST(LogRingOpening, ARingOfAnotherMajorVersionIsRefused)
{
    // Declared before the logger and so destroyed after it: the object keeps its name for as long
    // as the logger exists.
    HandMadeRing foreign(YOS_LOG_OBJECT_SIZE);
    foreign.SetWord(YOSLogHeader::kHeaderSize, 252);
    foreign.SetWord(YOSLogHeader::kVersion, 0x30000);
    testing::internal::CaptureStderr();
    YOSDebugImpl logger;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "YOSDebugImpl::Initialize - Incompatible version of the logger is already running\n");
    EXPECT_FALSE(logger.IsOpen());
    // A logger without a ring still reports success, so callers need not handle this state. The
    // write index below shows that the foreign ring was left untouched.
    EXPECT_EQ(logger.LogFormat("v.cpp", 1, "Version", 0, 2, 0, nullptr, L"nothing"), 1);
    EXPECT_EQ(foreign.Word(YOSLogHeader::kWriteIndex), 0u);
}

TEST(LogRingOpening, ARingWhoseCreatorDiedBeforePublishingIsMadeAgain)
{
    // Two moments at which a creator can die: before it gave the object a size, and after sizing
    // but before storing a version. Nobody holds a lock on the object in either case.
    for (const size_t size : {size_t(0), YOS_LOG_OBJECT_SIZE})
    {
        SCOPED_TRACE(size);
        HandMadeRing dead(size);
        testing::internal::CaptureStderr();
        YOSDebugImpl logger;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "cSharedMemory::cSharedMemory - shared memory object '" +
                                                              RingName() + "' was never set up: made again\n");
        ASSERT_TRUE(logger.IsOpen());
        EXPECT_EQ(logger.Log("again.cpp", 1, "Again", 0, 2, 0, nullptr, "in the new ring"), 1);
        // The snapshot opens the ring by name, so it sees the new object and not the dead one that
        // is still mapped here.
        const RingSnapshot ring = ReadLogRing();
        EXPECT_EQ(ring.version, YOS_LOG_VERSION);
        EXPECT_EQ(ring.mode, 0600u);
        EXPECT_EQ(yoreltest::TextsFrom(ring, "Again"), std::vector<std::string>{"in the new ring"});
    }
}

TEST(LogRingOpening, ARingWhoseCreatorIsStillSettingItUpIsLeftAlone)
{
    // A flock belongs to the open file description. The logger opens the object by itself and gets
    // another description, so this lock stands in its way even though both are in one process.
    HandMadeRing unpublished(YOS_LOG_OBJECT_SIZE);
    // A creator that lives holds its lock until the version is out.
    ASSERT_EQ(::flock(unpublished.Descriptor(), LOCK_EX), 0);
    testing::internal::CaptureStderr();
    YOSDebugImpl logger;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "YOSDebugImpl::Initialize - The shared log was not set up in time\n");
    EXPECT_FALSE(logger.IsOpen());
    EXPECT_EQ(unpublished.Word(YOSLogHeader::kVersion), 0u) << "the creator's object is untouched";
}

TEST(LogRingOpening, ProcessesFindingADeadRingAtOnceShareOneNewRing)
{
    constexpr int kProcesses = 4;
    HandMadeRing dead(YOS_LOG_OBJECT_SIZE);
    // The first pipe carries one answer byte from each child to the parent; the second holds the
    // children back until the parent has read the ring.
    int logged[2];
    int go[2];
    ASSERT_EQ(::pipe(logged), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i)
    {
        // The children start from the same dead ring with no order among them, so several may try
        // to replace it at once. If two made rings of their own, some texts would be absent from
        // the one that keeps the name.
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::close(go[1]);
            ::close(logged[0]);
            // One of them says that the ring is made again.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDERR_FILENO);
            YOSDebugImpl logger;
            const std::string text = "process " + std::to_string(i);
            const char done = logger.Log("share.cpp", 1, "Share", 0, 2, 0, nullptr, text.c_str()) != 0 &&
                                      logger.IsOpen()
                                  ? 'y'
                                  : 'n';
            (void)!::write(logged[1], &done, 1);
            // Nothing is ever written to this pipe. The read returns when the last write end is
            // closed, which is why each child closes its own copy first and the parent closes the
            // remaining one after its snapshot.
            char wait = 0;
            (void)!::read(go[0], &wait, 1); // the creator's ring lives until the parent has read it
            ::_exit(0);
        }
        children.push_back(child);
    }
    std::string answers;
    for (int i = 0; i < kProcesses; ++i)
    {
        char done = 0;
        ASSERT_EQ(::read(logged[0], &done, 1), 1);
        answers.push_back(done);
    }
    ::close(logged[1]);
    ::close(go[0]);
    EXPECT_EQ(answers, std::string(kProcesses, 'y'));
    std::vector<std::string> texts = yoreltest::TextsFrom(ReadLogRing(), "Share");
    // The order of the records depends on scheduling, so they are sorted before the comparison.
    // The expected list is written out for four processes and has to change together with
    // kProcesses.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"process 0", "process 1", "process 2", "process 3"}));
    ::close(go[1]);
    for (const pid_t child : children)
        ::waitpid(child, nullptr, 0);
    ::close(logged[0]);
}

TEST(LogRingOpening, AnOpenerWaitsForTheCreatorToFinish)
{
    // No lock is held here, so to the logger this object looks like the empty dead ring of the
    // test above, except that it is completed in about 100 ms. That must stay below the time a
    // logger waits before it makes a ring again.
    HandMadeRing ring(0);
    std::thread creator([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ring.Size(YOS_LOG_OBJECT_SIZE);
        ring.SetWord(YOSLogHeader::kHeaderSize, YOSLogHeader::kSize);
        cMutex(ring.Header() + YOSLogHeader::kMutexBlock).InitInfo();
        cEvent(ring.Header() + YOSLogHeader::kEventBlock).InitInfo(true, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The version comes last because it publishes the ring. The release order makes the size,
        // mutex and event written above visible to a process that reads the version with acquire
        // order.
        __atomic_store_n(reinterpret_cast<uint32_t*>(ring.Header()), YOS_LOG_VERSION, __ATOMIC_RELEASE);
    });
    YOSDebugImpl logger;
    // Joined before the first assertion, because an ASSERT that fails leaves the function, and
    // destroying a thread that is still joinable ends the whole program.
    creator.join();
    ASSERT_TRUE(logger.IsOpen());
    EXPECT_EQ(logger.Log("late.cpp", 1, "Late", 0, 2, 0, nullptr, "after the creator"), 1);
    // Read through the creator's own mapping, so the logger really used this object and did not
    // make another.
    EXPECT_EQ(ring.Word(YOSLogHeader::kWriteIndex), 1u);
}

TEST(LogRingOpening, ARingOwnedByAnotherUserIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the object to another user";
    // Size, header size and version are all acceptable, which leaves the owner as the one reason
    // to refuse the ring.
    HandMadeRing planted(YOS_LOG_OBJECT_SIZE);
    planted.SetWord(YOSLogHeader::kHeaderSize, 252);
    planted.SetWord(YOSLogHeader::kVersion, YOS_LOG_VERSION);
    ASSERT_EQ(::fchown(planted.Descriptor(), 4242, 4242), 0);
    testing::internal::CaptureStderr();
    YOSDebugImpl logger;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to open shared memory object '" + RingName() + "'\n");
    EXPECT_FALSE(logger.IsOpen());
}
