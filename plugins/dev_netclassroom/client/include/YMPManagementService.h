// The device end of the management protocol: a program joins a classroom
// server through it as a teacher's or a student's device. Made only by
// YMPServiceFactory::CreateManagementService (YMPServiceFactory.h).
//
// Every report (connection status, granted role, class list events) reaches
// the program on its main thread through the process-wide main-thread
// executor, never under the service's lock.
//
// Calling order: set the handlers and the device information, Connect;
// status 0 and the role follow; a student handles classroom event 0 by
// reading GetClassroom and selecting one student; Disconnect to leave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/system/error_code.hpp>

#include "YMPClassroom.h"

class YMPVoteService;
class YMPTabletService;

// The base of the client services (management, vote, tablet).
class YMPService
{
public:
    // Reserved; does nothing in every service.
    virtual void Reserved() {}
    virtual ~YMPService() {}
};

// Connection status values.
constexpr int YMP_STATUS_CONNECTED = 0;
constexpr int YMP_STATUS_FAILED = 1;
constexpr int YMP_STATUS_DROPPED = 2;

// Classroom events.
constexpr int YMP_CLASSROOM_CHOOSE = 0;
constexpr int YMP_CLASSROOM_ACCEPTED = 1;
constexpr int YMP_CLASSROOM_REFUSED = 2;

class YMPManagementService : public YMPService
{
public:
    // (status, error, index of the host that answered)
    typedef boost::function<void(int, const boost::system::error_code&, int)> StatusHandler;
    // The role the server granted: 1 student, 2 teacher.
    typedef boost::function<void(int)> RoleHandler;
    // (event, error)
    typedef boost::function<void(int, const boost::system::error_code&)> ClassroomHandler;

    virtual void SetConnectionStatusHandler(const StatusHandler& handler) = 0;
    virtual void SetRoleHandler(const RoleHandler& handler) = 0;
    virtual void SetDeviceInfo(const std::string& name, const std::string& id, int type,
                               const std::string& osVersion) = 0;
    virtual bool Connect(const std::string& host, const std::string& port, bool teacher,
                         const std::string& className, const std::string& passcode) = 0;
    // Tries the hosts in order until one answers.
    virtual bool Connect(const std::vector<std::string>& hosts, const std::string& port, bool teacher,
                         const std::string& className, const std::string& passcode) = 0;
    virtual void Disconnect() = 0;
    // 0 foreground, 1 background.
    virtual bool SendAppState(int state) = 0;
    virtual bool GetVoteService(boost::shared_ptr<YMPVoteService>& service) = 0;
    virtual bool GetTabletService(boost::shared_ptr<YMPTabletService>& service) = 0;
    virtual void SetClassroomHandler(const ClassroomHandler& handler) = 0;
    virtual bool GetClassroom(boost::shared_ptr<YMPClassroom>& classroom) = 0;
};

typedef boost::shared_ptr<YMPManagementService> YMPManagementServicePtr;
