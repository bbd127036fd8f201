// A program that opens the user's gradebook as the vote model does, once
// the test says "go" on standard input, so two of them start together.
// Prints "ready", then "opened <version>" with status 0 or "failed" with 1.
#include <iostream>
#include <string>

#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVMDatabaseImpl.h"

int main()
{
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    int status = 1;
    if (YDKBindCoreServices(root, nullptr))
    {
        std::cout << "ready" << std::endl;
        std::string line;
        if (std::getline(std::cin, line) && line == "go")
        {
            YVMDatabaseImpl* database = new YVMDatabaseImpl();
            if (database->Open())
            {
                std::cout << "opened " << YDKToUTF8(database->GetVersion().GetBuffer()) << std::endl;
                status = 0;
            }
            else
            {
                std::cout << "failed" << std::endl;
            }
            database->Release();
        }
    }
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    return status;
}
