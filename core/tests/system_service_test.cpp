// The system service: locale, OS facts, time, byte order and rows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "YDKPtr.h"
#include "YOSObject.h"
#include "YDKPlatform.h"
#include "YOSSystemImpl.h"
#include "YOSZipFileIOImpl.h"
#include "YorelTestSupport.h"

namespace
{
std::string Fixture(const char* name)
{
    // The path is only joined, never checked, so a name such as "missing" still gives a usable
    // path to a file that isn't there.
    return yoreltest::SourceDir() + "/core/tests/data/release/" + name;
}

// Runs Initialize with LANG set (or unset) and answers the chosen locale.
std::wstring LocaleWith(const char* lang, YOSBOOL* automatic = nullptr)
{
    // LANG belongs to the whole process and stays changed when this helper returns, so the caller
    // has to save and restore it.
    if (lang == nullptr)
        ::unsetenv("LANG");
    else
        ::setenv("LANG", lang, 1);
    // Each call builds its own service after LANG is set, so no locale chosen for an earlier case
    // can carry over into this one.
    YOSSystemImpl* system = new YOSSystemImpl();
    system->Initialize(L"");
    YOSString* locale = nullptr;
    EXPECT_TRUE(system->GetLocale(&locale));
    // The characters are copied into a std::wstring because the buffer belongs to the YOSString,
    // which is released next.
    const std::wstring text = locale != nullptr ? locale->GetBuffer() : L"";
    if (locale != nullptr)
        locale->Release();
    if (automatic != nullptr)
        *automatic = system->IsLocaleAutomatic();
    // Uninitialize pairs with the Initialize above and comes before the last Release; the
    // automatic flag has to be read before it.
    system->Uninitialize();
    system->Release();
    return text;
}
} // namespace

TEST(SystemService, LocaleComesFromLang)
{
    struct Case
    {
        // A null pointer means that LANG is unset, which is a different case from a LANG that is
        // set but holds no text.
        const char* lang;
        std::wstring locale;
    };
    // The expected locale is in lower case and has lost its encoding and modifier:
    // "pt_BR.UTF-8@euro" gives "pt_br". Both Norwegian forms, nb and nn, map to "no_no", and a
    // LANG that names no locale falls back to "en_us".
    const Case cases[] = {
        {"de_DE.UTF-8", L"de_de"},
        {"en_US", L"en_us"},
        {"nb_NO.UTF-8", L"no_no"},
        {"nn_NO", L"no_no"},
        {"sr_RS@latin", L"sr_rs"},
        {"pt_BR.UTF-8@euro", L"pt_br"},
        {nullptr, L"en_us"},
        {"", L"en_us"},
    };
    const char* saved = std::getenv("LANG");
    // The text is copied because setenv may invalidate the pointer that getenv returned. After the
    // loop, saved is only compared with null, to tell an unset LANG from a set one.
    const std::string restore = saved != nullptr ? saved : "";
    for (const Case& c : cases)
    {
        // A null char pointer must not reach the trace message, so the unset case gets a text of
        // its own.
        SCOPED_TRACE(c.lang != nullptr ? c.lang : "(unset)");
        YOSBOOL automatic = 0;
        EXPECT_EQ(LocaleWith(c.lang, &automatic), c.locale);
        EXPECT_TRUE(automatic) << "no stored choice";
    }
    if (saved != nullptr)
        ::setenv("LANG", restore.c_str(), 1);
    else
        ::unsetenv("LANG");
}

// The first character that is not a letter is kept and the text ends before the second. In
// "sr_rs@latin" the underscore is the first and '@' the second, which leaves "sr_rs". In "_a_b"
// the leading underscore already counts as the first, so the cut falls before the next one and
// leaves "_a".
TEST(SystemService, LocaleTextIsCutAtItsSecondNonLetter)
{
    EXPECT_EQ(YOSTrimLocale(L"sr_rs@latin"), L"sr_rs");
    EXPECT_EQ(YOSTrimLocale(L"en_us"), L"en_us");
    EXPECT_EQ(YOSTrimLocale(L"c"), L"c");
    EXPECT_EQ(YOSTrimLocale(L"_a_b"), L"_a");
}

// A locale needs an underscore with text on both sides of it. The three calls leave out the
// underscore, the language and the country in turn, and each is refused. The check works on a
// service that was never initialized.
TEST(SystemService, SetLocaleChecksItsText)
{
    YOSSystemImpl* system = new YOSSystemImpl();
    EXPECT_FALSE(system->SetLocale(L"english")) << "no underscore";
    EXPECT_FALSE(system->SetLocale(L"_us"));
    EXPECT_FALSE(system->SetLocale(L"en_"));
    system->Release();
}

TEST(SystemService, OSVersionFromReleaseFiles)
{
    struct Case
    {
        // In these three members a null means that no such release file is given for the row.
        const char* lsb;
        const char* fedora;
        const char* suse;
        uint32_t major;
        uint32_t minor;
    };
    const Case cases[] = {
        {"lsb-release", nullptr, nullptr, 12, 4},
        {nullptr, "fedora-release", nullptr, 17, 0},
        {nullptr, nullptr, "SuSE-release", 12, 1},
        // A later file overrides an earlier one; the Fedora line keeps minor.
        {"lsb-release", "fedora-release", nullptr, 17, 4},
        {"lsb-garbled", nullptr, nullptr, 0, 0},
        {"lsb-release", "fedora-short", nullptr, 0, 4},
        {nullptr, nullptr, nullptr, 0, 0},
        {"missing", "missing", "missing", 0, 0},
    };
    // One service handles all rows, so GetOSVersion must not carry numbers over from the row
    // before: "lsb-garbled" expects 0.0 right after a row that gave 17.4.
    YOSSystemImpl* system = new YOSSystemImpl();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.lsb ? c.lsb : "-") + " " + (c.fedora ? c.fedora : "-") + " " +
                     (c.suse ? c.suse : "-"));
        // The paths are named locals, so the pointers handed to SetReleaseFiles stay valid until
        // GetOSVersion has run.
        const std::string lsb = c.lsb ? Fixture(c.lsb) : "";
        const std::string fedora = c.fedora ? Fixture(c.fedora) : "";
        const std::string suse = c.suse ? Fixture(c.suse) : "";
        system->SetReleaseFiles(lsb.c_str(), fedora.c_str(), suse.c_str());
        // Major and minor are overridden separately. With "lsb-release" and "fedora-release" the
        // first file gives 12.4 and the second replaces only the major number, giving 17.4. With
        // "fedora-short" the major number drops to 0 while the 4 stays.
        const YOS_OS_VERSION version = system->GetOSVersion();
        EXPECT_EQ(version.major, c.major);
        EXPECT_EQ(version.minor, c.minor);
        EXPECT_EQ(version.reserved1, 0u);
        EXPECT_EQ(version.reserved2, 0u);
    }
    system->Release();
}

TEST(SystemService, FactsAndByteOrder)
{
    YOSSystemImpl* system = new YOSSystemImpl();
    // The conversions below expect a little-endian host: the big-endian calls reverse the bytes
    // and the little-endian calls return their input unchanged.
    EXPECT_EQ(system->GetByteOrder(), 1);
    EXPECT_EQ(system->GetPathSeparator(), L'/');
    EXPECT_EQ(system->GetPlatformFlags(), 0x200000u);
    EXPECT_EQ(system->GetProcessId(), static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(system->IsAdministrator(), ::geteuid() == 0 ? 1 : 0);
    struct utsname name = {};
    ::uname(&name);
    // Only the machine name "x86_64" counts as 64-bit here, so on a machine with another name the
    // expected answer is 0.
    EXPECT_EQ(system->Is64BitOS(), std::string(name.machine) == "x86_64" ? 1 : 0);
    EXPECT_EQ(system->HostToBigEndianU32(0x01020304u), 0x04030201u);
    EXPECT_EQ(system->BigEndianToHost32(0x04030201), 0x01020304);
    EXPECT_EQ(system->HostToBigEndianU16(0x0102), 0x0201);
    EXPECT_EQ(system->BigEndianToHost16(static_cast<int16_t>(0x0201)), 0x0102);
    EXPECT_EQ(system->HostToLittleEndianU32(0x01020304u), 0x01020304u);
    EXPECT_EQ(system->LittleEndianToHostU16(0xBEEF), 0xBEEF);

    const uint8_t rows[6] = {1, 2, 3, 4, 5, 6};
    uint8_t out[6] = {};
    // The sizes are 3 bytes per row and 2 rows. Bytes are reversed within a row and the rows keep
    // their order, so 1 2 3 | 4 5 6 becomes 3 2 1 | 6 5 4.
    system->MirrorRows(out, rows, 3, 2);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    uint8_t inPlace[6] = {1, 2, 3, 4, 5, 6};
    // Source and destination may be the same buffer. A plain forward copy would overwrite bytes it
    // still has to read and turn 1 2 3 into 3 2 3.
    system->MirrorRows(inPlace, inPlace, 3, 2);
    EXPECT_EQ(std::vector<uint8_t>(inPlace, inPlace + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    // With 2 bytes per row and 3 rows each pair is swapped, as a big-endian conversion of 16-bit
    // values needs on this host.
    system->ConvertRows(out, rows, 2, 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{2, 1, 4, 3, 6, 5}));
    // The rows are already little-endian, so they are copied as they are. The buffer still holds
    // the swapped pairs from the call before, so the check shows that the copy took place.
    system->ConvertRowsLittleEndian(out, rows, 3, 2);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    system->Release();
}

TEST(SystemService, TimeRoundTripsThroughLocalTime)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    YOSSystemImpl* system = new YOSSystemImpl();
    // The hour is right only because TZ was set to UTC and tzset called first. The value lies 165
    // days before 1970 plus 73060 seconds: 165 * 86400 - 14182940 = 73060, which is 20 h 17 min 40
    // s. Times before 1970 must therefore round down to the earlier day.
    const YOS_SYSTEM_TIME moon = system->ConvertTime(-14182940); // 1969-07-20 20:17:40
    EXPECT_EQ(moon.year, 1969);
    EXPECT_EQ(moon.month, 7);
    EXPECT_EQ(moon.day, 20);
    EXPECT_EQ(moon.dayOfWeek, 0) << "a Sunday";
    EXPECT_EQ(moon.hour, 20);
    EXPECT_EQ(moon.minute, 17);
    EXPECT_EQ(moon.second, 40);
    EXPECT_EQ(moon.milliseconds, 0);
    YOS_SYSTEM_TIME noise = moon;
    // A weekday that contradicts the date must not shift the result, and 999 milliseconds must not
    // round the second up.
    noise.dayOfWeek = 5;
    noise.milliseconds = 999;
    EXPECT_EQ(system->MakeTime(&noise), -14182940) << "day of week and milliseconds are ignored";

    const YOS_SYSTEM_TIME now = system->GetLocalTime();
    EXPECT_GE(now.year, 2024);
    EXPECT_LT(now.milliseconds, 1000);
    const uint32_t start = system->GetTickCount();
    EXPECT_LT(start, 5000u) << "counts from construction";
    // The wait polls until the count has moved on by 20, so a clock that stands still fails the
    // test instead of hanging it, as long as WaitFor gives up in time.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return system->GetTickCount() >= start + 20; }));
    system->Release();
    ::unsetenv("TZ");
    ::tzset();
}

TEST(SystemService, BusyCountAndShutdownOnce)
{
    YOSSystemImpl* system = new YOSSystemImpl();
    EXPECT_TRUE(system->IsIdle());
    // BeginBusy and EndBusy work as a pair: the service is idle again once the one begin has been
    // matched.
    EXPECT_TRUE(system->BeginBusy());
    EXPECT_FALSE(system->IsIdle());
    system->EndBusy();
    EXPECT_TRUE(system->IsIdle());

    struct Seen
    {
        int calls = 0;
        uint32_t code = 0;
    } seen;
    // A lambda without captures converts to a plain function pointer, so its state has to travel
    // through the data pointer. That pointer refers to seen, which lives on the stack beyond the
    // service's Release.
    system->SetCallback(
        [](void* data, uint32_t kind, void* record) -> uint32_t {
            Seen* s = static_cast<Seen*>(data);
            ++s->calls;
            // The record is read as a YOS_CALLBACK_EVENT only for kind 0; for another kind the
            // cast would not be justified.
            if (kind == 0)
                s->code = static_cast<YOS_CALLBACK_EVENT*>(record)->code;
            return 1;
        },
        &seen);
    EXPECT_FALSE(system->IsShuttingDown());
    EXPECT_EQ(system->Shutdown(0), 1);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.code, YOS_CALLBACK_SHUTDOWN);
    EXPECT_TRUE(system->IsShuttingDown());
    // The repeated call still answers 1, but the callback must not run again, so the count stays
    // at 1.
    EXPECT_EQ(system->Shutdown(0), 1) << "a second shutdown does nothing";
    EXPECT_EQ(seen.calls, 1);
    // By now seen.calls is 1, so comparing it with 7 gives 0, and 0 is also the answer expected
    // from RunOnMainThread after the shutdown.
    EXPECT_EQ(system->RunOnMainThread([](void* argument) -> YOSBOOL { return *static_cast<int*>(argument) == 7; },
                                      &seen.calls) == 0,
              true);
    system->Release();
}

TEST(SystemService, StoredLocaleCountsOnlyWhenTheCoreArchiveHasIt)
{
    // HOME must be set, because a std::string cannot be built from null. The folder must not yet
    // hold the archive written below, or the expectation "no archive" fails.
    const std::string app = std::string(std::getenv("HOME")) + "/locale-app/";
    ::mkdir(app.c_str(), 0755);
    const std::wstring wideApp = YDKFromUTF8(app.c_str());
    EXPECT_FALSE(YOSCoreArchiveHasLocale(wideApp, L"fr_fr")) << "no resources folder";
    ::mkdir((app + "resources").c_str(), 0755);
    EXPECT_FALSE(YOSCoreArchiveHasLocale(wideApp, L"fr_fr")) << "no archive";

    YOSZipFileIO* zip = new YOSZipFileIOImpl();
    ASSERT_TRUE(zip->Open(YDKFromUTF8((app + "resources/yos_oem.yrf").c_str()).c_str(), 6));
    // The locale stands in square brackets in the entry's name. With only the plain entry and the
    // fr_fr one in the archive, fr_fr is found and de_de is not.
    for (const wchar_t* entry : {L"resource.xml", L"resource[fr_fr].xml"})
    {
        ASSERT_TRUE(zip->OpenEntry(entry));
        uint32_t n = 0;
        // The text "<RESOURCE/>" is 11 bytes long, written without its terminator.
        ASSERT_TRUE(zip->Write("<RESOURCE/>", 1, 11, &n));
        ASSERT_TRUE(zip->CloseEntry());
    }
    // A zip file's directory stands at its end, so the archive has to be closed before the lookup
    // can read it.
    ASSERT_TRUE(zip->Close());
    zip->Release();
    EXPECT_TRUE(YOSCoreArchiveHasLocale(wideApp, L"fr_fr"));
    EXPECT_FALSE(YOSCoreArchiveHasLocale(wideApp, L"de_de"));
}
