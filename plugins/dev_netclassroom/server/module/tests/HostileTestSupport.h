// What the hostile clients' case needs beside the class: the harness's
// arguments (a device's handshake and a wrong teacher login, as hex), the
// GTK thread's delay and this process's resident memory.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CodecTestSupport.h"
#include "ModuleTestSupport.h"
#include "YMPManagementMessages.h"
#include "YOSSystem.h"

namespace ndtest
{
inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes)
    {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

inline std::vector<uint8_t> Framed(const std::vector<uint8_t>& payload)
{
    const uint32_t size = static_cast<uint32_t>(payload.size());
    std::vector<uint8_t> framed = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    framed.insert(framed.end(), payload.begin(), payload.end());
    return framed;
}

// A framed authentication as the teacher with `code`, as a device sends it
// once its handshake is through.
inline std::vector<uint8_t> TeacherLoginFrame(const std::string& code)
{
    YMPAuthenticationMsg login("guess", "guess", "1", "1", true, "", code);
    return Framed(codectest::Written(login));
}

// A teacher code that is not the server's.
inline std::string WrongTeacherCode()
{
    std::string code = TeacherCode();
    code[0] = code[0] == '9' ? '0' : static_cast<char>(code[0] + 1);
    return code;
}

inline long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// How long the GTK thread takes to run a call handed to it, every 20 ms,
// while the test's own thread (the GTK thread) pumps the main loop.
class GtkDelayProbe
{
public:
    GtkDelayProbe()
        : m_thread([this] {
              while (!m_bStop)
              {
                  const auto start = std::chrono::steady_clock::now();
                  g_oSystem->RunOnMainThread([](void*) -> YOSBOOL { return 1; }, nullptr);
                  const double ms =
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                  {
                      std::lock_guard<std::mutex> guard(m_lock);
                      m_delays.push_back(ms);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    // Stops the probe, pumping meanwhile; the 99th percentile of the delays.
    double StopP99()
    {
        m_bStop = true;
        std::atomic<bool> joined{false};
        std::thread joiner([&] {
            m_thread.join();
            joined = true;
        });
        Eventually([&] { return joined.load(); }, std::chrono::minutes(1));
        joiner.join();
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_delays.empty())
            return 0;
        std::sort(m_delays.begin(), m_delays.end());
        return m_delays[std::min(m_delays.size() - 1, m_delays.size() * 99 / 100)];
    }

private:
    std::atomic<bool> m_bStop{false};
    std::mutex m_lock;
    std::vector<double> m_delays;
    std::thread m_thread;
};
} // namespace ndtest
