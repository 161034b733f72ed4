/*
 * Turns the frame rate and the time of day into text and draws them as textured quads. DrawOverlay
 * collects the current values, DrawOverlayAt sets up the camera and colour and picks the texts by
 * the settings, and DrawDigits places the glyphs. One ScreenQuad and one ScreenEffect serve all
 * glyphs, so each draw is flushed before the next changes them.
 */
#include "saver/ScreensaverApplication.h"

#include <cmath>
#include <cstdio>

#include "render/Renderer.h"

namespace Qyx
{

// The clock and frame-rate overlay, drawn over every full-screen frame with the digit
// glyphs on the screen quad.

namespace
{

const float CHARACTER_WIDTH = 0.04f;
const float CHARACTER_HEIGHT = 0.075f;
const float FRAME_RATE_X = 0.01f;
const float FRAME_RATE_Y = 0.915f;
const float CLOCK_Y = 0.01f;

// The glyph's index among the digit textures; -1 for a blank or a character without one.
int32_t GlyphIndex(char c)
{
    // The indexes must follow the order of DIGIT_PICTURES: the digits at 0 to 9, then the others
    // up to 14, the last of DIGIT_TEXTURE_COUNT.
    if (c >= '0' && c <= '9')
        return c - '0';
    switch (c)
    {
    case 'a':
        return 10;
    case 'p':
        return 11;
    case 'm':
        return 12;
    case '.':
        return 13;
    case ':':
        return 14;
    default:
        return -1;
    }
}

// Pads to two places: 7 gives "07" and 12 gives "12".
void TwoDigits(char* out, size_t size, int32_t value)
{
    std::snprintf(out, size, value < 10 ? "0%d" : "%d", static_cast<int>(value));
}

}

String ScreensaverApplication::FormatFrameRate(double framesPerSecond)
{
    char text[32];
    // Rounds up, so 59.2 shows as 60.
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(std::ceil(framesPerSecond)));
    return String(text);
}

String ScreensaverApplication::FormatClock(const ClockTime& time, bool hour24)
{
    char hours[16];
    char minutes[16];
    char seconds[16];
    const char* suffix = "";
    int32_t hour = time.hour;
    if (!hour24)
    {
        // Chosen before the hour is reduced, or every afternoon hour from 13 on would read as
        // morning. 13:05:09 becomes "1:05:09 pm ", 11 characters with both blanks.
        suffix = hour < 12 ? " am " : " pm ";
        // Midnight shows 0 and noon 12.
        if (hour >= 13)
            hour -= 12;
    }
    std::snprintf(hours, sizeof(hours), "%d", static_cast<int>(hour));
    TwoDigits(minutes, sizeof(minutes), time.minute);
    TwoDigits(seconds, sizeof(seconds), time.second);
    char text[64];
    std::snprintf(text, sizeof(text), "%s:%s:%s%s", hours, minutes, seconds, suffix);
    return String(text);
}

int ScreensaverApplication::DrawDigits(const char* text, float x, float y, float width, float height)
{
    Renderer* renderer = GlobalRenderer;
    if (!renderer || !text || !ScreenQuad || !ScreenEffect)
        return 0;
    // The world transform is written directly: no update follows before the draws.
    Transform world = ScreenQuad->GetWorldTransform();
    world.scale = Vector3(width, height, 1.0f);
    world.isIdentity = false;
    for (const char* c = text; *c != '\0'; ++c)
    {
        world.translation = Vector3(x, y, 0.0f);
        ScreenQuad->SetWorldTransform(world);
        const int32_t glyph = GlyphIndex(*c);
        if (*c == ' ')
        {
            // A blank advances half a character; the clock's x in DrawOverlayAt relies on this.
            x += 0.5f * width;
            continue;
        }
        // A character without a glyph keeps its place and shows nothing.
        if (glyph >= 0)
        {
            ScreenEffect->SetTexture(DigitTextures[glyph]);
            ScreenQuad->CullAndDraw(*renderer);
            renderer->FlushSortedDraws();
        }
        x += width;
    }
    return 0;
}

int ScreensaverApplication::DrawOverlay()
{
    return DrawOverlayAt(ReadLocalTime(), frameRate.GetFramesPerSecond());
}

int ScreensaverApplication::DrawOverlayAt(const ClockTime& time, double framesPerSecond)
{
    Renderer* renderer = GlobalRenderer;
    if (!renderer)
        return 0;
    // The scene's blended geometry goes first, under the text.
    renderer->FlushSortedDraws();
    // Held so that the scene's camera can be put back once the texts are drawn.
    Pointer<Camera> kept = renderer->GetCamera();
    if (ScreenCamera && ScreenEffect && ScreenQuad)
    {
        renderer->SetCamera(ScreenCamera);
        SetScreenProjection();
        ScreenEffect->color = ColorRGBA(1, 1, 1, 1);

        if (settings.ShowFPS)
        {
            const String text = FormatFrameRate(framesPerSecond);
            DrawDigits(text.GetText(), FRAME_RATE_X, FRAME_RATE_Y, CHARACTER_WIDTH, CHARACTER_HEIGHT);
        }
        if (settings.ShowTime)
        {
            const bool hour24 = settings.Hour24;
            const String text = FormatClock(time, hour24);
            // Both forms end at 0.99. "13:05:09" starts at 1.01 - 0.32 - 0.02 = 0.67 and is 0.32
            // wide. "1:05:09 pm " starts at 1.01 - 0.44 + 0.02 = 0.59 and is only 0.40 wide,
            // because its two blanks take half a width each.
            const float x = 1.01f - CHARACTER_WIDTH * static_cast<float>(text.GetLength()) + (hour24 ? -0.02f : 0.02f);
            DrawDigits(text.GetText(), x, CLOCK_Y, CHARACTER_WIDTH, CHARACTER_HEIGHT);
        }
    }
    renderer->SetCamera(kept);
    return 0;
}

}
