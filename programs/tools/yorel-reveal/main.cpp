// yorel-reveal, the opaque shade slid off the screen strip by strip.
#include "YDKProgramMain.h"
#include "YPTBlindTool.h"
#include "YPTCoverProgram.h"

namespace
{
YPTCoverWindow* MakeShade()
{
    return new YPTBlindTool();
}

// Unlike the spotlight, the shade logs no command words.
const YPT_COVER_PROGRAM kReveal = {L"bus:reveal", L"app_reveal.yrf", nullptr, &MakeShade};
} // namespace

int RevealMain(const wchar_t* commandLine)
{
    return RunCoverProgram(kReveal, commandLine);
}

int main(int argc, char** argv)
{
    return YDKProgramMain(argc, argv, &RevealMain);
}
