// The entry through which the classroom module installs the protocol log
// function (YMPLog.h).
#pragma once

#include <cstdint>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

// Called once per log line with the whole line, without a line end.
typedef boost::function<void(const char*)> YMPLogFunction;

class YMPManagementService;

class YMPServiceFactory
{
public:
    virtual ~YMPServiceFactory() {}

    // Replaces the process-wide log function with a copy of `function`; an
    // empty one sends the lines to the console again. Not while services run.
    void SetLogFunction(const YMPLogFunction& function);

    // A device-side management service for the protocol bits (1 management,
    // 2 vote, 4 tablet) in `service`; a non-empty `dispatcher` becomes the
    // main-thread executor's. Over WebSocket when `webClient` is set. In the
    // classroom client library.
    bool CreateManagementService(uint16_t protocols, boost::shared_ptr<YMPManagementService>& service,
                                 const boost::function<void(boost::function<void()>)>& dispatcher, bool webClient);
};
