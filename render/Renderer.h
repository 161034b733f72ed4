#ifndef QYX_RENDERER_H
#define QYX_RENDERER_H

#include <cstdint>

#include "core/Array.h"
#include "core/ColorRGBA.h"
#include "core/HashTable.h"
#include "core/Module.h"
#include "core/Pointer.h"
#include "core/RefCounted.h"
#include "core/String.h"
#include "core/SystemWindow.h"
#include "render/RendererCaps.h"
#include "render/VideoMode.h"

namespace Qyx
{

class BaseTexture;
class Buffer;
class Camera;
class ColorBuffer;
class CubeTexture;
class FloatBuffer;
class GeometryNode;
class IntBuffer;
class Light;
class Matrix4;
class OcclusionQuery;
class Pass;
class PixelShader;
class PostUpdateController;
class RendererResource;
class Shader;
class Texture;
class Vector2;
class Vector3Buffer;
class Vector4Buffer;
class VertexShader;

// Blended geometry waiting to be drawn, with its squared distance to the camera.
struct SortedDraw
{
    GeometryNode* node = nullptr;
    float key = 0.0f;
};

// Object id -> the record of the device object made for that object.
typedef HashTable<int32_t, RendererResource*> ResourceTable;

// Clear flags of slot 27.
enum ClearFlags : int32_t
{
    CLEAR_COLOR = 1,
    CLEAR_DEPTH = 2,
    CLEAR_STENCIL = 4
};

// The abstract drawing interface: one instance, GlobalRenderer, made by a renderer module.
// The base holds what every implementation shares (modes, window, capabilities, the frame's
// state and lists, the table of device objects) and fixes the frame protocol; the
// implementation fills the virtual slots.
class Renderer : public RefCounted
{
public:
    Renderer();
    ~Renderer() override;

    // Window and device.
    int OpenWindow(int32_t modeIndex, const String& title, WindowHandle hostWindow, int32_t x, int32_t y,
                   int32_t width, int32_t height);
    int CloseWindow();
    WindowHandle GetWindow() const { return m_window; }

    // Display modes.
    VideoMode* GetVideoMode(int32_t index) const;
    int32_t GetVideoModeCount() const { return m_videoModes.GetCount(); }
    int32_t GetDesktopModeIndex() const { return m_desktopModeIndex; }

    // Frame protocol.
    int BeginFrame();
    int EndFrame();
    // Counts the frames begun, so that a render-to-texture step can tell a picture of this
    // frame from one left by an earlier frame.
    uint32_t GetFrameNumber() const { return m_frameNumber; }
    void SetCamera(Camera* camera);
    Camera* GetCamera() const { return m_camera; }
    void SetCurrentGeometry(GeometryNode* geometry);
    GeometryNode* GetCurrentGeometry() const { return m_currentGeometry; }
    Pass* GetCurrentPass() const { return m_currentPass; }
    void SetCurrentPass(Pass* pass) { m_currentPass = pass; }

    // Per-frame lists.
    void AddPostUpdate(PostUpdateController* controller);
    // A controller that goes before the frame start leaves its entry empty (the list holds
    // no references), so nothing runs a destroyed one.
    void RemovePostUpdate(PostUpdateController* controller);
    const Array<PostUpdateController*>& GetPostUpdates() const { return m_postUpdates; }
    void AddSortedDraw(GeometryNode* node);
    // Queues a node with a key its caller computed.
    void AddSortedDraw(GeometryNode* node, float key);
    void FlushSortedDraws();
    const Array<SortedDraw>& GetSortedDraws() const { return m_sortedDraws; }
    // Ascending by key, nearest first; equal keys keep no defined order.
    static void SortDraws(Array<SortedDraw>& draws);
    // Entry i is device light i; the passes append, GeometryNode::Draw removes from the end.
    Array<Light*>& GetLights() { return m_lights; }

    // Flags the effects set for each other.
    bool GetLetterbox() const { return m_letterbox; }
    void SetLetterbox(bool letterbox) { m_letterbox = letterbox; }
    bool GetMirror() const { return m_mirror; }
    void SetMirror(bool mirror) { m_mirror = mirror; }

    const RendererCaps& GetCaps() const { return m_caps; }
    const ColorRGBA& GetClearColor() const { return m_clearColor; }
    // True while the render target in force could not be made, so that what is drawn now
    // goes nowhere.
    virtual bool IsDiscarding() const { return false; }

    // The module that made this renderer; it outlives the renderer.
    Module* GetModule() const { return m_module; }
    void SetModule(Module* module);

    // Table of device objects, keyed by the id of the object each belongs to.
    // Binds a new device object to its record (owner: this renderer) and enters it.
    void BindResource(int32_t id, RendererResource& resource, void* handle);
    // An id that is present already changes nothing.
    void InsertResource(int32_t id, RendererResource* resource);
    void RemoveResource(int32_t id);
    RendererResource* FindResource(int32_t id);
    int32_t GetResourceCount() const { return m_resources.GetCount(); }
    // What the release slots share: frees the device object behind the record (when there
    // is one), removes the id, then clears the record.
    void ReleaseResource(int32_t id, RendererResource& resource);
    // Frees every device object and empties the table (device loss, device destruction).
    void ReleaseAllDeviceResources();

    // Virtual slots, in table order.
    virtual int CreateDevice(int32_t modeIndex, const String& title, WindowHandle hostWindow, int32_t x,
                             int32_t y, int32_t width, int32_t height) = 0;
    virtual int DestroyDevice() = 0;
    virtual void ReleaseBuffer(Buffer* buffer) = 0;
    virtual void ReleaseTexture(BaseTexture* texture) = 0;
    virtual void ReleaseShader(Shader* shader) = 0;
    virtual void ReleasePass(Pass* pass) = 0;
    virtual void ReleaseQuery(OcclusionQuery* query) = 0;
    virtual void BeginQuery(OcclusionQuery* query) = 0;
    virtual void EndQuery(OcclusionQuery* query) = 0;
    virtual void SetTexture(BaseTexture* texture, int32_t stage) = 0;
    virtual void SetVertexShader(VertexShader* shader) = 0;
    virtual void SetVertexShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount) = 0;
    virtual void SetPixelShader(PixelShader* shader) = 0;
    virtual void SetPixelShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount) = 0;
    virtual void SetTexCoords(Buffer* buffer, int32_t set) = 0;
    virtual void SetColors(ColorBuffer* buffer) = 0;
    virtual void SetPositions(Buffer* buffer) = 0;
    virtual void SetPointSizes(FloatBuffer* buffer) = 0;
    virtual void SetNormals(Vector3Buffer* buffer) = 0;
    virtual void SetBlendWeights(Vector4Buffer* buffer) = 0;
    virtual void SetBlendIndices(Vector4Buffer* buffer) = 0;
    virtual void SetIndices(IntBuffer* buffer) = 0;
    virtual void ApplyPass(Pass* pass) = 0;
    virtual void DrawIndexed() = 0;
    virtual void DrawIndexedStreams(Buffer* positions, IntBuffer* indices, Vector4Buffer* weights,
                                    Vector4Buffer* boneIndices) = 0;
    virtual void Draw(int32_t primitiveCount) = 0;
    virtual void Clear(int32_t flags, const ColorRGBA& color, float depth, int32_t stencil) = 0;
    virtual int BeginScene() = 0;
    virtual int EndScene() = 0;
    virtual void GetWorldMatrix(Matrix4& out) = 0;
    virtual void SetWorldMatrix(const Matrix4& matrix) = 0;
    virtual void GetViewMatrix(Matrix4& out) = 0;
    virtual void SetViewMatrix(const Matrix4& matrix) = 0;
    virtual void GetProjectionMatrix(Matrix4& out) = 0;
    virtual void SetProjectionMatrix(const Matrix4& matrix) = 0;
    virtual void GetTextureMatrix(Matrix4& out, int32_t stage) = 0;
    virtual void SetTextureMatrix(int32_t stage, const Matrix4& matrix) = 0;
    virtual void EnableLight(Light* light) = 0;
    virtual void DisableLight() = 0;
    virtual void PushCubeFaceTarget(int32_t face, CubeTexture* texture) = 0;
    virtual void PushTextureTarget(Texture* texture) = 0;
    virtual void PushDepthTarget(Texture* texture, float depthBias, float slopeScaleBias) = 0;
    virtual int32_t GetViewportWidth() = 0;
    virtual int32_t GetViewportHeight() = 0;
    virtual void SetViewport(const Vector2& origin, const Vector2& size) = 0;
    virtual void SetGamma(int32_t offset) = 0;

protected:
    // Frees the device object behind a handle; used by ReleaseResource and
    // ReleaseAllDeviceResources.
    virtual void ReleaseDeviceHandle(void* handle) = 0;

    // The render window: the system window by default; a test renderer fakes it.
    virtual int CreateRenderWindow(const String& title, WindowHandle hostWindow, bool fullScreen,
                                   int32_t colorBits, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual int DestroyRenderWindow();

    // A counted reference to this renderer for the length of an operation that may drop its
    // last one; empty while the renderer is being destroyed.
    Pointer<Renderer> KeepAlive();

    // The implementation owns the records it adds.
    void AddVideoMode(VideoMode* mode);
    void SetDesktopModeIndex(int32_t index) { m_desktopModeIndex = index; }
    RendererCaps& GetCapsForUpdate() { return m_caps; }
    void SetWindow(WindowHandle window) { m_window = window; }
    void SetClearColor(const ColorRGBA& color) { m_clearColor = color; }

private:
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The parts of the frame that reach into the scene classes.
    int UpdateFrameCamera();
    void RunPostUpdates();
    void OrientListener();
    void DrawSorted(GeometryNode* node);
    void DropSceneReferences();
    void DeleteVideoModes();

    bool m_letterbox;
    uint32_t m_frameNumber;
    Pointer<Module> m_module;
    Array<VideoMode*> m_videoModes;
    int32_t m_desktopModeIndex;
    WindowHandle m_window;
    RendererCaps m_caps;
    Camera* m_camera;
    GeometryNode* m_currentGeometry;
    Pass* m_currentPass;
    ColorRGBA m_clearColor;
    bool m_mirror;
    Array<Light*> m_lights;
    Array<PostUpdateController*> m_postUpdates;
    Array<SortedDraw> m_sortedDraws;
    ResourceTable m_resources;
};

// The one renderer of the program: null until LoadRenderer succeeds.
extern Pointer<Renderer> GlobalRenderer;

// Creates the renderer through the module's "CreateRenderer" symbol.
int LoadRenderer(const String& moduleName);
// Drops GlobalRenderer; the last reference destroys the renderer.
int ReleaseRenderer();

}

#endif
