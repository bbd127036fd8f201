// What a simulated projector camera sees: a screen picture (a background,
// filled dots and text bands, as fractions of a display of some size)
// projected through a known map from screen pixels to camera pixels, lit by
// the exposure and the room, with noise, into a 752 x 480 grey frame.
// Header-only: the simulator, the detection tests and the benchmark render
// the same frames.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace ybstest
{
struct CameraDot
{
    float x, y, width, height;
    uint32_t colour;
};

struct CameraText
{
    float left, top, right, bottom;
    uint32_t colour;
};

struct CameraPicture
{
    bool shown = false;
    uint32_t background = 0xFF000000;
    std::vector<CameraDot> dots;
    std::vector<CameraText> texts;
};

struct CameraScene
{
    // The display the picture fills.
    double displayWidth = 1024;
    double displayHeight = 768;
    // Screen pixels to camera pixels, rows (h0 h1 h2) (h3 h4 h5) (h6 h7 h8).
    double map[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Grey of full white at exposure 100; what the room adds everywhere.
    double response = 1.2;
    double ambient = 12;
    double noise = 2;
    uint32_t seed = 1;
};

inline double CameraLuminance(uint32_t argb)
{
    const double r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return (0.299 * r + 0.587 * g + 0.114 * b) / 255.0;
}

inline bool InvertCameraMap(const double (&m)[9], double (&inv)[9])
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (det == 0 || !std::isfinite(det))
        return false;
    inv[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    inv[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    inv[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    inv[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    inv[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    inv[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    inv[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    inv[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    inv[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return true;
}

inline void MapCameraPoint(const double (&m)[9], double x, double y, double* outX, double* outY)
{
    const double w = m[6] * x + m[7] * y + m[8];
    *outX = (m[0] * x + m[1] * y + m[2]) / w;
    *outY = (m[3] * x + m[4] * y + m[5]) / w;
}

// The picture's luminance (0 to 1) at a screen pixel; -1 off the screen.
inline double PictureAt(const CameraPicture& picture, double width, double height, double x, double y)
{
    if (!(x >= 0 && x < width && y >= 0 && y < height))
        return -1;
    if (!picture.shown)
        return 0;
    double value = CameraLuminance(picture.background);
    for (const CameraText& text : picture.texts)
    {
        // Text as three thin lines across the middle of its band.
        const double top = text.top * height, bottom = text.bottom * height;
        const double row = (y - top) / std::max(1.0, bottom - top);
        if (x >= text.left * width && x < text.right * width && row > 0.3 && row < 0.7 &&
            std::fmod((y - top), 12.0) < 2)
            value = CameraLuminance(text.colour);
    }
    for (const CameraDot& dot : picture.dots)
    {
        const double r = std::min(width * dot.width / 2, height * dot.height / 2);
        const double dx = x - width * dot.x, dy = y - height * dot.y;
        if (dx * dx + dy * dy <= r * r)
            value = CameraLuminance(dot.colour);
    }
    return value;
}

// Each camera pixel looks at the screen point the map takes to its centre.
inline std::vector<uint8_t> RenderCameraFrame(const CameraScene& scene, const CameraPicture& picture,
                                              uint32_t exposure, uint32_t gain = 16, uint32_t width = 752,
                                              uint32_t height = 480)
{
    std::vector<uint8_t> frame(size_t(width) * height, 0);
    double inverse[9];
    std::mt19937 random(scene.seed + exposure * 7919u);
    std::normal_distribution<double> noise(0, scene.noise > 0 ? scene.noise : 1);
    const bool noisy = scene.noise > 0;
    const bool mapped = InvertCameraMap(scene.map, inverse);
    const double scale = scene.response * exposure / 100.0 * gain / 16.0 * 255.0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            double sx = -1, sy = -1;
            if (mapped)
                MapCameraPoint(inverse, x + 0.5, y + 0.5, &sx, &sy);
            const double lit = PictureAt(picture, scene.displayWidth, scene.displayHeight, sx, sy);
            double value = scene.ambient + (lit > 0 ? lit * scale : 0);
            if (noisy)
                value += noise(random);
            frame[size_t(y) * width + x] = uint8_t(std::lround(std::min(255.0, std::max(0.0, value))));
        }
    return frame;
}

// A map of the display into the camera: the display scaled to `share` of
// the frame's width, turned by `degrees` about its centre, with the bottom
// edge `keystone` wider than the top, centred at (cx, cy).
inline void MakeCameraMap(const CameraScene& scene, double share, double degrees, double keystone, double cx,
                          double cy, double (&map)[9])
{
    const double w = scene.displayWidth, h = scene.displayHeight;
    const double s = share * 752.0 / w;
    const double a = degrees * 3.14159265358979 / 180;
    // Keystone as a projective term on y: rows further down spread wider.
    const double k = keystone / h;
    const double ca = std::cos(a), sa = std::sin(a);
    const double m0 = s * ca, m1 = -s * sa, m3 = s * sa, m4 = s * ca;
    // Homogeneous with w = 1 - k (y - h/2) on the centred point: the
    // bottom (y > h/2) gets a smaller w, so it is wider.
    const double g = -k;
    const double tx = -w / 2, ty = -h / 2;
    map[0] = m0;
    map[1] = m1;
    map[2] = m0 * tx + m1 * ty;
    map[3] = m3;
    map[4] = m4;
    map[5] = m3 * tx + m4 * ty;
    map[6] = 0;
    map[7] = g;
    map[8] = 1 + g * ty;
    // Translate in homogeneous form: x' = (... + cx w) / w.
    for (int i = 0; i < 3; ++i)
    {
        map[i] += cx * map[6 + i];
        map[3 + i] += cy * map[6 + i];
    }
}
} // namespace ybstest
