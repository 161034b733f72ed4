#ifndef QYX_TESTS_SAVER_INTERFACEARCHIVETEST_H
#define QYX_TESTS_SAVER_INTERFACEARCHIVETEST_H

#include <gtest/gtest.h>

#include <windows.h>

#include "core/CodecManager.h"
#include "core/EngineFunctions.h"
#include "core/FileManager.h"
#include "core/ModuleManager.h"
#include "saver/ScreensaverApplication.h"

namespace QyxTest
{

// The engine as the preview and configuration modes start it: the picture and archive codecs
// loaded and the interface archive attached, so that its pictures are found.
class InterfaceArchiveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Qyx::EngineInitialize(), 0);
        const char* const codecs[] = {"BMPImageCodec", "RAR2FileCodec"};
        for (const char* codec : codecs)
            Qyx::ModuleManager::LoadModule(Qyx::String(codec), nullptr);
        for (const char* codec : codecs)
            Qyx::CodecManager::LoadCodec(Qyx::String(codec), nullptr);
        ASSERT_EQ(Qyx::FileManager::AttachResourceArchive(Qyx::RESOURCE_CUSTOM_DATA, Qyx::String("CustomData.rar2"),
                                                          Qyx::String()),
                  0);
    }
    void TearDown() override { Qyx::EngineTerminate(); }

    // What a window shows at a point of its client area.
    static COLORREF PixelOf(HWND window, int x, int y)
    {
        HDC dc = GetDC(window);
        COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return colour;
    }
};

}

#endif
