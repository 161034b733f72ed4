/*
 * Implements a renderer without a device: calls are written to a list that tests can search, and
 * small heap objects play the part of device resources. A resource gets its handle on first use
 * and goes into the upload list then and whenever it is dirty again. Release calls go through the
 * base renderer's bookkeeping, and the handles that come back are checked against the set of live
 * ones. Matrices and viewport size are remembered so that getters return what was set, and public
 * result fields let a test choose what window, device and scene calls report.
 */
#include "tests/support/RecordingRenderer.h"

#include <cstdio>

#include "core/Vector2.h"
#include "render/Pass.h"
#include "render/RenderStateBlock.h"
#include "scene/BaseTexture.h"
#include "scene/Buffer.h"
#include "scene/ColorBuffer.h"
#include "scene/CubeTexture.h"
#include "scene/FloatBuffer.h"
#include "scene/IntBuffer.h"
#include "scene/Texture.h"
#include "scene/Vector3Buffer.h"
#include "scene/Vector4Buffer.h"

using namespace Qyx;

namespace QyxTest
{

namespace
{
// The fake device object behind a handle.
struct DeviceObject
{
    int32_t serial;
};
}

// Prints objects, then integers, floats and text, whatever the order of the real arguments.
// SetTexCoords with no buffer and set 2 reads SetTexCoords(null, 2). An empty text is left out
// altogether.
std::string RendererCall::ToString() const
{
    std::string out = name + "(";
    const char* separator = "";
    char buffer[64];
    for (const void* object : objects)
    {
        if (object)
            std::snprintf(buffer, sizeof(buffer), "%s%p", separator, object);
        else
            std::snprintf(buffer, sizeof(buffer), "%snull", separator);
        out += buffer;
        separator = ", ";
    }
    for (int32_t value : ints)
    {
        std::snprintf(buffer, sizeof(buffer), "%s%d", separator, static_cast<int>(value));
        out += buffer;
        separator = ", ";
    }
    for (float value : floats)
    {
        std::snprintf(buffer, sizeof(buffer), "%s%g", separator, static_cast<double>(value));
        out += buffer;
        separator = ", ";
    }
    if (!text.empty())
        out += separator + ("\"" + text + "\"");
    return out + ")";
}

// Serials start at 1 and the viewport at 640 x 480. The eight texture matrices match the stage
// range 0 to 7 checked by their getter and setter.
RecordingRenderer::RecordingRenderer()
    : m_releasedObjects(0), m_unknownReleases(0), m_nextSerial(1), m_viewportWidth(640), m_viewportHeight(480),
      m_world(true), m_view(true), m_projection(true), m_textureMatrices(8, Matrix4(true))
{
}

// Has to happen in this destructor: once it is over, virtual calls no longer reach the overrides
// of this class, and the fake device objects would not be released.
RecordingRenderer::~RecordingRenderer()
{
    // As a device renderer does: its own part closes the window, which destroys the device.
    if (GetWindow())
        CloseWindow();
}

size_t RecordingRenderer::Count(const std::string& name) const
{
    size_t count = 0;
    for (const RendererCall& call : calls)
    {
        if (call.name == name)
            ++count;
    }
    return count;
}

// nth counts from 0 among the calls of that name and gives null when there are too few. The result
// points into the list, so use it before further calls are recorded or cleared.
const RendererCall* RecordingRenderer::Find(const std::string& name, size_t nth) const
{
    for (const RendererCall& call : calls)
    {
        // The countdown sits behind the name test, so calls of other names do not use it up.
        if (call.name == name && nth-- == 0)
            return &call;
    }
    return nullptr;
}

std::vector<std::string> RecordingRenderer::Names() const
{
    std::vector<std::string> names;
    for (const RendererCall& call : calls)
        names.push_back(call.name);
    return names;
}

void RecordingRenderer::AddMode(const VideoMode& mode)
{
    // Hands over a heap copy, so the caller's mode may go out of scope.
    AddVideoMode(new VideoMode(mode));
}

// Callers must fill in the returned entry before anything else is recorded, because growing the
// list may move it.
RendererCall& RecordingRenderer::Record(const char* name)
{
    calls.push_back(RendererCall());
    calls.back().name = name;
    return calls.back();
}

void RecordingRenderer::AddMatrix(RendererCall& call, const Matrix4& matrix)
{
    for (int i = 0; i < 16; ++i)
        call.floats.push_back(matrix.m[i]);
}

// The set of live handles is what later tells a valid release from a repeated or foreign one.
void* RecordingRenderer::NewDeviceObject()
{
    DeviceObject* object = new DeviceObject{m_nextSerial++};
    m_deviceObjects.insert(object);
    return object;
}

// A handle outside the set is counted and not deleted, so a double release shows up in a counter
// instead of corrupting the heap.
void RecordingRenderer::ReleaseDeviceHandle(void* handle)
{
    std::set<void*>::iterator found = m_deviceObjects.find(handle);
    if (found == m_deviceObjects.end())
    {
        ++m_unknownReleases;
        return;
    }
    m_deviceObjects.erase(found);
    delete static_cast<DeviceObject*>(handle);
    ++m_releasedObjects;
}

// Uploads on first use, even if the buffer is clean, and after that only when it is dirty. Used
// twice in a row, a buffer is listed once; marked dirty and used again, it is listed a second
// time. Null is accepted and does nothing.
void RecordingRenderer::UseBuffer(Buffer* buffer)
{
    if (!buffer)
        return;
    if (!buffer->GetHandle())
        BindResource(buffer->GetId(), *buffer, NewDeviceObject());
    else if (!buffer->IsDirty())
        return;
    uploads.push_back(buffer);
    buffer->SetDirty(false);
}

// Follows the same rule as UseBuffer, sharing the upload list, so the order between buffers and
// textures can be tested.
void RecordingRenderer::UseTexture(BaseTexture* texture)
{
    if (!texture)
        return;
    if (!texture->GetHandle())
        BindResource(texture->GetId(), *texture, NewDeviceObject());
    else if (!texture->IsDirty())
        return;
    uploads.push_back(texture);
    texture->SetDirty(false);
}

int RecordingRenderer::CreateRenderWindow(const String& title, WindowHandle hostWindow, bool fullScreen,
                                          int32_t colorBits, int32_t x, int32_t y, int32_t width, int32_t height)
{
    RendererCall& call = Record("CreateRenderWindow");
    call.objects = {hostWindow};
    call.ints = {fullScreen ? 1 : 0, colorBits, x, y, width, height};
    call.text = title.GetText();
    // The window handle is set on success only. This class just compares it with null and records
    // it, so it need not name a real window.
    if (createWindowResult == 0)
        SetWindow(reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(0x1000)));
    return createWindowResult;
}

int RecordingRenderer::DestroyRenderWindow()
{
    Record("DestroyRenderWindow").objects = {GetWindow()};
    return destroyWindowResult;
}

int RecordingRenderer::CreateDevice(int32_t modeIndex, const String& title, WindowHandle hostWindow, int32_t x,
                                    int32_t y, int32_t width, int32_t height)
{
    RendererCall& call = Record("CreateDevice");
    call.objects = {hostWindow};
    call.ints = {modeIndex, x, y, width, height};
    call.text = title.GetText();
    return createDeviceResult;
}

int RecordingRenderer::DestroyDevice()
{
    Record("DestroyDevice");
    // Resources are released whatever result the test has chosen, and after the call is recorded,
    // so releases it causes come later in the list.
    ReleaseAllDeviceResources();
    return destroyDeviceResult;
}

void RecordingRenderer::ReleaseBuffer(Buffer* buffer)
{
    // The release may drop this renderer's last reference.
    Pointer<Renderer> keep = KeepAlive();
    Record("ReleaseBuffer").objects = {buffer};
    // A null buffer is still recorded but has nothing to release.
    if (buffer)
        ReleaseResource(buffer->GetId(), *buffer);
}

void RecordingRenderer::ReleaseTexture(BaseTexture* texture)
{
    // Without this reference the renderer could be destroyed while ReleaseResource is still
    // working on it.
    Pointer<Renderer> keep = KeepAlive();
    Record("ReleaseTexture").objects = {texture};
    if (texture)
        ReleaseResource(texture->GetId(), *texture);
}

// Recorded and no more: setting a shader here makes no device object, so there is none to give
// back.
void RecordingRenderer::ReleaseShader(Shader* shader)
{
    Record("ReleaseShader").objects = {shader};
}

void RecordingRenderer::ReleasePass(Pass* pass)
{
    // The pass's recorded block goes first, then the pass's own record.
    Pointer<Renderer> keep = KeepAlive();
    Record("ReleasePass").objects = {pass};
    if (!pass)
        return;
    // The block is a resource with its own id, so releasing the pass alone would leave it bound. A
    // pass may have no block.
    RenderStateBlock* block = pass->GetRenderStateBlock();
    if (block)
        ReleaseResource(block->GetId(), *block);
    ReleaseResource(pass->GetId(), *pass);
}

void RecordingRenderer::ReleaseQuery(OcclusionQuery* query)
{
    Record("ReleaseQuery").objects = {query};
}

void RecordingRenderer::BeginQuery(OcclusionQuery* query)
{
    Record("BeginQuery").objects = {query};
}

void RecordingRenderer::EndQuery(OcclusionQuery* query)
{
    Record("EndQuery").objects = {query};
}

void RecordingRenderer::SetTexture(BaseTexture* texture, int32_t stage)
{
    RendererCall& call = Record("SetTexture");
    call.objects = {texture};
    call.ints = {stage};
    // Comes after the entry is complete; a null texture is recorded and uploads nothing.
    UseTexture(texture);
}

void RecordingRenderer::SetVertexShader(VertexShader* shader)
{
    Record("SetVertexShader").objects = {shader};
}

// Copies the values, four floats per register, so later changes to the caller's array do not show:
// two registers give eight floats. Null data keeps the register numbers and leaves the floats
// empty.
void RecordingRenderer::SetVertexShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount)
{
    RendererCall& call = Record("SetVertexShaderConstants");
    call.ints = {firstRegister, registerCount};
    for (int32_t i = 0; data && i < 4 * registerCount; ++i)
        call.floats.push_back(data[i]);
}

void RecordingRenderer::SetPixelShader(PixelShader* shader)
{
    Record("SetPixelShader").objects = {shader};
}

void RecordingRenderer::SetPixelShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount)
{
    RendererCall& call = Record("SetPixelShaderConstants");
    call.ints = {firstRegister, registerCount};
    for (int32_t i = 0; data && i < 4 * registerCount; ++i)
        call.floats.push_back(data[i]);
}

// Like the other stream setters below, it records first and then uploads if needed; a null buffer
// is recorded and skipped.
void RecordingRenderer::SetTexCoords(Buffer* buffer, int32_t set)
{
    RendererCall& call = Record("SetTexCoords");
    call.objects = {buffer};
    call.ints = {set};
    UseBuffer(buffer);
}

void RecordingRenderer::SetColors(ColorBuffer* buffer)
{
    Record("SetColors").objects = {buffer};
    UseBuffer(buffer);
}

void RecordingRenderer::SetPositions(Buffer* buffer)
{
    Record("SetPositions").objects = {buffer};
    UseBuffer(buffer);
}

void RecordingRenderer::SetPointSizes(FloatBuffer* buffer)
{
    Record("SetPointSizes").objects = {buffer};
    UseBuffer(buffer);
}

void RecordingRenderer::SetNormals(Vector3Buffer* buffer)
{
    Record("SetNormals").objects = {buffer};
    UseBuffer(buffer);
}

void RecordingRenderer::SetBlendWeights(Vector4Buffer* buffer)
{
    Record("SetBlendWeights").objects = {buffer};
    UseBuffer(buffer);
}

void RecordingRenderer::SetBlendIndices(Vector4Buffer* buffer)
{
    Record("SetBlendIndices").objects = {buffer};
    UseBuffer(buffer);
}

void RecordingRenderer::SetIndices(IntBuffer* buffer)
{
    Record("SetIndices").objects = {buffer};
    UseBuffer(buffer);
}

void RecordingRenderer::ApplyPass(Pass* pass)
{
    Record("ApplyPass").objects = {pass};
}

// Takes no argument, so the current geometry is recorded to tell which node was drawn.
void RecordingRenderer::DrawIndexed()
{
    Record("DrawIndexed").objects = {GetCurrentGeometry()};
}

// Draws from the buffers passed in; those that are present are uploaded in argument order.
void RecordingRenderer::DrawIndexedStreams(Buffer* positions, IntBuffer* indices, Vector4Buffer* weights,
                                           Vector4Buffer* boneIndices)
{
    Record("DrawIndexedStreams").objects = {positions, indices, weights, boneIndices};
    UseBuffer(positions);
    UseBuffer(indices);
    UseBuffer(weights);
    UseBuffer(boneIndices);
}

void RecordingRenderer::Draw(int32_t primitiveCount)
{
    Record("Draw").ints = {primitiveCount};
}

// Integers hold flags and stencil, floats the colour and then the depth. The stored clear colour
// changes only if the colour bit is set, so clearing just depth keeps it.
void RecordingRenderer::Clear(int32_t flags, const ColorRGBA& color, float depth, int32_t stencil)
{
    RendererCall& call = Record("Clear");
    call.ints = {flags, stencil};
    call.floats = {color.r, color.g, color.b, color.a, depth};
    if (flags & CLEAR_COLOR)
        SetClearColor(color);
}

int RecordingRenderer::BeginScene()
{
    Record("BeginScene");
    // A lost device takes its resources with it, so handles are dropped and the next use of a
    // resource makes and uploads a new one. The flag is not reset here: scenes keep failing with 1
    // until the test clears it.
    if (deviceLost)
    {
        ReleaseAllDeviceResources();
        return 1;
    }
    return 0;
}

int RecordingRenderer::EndScene()
{
    Record("EndScene");
    return endSceneResult;
}

// Getters are recorded as well, so a test that compares the whole list of names has to expect
// them.
void RecordingRenderer::GetWorldMatrix(Matrix4& out)
{
    Record("GetWorldMatrix");
    out = m_world;
}

void RecordingRenderer::SetWorldMatrix(const Matrix4& matrix)
{
    AddMatrix(Record("SetWorldMatrix"), matrix);
    m_world = matrix;
}

void RecordingRenderer::GetViewMatrix(Matrix4& out)
{
    Record("GetViewMatrix");
    out = m_view;
}

void RecordingRenderer::SetViewMatrix(const Matrix4& matrix)
{
    AddMatrix(Record("SetViewMatrix"), matrix);
    m_view = matrix;
}

void RecordingRenderer::GetProjectionMatrix(Matrix4& out)
{
    Record("GetProjectionMatrix");
    out = m_projection;
}

void RecordingRenderer::SetProjectionMatrix(const Matrix4& matrix)
{
    AddMatrix(Record("SetProjectionMatrix"), matrix);
    m_projection = matrix;
}

// A stage outside 0 to 7 is recorded but leaves the output as the caller had it. The setter
// likewise records such a stage without storing the matrix.
void RecordingRenderer::GetTextureMatrix(Matrix4& out, int32_t stage)
{
    Record("GetTextureMatrix").ints = {stage};
    if (stage >= 0 && stage < 8)
        out = m_textureMatrices[static_cast<size_t>(stage)];
}

void RecordingRenderer::SetTextureMatrix(int32_t stage, const Matrix4& matrix)
{
    RendererCall& call = Record("SetTextureMatrix");
    call.ints = {stage};
    AddMatrix(call, matrix);
    if (stage >= 0 && stage < 8)
        m_textureMatrices[static_cast<size_t>(stage)] = matrix;
}

void RecordingRenderer::EnableLight(Light* light)
{
    // The device light number: the caller has appended the light already.
    RendererCall& call = Record("EnableLight");
    call.objects = {light};
    // With a second light just appended the count is 2 and its number 1. Removing it leaves a
    // count of 1, so DisableLight reports the same number.
    call.ints = {GetLights().GetCount() - 1};
}

void RecordingRenderer::DisableLight()
{
    // The caller has removed the light already, so the count is its number.
    Record("DisableLight").ints = {GetLights().GetCount()};
}

// With a texture, makes sure it has a device object before it becomes the target. Null instead
// flushes the sorted draws, after the entry is recorded, so anything the flush records follows it.
// The other two target calls work alike.
void RecordingRenderer::PushCubeFaceTarget(int32_t face, CubeTexture* texture)
{
    RendererCall& call = Record("PushCubeFaceTarget");
    call.objects = {texture};
    call.ints = {face};
    if (texture)
        UseTexture(texture);
    else
        FlushSortedDraws();
}

void RecordingRenderer::PushTextureTarget(Texture* texture)
{
    Record("PushTextureTarget").objects = {texture};
    if (texture)
        UseTexture(texture);
    else
        FlushSortedDraws();
}

void RecordingRenderer::PushDepthTarget(Texture* texture, float depthBias, float slopeScaleBias)
{
    RendererCall& call = Record("PushDepthTarget");
    call.objects = {texture};
    call.floats = {depthBias, slopeScaleBias};
    if (texture)
        UseTexture(texture);
    else
        FlushSortedDraws();
}

int32_t RecordingRenderer::GetViewportWidth()
{
    Record("GetViewportWidth");
    return m_viewportWidth;
}

int32_t RecordingRenderer::GetViewportHeight()
{
    Record("GetViewportHeight");
    return m_viewportHeight;
}

// The origin is recorded but not kept. Sizes lose their fraction, so a width of 320.9 is returned
// as 320.
void RecordingRenderer::SetViewport(const Vector2& origin, const Vector2& size)
{
    Record("SetViewport").floats = {origin.x, origin.y, size.x, size.y};
    m_viewportWidth = static_cast<int32_t>(size.x);
    m_viewportHeight = static_cast<int32_t>(size.y);
}

void RecordingRenderer::SetGamma(int32_t offset)
{
    Record("SetGamma").ints = {offset};
}

// The returned pointer adds no reference, so it is good only while GlobalRenderer or another
// holder keeps the renderer.
RecordingRenderer* InstallRecordingRenderer()
{
    RecordingRenderer* renderer = new RecordingRenderer;
    GlobalRenderer = renderer;
    return renderer;
}

}
