#ifndef QYX_DIRECTX9RENDERER_H
#define QYX_DIRECTX9RENDERER_H

#include <cstdint>

#include <d3d9.h>

#include "core/Array.h"
#include "render/Renderer.h"
#include "render/RendererResource.h"

namespace Qyx
{

class Object;
class RenderStateBlock;

// One pushed render target: the texture drawn into and the surfaces in force before the push
// (counted references, released by the pop). A push whose target could not be made keeps no
// surfaces, so that its pop restores nothing, and discards what is drawn until then: it must
// never land in the target beneath. So does every push above it. A colour target without its
// own depth surface draws without depth.
struct RenderTargetEntry
{
    BaseTexture* texture = nullptr;
    IDirect3DSurface9* previousColor = nullptr;
    IDirect3DSurface9* previousDepth = nullptr;
    bool discards = false;
    bool withoutDepth = false;
};

// A render target that could not be made and has been logged, with the image it had then:
// its next failure is logged only once the texture has another image.
struct FailedTarget
{
    int32_t textureId = 0;
    int32_t imageId = 0;
};

// The renderer over Direct3D 9, built into the program as the module "DirectX9". Device
// objects are made on first use and entered in the base's resource table; each pass's state
// is recorded once into a device state block and replayed afterwards. A lost device releases
// every device object and ends the run: there is no reset.
class DirectX9Renderer : public Renderer
{
public:
    static const int32_t MAX_VERTEX_ELEMENTS = 256;

    DirectX9Renderer();
    ~DirectX9Renderer() override;

    // The module's "CreateRenderer".
    static int CreateRenderer(Renderer** out);

    // Formats for a video mode (Direct3D's numbers; D3DFMT_UNKNOWN for what the tables lack).
    static D3DFORMAT BackBufferFormat(const VideoMode& mode);
    static D3DFORMAT DisplayFormat(const VideoMode& mode);
    static D3DFORMAT DepthStencilFormat(int32_t depthBits, int32_t stencilBits);

    // Device and capabilities.
    int CreateDevice(int32_t modeIndex, const String& title, WindowHandle hostWindow, int32_t x, int32_t y,
                     int32_t width, int32_t height) override;
    int DestroyDevice() override;
    IDirect3D9* GetDirect3D() const { return m_direct3D; }
    IDirect3DDevice9* GetDevice() const { return m_device; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_presentParameters; }

    // Resources.
    void ReleaseBuffer(Buffer* buffer) override;
    void ReleaseTexture(BaseTexture* texture) override;
    void ReleaseShader(Shader* shader) override;
    void ReleasePass(Pass* pass) override;
    void ReleaseQuery(OcclusionQuery* query) override;
    void BeginQuery(OcclusionQuery* query) override;
    void EndQuery(OcclusionQuery* query) override;
    void SetTexture(BaseTexture* texture, int32_t stage) override;
    void SetVertexShader(VertexShader* shader) override;
    void SetVertexShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount) override;
    void SetPixelShader(PixelShader* shader) override;
    void SetPixelShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount) override;

    // Vertex streams and indices of the pass being recorded.
    void SetTexCoords(Buffer* buffer, int32_t set) override;
    void SetColors(ColorBuffer* buffer) override;
    void SetPositions(Buffer* buffer) override;
    void SetPointSizes(FloatBuffer* buffer) override;
    void SetNormals(Vector3Buffer* buffer) override;
    void SetBlendWeights(Vector4Buffer* buffer) override;
    void SetBlendIndices(Vector4Buffer* buffer) override;
    void SetIndices(IntBuffer* buffer) override;

    // Passes and draws.
    void ApplyPass(Pass* pass) override;
    void DrawIndexed() override;
    void DrawIndexedStreams(Buffer* positions, IntBuffer* indices, Vector4Buffer* weights,
                            Vector4Buffer* boneIndices) override;
    void Draw(int32_t primitiveCount) override;

    // Frame.
    void Clear(int32_t flags, const ColorRGBA& color, float depth, int32_t stencil) override;
    int BeginScene() override;
    int EndScene() override;

    // Transforms, lights, targets, viewport, gamma.
    void GetWorldMatrix(Matrix4& out) override;
    void SetWorldMatrix(const Matrix4& matrix) override;
    void GetViewMatrix(Matrix4& out) override;
    void SetViewMatrix(const Matrix4& matrix) override;
    void GetProjectionMatrix(Matrix4& out) override;
    void SetProjectionMatrix(const Matrix4& matrix) override;
    void GetTextureMatrix(Matrix4& out, int32_t stage) override;
    void SetTextureMatrix(int32_t stage, const Matrix4& matrix) override;
    void EnableLight(Light* light) override;
    void DisableLight() override;
    void PushCubeFaceTarget(int32_t face, CubeTexture* texture) override;
    void PushTextureTarget(Texture* texture) override;
    void PushDepthTarget(Texture* texture, float depthBias, float slopeScaleBias) override;
    // True while the target in force, or one beneath it, could not be made.
    bool IsDiscarding() const override;
    int32_t GetViewportWidth() override;
    int32_t GetViewportHeight() override;
    void SetViewport(const Vector2& origin, const Vector2& size) override;
    void SetGamma(int32_t offset) override;

    // Slots 47 and 48.
    virtual void ReleaseRenderStateBlock(RenderStateBlock* block);
    virtual void ApplyRenderStateBlock(RenderStateBlock* block);

    // Writes a block's states to the device; used while a state block is being recorded.
    void ApplyRenderStates(RenderStateBlock* block);
    void PopRenderTarget();
    int32_t GetRenderTargetDepth() const { return m_renderTargets.GetCount(); }

    // Device objects made on first use; each binds the object's record and enters it in the
    // resource table. Null when none could be made.
    IDirect3DVertexBuffer9* CreateDeviceVertexBuffer(Buffer* buffer);
    IDirect3DVertexBuffer9* CreateDeviceColorBuffer(ColorBuffer* buffer);
    IDirect3DIndexBuffer9* CreateDeviceIndexBuffer(IntBuffer* buffer);
    IDirect3DBaseTexture9* CreateDeviceTexture(BaseTexture* texture);
    IDirect3DTexture9* CreateRenderTargetTexture(Texture* texture);
    IDirect3DCubeTexture9* CreateRenderTargetCubeTexture(CubeTexture* texture);
    IDirect3DTexture9* CreateDepthTexture(Texture* texture);
    IDirect3DVertexShader9* CreateDeviceVertexShader(VertexShader* shader);
    IDirect3DPixelShader9* CreateDevicePixelShader(PixelShader* shader);
    IDirect3DQuery9* CreateDeviceQuery(OcclusionQuery* query);

    // Uploads; a lock that fails leaves the record dirty.
    void UploadVertexBuffer(Buffer* buffer, IDirect3DVertexBuffer9* vertexBuffer);
    void UploadColorBuffer(ColorBuffer* buffer, IDirect3DVertexBuffer9* vertexBuffer);
    void UploadIndexBuffer(IntBuffer* buffer, IDirect3DIndexBuffer9* indexBuffer);
    void UploadTextureImage(BaseTexture* texture, IDirect3DBaseTexture9* deviceTexture);

protected:
    void ReleaseDeviceHandle(void* handle) override;
    // The device's CreateVertexDeclaration; a test renderer makes it fail.
    virtual HRESULT CreateDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out);
    // The device's CreateDepthStencilSurface for a render target's own depth; likewise.
    virtual HRESULT CreateDepthSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface9** out);

private:
    // Which attribute a stream slot carries.
    enum StreamKind
    {
        STREAM_TEXCOORD,
        STREAM_COLOR,
        STREAM_POSITION,
        STREAM_POINT_SIZE,
        STREAM_NORMAL,
        STREAM_BLEND_WEIGHTS,
        STREAM_BLEND_INDICES
    };

    void EnumerateVideoModes();
    void FillCapabilities(const VideoMode& mode);
    // Everything made on the device goes: the recording, the target stack, the table.
    void ReleaseDeviceObjects();

    // The device object behind a record, or null.
    template <typename T>
    static T* HandleOf(const RendererResource* resource)
    {
        return resource ? static_cast<T*>(resource->GetHandle()) : nullptr;
    }
    void BindDeviceObject(Object* object, RendererResource& resource, IUnknown* deviceObject);
    uint32_t GetMaxVertexIndex();

    // A vertex or colour buffer ready for drawing: made when missing, uploaded when dirty.
    IDirect3DVertexBuffer9* PrepareVertexBuffer(Buffer* buffer, bool colors);
    IDirect3DIndexBuffer9* PrepareIndexBuffer(IntBuffer* buffer);
    void SetStream(StreamKind kind, Buffer* buffer, int32_t usageIndex);
    void AppendElement(BYTE type, BYTE usage, BYTE usageIndex);
    // A stream whose buffer is empty or of a size no declaration type fits is left out.
    static void WarnStreamLeftOut(Buffer* buffer);

    // Ends the recording begun by ApplyPass: the state block goes to the pass's block, the
    // declaration to the pass. False when the pass could not be recorded (nothing to draw).
    bool EndRecording();
    void AbandonRecording();
    // The draws' common part: recording, declaration, mirror winding. False: do not draw.
    bool PrepareDraw();
    void ApplyMirrorWinding();
    bool GetCurrentPrimitives(D3DPRIMITIVETYPE& type, UINT& vertexCount, UINT& primitiveCount);

    bool IsPushedTexture(const BaseTexture* texture) const;
    // Pushes a target whose colour or depth surface is given (the other stays), with the
    // viewport for a colour target; null surfaces push an empty entry.
    void PushTarget(BaseTexture* texture, IDirect3DSurface9* color, IDirect3DSurface9* depth);
    // A colour target that has no depth surface of its own: drawn with none.
    void PushColorTargetWithoutDepth(BaseTexture* texture, IDirect3DSurface9* color);
    // The entry of a target that could not be made, or of one pushed above such a target.
    void PushDiscardingTarget();
    // Logs a target that could not be made, once until its texture has another image.
    void ReportFailedTarget(BaseTexture* texture, Object* image);
    // A target that was made is logged again when it fails later.
    void ForgetFailedTarget(BaseTexture* texture);
    static bool LevelHasUsage(IDirect3DBaseTexture9* texture, DWORD usage);
    IDirect3DSurface9* CreateTargetDepthSurface(UINT width, UINT height);
    // Makes and attaches a render target's own depth surface; without one it logs a warning.
    void AttachTargetDepthSurface(BaseTexture* texture, IDirect3DResource9* deviceTexture, UINT width, UINT height);
    // The key of a render target's own depth surface among its texture's private data.
    static const GUID DEPTH_SURFACE_KEY;
    static bool AttachDepthSurface(IDirect3DResource9* texture, IDirect3DSurface9* surface);
    static IDirect3DSurface9* GetAttachedDepthSurface(IDirect3DResource9* texture);
    // Takes the top entry off, setting its surfaces back.
    void RestoreRenderTarget();
    // Pops every target and unsets every texture stage.
    void UnbindDeviceObjects();

    void SetTransformMatrix(D3DTRANSFORMSTATETYPE state, const Matrix4& matrix);
    void GetTransformMatrix(D3DTRANSFORMSTATETYPE state, Matrix4& out);
    void SetFloatState(D3DRENDERSTATETYPE state, float value);

    IDirect3D9* m_direct3D;
    IDirect3DDevice9* m_device;
    D3DPRESENT_PARAMETERS m_presentParameters;
    D3DVERTEXELEMENT9 m_vertexElements[MAX_VERTEX_ELEMENTS + 1];
    int32_t m_vertexElementCount;
    IDirect3DVertexDeclaration9* m_currentDeclaration;
    IDirect3DStateBlock9* m_currentStateBlock;
    // Between BeginStateBlock and EndStateBlock of the current pass.
    bool m_recording;
    // A stream or index buffer of the recording could not be made: the pass is recorded again.
    bool m_recordingIncomplete;
    Array<RenderTargetEntry> m_renderTargets;
    Array<FailedTarget> m_failedTargets;
};

}

#endif
