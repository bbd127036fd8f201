// What the protocol engine's tests share: an I/O thread, the protocol log
// captured line by line, and waiting on conditions.
#pragma once

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "YMPServiceFactory.h"
#include "YorelTestSupport.h"

namespace protocoltest
{
// The protocol log, captured while the object lives.
class LogCapture
{
public:
    LogCapture()
    {
        YMPServiceFactory().SetLogFunction([this](const char* line) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lines.push_back(line);
        });
    }
    ~LogCapture() { YMPServiceFactory().SetLogFunction(YMPLogFunction()); }

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }
    size_t Count(const std::string& line)
    {
        std::vector<std::string> lines = Lines();
        return std::count(lines.begin(), lines.end(), line);
    }
    size_t CountContaining(const std::string& part)
    {
        size_t count = 0;
        for (const std::string& line : Lines())
            count += line.find(part) != std::string::npos;
        return count;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.clear();
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// An I/O service run by one thread until the object goes.
class IOThread
{
public:
    IOThread() : m_work(boost::asio::make_work_guard(m_io)), m_thread([this]() { m_io.run(); }) {}
    ~IOThread()
    {
        m_work.reset();
        m_io.stop();
        m_thread.join();
    }
    boost::asio::io_context& IO() { return m_io; }
    std::thread::id ThreadId() const { return m_thread.get_id(); }

private:
    boost::asio::io_context m_io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    std::thread m_thread;
};

inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    return yoreltest::WaitFor(condition, deadline);
}
} // namespace protocoltest
