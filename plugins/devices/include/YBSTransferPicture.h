// The picture of a transfer that the device windows animate (stored ink
// coming from a bar, a firmware image going to a device): a picture at each
// end of the area and the data icon between them, drawn into an off-screen
// surface made once for the area's size and copied onto the window's
// surface in one step.
#pragma once

#include <cmath>
#include <cstdint>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSWindowSystem.h"

class YBSTransferPicture
{
public:
    YBSTransferPicture() = default;
    YBSTransferPicture(const YBSTransferPicture&) = delete;
    YBSTransferPicture& operator=(const YBSTransferPicture&) = delete;

    // The surface for an area of that size; made again only when the size
    // changed (a window laid out after it was made). False without one.
    bool Prepare(float width, float height)
    {
        const uint32_t w = uint32_t(std::lround(std::fmax(width, 1.0f)));
        const uint32_t h = uint32_t(std::lround(std::fmax(height, 1.0f)));
        if (!m_surface.IsNull() && w == m_width && h == m_height)
            return true;
        m_surface.Release();
        if (g_oGraphicsFactory.IsNull() || !g_oGraphicsFactory->CreateOffScreenGraphics(w, h, &m_surface) ||
            m_surface.IsNull())
            return false;
        m_width = w;
        m_height = h;
        return true;
    }
    // Draws the area: `left` at 10 from the left edge, `right` at 10 from the
    // right, the data icon with its left edge at `dataX`, each vertically
    // centred, on the window system's neutral colour.
    void Draw(YGSGraphics* target, YGSImage* left, YGSImage* right, YGSImage* data, float dataX)
    {
        if (target == nullptr || m_surface.IsNull() || g_oWindowSystem.IsNull())
            return;
        const float w = float(m_width), h = float(m_height);
        const uint32_t colour = g_oWindowSystem->GetSystemColor(YWS_COLOR_NEUTRAL);
        m_surface->BeginDraw();
        m_surface->FillRectangle(0, 0, w, h, colour);
        m_surface->DrawRectangle(0, 0, w, h, colour, 1, 0, 0);
        _Centred(data, dataX);
        _Centred(left, 10);
        if (right != nullptr)
            _Centred(right, w - float(right->GetWidth()) - 10);
        m_surface->EndDraw();
        m_surface->CopyFromGraphics(target, 0, 0);
    }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    bool IsReady() const { return !m_surface.IsNull(); }

private:
    void _Centred(YGSImage* image, float x)
    {
        if (image != nullptr)
            m_surface->DrawImage(image, std::floor(x), float(int32_t(m_height) / 2 - int32_t(image->GetHeight()) / 2));
    }

    YDKPtr<YGSOffScreenGraphics> m_surface;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};
