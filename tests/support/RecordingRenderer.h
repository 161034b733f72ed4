#ifndef QYX_TESTS_SUPPORT_RECORDINGRENDERER_H
#define QYX_TESTS_SUPPORT_RECORDINGRENDERER_H

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "core/Matrix4.h"
#include "render/Renderer.h"

namespace QyxTest
{

// One call into the renderer: the slot's name and its arguments in order, split by kind.
// Colours, vectors and matrices go to floats component by component.
struct RendererCall
{
    std::string name;
    std::vector<const void*> objects;
    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::string text;

    std::string ToString() const;
};

// A renderer without a device: every virtual slot is recorded, in call order, and the parts
// of the contract that engine code relies on are kept: buffers and textures get a device
// object (a heap block, so LeakSanitizer sees one that is never released) on first use and
// are entered in the resource table, dirty data is "uploaded", the release slots and a lost
// device release through the base's table, the clear colour is kept, a pop flushes the
// sorted draws, and the matrices and viewport read back what was set.
class RecordingRenderer : public Qyx::Renderer
{
public:
    RecordingRenderer();
    ~RecordingRenderer() override;

    // What the tests read.
    std::vector<RendererCall> calls;
    size_t Count(const std::string& name) const;
    // The nth call of that name, or null.
    const RendererCall* Find(const std::string& name, size_t nth = 0) const;
    std::vector<std::string> Names() const;
    void ClearCalls() { calls.clear(); }

    // Every upload of dirty data (first uses included), in order.
    std::vector<const void*> uploads;
    // A fake device object, for tests that bind what the device would bind itself (the
    // recorded block and declaration of a pass).
    void* NewDeviceObject();
    // Device objects still alive, and how many were released.
    int32_t GetLiveDeviceObjects() const { return static_cast<int32_t>(m_deviceObjects.size()); }
    int32_t GetReleasedDeviceObjects() const { return m_releasedObjects; }
    // Releases of handles this renderer never made (or made and freed already).
    int32_t GetUnknownReleases() const { return m_unknownReleases; }

    // How the fake device answers.
    int createWindowResult = 0;
    int destroyWindowResult = 0;
    int createDeviceResult = 0;
    int destroyDeviceResult = 0;
    // A lost device: BeginScene releases every device object and answers 1.
    bool deviceLost = false;
    int endSceneResult = 0;

    // Set-up the device's own code would do.
    void AddMode(const Qyx::VideoMode& mode);
    void SetDesktopMode(int32_t index) { SetDesktopModeIndex(index); }
    Qyx::RendererCaps& Caps() { return GetCapsForUpdate(); }

    int CreateDevice(int32_t modeIndex, const Qyx::String& title, Qyx::WindowHandle hostWindow, int32_t x,
                     int32_t y, int32_t width, int32_t height) override;
    int DestroyDevice() override;
    void ReleaseBuffer(Qyx::Buffer* buffer) override;
    void ReleaseTexture(Qyx::BaseTexture* texture) override;
    void ReleaseShader(Qyx::Shader* shader) override;
    void ReleasePass(Qyx::Pass* pass) override;
    void ReleaseQuery(Qyx::OcclusionQuery* query) override;
    void BeginQuery(Qyx::OcclusionQuery* query) override;
    void EndQuery(Qyx::OcclusionQuery* query) override;
    void SetTexture(Qyx::BaseTexture* texture, int32_t stage) override;
    void SetVertexShader(Qyx::VertexShader* shader) override;
    void SetVertexShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount) override;
    void SetPixelShader(Qyx::PixelShader* shader) override;
    void SetPixelShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount) override;
    void SetTexCoords(Qyx::Buffer* buffer, int32_t set) override;
    void SetColors(Qyx::ColorBuffer* buffer) override;
    void SetPositions(Qyx::Buffer* buffer) override;
    void SetPointSizes(Qyx::FloatBuffer* buffer) override;
    void SetNormals(Qyx::Vector3Buffer* buffer) override;
    void SetBlendWeights(Qyx::Vector4Buffer* buffer) override;
    void SetBlendIndices(Qyx::Vector4Buffer* buffer) override;
    void SetIndices(Qyx::IntBuffer* buffer) override;
    void ApplyPass(Qyx::Pass* pass) override;
    void DrawIndexed() override;
    void DrawIndexedStreams(Qyx::Buffer* positions, Qyx::IntBuffer* indices, Qyx::Vector4Buffer* weights,
                            Qyx::Vector4Buffer* boneIndices) override;
    void Draw(int32_t primitiveCount) override;
    void Clear(int32_t flags, const Qyx::ColorRGBA& color, float depth, int32_t stencil) override;
    int BeginScene() override;
    int EndScene() override;
    void GetWorldMatrix(Qyx::Matrix4& out) override;
    void SetWorldMatrix(const Qyx::Matrix4& matrix) override;
    void GetViewMatrix(Qyx::Matrix4& out) override;
    void SetViewMatrix(const Qyx::Matrix4& matrix) override;
    void GetProjectionMatrix(Qyx::Matrix4& out) override;
    void SetProjectionMatrix(const Qyx::Matrix4& matrix) override;
    void GetTextureMatrix(Qyx::Matrix4& out, int32_t stage) override;
    void SetTextureMatrix(int32_t stage, const Qyx::Matrix4& matrix) override;
    void EnableLight(Qyx::Light* light) override;
    void DisableLight() override;
    void PushCubeFaceTarget(int32_t face, Qyx::CubeTexture* texture) override;
    void PushTextureTarget(Qyx::Texture* texture) override;
    void PushDepthTarget(Qyx::Texture* texture, float depthBias, float slopeScaleBias) override;
    int32_t GetViewportWidth() override;
    int32_t GetViewportHeight() override;
    void SetViewport(const Qyx::Vector2& origin, const Qyx::Vector2& size) override;
    void SetGamma(int32_t offset) override;

protected:
    void ReleaseDeviceHandle(void* handle) override;
    int CreateRenderWindow(const Qyx::String& title, Qyx::WindowHandle hostWindow, bool fullScreen,
                           int32_t colorBits, int32_t x, int32_t y, int32_t width, int32_t height) override;
    int DestroyRenderWindow() override;

private:
    RendererCall& Record(const char* name);
    // What the device's first use of a buffer or texture does: make and bind a device object,
    // or upload again when the data is dirty.
    void UseBuffer(Qyx::Buffer* buffer);
    void UseTexture(Qyx::BaseTexture* texture);
    static void AddMatrix(RendererCall& call, const Qyx::Matrix4& matrix);

    // Only what this renderer made is freed here: a test may bind a handle of its own.
    std::set<void*> m_deviceObjects;
    int32_t m_releasedObjects;
    int32_t m_unknownReleases;
    int32_t m_nextSerial;
    int32_t m_viewportWidth;
    int32_t m_viewportHeight;
    Qyx::Matrix4 m_world;
    Qyx::Matrix4 m_view;
    Qyx::Matrix4 m_projection;
    std::vector<Qyx::Matrix4> m_textureMatrices;
};

// Makes a new recording renderer the global one (released by Qyx::ReleaseRenderer).
RecordingRenderer* InstallRecordingRenderer();

}

#endif
