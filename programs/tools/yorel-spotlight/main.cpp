// yorel-spotlight, the dark cover with a shaped hole the class looks through.
#include "YDKProgramMain.h"
#include "YPTCoverProgram.h"
#include "YPTSpotlightTool.h"

namespace
{
YPTCoverWindow* MakeSpotlight()
{
    return new YPTSpotlightTool();
}

const YPT_COVER_PROGRAM kSpotlight = {L"bus:spotlight", L"app_spotlight.yrf", L"Spotlight received command %ls",
                                      &MakeSpotlight};
} // namespace

int SpotlightMain(const wchar_t* commandLine)
{
    return RunCoverProgram(kSpotlight, commandLine);
}

int main(int argc, char** argv)
{
    return YDKProgramMain(argc, argv, &SpotlightMain);
}
