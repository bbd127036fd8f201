#include <fcntl.h>
#include <unistd.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <random>

#include "YOSMacroExpansion.h"
#include "YOSValueObjects.h"

namespace
{
// One generator per thread, seeded from the system's random source.
class GuidGenerator
{
public:
    GuidGenerator() : m_generator(&m_engine)
    {
        uint32_t seed[16] = {};
        bool seeded = false;
        const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
        {
            seeded = ::read(fd, seed, sizeof(seed)) == static_cast<ssize_t>(sizeof(seed));
            ::close(fd);
        }
        if (!seeded)
        {
            std::random_device device;
            for (uint32_t& word : seed)
                word = device();
        }
        std::seed_seq sequence(std::begin(seed), std::end(seed));
        m_engine.seed(sequence);
    }

    std::wstring Next()
    {
        // The generator marks the bytes as version 4, variant 1.
        return boost::uuids::to_wstring(m_generator());
    }

private:
    boost::random::mt19937 m_engine;
    boost::uuids::basic_random_generator<boost::random::mt19937> m_generator;
};
} // namespace

YOSBOOL YOSObjectFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSObjectFactory>(this, id, out);
}

YOSBOOL YOSObjectFactoryImpl::CreateEmptyString(YOSString** out)
{
    *out = new YOSStringImpl();
    return 1;
}

YOSBOOL YOSObjectFactoryImpl::CreateStringFromChar(wchar_t ch, YOSString** out)
{
    *out = new YOSStringImpl(&ch, 1);
    return 1;
}

YOSBOOL YOSObjectFactoryImpl::CreateString(const wchar_t* text, YOSString** out)
{
    *out = new YOSStringImpl(text);
    return 1;
}

YOSBOOL YOSObjectFactoryImpl::GetMacroValue(const wchar_t* text, YOSString** out)
{
    *out = nullptr;
    YOSExpandCoreMacros(text, out);
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YOSObjectFactoryImpl::CreateData(const void* bytes, uint32_t size, YOSBOOL attached, YOSData** out)
{
    *out = YOSDataImpl::Create(bytes, size, attached);
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YOSObjectFactoryImpl::CreateArray(YOSArray** out)
{
    *out = new YOSArrayImpl();
    return 1;
}

YOSBOOL YOSObjectFactoryImpl::CreateList(YOSList** out)
{
    *out = new YOSListImpl();
    return 1;
}

YOSBOOL YOSObjectFactoryImpl::CreateMap(YOSMap** out)
{
    *out = new YOSMapImpl();
    return 1;
}

YOSBOOL YOSObjectFactoryImpl::CreateMetadata(YOSMetadata** out)
{
    *out = new YOSMetadataImpl();
    return 1;
}

YOSBOOL YOSObjectFactoryImpl::CreateSet(YOSSet** out)
{
    *out = new YOSSetImpl();
    return 1;
}

YOSBOOL YOSObjectFactoryImpl::CreateGuidString(YOSString** out)
{
    thread_local GuidGenerator generator;
    return CreateString(generator.Next().c_str(), out);
}
