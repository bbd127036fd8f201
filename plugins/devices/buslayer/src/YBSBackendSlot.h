// The process's factory of one seam, set by tests in place of the real one.
#pragma once

#include <memory>
#include <mutex>

template <class Factory> class YBSBackendSlot
{
public:
    void Set(Factory factory)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_factory = std::move(factory);
    }
    // The factory's backend, or the real one without a factory.
    template <class Real> auto Create(Real real)
    {
        Factory factory;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            factory = m_factory;
        }
        return factory ? factory() : real();
    }

private:
    std::mutex m_lock;
    Factory m_factory;
};
