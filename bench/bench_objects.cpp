// The core map and string objects against std::map<std::wstring, ...>.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "YOSValueObjects.h"

namespace
{
constexpr int kEntries = 10000;

std::vector<std::wstring> Keys()
{
    std::vector<std::wstring> keys;
    keys.reserve(kEntries);
    // 7919 and 10000 share no factor, so the 10,000 keys are all different and come in scattered
    // order: i = 2 gives 15838 % 10000, "key-5838".
    for (int i = 0; i < kEntries; ++i)
        keys.push_back(L"key-" + std::to_wstring((i * 7919) % kEntries));
    return keys;
}

// Both sides get the same work: the keys exist before the timing starts (core
// strings on one side, std::wstring on the other), every insert stores its
// own copy of the key and a value of its own, and every lookup finds one key.
class CoreMapWork
{
public:
    // The key strings are made once here and held until the destructor, so repeated calls of the
    // operator reuse them.
    CoreMapWork() : m_pFactory(new YOSObjectFactoryImpl())
    {
        for (const std::wstring& k : Keys())
        {
            YOSString* key = nullptr;
            m_pFactory->CreateString(k.c_str(), &key);
            m_keys.push_back(key);
        }
    }
    ~CoreMapWork()
    {
        for (YOSString* key : m_keys)
            key->Release();
        m_pFactory->Release();
    }
    // A copy would hold the same raw pointers and release them a second time, so copying is ruled
    // out.
    CoreMapWork(const CoreMapWork&) = delete;
    CoreMapWork& operator=(const CoreMapWork&) = delete;

    bool operator()() const
    {
        YOSMap* map = nullptr;
        m_pFactory->CreateMap(&map);
        for (YOSString* key : m_keys)
        {
            YOSString* value = nullptr;
            m_pFactory->CreateString(L"value", &value);
            map->SetAt(key, value);
            // This gives up the caller's reference; from here on the value lives through the map.
            value->Release();
        }
        YOSInterface* out = nullptr;
        bool found = true;
        for (YOSString* key : m_keys)
        {
            // Lookup stands left of "&& found" so that a miss does not skip the remaining lookups
            // and make the turn look faster.
            found = map->Lookup(key, &out) && found;
            benchmark::DoNotOptimize(out);
        }
        map->Release();
        return found;
    }

private:
    YOSObjectFactory* m_pFactory;
    std::vector<YOSString*> m_keys;
};

class StdMapWork
{
public:
    bool operator()() const
    {
        std::map<std::wstring, std::wstring> map;
        // The subscript first creates an empty value under a copied key, then assigns the text to
        // it.
        for (const std::wstring& k : m_keys)
            map[k] = m_value;
        bool found = true;
        for (const std::wstring& k : m_keys)
        {
            auto it = map.find(k);
            found = it != map.end() && found;
            benchmark::DoNotOptimize(it);
        }
        return found;
    }

private:
    // Built with the object, before any timed call, like the core side's keys.
    const std::vector<std::wstring> m_keys = Keys();
    const std::wstring m_value = L"value";
};

class CoreStringWork
{
public:
    CoreStringWork() : m_pFactory(new YOSObjectFactoryImpl()) {}
    ~CoreStringWork() { m_pFactory->Release(); }
    CoreStringWork(const CoreStringWork&) = delete;
    CoreStringWork& operator=(const CoreStringWork&) = delete;

    bool operator()() const
    {
        YOSString* s = nullptr;
        m_pFactory->CreateEmptyString(&s);
        // These appends give 20,000 characters of "abab...", in which "needle" cannot start, so
        // Find has to pass over all of them and must return 2 * 10,000 = 20,000.
        for (int i = 0; i < kEntries; ++i)
            s->Append(L"ab");
        s->Append(L"needle");
        const uint32_t at = s->Find(L"needle", 0);
        benchmark::DoNotOptimize(at);
        s->Release();
        return at == 2 * kEntries;
    }

private:
    YOSObjectFactory* m_pFactory;
};

// A plain function is enough here, as there is no factory or key list to keep between calls.
bool StdWstringWork()
{
    std::wstring s;
    for (int i = 0; i < kEntries; ++i)
        s.append(L"ab");
    s.append(L"needle");
    const size_t at = s.find(L"needle");
    benchmark::DoNotOptimize(at);
    return at == 2 * kEntries;
}

void BM_CoreMapInsertLookup(benchmark::State& state)
{
    // Construction stays outside the loop, so making the keys is not timed.
    const CoreMapWork work;
    for (auto _ : state)
        work();
    // Each entry is inserted once and looked up once, which makes 20,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * kEntries * 2);
}

void BM_StdMapInsertLookup(benchmark::State& state)
{
    const StdMapWork work;
    for (auto _ : state)
        work();
    state.SetItemsProcessed(state.iterations() * kEntries * 2);
}

void BM_CoreStringBuildAndFind(benchmark::State& state)
{
    const CoreStringWork work;
    for (auto _ : state)
        work();
}

void BM_StdWstringBuildAndFind(benchmark::State& state)
{
    for (auto _ : state)
        StdWstringWork();
}

void BM_RatioMapToStdMap(benchmark::State& state)
{
    const CoreMapWork ours;
    const StdMapWork reference;
    // std::cref hands over references: CoreMapWork cannot be copied, and a copy of StdMapWork
    // would duplicate all its keys.
    RunRatio(state, std::cref(ours), std::cref(reference));
}

void BM_RatioStringToStdWstring(benchmark::State& state)
{
    const CoreStringWork ours;
    // The bool each side returns lets a wrong position be told from a right one; both compare with
    // the same 20,000.
    RunRatio(state, std::cref(ours), StdWstringWork);
}
} // namespace

BENCHMARK(BM_CoreMapInsertLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdMapInsertLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreStringBuildAndFind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdWstringBuildAndFind)->Unit(benchmark::kMicrosecond);
// A fixed count replaces the library's own search for one, so every run takes the same number of
// turns.
BENCHMARK(BM_RatioMapToStdMap)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatioStringToStdWstring)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
