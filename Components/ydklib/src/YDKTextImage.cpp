/*
 * Renders text, with or without a picture, into bitmap images, and builds rounded button images.
 * For a text image the lines are split, measured on a scratch surface, placed by a layout step
 * that only calculates, then drawn and cloned for the caller. For a button the measured label sets
 * the size, and an outline polygon serves both the fill and the border. Drawing surfaces come from
 * the global graphics factory, and without it the image functions return false. Functions with an
 * out parameter clear it before they do any work.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKVersion.h"

namespace
{
// Kept free along the outer edges, and also used as the space between text and a picture beside
// it.
constexpr float kMargin = 5.0f;
constexpr float kGap = 5.0f;
constexpr uint32_t kMeasureWidth = 1000;
constexpr uint32_t kMeasureHeight = 50;
constexpr int kMaxFontSize = 72;
constexpr float kButtonBorder = 2.0f;
constexpr float kButtonInset = 2.0f;
// This is pi/300 in radians, so 150 steps make a quarter turn. It must be changed together with
// the number of points per arc.
constexpr float kArcStep = 0.010471975f;
constexpr uint32_t kArcPoints = YDK_ROUND_RECT_POINTS / 4;

// Gives a null pointer without a factory or for an empty size, so callers must test the result
// before drawing.
YDKPtr<YGSGraphics> NewGraphics(uint32_t width, uint32_t height)
{
    YDKPtr<YGSGraphics> graphics;
    if (!g_oGraphicsFactory.IsNull() && width > 0 && height > 0)
        g_oGraphicsFactory->CreateBitmapGraphics(width, height, &graphics);
    return graphics;
}

// Zero means either that no system service is bound or that it reports no flags; YDKRenderText
// treats both the same way.
uint32_t PlatformFlags()
{
    return g_oSystem.IsNull() ? 0 : g_oSystem->GetPlatformFlags();
}

// The graphics' image copied out for the caller.
bool CopyImageOut(YGSGraphics* graphics, YGSBitmapImage** out)
{
    YGSBitmapImage* image = nullptr;
    if (!graphics->GetImage(&image) || image == nullptr)
        return false;
    YOSObject* copy = nullptr;
    // The clone lets the result outlive the graphics, and the caller has to release it.
    if (!image->Clone(&copy) || copy == nullptr)
        return false;
    *out = static_cast<YGSBitmapImage*>(copy);
    return true;
}

// The image's pixels turned into an alpha mask of their darkness; for a
// platform that cannot draw text with alpha onto a clear surface.
YDKPtr<YGSGraphics> MaskOf(YGSGraphics* graphics, uint32_t width, uint32_t height)
{
    YGSBitmapImage* surface = nullptr;
    if (!graphics->GetImage(&surface) || surface == nullptr)
        return YDKPtr<YGSGraphics>();
    // Widening before the multiplication keeps the pixel count from overflowing 32 bits.
    std::vector<uint32_t> pixels(size_t(width) * height);
    if (!surface->GetPixelData(pixels.data()))
        return YDKPtr<YGSGraphics>();
    for (uint32_t& pixel : pixels)
    {
        // White becomes alpha 0 and black alpha 255; pure red has the sum 255, and 255 - 85 gives
        // alpha 170. The colour bits end up zero, so what was drawn survives as black of varying
        // opacity.
        const uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
        pixel = (255u - sum / 3u) << 24;
    }
    YDKPtr<YGSBitmapImage> mask;
    g_oGraphicsFactory->CreateBitmapImageFromData(width, height, pixels.data(), &mask);
    // The mask goes onto a new surface, not straight to the caller, because a picture may still
    // have to be drawn over it.
    YDKPtr<YGSGraphics> fresh = NewGraphics(width, height);
    if (mask.IsNull() || fresh.IsNull())
        return YDKPtr<YGSGraphics>();
    fresh->DrawImageScaled(mask, 0, 0, float(width), float(height));
    return fresh;
}
} // namespace

int32_t YDKBoxCompare(const YGS_GRAPHICS_TEXT_INFO& a, const YGS_GRAPHICS_TEXT_INFO& b)
{
    return YDKCompareMembers(std::tie(a.text, a.width, a.height, a.left, a.top, a.right, a.bottom),
                             std::tie(b.text, b.width, b.height, b.left, b.top, b.right, b.bottom));
}

// "a\n\nb\n" gives "a", "" and "b": blank lines are kept, but a final line feed adds none. Empty
// text gives no lines, and a carriage return stays part of its line.
std::vector<YDKString> YDKSplitLines(const YDKString& text)
{
    std::vector<YDKString> lines;
    YDKString rest = text;
    while (!rest.IsEmpty())
    {
        const int32_t feed = rest.Find(L'\n');
        if (feed < 0)
        {
            lines.push_back(rest);
            break;
        }
        lines.push_back(rest.GetMid(0, feed));
        rest = rest.GetMid(feed + 1);
    }
    return lines;
}

YDK_TEXT_LAYOUT YDKLayoutText(const std::vector<YGS_GRAPHICS_TEXT_INFO>& lines, float pictureWidth,
                              float pictureHeight, uint32_t flags, int32_t width, int32_t height)
{
    YDK_TEXT_LAYOUT layout;
    layout.lines = lines;
    const size_t n = lines.size();
    const float P = pictureWidth;
    const float Q = pictureHeight;
    float T = 0;
    for (const YGS_GRAPHICS_TEXT_INFO& line : lines)
        T += line.height;
    // When several flags are set, right wins over above and above over below. With none of them
    // the picture goes on the left.
    const bool right = (flags & YDK_RENDER_PICTURE_RIGHT) != 0;
    const bool above = !right && (flags & YDK_RENDER_PICTURE_ABOVE) != 0;
    const bool below = !right && !above && (flags & YDK_RENDER_PICTURE_BELOW) != 0;
    const bool vertical = above || below;
    // At least two lines are required because the gap is divided by n - 1.
    const bool spread = n > 1 && (flags & YDK_RENDER_SPREAD_LINES) != 0;

    float W = 0;
    float H = 0;
    // The size is worked out from the content only if both values are -1; a single -1 is taken
    // literally as a size.
    if (width == -1 && height == -1)
    {
        if (vertical)
        {
            W = P;
            H = Q;
            for (const YGS_GRAPHICS_TEXT_INFO& line : lines)
            {
                // Each line is rounded up separately, so the sum leaves room for fractional
                // heights.
                W = std::max(W, std::ceil(line.width));
                H += std::ceil(line.height);
            }
        }
        else
        {
            float widest = 0;
            for (const YGS_GRAPHICS_TEXT_INFO& line : lines)
                widest = std::max(widest, line.width);
            // A widest line of 80.3 beside a 32 wide picture gives 81 + 32 + 5 = 118, and 128 with
            // the margins. The text area then runs from 42 to 123, exactly 81.
            W = std::ceil(widest) + P + (P != 0 ? kGap : 0);
            H = std::max(std::ceil(T), Q);
        }
        W += 2 * kMargin;
        H += 2 * kMargin;
    }
    else
    {
        W = float(width);
        H = float(height);
    }
    layout.width = W;
    layout.height = H;
    layout.pictureWidth = P;
    layout.pictureHeight = Q;

    float top = 0;
    float gap = 0;
    float textLeft = kMargin;
    float textRight = W - kMargin;
    if (vertical)
    {
        layout.pictureX = (W - P) * 0.5f;
        // The height left over once picture and text are taken out.
        const float S = H - Q - T;
        if (spread)
        {
            // Spread lines fill the space the picture leaves: under a picture the first starts at
            // the picture's lower edge and the last ends one margin above the bottom.
            gap = (S - 2 * kMargin) / float(n - 1);
            top = above ? Q + kGap : kMargin;
        }
        else
        {
            // Centres the block in the space beside the picture. With H 100, a picture 40 high
            // above and text 20 high, S is 40 and top is 17.5 + 45 = 62.5, leaving 17.5 over and
            // under the text.
            top = (S - kMargin) * 0.5f + (above ? Q + kGap : 0);
        }
        layout.pictureY = below ? H - kMargin - Q : kMargin;
    }
    else
    {
        layout.pictureY = (H - Q) * 0.5f;
        if (spread)
        {
            // Three lines of 10 in a height of 100 get a gap of (100 - 30 - 10) / 2 = 30 and start
            // at 5, 45 and 85. Text too tall for the height makes the gap negative, and the lines
            // overlap.
            gap = (H - T - 2 * kMargin) / float(n - 1);
            top = kMargin;
        }
        else
        {
            top = (H - T) * 0.5f;
        }
        if (right)
        {
            layout.pictureX = W - kMargin - P;
            // The extra margin separates text from picture, so it is dropped when the picture has
            // no width.
            textRight = P != 0 ? W - 2 * kMargin - P : W - kMargin;
        }
        else
        {
            layout.pictureX = kMargin;
            textLeft = P != 0 ? P + 2 * kMargin : kMargin;
        }
    }
    for (YGS_GRAPHICS_TEXT_INFO& line : layout.lines)
    {
        line.left = textLeft;
        line.right = textRight;
        line.top = top;
        line.bottom = top + line.height;
        top = line.bottom + gap;
    }
    return layout;
}

bool YDKRenderText(YGSImage* picture, const wchar_t* text, const wchar_t* font, float size, uint32_t color,
                   uint32_t flags, int32_t width, int32_t height, YGSBitmapImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (g_oGraphicsFactory.IsNull())
        return false;
    std::vector<YGS_GRAPHICS_TEXT_INFO> lines;
    // Null or empty text gives no lines; without a picture and with automatic size the result is
    // then a 10 by 10 image of margins.
    for (const YDKString& line : YDKSplitLines(YDKString(text)))
    {
        float w = 0;
        float h = 0;
        // If no scratch surface can be made, the line keeps a width and height of 0 and is still
        // laid out.
        if (YDKPtr<YGSGraphics> measure = NewGraphics(kMeasureWidth, kMeasureHeight); !measure.IsNull())
            measure->MeasureText(line.GetBuffer(), font, size, 0, YGS_TEXT_SINGLE_LINE, 18, &w, &h);
        lines.push_back(YGS_GRAPHICS_TEXT_INFO{line, w, h, 0, 0, 0, 0});
    }

    YDKPtr<YGSImage> shown(picture);
    float P = picture != nullptr ? float(picture->GetWidth()) : 0.0f;
    float Q = picture != nullptr ? float(picture->GetHeight()) : 0.0f;
    // Only a fixed size can be too small for the picture, since an automatic one grows with it. If
    // scaling fails, the picture is used at its own size.
    if (!(width == -1 && height == -1) && picture != nullptr &&
        (Q > float(height) - 2 * kMargin || P > float(width) - 2 * kMargin))
    {
        YDKPtr<YGSBitmapImage> fitted;
        if (YDKScaleImageToFit(picture, float(width) - 2 * kMargin, float(height) - 2 * kMargin, &fitted))
        {
            // The layout and the final drawing both work from P and Q, so these must follow the
            // scaled picture.
            P = float(fitted->GetWidth());
            Q = float(fitted->GetHeight());
            shown.Assign(fitted.Get());
        }
    }
    const YDK_TEXT_LAYOUT layout = YDKLayoutText(lines, P, Q, flags, width, height);
    // Converting a negative float to an unsigned integer is undefined, so such sizes become 0,
    // which NewGraphics refuses.
    const uint32_t W = layout.width > 0 ? uint32_t(layout.width) : 0;
    const uint32_t H = layout.height > 0 ? uint32_t(layout.height) : 0;
    YDKPtr<YGSGraphics> graphics = NewGraphics(W, H);
    if (graphics.IsNull())
        return false;
    const uint32_t platform = PlatformFlags();
    // The mask made further down turns white into full transparency, so the surface has to be
    // white before text is drawn on it.
    if (platform == 0)
        graphics->FillRectangle(0, 0, float(W), float(H), 0xFFFFFFFF);
    else if (platform == 0x100000)
        graphics->SetAntialias(1);
    for (const YGS_GRAPHICS_TEXT_INFO& line : layout.lines)
        graphics->DrawText(line.text.GetBuffer(), line.left, line.top, line.right, line.bottom, font, size, 0,
                           YGS_TEXT_SINGLE_LINE | YGS_TEXT_ELLIPSIS, 18, color);
    // This must come before the picture is drawn, or the picture would lose its colours to the
    // mask as well.
    if (platform == 0)
    {
        graphics = MaskOf(graphics, W, H);
        if (graphics.IsNull())
            return false;
    }
    if (!shown.IsNull())
    {
        // Centring can give half pixels; rounding puts the picture on whole ones.
        const float x = YDKRound(layout.pictureX);
        const float y = YDKRound(layout.pictureY);
        graphics->DrawImageScaled(shown, x, y, x + P, y + Q);
    }
    return CopyImageOut(graphics, out);
}

// Changes the caller's rectangle: on return it is smaller by the radius on each side and spans the
// centres of the corner arcs.
bool YDKCreateRoundRectShape(YOSRECT* rect, float radius, YOSShape** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (rect == nullptr || g_oGeometryFactory.IsNull())
        return false;
    const float w = rect->right - rect->left;
    const float h = rect->bottom - rect->top;
    // A negative radius counts by its magnitude, and the arcs may not meet past the middle: 100 by
    // 20 with radius 15 uses 10.
    const float r = std::min(std::fabs(radius), std::min(w, h) * 0.5f);
    rect->left += r;
    rect->top += r;
    rect->right -= r;
    rect->bottom -= r;
    float cosines[kArcPoints];
    float sines[kArcPoints];
    for (uint32_t k = 0; k < kArcPoints; ++k)
    {
        // Angles run negative because y grows downwards, so the first arc climbs from the right
        // edge to the top.
        const float a = -float(k) * kArcStep;
        cosines[k] = r * std::cos(a);
        sines[k] = r * std::sin(a);
    }
    std::vector<YOSPOINT> points;
    points.reserve(YDK_ROUND_RECT_POINTS);
    // The four arcs follow the outline from top right over top left and bottom left to bottom
    // right. Each reuses the same table turned by a quarter, and the straight sides are simply the
    // jumps between arcs.
    for (uint32_t k = 0; k < kArcPoints; ++k)
        points.push_back({rect->right + cosines[k], rect->top + sines[k]});
    for (uint32_t k = 0; k < kArcPoints; ++k)
        points.push_back({rect->left + sines[k], rect->top - cosines[k]});
    for (uint32_t k = 0; k < kArcPoints; ++k)
        points.push_back({rect->left - cosines[k], rect->bottom - sines[k]});
    for (uint32_t k = 0; k < kArcPoints; ++k)
        points.push_back({rect->right - sines[k], rect->bottom + cosines[k]});
    YOSPolygonShape* shape = nullptr;
    // The count passed matches the points pushed only while YDK_ROUND_RECT_POINTS is divisible by
    // four.
    g_oGeometryFactory->CreatePolygonShape(points.data(), YDK_ROUND_RECT_POINTS, nullptr, &shape);
    *out = shape;
    return *out != nullptr;
}

bool YDKCreateTextButtonImage(float radius, float marginX, float marginY, const wchar_t* text, const wchar_t* font,
                              float size, uint32_t style, uint32_t topColor, uint32_t bottomColor,
                              uint32_t borderColor, uint32_t textColor, YGSBitmapImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (g_oGraphicsFactory.IsNull())
        return false;
    float tw = 0;
    float th = 0;
    // The surface serves only for measuring, so one pixel is enough. If it cannot be made, the
    // label counts as having no size.
    if (YDKPtr<YGSGraphics> measure = NewGraphics(1, 1); !measure.IsNull())
        measure->MeasureText(text, font, size, style, YGS_TEXT_SINGLE_LINE | YGS_TEXT_ELLIPSIS, 16, &tw, &th);
    // With radius 8, margins 12 and 4 and a label of 50 by 16 the image is 72 by 30.
    const float Wf = radius + kButtonInset + marginX + tw;
    const float Hf = radius + kButtonInset + marginY + th;
    const int32_t W = int32_t(Wf);
    const int32_t H = int32_t(Hf);
    if (W <= 0 || H <= 0 || !g_oGraphicsFactory->CreateBitmapImageFromData(uint32_t(W), uint32_t(H), nullptr, out) ||
        *out == nullptr)
        return false;
    YDKPtr<YGSGraphics> graphics;
    g_oGraphicsFactory->CreateImageGraphics(*out, &graphics);
    // The inset keeps the border, half of which lies outside the outline, within the image.
    YOSRECT outline{kButtonInset, kButtonInset, Wf - kButtonInset, Hf - kButtonInset};
    YDKPtr<YOSShape> shape;
    // The image already sits in the caller's out parameter, so a failure here must release it and
    // clear the pointer.
    if (graphics.IsNull() || !YDKCreateRoundRectShape(&outline, radius, &shape))
    {
        (*out)->Release();
        *out = nullptr;
        return false;
    }
    graphics->SaveState();
    if (topColor == bottomColor)
    {
        // A single colour is passed on with its own alpha, while the gradient below is drawn fully
        // opaque.
        graphics->FillPolygon(shape, topColor);
    }
    else
    {
        // The rows are drawn across the full width, and the clip path cuts them to the rounded
        // shape.
        graphics->SetClipPath(shape, 0);
        for (int32_t y = 0; y < H; ++y)
        {
            auto channel = [&](int shift) {
                // Signed values are needed because a channel may fall from top to bottom. From 200
                // to 100 over 30 rows, row 15 gets 150 and the last row 104, so the bottom colour
                // is approached but not reached.
                const int32_t a = int32_t((topColor >> shift) & 0xFF);
                const int32_t b = int32_t((bottomColor >> shift) & 0xFF);
                return uint32_t(a + (b - a) * y / H) & 0xFF;
            };
            const uint32_t color = 0xFF000000u | (channel(16) << 16) | (channel(8) << 8) | channel(0);
            const YOSPOINT row[2] = {{0, float(y)}, {Wf, float(y)}};
            graphics->DrawLines(row, 2, color, 1.0f, 0, 2, 2, 2);
        }
    }
    // Ends the clipping, which would otherwise cut off the outer half of the border.
    graphics->RestoreState();
    graphics->SetAntialias(1);
    // Half of margin plus radius on each side leaves the label its measured size plus the inset:
    // in the 72 wide example it runs from 10 to 62, 52 for a text of 50.
    const float x0 = (marginX + radius) * 0.5f;
    const float y0 = (marginY + radius) * 0.5f;
    graphics->DrawText(text, x0, y0, Wf - x0, Hf - y0, font, size, style, YGS_TEXT_SINGLE_LINE | YGS_TEXT_ELLIPSIS, 16,
                       textColor);
    graphics->DrawPolygon(shape, borderColor, kButtonBorder, 0, 2);
    // The drawing reaches the image when the graphics goes.
    graphics.Release();
    return true;
}

float YDKFitTextSize(float size, const wchar_t* text, const YOSRECT* rect)
{
    // Only a size of 0 asks for fitting; any other size is returned unchanged.
    if (size != 0 || text == nullptr || rect == nullptr)
        return size;
    YDKPtr<YGSGraphics> measure = NewGraphics(1, 1);
    if (measure.IsNull())
        return 0;
    const YDKString face = YDKGetDefaultFontName();
    const float limit = rect->bottom - rect->top;
    float fitting = 0;
    // Finds the largest whole size whose measured height stays strictly below the rectangle's,
    // stopping at the first that reaches it. If size 20 measures 24 in a rectangle 24 high, the
    // answer is 19. Width is not considered, and 0 comes back when even size 1 is too tall.
    for (int s = 1; s <= kMaxFontSize; ++s)
    {
        float w = 0;
        float h = 0;
        measure->MeasureText(text, face.GetBuffer(), float(s), YGS_TEXT_STYLE_BOLD,
                             YGS_TEXT_SINGLE_LINE | YGS_TEXT_ELLIPSIS, 16, &w, &h);
        if (h >= limit)
            break;
        fitting = float(s);
    }
    return fitting;
}

void YDKDrawTextAutoSize(YGSGraphics* graphics, float size, uint32_t flags, const wchar_t* text, const YOSRECT* rect)
{
    if (graphics == nullptr || text == nullptr || text[0] == 0 || rect == nullptr)
        return;
    // The graphics belongs to the caller, so its antialias setting is put back after drawing.
    const YOSBOOL antialias = graphics->GetAntialias();
    graphics->SetAntialias(1);
    const float chosen = YDKFitTextSize(size, text, rect);
    // Must be the same face and bold style that YDKFitTextSize measures with, or the chosen size
    // would not fit.
    const YDKString face = YDKGetDefaultFontName();
    graphics->DrawText(text, rect->left, rect->top, rect->right, rect->bottom, face.GetBuffer(), chosen,
                       YGS_TEXT_STYLE_BOLD, YGS_TEXT_SINGLE_LINE | YGS_TEXT_ELLIPSIS, flags, 0xFF212121);
    graphics->SetAntialias(antialias);
}

bool YDKGetImage(const wchar_t* name, YGSImageTable* table, YGSBitmapImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (table == nullptr || name == nullptr)
        return false;
    // Success needs both a true answer and an image, so callers may use the image without testing
    // it again.
    return table->GetImage(name, out) && *out != nullptr;
}

bool YDKGetImage(const wchar_t* name, YOSResource* resource, YGSBitmapImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (resource == nullptr)
        return false;
    YDKPtr<YOSResourceProperty> property;
    YDKPtr<YGSImageTable> table;
    // If the property is absent or is no image table, table stays null and the overload called
    // below returns false.
    if (resource->GetProperty(L"IMAGETABLE", &property) && !property.IsNull())
        property.QueryInterface(table);
    return YDKGetImage(name, table.Get(), out);
}

bool YDKGetImage(const wchar_t* name, YGSBitmapImage** out)
{
    // With no global image table bound, Get gives null and the lookup returns false.
    return YDKGetImage(name, g_oImageTable.Get(), out);
}
