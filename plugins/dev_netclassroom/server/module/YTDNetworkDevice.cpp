/*
 * Takes one device from its first management message to its teardown. A teacher goes straight to a
 * tablet; a student device gets the class list, and its choice is claimed on the thread that
 * delivers the message, while attendance, vote device, answer and tablet follow as queued work.
 * The vote device is made before the answer is sent and attached after it. Queued work holds the
 * device weakly, and the two end flags, set under the locks that guard the vote device and the
 * tablet, stop late work from putting new ones in place after the teardown.
 */
#include "YTDNetworkDevice.h"

#include "YNDAsideThreads.h"

#include <system_error>
#include <thread>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YHDHub.h"
#include "YMPManagementMessages.h"
#include "YNDGlobals.h"
#include "YNDLoginGuard.h"
#include "YNDTabletDeviceImpl.h"
#include "YNDVoteDeviceImpl.h"
#include "YOSSystem.h"
#include "YTDNetworkDeviceManager.h"
#include "YVMManager.h"
#include "yvm/YVMVoteViewFactory.h"

using namespace boost::placeholders;

namespace
{
// Codes for a refused choice: the first when the id matches no listed student, the second when the
// manager reports the student as taken.
constexpr uint16_t kInvalidStudent = 0x410;
constexpr uint16_t kStudentInUse = 0x411;

std::string Narrow(const wchar_t* text)
{
    return text != nullptr ? YDKToUTF8(text) : std::string();
}

// A name from the vote view wins, even an empty one. Otherwise first and last name are joined and
// a missing part is skipped: "Ann" and "Lee" give "Ann Lee", and "Lee" alone gets no leading
// space.
std::string DisplayName(YVMStudent* student)
{
    YDKPtr<YOSString> name;
    if (!YNDGlobal().voteView.IsNull() && YNDGlobal().voteView->GetStudentDisplayName(student, &name) &&
        !name.IsNull())
        return Narrow(name->GetBuffer());
    std::string joined;
    for (auto part : {&YVMStudent::GetFirstName, &YVMStudent::GetLastName})
    {
        YDKPtr<YOSString> text;
        if ((student->*part)(&text) && !text.IsNull() && !text->IsEmpty())
            joined += (joined.empty() ? "" : " ") + Narrow(text->GetBuffer());
    }
    return joined;
}
} // namespace

YTDNetworkDevice::YTDNetworkDevice(YTDNetworkDeviceManager* manager, const YMPProtocolPtr& protocol,
                                   const std::wstring& name, uint32_t number, bool teacher, YVMClass* classObject,
                                   const std::vector<YDKPtr<YVMStudent>>& students)
    : m_pManager(manager), m_protocol(protocol), m_name(name), m_nNumber(number), m_bTeacher(teacher),
      m_class(classObject), m_students(students)
{
}

// Also covers a device that was never shut down, so tablet and claim are let go here as well. A
// message arriving meanwhile finds the slot's weak pointer expired and does not enter the ending
// object.
YTDNetworkDevice::~YTDNetworkDevice()
{
    EndTablet();
    if (m_pManager != nullptr)
        m_pManager->ReleaseStudentOf(m_nStudentID);
    m_messageSlot.disconnect();
    m_protocol->Close();
}

void YTDNetworkDevice::Start()
{
    // The protocol keeps the slot and this object keeps the protocol, so a strong pointer in the
    // slot would keep both alive through each other. shared_from_this needs an owning shared_ptr,
    // which is why this is not done in the constructor.
    boost::weak_ptr<YTDNetworkDevice> self = shared_from_this();
    m_messageSlot = m_protocol->ConnectMessageReceived(
        YMP_PROTOCOL_MANAGEMENT, [self](YMPProtocolPtr protocol, YMPMessagePtr message) {
            if (YTDNetworkDevicePtr device = self.lock())
                device->OnMessageAvailable(protocol, message);
        });
    if (m_bTeacher)
    {
        const wchar_t* teacher = YDKGetModuleString(L"STR_TEACHER");
        CreateTabletDevice(teacher != nullptr ? teacher : L"Teacher", -1);
    }
    else
        SendClassroom();
}

bool YTDNetworkDevice::SendClassroom()
{
    // With no students nothing is sent, and a choice that comes anyway matches nobody and is
    // answered with kInvalidStudent.
    if (m_students.empty() || m_class.IsNull())
        return false;
    YDKPtr<YOSString> name;
    const std::string className = m_class->GetName(&name) && !name.IsNull() ? Narrow(name->GetBuffer()) : "";
    auto message = boost::make_shared<YMPClassroomMessage>(className.data(), className.size(), m_class->GetID(),
                                                           static_cast<char>(m_class->IsHidden() ? 1 : 0));
    // The id travels as plain decimal text, 7 as "7", the same form OnStudentMessage compares the
    // choice with.
    for (const YDKPtr<YVMStudent>& student : m_students)
        message->AddStudent(DisplayName(student), std::to_string(student->GetID()));
    message->SortStudents();
    return m_protocol->Send(YMP_PROTOCOL_MANAGEMENT, message);
}

void YTDNetworkDevice::OnMessageAvailable(YMPProtocolPtr, YMPMessagePtr message)
{
    if (!message)
        return;
    // This runs inside the protocol's signal, so an exception that got out would reach the code
    // that delivers the messages.
    try
    {
        if (message->GetMessageType() == YMP_MSG_APP_STATE)
        {
            auto state = boost::dynamic_pointer_cast<YMPAppStateMsg>(message);
            if (!state)
                return;
            // Kept even while there is no tablet; one that exists already is told right away.
            m_nAppState = static_cast<int16_t>(state->GetAppState());
            YND_LOG(YOS_LOG_TRACE, YND_COLOUR_STATE, nullptr, L"Application state: %ls\n",
                    m_nAppState == 0 ? L"Foreground" : L"Background");
            if (boost::shared_ptr<YNDTabletDeviceImpl> tablet = GetTabletDevice())
                tablet->SetAppState(m_nAppState);
        }
        else if (message->GetMessageType() == YMP_MSG_STUDENT)
            OnStudentMessage(message);
    }
    catch (const std::exception& error)
    {
        YND_LOG(YOS_LOG_ERROR, 0, nullptr, L"OnMessageAvailable: exception: %hs", error.what());
    }
}

// Works in two stages: the claim is settled here, before any slow work, and the rest becomes one
// job that carries the result with it and sends the answer.
void YTDNetworkDevice::OnStudentMessage(const YMPMessagePtr& message)
{
    // A device shut down claims no student again.
    if (m_bShutDown)
        return;
    auto choice = boost::dynamic_pointer_cast<YMPStudentMessage>(message);
    YMPStudentElementPtr element = choice ? choice->GetStudent() : YMPStudentElementPtr();
    const std::string id = element ? element->GetStudentID() : std::string();
    YDKPtr<YVMStudent> found;
    // Only the exact decimal form matches: no sign, padding or leading zero.
    for (const YDKPtr<YVMStudent>& student : m_students)
        if (!id.empty() && std::to_string(student->GetID()) == id)
        {
            found = student;
            break;
        }
    // Stands when nothing matched, which includes a message without a student element. With
    // students 7 and 12 listed, "7" goes on to the claim while "07" and "9" end with this code.
    uint16_t code = kInvalidStudent;
    YDKPtr<YVMStudent> claimed;
    if (!found.IsNull())
    {
        typedef YTDNetworkDeviceManager::StudentChange Change;
        // Only kClaimed leads to an attendance mark. A result other than kTaken or kShutDown still
        // answers YND_CODE_OK and gets new devices, but attendance is left alone.
        const Change changed = m_pManager->ChangeStudentID(found->GetID(), m_nStudentID, m_bShutDown);
        if (changed == Change::kShutDown)
            return;
        code = changed == Change::kTaken ? kStudentInUse : YND_CODE_OK;
        if (changed == Change::kClaimed)
            claimed = found;
    }
    // Copied after the claim, because a later choice or Shutdown may change the member before the
    // job runs; the job must use the student of its own choice.
    const int32_t row = m_nStudentID;
    const std::wstring name =
        code == YND_CODE_OK && element ? YDKFromUTF8(element->GetStudentName().c_str()) : std::wstring();
    // The rest waits for the disk (the gradebook's attendance, the vote
    // device's record): it runs on the login worker, whose jobs keep the
    // order of the choices, so that no other connection of this server
    // waits behind it.
    boost::weak_ptr<YTDNetworkDevice> self = shared_from_this();
    // The job has its own references to class and protocol, so it can use both even when the
    // device object has gone by then.
    YDKPtr<YVMClass> classObject = m_class;
    const YMPProtocolPtr protocol = m_protocol;
    YTDNetworkDeviceManager* manager = m_pManager;
    auto answer = [self, manager, claimed, classObject, protocol, code, row, name]() {
        try
        {
            if (!claimed.IsNull() && !g_oSystem.IsNull())
            {
                const YOS_SYSTEM_TIME today = g_oSystem->GetLocalTime();
                int32_t value = YVM_ATTENDANCE_NONE;
                // Only a missing or blank entry becomes present; a mark already set for today
                // stays as it is.
                if (!claimed->GetAttendance(today, classObject, &value) || value == YVM_ATTENDANCE_NONE)
                    claimed->SetAttendance(today, classObject, YVM_ATTENDANCE_PRESENT);
            }
            // A refused choice leaves this empty, so the job sends the answer and makes neither
            // vote device nor tablet.
            YTDNetworkDevicePtr device = code == YND_CODE_OK ? self.lock() : YTDNetworkDevicePtr();
            // Listening before the answer goes, so that nothing the device
            // sends once it has the answer is missed.
            boost::shared_ptr<YNDVoteDeviceImpl> vote = device ? device->CreateVoteDevice(row) : nullptr;
            protocol->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPStudentAckMessage>(
                                                        YMPErrorCode::FromCategory(static_cast<int16_t>(code))));
            if (!device)
                return;
            // The attach stores the vote device's record: behind the answers
            // of the devices that chose meanwhile. A later choice of this
            // device disconnects it first, so the attach then does nothing.
            if (vote && !manager->PostLoginWork([vote] { vote->Attach(); }, true))
                vote->Attach();
            // Shutdown may have run on another thread since the job began. This check only spares
            // a useless post; the one that decides is made under the tablet lock on the GTK
            // thread.
            if (!device->m_bShutDown)
                device->CreateTabletDevice(name, row);
        }
        catch (const std::exception& error)
        {
            YND_LOG(YOS_LOG_ERROR, 0, nullptr, L"OnStudentMessage: exception: %hs", error.what());
        }
    };
    // If the worker does not take the job, it runs here: the device still gets its answer, and
    // this thread bears the wait.
    if (!m_pManager->PostLoginWork(answer))
        answer();
}

// Swaps the vote device in two locked steps, with Disconnect and Create between them outside the
// lock, so that Shutdown need not wait for either.
boost::shared_ptr<YNDVoteDeviceImpl> YTDNetworkDevice::CreateVoteDevice(int32_t voterId)
{
    boost::shared_ptr<YNDVoteDeviceImpl> old;
    {
        std::lock_guard<std::mutex> guard(m_voteLock);
        if (m_bShutDown)
            return nullptr;
        old.swap(m_voteDevice);
    }
    // The old handset ends before its successor is made, so that the two do not overlap on this
    // connection.
    if (old)
        old->Disconnect();
    // Not attached yet: the caller attaches it once the answer is sent.
    boost::shared_ptr<YNDVoteDeviceImpl> vote = YNDVoteDeviceImpl::Create(
        voterId, m_protocol, m_pManager->GetVoterStore(), YNDGlobal().voteFactory.Get(), false);
    std::lock_guard<std::mutex> guard(m_voteLock);
    // A Shutdown between the two locked steps found m_voteDevice empty and could not end the new
    // device, so it has to be ended here.
    if (m_bShutDown)
    {
        if (vote)
            vote->Disconnect();
        return nullptr;
    }
    // May be null when the vote layer made no device; the caller then skips the attach but still
    // answers and makes the tablet.
    m_voteDevice = vote;
    return vote;
}

namespace
{
// Dropping a tablet waits for the event host, which may be waiting for the
// GTK thread: on a thread of its own, that nobody waits for.
void StopTabletAside(const boost::shared_ptr<YNDTabletDeviceImpl>& tablet)
{
    // The copy in the lambda keeps the tablet alive until Stop returns, even if the device has
    // gone by then.
    YNDRunAside([tablet]() { tablet->Stop(); });
}
} // namespace

// True means only that the work was posted. The tablet comes later, or not at all if the device
// has gone or EndTablet has run by then.
bool YTDNetworkDevice::CreateTabletDevice(const std::wstring& name, int32_t studentId)
{
    // The tablet device system waits for the GTK thread while it makes or
    // drops a tablet, so it is called there, never from this I/O thread
    // under the manager's lock.
    boost::weak_ptr<YTDNetworkDevice> self = shared_from_this();
    const bool posted = m_pManager != nullptr && m_pManager->PostToGtkThread([self, name, studentId]() {
        // Held until the lambda ends, so the raw pointer passed to Start stays valid throughout
        // that call.
        YTDNetworkDevicePtr device = self.lock();
        if (!device)
            return;
        boost::shared_ptr<YNDTabletDeviceImpl> old;
        auto tablet = boost::make_shared<YNDTabletDeviceImpl>(device->m_protocol);
        {
            std::lock_guard<std::mutex> guard(device->m_tabletLock);
            if (device->m_bTabletEnded)
                return;
            old = device->m_tablet;
            // In place before it is started, so an EndTablet that comes during Start finds this
            // tablet and stops it.
            device->m_tablet = tablet;
        }
        if (old)
            StopTabletAside(old);
        tablet->Start(device.get(), name, studentId);
    });
    if (!posted)
        YND_LOG(YOS_LOG_ERROR, 0, nullptr, L"No GTK thread to reach: the device is no tablet of the suite");
    return posted;
}

boost::shared_ptr<YNDTabletDeviceImpl> YTDNetworkDevice::GetTabletDevice()
{
    std::lock_guard<std::mutex> guard(m_tabletLock);
    return m_tablet;
}

// The flag is set under the lock the GTK job takes before it places a tablet: either the tablet is
// found here, or the job sees the flag and places none. A second call, from the destructor after
// Shutdown, finds nothing left to stop.
void YTDNetworkDevice::EndTablet()
{
    boost::shared_ptr<YNDTabletDeviceImpl> tablet;
    {
        std::lock_guard<std::mutex> guard(m_tabletLock);
        m_bTabletEnded = true;
        tablet.swap(m_tablet);
    }
    if (!tablet)
        return;
    StopTabletAside(tablet);
}

bool YTDNetworkDevice::CreateHubDevice(YHDHub* hub)
{
    YHDHubFactory* factory = YNDGlobal().hubFactory.Get();
    if (factory == nullptr)
        return false;
    // Released before the new one is requested, so a null hub or a failed creation leaves no hub
    // device. Without a factory the method has already returned and the current one stays.
    m_hubDevice.Release();
    YDKPtr<YHDDevice> device;
    if (hub != nullptr &&
        factory->CreateDeviceFromPackage(hub, YND_NETWORK_PRODUCT_ID, m_nNumber, nullptr, &device) && !device.IsNull())
        m_hubDevice = device;
    return !m_hubDevice.IsNull();
}

void YTDNetworkDevice::Shutdown()
{
    boost::shared_ptr<YNDVoteDeviceImpl> vote;
    {
        // Setting the flag and taking the vote device under one lock leaves CreateVoteDevice no
        // gap: its device is either taken here or given up there. Disconnect follows once the lock
        // is free.
        std::lock_guard<std::mutex> guard(m_voteLock);
        m_bShutDown = true;
        vote.swap(m_voteDevice);
    }
    EndTablet();
    if (vote)
        vote->Disconnect();
    vote.reset();
    // The claim goes with the listing: a choice still being stored may hold
    // this object a while longer.
    if (m_pManager != nullptr)
        m_pManager->ReleaseStudentOf(m_nStudentID);
    m_hubDevice.Release();
}

void YTDNetworkDevice::SendShutdown(uint16_t code)
{
    // Only tells the device; ending its part in the suite is left to Shutdown. The cast keeps
    // codes up to 0x7FFF unchanged, so 0x411 arrives as 0x411.
    m_protocol->Send(YMP_PROTOCOL_MANAGEMENT,
                     boost::make_shared<YMPShutdownMsg>(YMPErrorCode::FromCategory(static_cast<int16_t>(code))));
}
