// The "ymp" error category: every error that the network classroom protocol
// and its services report is a number of this category, built from a class
// (YMPErrorClass) and a reason (YMPErrorReason). One instance per process.
#pragma once

#include <string>

#include <boost/system/error_code.hpp>

class YMPErrorCategory : public boost::system::error_category
{
public:
    const char* name() const BOOST_SYSTEM_NOEXCEPT override { return "ymp"; }
    // "No Error", "Client - Request Timeout", "Unknown Message" ...
    std::string message(int code) const override;
};

const YMPErrorCategory& YMPGetErrorCategory();

inline boost::system::error_code YMPMakeErrorCode(int code)
{
    return boost::system::error_code(code, YMPGetErrorCategory());
}

// An error code as log lines give it: category, ":", number, ":", text.
inline std::string YMPErrorCodeText(const boost::system::error_code& error)
{
    return std::string(error.category().name()) + ":" + std::to_string(error.value()) + ":" + error.message();
}
