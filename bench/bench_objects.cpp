// The core map and string objects against std::map<std::wstring, ...>.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "YOSValueObjects.h"

namespace
{
constexpr int kEntries = 10000;

std::vector<std::wstring> Keys()
{
    std::vector<std::wstring> keys;
    keys.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
        keys.push_back(L"key-" + std::to_wstring((i * 7919) % kEntries));
    return keys;
}

// Both sides get the same work: the keys exist before the timing starts (core
// strings on one side, std::wstring on the other), every insert stores its
// own copy of the key and a value of its own, and every lookup finds one key.
void BM_CoreMapInsertLookup(benchmark::State& state)
{
    YOSObjectFactory* factory = new YOSObjectFactoryImpl();
    std::vector<YOSString*> keys;
    for (const std::wstring& k : Keys())
    {
        YOSString* key = nullptr;
        factory->CreateString(k.c_str(), &key);
        keys.push_back(key);
    }
    for (auto _ : state)
    {
        YOSMap* map = nullptr;
        factory->CreateMap(&map);
        for (YOSString* key : keys)
        {
            YOSString* value = nullptr;
            factory->CreateString(L"value", &value);
            map->SetAt(key, value);
            value->Release();
        }
        YOSInterface* out = nullptr;
        for (YOSString* key : keys)
        {
            map->Lookup(key, &out);
            benchmark::DoNotOptimize(out);
        }
        map->Release();
    }
    for (YOSString* key : keys)
        key->Release();
    factory->Release();
    state.SetItemsProcessed(state.iterations() * kEntries * 2);
}

void BM_StdMapInsertLookup(benchmark::State& state)
{
    const std::vector<std::wstring> keys = Keys();
    const std::wstring value = L"value";
    for (auto _ : state)
    {
        std::map<std::wstring, std::wstring> map;
        for (const std::wstring& k : keys)
            map[k] = value;
        for (const std::wstring& k : keys)
            benchmark::DoNotOptimize(map.find(k));
    }
    state.SetItemsProcessed(state.iterations() * kEntries * 2);
}

void BM_CoreStringBuildAndFind(benchmark::State& state)
{
    YOSObjectFactory* factory = new YOSObjectFactoryImpl();
    for (auto _ : state)
    {
        YOSString* s = nullptr;
        factory->CreateEmptyString(&s);
        for (int i = 0; i < kEntries; ++i)
            s->Append(L"ab");
        s->Append(L"needle");
        benchmark::DoNotOptimize(s->Find(L"needle", 0));
        s->Release();
    }
    factory->Release();
}

void BM_StdWstringBuildAndFind(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::wstring s;
        for (int i = 0; i < kEntries; ++i)
            s.append(L"ab");
        s.append(L"needle");
        benchmark::DoNotOptimize(s.find(L"needle"));
    }
}
} // namespace

BENCHMARK(BM_CoreMapInsertLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdMapInsertLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreStringBuildAndFind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdWstringBuildAndFind)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
