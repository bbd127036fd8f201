// A program of the two-importer test: it writes one generated pack into a
// repository the way an import does, in a transaction that first reads the
// installed pack, and waits for "go" on standard input at the point the test
// lines the importers up at.
//
// Usage: content_import_peer <database> <pack name> <facts> immediate|deferred
//   immediate: "opened", waits, then BEGIN IMMEDIATE; both start together.
//   deferred:  BEGIN (deferred), reads the pack, "read", waits; both hold
//              their read lock when they start writing.
// Ends with "done <milliseconds from BEGIN to COMMIT>" and status 0, or
// "failed <step>" and status 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "ContentPackWriter.h"
#include "YDKServices.h"
#include "YOSCore.h"

namespace
{
void Say(const std::string& line)
{
    std::cout << line << std::endl;
}

bool WaitForGo()
{
    std::string line;
    return std::getline(std::cin, line) && line == "go";
}

std::wstring WideArgument(const char* text)
{
    return std::wstring(text, text + std::strlen(text));
}

int Import(YICDatabase& db, const contenttest::TestPack& pack, bool immediate)
{
    auto fail = [&](const std::string& step) {
        Say("failed " + step);
        db.RollbackTransaction();
        return 1;
    };
    if (!db.Open())
        return fail("Open");
    Say("opened");
    if (immediate && !WaitForGo())
        return fail("go");
    const auto start = std::chrono::steady_clock::now();
    if (!(immediate ? db.BeginTransaction() : db.Execute(L"BEGIN TRANSACTION")))
        return fail("BeginTransaction");
    YICPackRecord installed;
    installed.Name = pack.name.c_str();
    if (!db.GetContentPack(installed))
        return fail("GetContentPack");
    if (!immediate)
    {
        Say("read");
        if (!WaitForGo())
            return fail("go");
    }
    const std::string failed = contenttest::WritePack(db, pack);
    if (!failed.empty())
        return fail(failed);
    if (!db.CommitTransaction())
        return fail("CommitTransaction");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    Say("done " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: content_import_peer <database> <pack> <facts> immediate|deferred\n");
        return 2;
    }
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    int status = 2;
    if (YDKBindCoreServices(root, nullptr))
    {
        contenttest::PackShape shape;
        shape.facts = std::atoi(argv[3]);
        YICDatabase db(WideArgument(argv[1]).c_str());
        status =
            Import(db, contenttest::GeneratePack(WideArgument(argv[2]), shape), std::strcmp(argv[4], "immediate") == 0);
    }
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    return status;
}
