// A miniature control-panel handler library: each pen call it receives is
// appended as a line "down KEY REGION PEN X Y EXTRA" (up, move alike) to the
// file that HOTZONES_HANDLER_LOG names.
#include <cstdio>
#include <cstdlib>

#include "YCSControlPanels.h"
#include "YOSTypes.h"

namespace
{
void Note(const char* verb, int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra)
{
    const char* path = std::getenv("HOTZONES_HANDLER_LOG");
    if (path == nullptr)
        return;
    if (std::FILE* log = std::fopen(path, "a"))
    {
        std::fprintf(log, "%s %d %ls %d %g %g %u\n", verb, key, region, pen, static_cast<double>(x),
                     static_cast<double>(y), extra);
        std::fclose(log);
    }
}

class MiniatureHandler final : public YCSControlPanelHandler
{
public:
    void OnPenDown(int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra) override
    {
        Note("down", key, region, pen, x, y, extra);
    }
    void OnPenMove(int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra) override
    {
        Note("move", key, region, pen, x, y, extra);
    }
    void OnPenUp(int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra) override
    {
        Note("up", key, region, pen, x, y, extra);
    }
};
} // namespace

YOS_EXPORT YCSControlPanelHandler* CreateControlPanelHandler()
{
    // Never deleted by its user.
    static MiniatureHandler handler;
    return &handler;
}
