// The entry through which the classroom module installs the protocol log
// function (YMPLog.h).
#pragma once

#include <boost/function.hpp>

// Called once per log line with the whole line, without a line end.
typedef boost::function<void(const char*)> YMPLogFunction;

class YMPServiceFactory
{
public:
    virtual ~YMPServiceFactory() {}

    // Replaces the process-wide log function with a copy of `function`; an
    // empty one sends the lines to the console again. Not while services run.
    void SetLogFunction(const YMPLogFunction& function);
};
