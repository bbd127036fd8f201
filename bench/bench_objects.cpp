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

void BM_CoreMapInsertLookup(benchmark::State& state)
{
    const std::vector<std::wstring> keys = Keys();
    YOSObjectFactory* factory = new YOSObjectFactoryImpl();
    YOSString* value = nullptr;
    factory->CreateString(L"value", &value);
    for (auto _ : state)
    {
        YOSMap* map = nullptr;
        factory->CreateMap(&map);
        YOSString* key = nullptr;
        factory->CreateEmptyString(&key);
        for (const std::wstring& k : keys)
        {
            key->Assign(k.c_str());
            map->SetAt(key, value);
        }
        YOSInterface* out = nullptr;
        for (const std::wstring& k : keys)
        {
            key->Assign(k.c_str());
            map->Lookup(key, &out);
            benchmark::DoNotOptimize(out);
        }
        key->Release();
        map->Release();
    }
    value->Release();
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
