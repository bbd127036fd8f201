// The classroom manager in a process of its own, for its fuzz target and
// bench: a core with the shared settings in a folder of HOME, the manager
// with the servers asked for, and fakes of the vote model's class and
// students (a name, a code and students of consecutive rows whose
// attendance is kept in memory).
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YNDManagerProbeImpl.h"
#include "YOSCore.h"
#include "YTDNetworkDeviceManager.h"
#include "YVMManager.h"

namespace ndfake
{
// Stands up a classroom manager in one process, over classes and students that exist only in
// memory. A class makes its students in its constructor and holds a reference on each until it is
// destroyed. Strings and lists come from the global object factory, so those getters fail while it
// is null. StartManager keeps a fixed order: folders and environment, core, bound services,
// settings, and the manager last. ProbeOf then gives the inspecting view of that manager.
inline YOSBOOL Text(const std::wstring& text, YOSString** out)
{
    *out = nullptr;
    // `out` was nulled first, so without a factory the caller gets 0 and a null pointer, not a
    // stale one.
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), out) && *out != nullptr;
}

// A student: the row id and a name; one attendance value for every day.
class FakeStudent final : public YDKCounted<YVMStudent>
{
public:
    // `first` is copied into a std::wstring, so a temporary's c_str() is enough, but it must not
    // be null.
    FakeStudent(int32_t id, const wchar_t* first) : m_id(id), m_first(first) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVMStudent>(this, id, out);
    }
    int32_t GetID() override { return m_id; }
    YOSBOOL GetStudentID(int32_t* out) override
    {
        *out = m_id;
        return 1;
    }
    // Accepted and dropped: after SetStudentID(9) the student of row 3 still reports 3 from both
    // id getters.
    YOSBOOL SetStudentID(int32_t) override { return 1; }
    YOSBOOL IsHidden() override { return 0; }
    YOSBOOL GetFirstName(YOSString** out) override { return Text(m_first, out); }
    YOSBOOL GetMiddleName(YOSString** out) override { return Text(L"", out); }
    YOSBOOL GetLastName(YOSString** out) override { return Text(L"Fuzz", out); }
    YOSBOOL GetGender(int32_t* out) override
    {
        *out = 0;
        return 1;
    }
    // Returns 0 and leaves the record unwritten, so the caller has to check the result before
    // reading it.
    YOSBOOL GetBirthdate(YOS_SYSTEM_TIME*) override { return 0; }
    YOSBOOL GetAddress(YOSString** out) override { return Text(L"", out); }
    YOSBOOL GetCity(YOSString** out) override { return Text(L"", out); }
    YOSBOOL GetState(YOSString** out) override { return Text(L"", out); }
    YOSBOOL GetZipcode(YOSString** out) override { return Text(L"", out); }
    YOSBOOL GetCountry(YOSString** out) override { return Text(L"", out); }
    // The setters from here on report success but store nothing; the names stay those of the
    // constructor.
    YOSBOOL SetFirstName(const wchar_t*) override { return 1; }
    YOSBOOL SetMiddleName(const wchar_t*) override { return 1; }
    YOSBOOL SetLastName(const wchar_t*) override { return 1; }
    YOSBOOL SetGender(int32_t) override { return 1; }
    YOSBOOL SetBirthdate(const YOS_SYSTEM_TIME&) override { return 1; }
    YOSBOOL SetAddress(const wchar_t*) override { return 1; }
    YOSBOOL SetCity(const wchar_t*) override { return 1; }
    YOSBOOL SetState(const wchar_t*) override { return 1; }
    YOSBOOL SetZipcode(const wchar_t*) override { return 1; }
    YOSBOOL SetCountry(const wchar_t*) override { return 1; }
    // The day and the class are ignored: a 2 set for one day in one class is read back for every
    // day and class, until the next call replaces it.
    YOSBOOL SetAttendance(const YOS_SYSTEM_TIME&, YVMClass*, int32_t value) override
    {
        m_attendance = value;
        return 1;
    }
    YOSBOOL GetAttendance(const YOS_SYSTEM_TIME&, YVMClass*, int32_t* out) override
    {
        *out = m_attendance;
        return 1;
    }
    // These four return 0 without touching `out`, so the result has to be checked before the
    // pointer is used.
    YOSBOOL GetAttendanceDates(YVMClass*, YOSList**) override { return 0; }
    YOSBOOL GetClasses(YOSList**) override { return 0; }
    YOSBOOL GetSessions(YOSList**) override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource**) override { return 0; }

private:
    const int32_t m_id;
    const std::wstring m_first;
    // Atomic because it is written and read without a lock; a student never marked reads 0, with
    // success.
    std::atomic<int32_t> m_attendance{0};
};

// A class with a name, a code and its students.
class FakeClass final : public YDKCounted<YVMClass>
{
public:
    // Students of rows first .. first + count - 1, named by their row.
    FakeClass(int32_t id, const wchar_t* name, const wchar_t* code, bool hidden, int32_t first, int32_t count)
        : m_id(id), m_name(name), m_code(code), m_bHidden(hidden)
    {
        // first 5 and count 3 give rows 5, 6 and 7, named "5", "6" and "7"; a count of 0 or less
        // gives an empty class. The sum first + count has to fit in int32_t.
        for (int32_t row = first; row < first + count; ++row)
            m_students.emplace_back(new FakeStudent(row, std::to_wstring(row).c_str()));
    }
    ~FakeClass() override
    {
        // Gives up only the class's own reference. A student held elsewhere outlives the class,
        // which works because it keeps no pointer back to it.
        for (YVMStudent* student : m_students)
            student->Release();
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVMClass>(this, id, out);
    }
    int32_t GetID() override { return m_id; }
    YOSBOOL GetName(YOSString** out) override { return Text(m_name, out); }
    YOSBOOL SetName(const wchar_t*) override { return 1; }
    // The code given to the constructor is what the model calls the password.
    YOSBOOL GetPassword(YOSString** out) override { return Text(m_code, out); }
    YOSBOOL SetPassword(const wchar_t*) override { return 1; }
    YOSBOOL IsHidden() override { return m_bHidden ? 1 : 0; }
    // Refusing to add or remove keeps m_students as the constructor made it, which is why
    // GetStudents can walk it without a lock.
    YOSBOOL AddStudent(YVMStudent*) override { return 0; }
    YOSBOOL RemoveStudent(YVMStudent*) override { return 0; }
    YOSBOOL GetStudents(YOSList** out) override
    {
        *out = nullptr;
        // Each call makes a new list, so changing it does not alter the class. A class without
        // students gives an empty list and 1, not a failure.
        if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
            return 0;
        for (YVMStudent* student : m_students)
            (*out)->AddTail(student);
        return 1;
    }
    YOSBOOL GetAttendanceDates(YOSList**) override { return 0; }
    YOSBOOL CreateSessionNow(const wchar_t*, int32_t, YVMSession**) override { return 0; }
    YOSBOOL CreateSession(const wchar_t*, int32_t, YOS_SYSTEM_TIME, YVMSession**) override { return 0; }
    YOSBOOL GetSession(int32_t, YVMSession**) override { return 0; }
    YOSBOOL GetSessions(YOSList**, int32_t) override { return 0; }
    YOSBOOL DeleteSession(YVMSession*) override { return 0; }
    YOSBOOL SetHandsetID(YVMStudent*, int32_t) override { return 0; }
    YOSBOOL GetHandsetID(YVMStudent*, int32_t*) override { return 0; }
    YOSBOOL CompleteHandsetIDs(int32_t*) override { return 0; }
    YOSBOOL GetScore(float*, float*) override { return 0; }
    YOSBOOL GetStudentScore(YVMStudent*, float*, float*) override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource**) override { return 0; }

private:
    const int32_t m_id;
    const std::wstring m_name;
    const std::wstring m_code;
    const bool m_bHidden;
    std::vector<YVMStudent*> m_students;
};

// Starts a core of this process with its shared settings beside `home`, and
// a manager whose servers of the kinds in `servers` (bit 0 TCP, bit 1
// WebSocket) listen on 127.0.0.1 on free ports; null when any step fails.
inline YTDNetworkDeviceManager* StartManager(const std::string& home, unsigned servers, YOSCore** started = nullptr)
{
    // mkdir makes one level at a time: `home` has to exist, and the parent comes before "global".
    // The results are not looked at, so folders left by an earlier run do not stop the start.
    const std::string installation = home + "/installation";
    ::mkdir(installation.c_str(), 0755);
    ::mkdir((installation + "/global").c_str(), 0755);
    ::setenv("YOREL_APPLICATION_DIR", installation.c_str(), 1);
    YOSCore* core = CreateCore(1);
    // Handed out before the checks, so the caller also has the core when a later step returns
    // null; the pointer is null itself when no core was made.
    if (started != nullptr)
        *started = core;
    if (core == nullptr || !core->StartServices())
        return nullptr;
    YOSRoot* root = core->GetRoot();
    const bool bound = YDKBindCoreServices(root, nullptr);
    // Released before `bound` is tested, so the root's reference is dropped on success and on
    // failure alike.
    root->Release();
    if (!bound)
        return nullptr;
    // Written before the manager is constructed, so that it starts with these values. With
    // `servers` 2 the first start flag is 0 and the web one is 1; 0 starts neither, and higher
    // bits are ignored. The first value that cannot be written ends the start.
    YDKRegistryKey settings(2, YOS_REGISTRY_ROOT_SYSTEM, L"YND");
    if (!settings.SetString(L"BindAddress", L"127.0.0.1") || !settings.SetInt(L"NetworkServicesPort", 0) ||
        !settings.SetInt(L"NetworkWebServicesPort", 0) ||
        !settings.SetInt(L"StartNetworkServices", (servers & 1) != 0 ? 1 : 0) ||
        !settings.SetInt(L"StartNetworkWebServices", (servers & 2) != 0 ? 1 : 0))
        return nullptr;
    YNDEnableManagerProbe();
    return new YTDNetworkDeviceManager();
}

// Null for a null manager or one that refuses the interface. The cast from void* relies on the id
// asked for, so the two have to change together.
inline YNDNetworkDeviceManagerProbe* ProbeOf(YTDNetworkDeviceManager* manager)
{
    void* view = nullptr;
    return manager != nullptr && manager->QueryInterface(IID_YNDNetworkDeviceManagerProbe, &view)
               ? static_cast<YNDNetworkDeviceManagerProbe*>(view)
               : nullptr;
}
} // namespace ndfake
