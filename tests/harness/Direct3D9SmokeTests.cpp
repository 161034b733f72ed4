// The test machine's Direct3D 9: a window, a windowed HAL device, a clear read back from the
// render target, and the D3DX shader assembler. No engine code: when these fail, the machine
// (Wine, the display, Mesa's GL) is at fault, not the renderer.
#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Releases a COM object at the end of a scope.
template <typename T>
class Com
{
public:
    Com() = default;
    // A copy would hold the same pointer without a reference of its own, and the two destructors
    // would release it twice.
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com()
    {
        if (m_object)
            m_object->Release();
    }
    // Gives a creating call the slot to fill. An object already held is not released first, so use
    // it on an empty holder.
    T** Out() { return &m_object; }
    T* operator->() const { return m_object; }
    T* Get() const { return m_object; }

private:
    T* m_object = nullptr;
};

// Owns a window that is created but not shown; the device needs its handle, not a visible picture.
class TestWindow
{
public:
    TestWindow(int width, int height)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "QyxHarnessWindow";
        // The result is ignored because the class stays registered between tests: a second
        // registration in the same process fails, and CreateWindowExA then finds the class by its
        // name.
        RegisterClassA(&windowClass);
        m_window = CreateWindowExA(0, windowClass.lpszClassName, "harness", WS_OVERLAPPEDWINDOW, 0, 0, width,
                                   height, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~TestWindow()
    {
        if (m_window)
            DestroyWindow(m_window);
    }
    HWND Get() const { return m_window; }

private:
    HWND m_window = nullptr;
};

const int kWidth = 64;
const int kHeight = 48;

// Creates a window, the Direct3D interface and a device for each test. A failed ASSERT in SetUp
// keeps the test body from running, so the tests use the pointers without checking them again.
class Direct3D9Smoke : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_window.Get(), nullptr);
        *m_d3d.Out() = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d.Get(), nullptr) << "Direct3DCreate9 failed";

        D3DPRESENT_PARAMETERS parameters = {};
        parameters.Windowed = TRUE;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        // In windowed mode an unknown format means that of the current display mode, which is why
        // the read-back test accepts two formats.
        parameters.BackBufferFormat = D3DFMT_UNKNOWN;
        // The size is given outright because the window's width and height include its frame,
        // which leaves a smaller client area.
        parameters.BackBufferWidth = kWidth;
        parameters.BackBufferHeight = kHeight;
        parameters.BackBufferCount = 1;
        parameters.hDeviceWindow = m_window.Get();
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        HRESULT hr = m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window.Get(),
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, m_device.Out());
        ASSERT_EQ(hr, D3D_OK) << "CreateDevice failed (no GL context: is there a display?)";
    }

    // Members are destroyed in reverse order: the device goes first, then the interface, then the
    // window they use. Keep this order.
    TestWindow m_window{kWidth, kHeight};
    Com<IDirect3D9> m_d3d;
    Com<IDirect3DDevice9> m_device;
};

TEST_F(Direct3D9Smoke, AdapterHasShaderModelTwo)
{
    D3DCAPS9 caps = {};
    ASSERT_EQ(m_d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The version macro puts the major number above the minor under a fixed high word, so a plain
    // compare orders versions: 3.0 passes and 1.1 does not.
    EXPECT_GE(caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
    EXPECT_GE(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
}

TEST_F(Direct3D9Smoke, ClearIsReadBackFromTheRenderTarget)
{
    const D3DCOLOR colour = D3DCOLOR_XRGB(0x20, 0x80, 0xC0);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);

    Com<IDirect3DSurface9> target;
    ASSERT_EQ(m_device->GetRenderTarget(0, target.Out()), D3D_OK);
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(target->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, static_cast<UINT>(kWidth));
    EXPECT_EQ(desc.Height, static_cast<UINT>(kHeight));
    // Both formats take four bytes a pixel with red, green and blue in the same bits; the offsets
    // and masks below depend on that.
    ASSERT_TRUE(desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8) << "format " << desc.Format;

    Com<IDirect3DSurface9> copy;
    // GetRenderTargetData copies into a system-memory surface of the same size and format, so the
    // copy takes its description from the target.
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                    copy.Out(), nullptr),
              D3D_OK);
    ASSERT_EQ(m_device->GetRenderTargetData(target.Get(), copy.Get()), D3D_OK);

    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const unsigned char* bits = static_cast<const unsigned char*>(locked.pBits);
    const DWORD first = *reinterpret_cast<const DWORD*>(bits);
    // Rows are stepped by Pitch because it may be larger than the width times four. This is row
    // 24, column 32; the last sample is row 47, column 63.
    const DWORD middle = *reinterpret_cast<const DWORD*>(bits + (kHeight / 2) * locked.Pitch + (kWidth / 2) * 4);
    const DWORD last = *reinterpret_cast<const DWORD*>(bits + (kHeight - 1) * locked.Pitch + (kWidth - 1) * 4);
    // The three samples are values by now; the locked pointer must not be used after this call.
    copy->UnlockRect();

    // The top byte is masked off because an X8R8G8B8 surface does not define it.
    EXPECT_EQ(first & 0x00FFFFFF, colour & 0x00FFFFFF);
    EXPECT_EQ(middle & 0x00FFFFFF, colour & 0x00FFFFFF);
    EXPECT_EQ(last & 0x00FFFFFF, colour & 0x00FFFFFF);
}

TEST(Direct3DX9, AssemblesAVertexShader)
{
    const char text[] =
        "vs_2_0\n"
        "dcl_position v0\n"
        "m4x4 oPos, v0, c0\n";
    Com<ID3DXBuffer> code;
    Com<ID3DXBuffer> errors;
    HRESULT hr = D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, code.Out(),
                                    errors.Out());
    // The error buffer can be empty even when the call fails, hence the test before its text is
    // read.
    ASSERT_EQ(hr, D3D_OK) << (errors.Get() ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    ASSERT_NE(code.Get(), nullptr);
    // Without at least one whole token, the index of the last token below would wrap around.
    ASSERT_GE(code->GetBufferSize(), sizeof(DWORD));
    // The token stream starts with the version token and ends with the end token.
    const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
    EXPECT_EQ(tokens[0], D3DVS_VERSION(2, 0));
    EXPECT_EQ(tokens[code->GetBufferSize() / sizeof(DWORD) - 1], 0x0000FFFFu);
}

}
