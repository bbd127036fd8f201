// The class connection window's arithmetic and texts, without windows: the
// QR text, the web id's display form, the QR scales and the whole-factor
// enlargement of the encoder's pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct YVMConnectionInfo
{
    bool running = false;
    std::wstring addresses; // joined with ","
    std::wstring tcpPort;
    std::wstring accessCode;
};

// "yorel://" alone while the service is stopped, else
// "yorel://addresses:port:code" (":t" added for the teacher's device). A code
// that breaks the text (see YVMIsValidAccessCode) is left out.
std::wstring YVMBuildQRText(const YVMConnectionInfo& info, bool teacher);

// A "-" after the 3rd and after the 6th character when more follow.
std::wstring YVMFormatWebID(const std::wstring& id);

// The window's scale: floor(side / (h + 5)), at least 1.
uint32_t YVMQRWindowScale(int64_t side, uint32_t height);
// The full-screen dialog's scale: floor(available / h) - 1, at least 1.
uint32_t YVMQRDialogScale(int64_t available, uint32_t height);

// Every pixel of the w x h BGRA image becomes a k x k block.
std::vector<uint8_t> YVMEnlargePixels(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                                      uint32_t scale);

// The encoder's square BGRA image brought to one pixel per module: the
// module's width is a quarter of the quiet zone before the first dark pixel
// of the top row of the finder. Empty when no dark pixel is on the diagonal.
std::vector<uint8_t> YVMOnePixelPerModule(const std::vector<uint8_t>& pixels, uint32_t side, uint32_t* modules);

// The addresses a device can reach the classroom server on: the computer's
// own while the server listens on every address (no bind address, "0.0.0.0"
// or "::"), only the bind address when it is one IPv4 address, and none when
// it is anything else (an IPv6 address cannot stand in the QR text).
std::vector<std::wstring> YVMReachableAddresses(const std::wstring& bindAddress,
                                                const std::vector<std::wstring>& local);

// Leading and trailing white space removed.
std::wstring YVMTrim(const std::wstring& text);
