#include "YMPWebSupport.h"

#include <cstdio>
#include <memory>
#include <mutex>

void YMPWebHandleSignals::Open(const YMPWebHandle& handle)
{
    Entry& entry = m_entries[handle];
    entry.error = boost::make_shared<ErrorSignal>();
    entry.receive = boost::make_shared<ReceiveSignal>();
}

boost::signals2::connection YMPWebHandleSignals::ConnectError(const YMPWebHandle& handle,
                                                              const YMPConnection::ErrorHandler& handler)
{
    auto found = m_entries.find(handle);
    if (found == m_entries.end() || !found->second.error)
        return boost::signals2::connection();
    return found->second.error->connect(handler);
}

boost::signals2::connection YMPWebHandleSignals::ConnectReceive(const YMPWebHandle& handle,
                                                                const YMPConnection::ReceiveHandler& handler)
{
    auto found = m_entries.find(handle);
    if (found == m_entries.end() || !found->second.receive)
        return boost::signals2::connection();
    return found->second.receive->connect(handler);
}

void YMPWebHandleSignals::Deliver(const YMPWebHandle& handle, boost::asio::const_buffer& message)
{
    if (message.size() == 0)
        return; // a keep-alive
    auto found = m_entries.find(handle);
    if (found == m_entries.end() || !found->second.receive)
        return;
    // Kept alive through the call: a handler may close its own WebSocket.
    boost::shared_ptr<ReceiveSignal> signal = found->second.receive;
    (*signal)(message);
}

bool YMPWebHandleSignals::Close(const YMPWebHandle& handle)
{
    auto found = m_entries.find(handle);
    if (found == m_entries.end())
        return false;
    Entry entry = found->second;
    m_entries.erase(found);
    if (entry.error)
        (*entry.error)(boost::system::error_code(0, boost::system::system_category()));
    return true;
}

std::vector<YMPWebHandle> YMPWebHandleSignals::Handles() const
{
    std::vector<YMPWebHandle> handles;
    for (const auto& entry : m_entries)
        handles.push_back(entry.first);
    return handles;
}

namespace
{
// A standard category seen through Boost: same name and texts.
class StdCategoryAdapter : public boost::system::error_category
{
public:
    explicit StdCategoryAdapter(const std::error_category& category) : m_category(category) {}
    const char* name() const BOOST_SYSTEM_NOEXCEPT override { return m_category.name(); }
    std::string message(int code) const override { return m_category.message(code); }

private:
    const std::error_category& m_category;
};
} // namespace

boost::system::error_code YMPFromStdError(const std::error_code& error)
{
    if (!error)
        return boost::system::error_code();
    if (error.category() == std::system_category())
        return boost::system::error_code(error.value(), boost::system::system_category());
    if (error.category() == std::generic_category())
        return boost::system::error_code(error.value(), boost::system::generic_category());
    // Categories are process-wide singletons and few: one adapter each, kept.
    static std::mutex lock;
    static std::map<const std::error_category*, std::unique_ptr<StdCategoryAdapter>> adapters;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<StdCategoryAdapter>& adapter = adapters[&error.category()];
    if (!adapter)
        adapter.reset(new StdCategoryAdapter(error.category()));
    return boost::system::error_code(error.value(), *adapter);
}

std::string YMPStdErrorCodeText(const std::error_code& error)
{
    return std::string(error.category().name()) + ":" + std::to_string(error.value()) + ":" + error.message();
}

std::string YMPHandleText(const YMPWebHandle& handle)
{
    std::shared_ptr<void> connection = handle.lock();
    if (!connection)
        return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%p", connection.get());
    return text;
}
