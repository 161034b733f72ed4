// Passes and draws: each pass's state is recorded into a device state block once and
// replayed afterwards; then transforms, lights, targets, viewport, gamma and the frame.
#include "render/d3d9/DirectX9Renderer.h"

#include <cstring>

#include "core/Log.h"
#include "core/Matrix4.h"
#include "core/Vector2.h"
#include "render/DevicePacking.h"
#include "render/DevicePrimitives.h"
#include "render/Pass.h"
#include "render/RenderStateBlock.h"
#include "render/d3d9/DirectX9RenderStateSink.h"
#include "scene/ColorBuffer.h"
#include "scene/CubeTexture.h"
#include "scene/FloatBuffer.h"
#include "scene/GeometryNode.h"
#include "scene/Image.h"
#include "scene/IntBuffer.h"
#include "scene/Light.h"
#include "scene/Texture.h"
#include "scene/Vector3Buffer.h"
#include "scene/Vector4Buffer.h"

namespace Qyx
{

namespace
{

// Textures the recording of a pass unsets before the pass binds its own.
const DWORD RECORDING_CLEARED_STAGES = 7;
// Bounds both the texture coordinate sets and the texture matrix stages, so sets and stages 0 to 7
// are accepted and other numbers are ignored.
const int32_t TEXTURE_STAGES = 8;

// The declaration type of a float stream by its element size; false for other sizes.
bool FloatStreamType(int32_t elementSize, BYTE& type)
{
    // Sizes are bytes per vertex: 12 is three floats and becomes FLOAT3. On any other size, such
    // as 20, type is left as the caller set it, so callers must test the result before relying on
    // it.
    switch (elementSize)
    {
    case 4: type = D3DDECLTYPE_FLOAT1; return true;
    case 8: type = D3DDECLTYPE_FLOAT2; return true;
    case 12: type = D3DDECLTYPE_FLOAT3; return true;
    case 16: type = D3DDECLTYPE_FLOAT4; return true;
    default: return false;
    }
}

}

// Passes.

void DirectX9Renderer::ApplyPass(Pass* pass)
{
    if (!m_device || !pass)
        return;
    // A pass that ended without drawing left its recording open: it is dropped, and that
    // pass records again next time.
    if (m_recording)
        AbandonRecording();

    RenderStateBlock* block = pass->GetRenderStateBlock();
    // A non-null declaration here means that the pass has been recorded before. This member then
    // steers the rest of the function and tells PrepareDraw whether there is anything to draw
    // with.
    m_currentDeclaration = HandleOf<IDirect3DVertexDeclaration9>(pass);
    // A recording is the block and the declaration together; a dirty pass, or one missing
    // either half, is recorded anew.
    if (m_currentDeclaration && (pass->IsDirty() || !HandleOf<IDirect3DStateBlock9>(block)))
    {
        ReleasePass(pass);
        m_currentDeclaration = nullptr;
    }
    // Covers a block that still has its state block while the pass has no declaration. Without
    // this release ApplyRenderStateBlock would replay the old block, no recording would open, and
    // the declaration could never be rebuilt.
    if (!m_currentDeclaration && HandleOf<IDirect3DStateBlock9>(block))
        ReleaseRenderStateBlock(block);

    // Either replays the finished block or opens a recording. In the second case the stream, index
    // and other state calls that follow are captured until the first draw closes the recording in
    // EndRecording.
    ApplyRenderStateBlock(block);
    if (m_currentDeclaration || !m_recording)
        return;
    // The recording starts from a clean state.
    for (DWORD stage = 0; stage < RECORDING_CLEARED_STAGES; ++stage)
        m_device->SetTexture(stage, nullptr);
    // Like the texture calls above, these are captured in the block, so a replay also unbinds
    // whatever an earlier pass left behind. A state set again later in the same recording keeps
    // its last value.
    m_device->SetVertexShader(nullptr);
    m_device->SetPixelShader(nullptr);
}

// Replays the block's device state block if it has one, otherwise starts recording one. After a
// failed start neither m_recording nor m_currentStateBlock is set, so the caller can tell that
// nothing was opened.
void DirectX9Renderer::ApplyRenderStateBlock(RenderStateBlock* block)
{
    m_currentStateBlock = nullptr;
    if (!m_device || !block)
        return;
    m_currentStateBlock = HandleOf<IDirect3DStateBlock9>(block);
    if (m_currentStateBlock)
    {
        m_currentStateBlock->Apply();
        return;
    }
    if (FAILED(m_device->BeginStateBlock()))
        return;
    m_recording = true;
    // Both are reset for each recording: an old incomplete flag would make EndRecording throw away
    // a good block, and an old element count would shift the stream numbers.
    m_recordingIncomplete = false;
    m_vertexElementCount = 0;
    // Must come after BeginStateBlock so that the render states go into the block instead of
    // straight to the device.
    ApplyRenderStates(block);
}

// Sends the block's states through a sink to the device. While a recording is open the device
// captures them; at other times they take effect at once.
void DirectX9Renderer::ApplyRenderStates(RenderStateBlock* block)
{
    if (!m_device || !block)
        return;
    DirectX9RenderStateSink sink(m_device);
    block->ApplyRenderStates(sink);
}

// Closes the recording at the first draw and turns it into the two halves a replay needs: the
// state block, kept with the render state block, and the vertex declaration, kept with the pass.
// Returns false when either half is missing, and the draw is then skipped.
bool DirectX9Renderer::EndRecording()
{
    // The declaration needs an end marker after its last element. With positions and one texture
    // coordinate set, elements 0 and 1 are filled and the marker goes to 2. SetStream lets the
    // count reach MAX_VERTEX_ELEMENTS, so the array needs one place beyond that.
    const D3DVERTEXELEMENT9 end = D3DDECL_END();
    m_vertexElements[m_vertexElementCount] = end;
    m_vertexElementCount = 0;
    m_recording = false;

    IDirect3DStateBlock9* stateBlock = nullptr;
    // EndStateBlock comes before the checks on the pass, because the device stays in recording
    // mode until it is called and would go on capturing calls instead of carrying them out.
    if (FAILED(m_device->EndStateBlock(&stateBlock)) || !stateBlock)
        return false;
    Pass* pass = GetCurrentPass();
    RenderStateBlock* block = pass ? pass->GetRenderStateBlock() : nullptr;
    // A stream or the indices could not be made: nothing is drawn, and the pass stays
    // dirty so that the next application tries again.
    if (!block || m_recordingIncomplete)
    {
        stateBlock->Release();
        return false;
    }
    BindDeviceObject(block, *block, stateBlock);
    m_currentStateBlock = stateBlock;

    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (FAILED(CreateDeclaration(m_vertexElements, &declaration)) || !declaration)
    {
        // Without its declaration the block must go too, so the next application records.
        ReleaseRenderStateBlock(block);
        return false;
    }
    BindDeviceObject(pass, *pass, declaration);
    // Cleared only after both halves exist. On the earlier failure paths the pass keeps its dirty
    // flag, and ApplyPass records it again.
    pass->SetDirty(false);
    m_currentDeclaration = declaration;
    // Nothing recorded was applied while recording: the first draw needs the states too.
    stateBlock->Apply();
    return true;
}

HRESULT DirectX9Renderer::CreateDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out)
{
    return m_device->CreateVertexDeclaration(elements, out);
}

// Takes the device out of recording mode and throws the result away. Without the EndStateBlock
// call, the next pass could not begin its own block and its state changes would be captured into
// the old one.
void DirectX9Renderer::AbandonRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    m_vertexElementCount = 0;
    IDirect3DStateBlock9* stateBlock = nullptr;
    if (m_device && SUCCEEDED(m_device->EndStateBlock(&stateBlock)) && stateBlock)
        stateBlock->Release();
}

// Vertex streams and indices.

void DirectX9Renderer::AppendElement(BYTE type, BYTE usage, BYTE usageIndex)
{
    // Each attribute has a stream of its own, numbered by its place in the declaration, so the
    // offset is 0. SetStream binds the buffer to that same number before calling this; the
    // increment at the end makes the next attribute use the next stream.
    D3DVERTEXELEMENT9& element = m_vertexElements[m_vertexElementCount];
    element.Stream = static_cast<WORD>(m_vertexElementCount);
    element.Offset = 0;
    element.Type = type;
    element.Method = D3DDECLMETHOD_DEFAULT;
    element.Usage = usage;
    element.UsageIndex = usageIndex;
    ++m_vertexElementCount;
}

// Works in two modes. While recording, it binds the buffer to the next free stream and adds the
// matching declaration element. While replaying, it only refreshes changed contents, so the order
// of the attributes is fixed by the recording.
void DirectX9Renderer::SetStream(StreamKind kind, Buffer* buffer, int32_t usageIndex)
{
    if (!m_device)
        return;
    const bool colors = kind == STREAM_COLOR;
    if (!m_recording)
    {
        // Replaying: the block binds the streams; only changed contents go to the device.
        IDirect3DVertexBuffer9* vertexBuffer = HandleOf<IDirect3DVertexBuffer9>(buffer);
        if (buffer && vertexBuffer && buffer->IsDirty())
        {
            if (colors)
                UploadColorBuffer(static_cast<ColorBuffer*>(buffer), vertexBuffer);
            else
                UploadVertexBuffer(buffer, vertexBuffer);
        }
        return;
    }
    // A full element list drops further attributes; the last place stays free for the end marker.
    if (m_vertexElementCount >= MAX_VERTEX_ELEMENTS)
        return;

    // The usage says what the attribute means to the device. The null type is the format declared
    // when there is no buffer; with a buffer, the type follows its element size, except for
    // colours, whose format depends on the device.
    BYTE usage = D3DDECLUSAGE_POSITION;
    BYTE nullType = D3DDECLTYPE_FLOAT3;
    switch (kind)
    {
    case STREAM_TEXCOORD: usage = D3DDECLUSAGE_TEXCOORD; nullType = D3DDECLTYPE_FLOAT2; break;
    case STREAM_COLOR: usage = D3DDECLUSAGE_COLOR; break;
    case STREAM_POSITION: usage = D3DDECLUSAGE_POSITION; nullType = D3DDECLTYPE_FLOAT3; break;
    case STREAM_POINT_SIZE: usage = D3DDECLUSAGE_PSIZE; nullType = D3DDECLTYPE_FLOAT1; break;
    case STREAM_NORMAL: usage = D3DDECLUSAGE_NORMAL; nullType = D3DDECLTYPE_FLOAT3; break;
    case STREAM_BLEND_WEIGHTS: usage = D3DDECLUSAGE_BLENDWEIGHT; nullType = D3DDECLTYPE_FLOAT4; break;
    case STREAM_BLEND_INDICES: usage = D3DDECLUSAGE_BLENDINDICES; nullType = D3DDECLTYPE_FLOAT4; break;
    }
    // Vertex colours are 32-bit colours on a device without pixel shaders.
    const bool colorBytes = GetCaps().pixelShaderLevel == SHADER_LEVEL_NONE;
    if (colors)
        nullType = colorBytes ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_FLOAT4;

    // Read before AppendElement raises the count, so the stream bound here and the stream named in
    // the element are the same number.
    const DWORD stream = static_cast<DWORD>(m_vertexElementCount);
    const BYTE index = static_cast<BYTE>(usageIndex);
    if (!buffer)
    {
        // The attribute is declared without data.
        m_device->SetStreamSource(stream, nullptr, 0, 0);
        AppendElement(nullType, usage, index);
        return;
    }

    BYTE type = nullType;
    UINT stride = 0;
    if (colors)
    {
        // The stride must match the type chosen above: 4 bytes for a packed D3DCOLOR, 16 for four
        // floats.
        stride = colorBytes ? 4 : 16;
    }
    else if (FloatStreamType(buffer->GetElementSize(), type))
    {
        // For example, positions with an element size of 12 give FLOAT3 and a stride of 12.
        // FloatStreamType has already replaced the null type by then.
        stride = static_cast<UINT>(buffer->GetElementSize());
    }
    else
    {
        // No declaration type has this vertex size: the pass draws without the attribute.
        WarnStreamLeftOut(buffer);
        return;
    }
    if (colors)
    {
        // These states are captured along with the stream, which is why the replay path above does
        // not set them again.
        m_device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
        m_device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    }
    // An empty buffer has nothing to make a device buffer from, now or later.
    if (buffer->GetDataSize() < (colors ? 16 : 1))
    {
        WarnStreamLeftOut(buffer);
        return;
    }
    IDirect3DVertexBuffer9* vertexBuffer = PrepareVertexBuffer(buffer, colors);
    // Unlike a buffer of unusable size, which is left out for good, a failed creation marks the
    // whole recording incomplete. EndRecording then drops it instead of keeping a block that lacks
    // a stream.
    if (!vertexBuffer)
    {
        // The device could not make it: the pass is recorded again on its next application.
        m_recordingIncomplete = true;
        return;
    }
    // No element has been appended on any of the early returns, so an attribute that is left out
    // leaves no gap and the next one takes its stream number.
    m_device->SetStreamSource(stream, vertexBuffer, 0, stride);
    AppendElement(type, usage, index);
}

void DirectX9Renderer::WarnStreamLeftOut(Buffer* buffer)
{
    // Logged while recording, so once for each recording of the pass.
    LogWarning("Буфер вершин не может быть использован, атрибут пропущен. Имя[%s] ID[%d]",
               buffer->GetName().GetText(), buffer->GetId());
}

// The set number becomes the usage index, so set 2 is declared as TEXCOORD2 whatever stream it
// lands in. A number outside 0 to 7 adds no element at all.
void DirectX9Renderer::SetTexCoords(Buffer* buffer, int32_t set)
{
    if (set < 0 || set >= TEXTURE_STAGES)
        return;
    SetStream(STREAM_TEXCOORD, buffer, set);
}

void DirectX9Renderer::SetColors(ColorBuffer* buffer)
{
    SetStream(STREAM_COLOR, buffer, 0);
}

void DirectX9Renderer::SetPositions(Buffer* buffer)
{
    SetStream(STREAM_POSITION, buffer, 0);
}

void DirectX9Renderer::SetPointSizes(FloatBuffer* buffer)
{
    SetStream(STREAM_POINT_SIZE, buffer, 0);
}

void DirectX9Renderer::SetNormals(Vector3Buffer* buffer)
{
    SetStream(STREAM_NORMAL, buffer, 0);
}

void DirectX9Renderer::SetBlendWeights(Vector4Buffer* buffer)
{
    SetStream(STREAM_BLEND_WEIGHTS, buffer, 0);
}

void DirectX9Renderer::SetBlendIndices(Vector4Buffer* buffer)
{
    SetStream(STREAM_BLEND_INDICES, buffer, 0);
}

// Follows the same two modes as SetStream: a recording captures the index binding, a replay only
// uploads changed indices. A null buffer changes nothing, so the binding already in force stays.
void DirectX9Renderer::SetIndices(IntBuffer* buffer)
{
    if (!m_device || !buffer)
        return;
    if (!m_recording)
    {
        IDirect3DIndexBuffer9* indexBuffer = HandleOf<IDirect3DIndexBuffer9>(buffer);
        if (indexBuffer && buffer->IsDirty())
            UploadIndexBuffer(buffer, indexBuffer);
        return;
    }
    IDirect3DIndexBuffer9* indexBuffer = PrepareIndexBuffer(buffer);
    if (!indexBuffer)
    {
        // An indexed pass recorded without its indices would replay that way each time, so the
        // recording is marked to be dropped and made again.
        m_recordingIncomplete = true;
        return;
    }
    m_device->SetIndices(indexBuffer);
}

// Draws.

bool DirectX9Renderer::PrepareDraw()
{
    if (!m_device)
        return false;
    // The first draw after ApplyPass ends the recording, since only now are all streams known. A
    // later draw of the same pass finds m_recording false and goes straight on.
    if (m_recording && !EndRecording())
        return false;
    if (!m_currentDeclaration)
        return false;
    // The declaration is built after the recording has closed, so the state block does not contain
    // it and it has to be set for each draw.
    m_device->SetVertexDeclaration(m_currentDeclaration);
    // Must follow EndRecording: set earlier, the reversed culling would be captured in the block
    // and would then apply to unmirrored draws too. Coming after the block has been applied, it
    // overrides the block's own cull mode.
    if (GetMirror())
        ApplyMirrorWinding();
    return true;
}

void DirectX9Renderer::ApplyMirrorWinding()
{
    Pass* pass = GetCurrentPass();
    RenderStateBlock* block = pass ? pass->GetRenderStateBlock() : nullptr;
    if (!block)
        return;
    // Mirrored geometry turns its winding over, whether or not the block culls.
    m_device->SetRenderState(D3DRS_CULLMODE, block->cullMode == CULL_CLOCKWISE ? D3DCULL_CCW : D3DCULL_CW);
}

// Reads the primitive kind and both counts from the current geometry. It returns false for a
// missing buffer, a kind the device cannot draw, or a count of zero or less, and leaves the
// outputs unwritten in those cases.
bool DirectX9Renderer::GetCurrentPrimitives(D3DPRIMITIVETYPE& type, UINT& vertexCount, UINT& primitiveCount)
{
    GeometryNode* geometry = GetCurrentGeometry();
    if (!geometry || !geometry->GetVertices() || !geometry->GetIndices())
        return false;
    const int32_t kind = geometry->GetPrimitiveKind();
    uint32_t deviceType = 0;
    if (!DevicePrimitives::GetType(kind, deviceType))
        return false;
    const int32_t count = DevicePrimitives::GetCount(kind, geometry->GetIndices()->GetQuantity());
    const int32_t vertices = geometry->GetVertices()->GetQuantity();
    if (count <= 0 || vertices <= 0)
        return false;
    type = static_cast<D3DPRIMITIVETYPE>(deviceType);
    vertexCount = static_cast<UINT>(vertices);
    primitiveCount = static_cast<UINT>(count);
    return true;
}

void DirectX9Renderer::DrawIndexed()
{
    // PrepareDraw is called first on purpose of order: it closes an open recording even when the
    // target discards the draw, so the pass is still recorded and the device leaves recording
    // mode.
    if (!PrepareDraw() || IsDiscarding())
        return;
    D3DPRIMITIVETYPE type;
    UINT vertexCount = 0;
    UINT primitiveCount = 0;
    if (!GetCurrentPrimitives(type, vertexCount, primitiveCount))
        return;
    // The base vertex, lowest index and first index are all 0, so the whole vertex range is
    // declared as used and drawing starts at the first index.
    m_device->DrawIndexedPrimitive(type, 0, 0, vertexCount, 0, primitiveCount);
}

// Draws without indices, taking the vertices in stream order from the first. The primitive count
// comes from the caller and only the primitive kind from the geometry. The recording is closed
// even when the count is zero.
void DirectX9Renderer::Draw(int32_t primitiveCount)
{
    if (!PrepareDraw() || primitiveCount <= 0 || IsDiscarding())
        return;
    GeometryNode* geometry = GetCurrentGeometry();
    uint32_t type = 0;
    if (!geometry || !DevicePrimitives::GetType(geometry->GetPrimitiveKind(), type))
        return;
    m_device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(type), 0, static_cast<UINT>(primitiveCount));
}

// Draws from given buffers on fixed streams: positions on 0, weights on 1, bone indices on 2. It
// does not pass through PrepareDraw, so a declaration that matches these streams must already be
// in force, and no recording is closed here.
void DirectX9Renderer::DrawIndexedStreams(Buffer* positions, IntBuffer* indices, Vector4Buffer* weights,
                                          Vector4Buffer* boneIndices)
{
    if (!m_device || !positions || !indices || IsDiscarding())
        return;
    BYTE type = 0;
    if (!FloatStreamType(positions->GetElementSize(), type))
        return;
    // All buffers are made before any is bound, so a failure returns with the device's streams and
    // indices untouched.
    IDirect3DVertexBuffer9* positionBuffer = PrepareVertexBuffer(positions, false);
    IDirect3DIndexBuffer9* indexBuffer = PrepareIndexBuffer(indices);
    if (!positionBuffer || !indexBuffer)
        return;
    IDirect3DVertexBuffer9* weightBuffer = weights ? PrepareVertexBuffer(weights, false) : nullptr;
    IDirect3DVertexBuffer9* boneBuffer = boneIndices ? PrepareVertexBuffer(boneIndices, false) : nullptr;
    if ((weights && !weightBuffer) || (boneIndices && !boneBuffer))
        return;
    m_device->SetStreamSource(0, positionBuffer, 0, static_cast<UINT>(positions->GetElementSize()));
    m_device->SetIndices(indexBuffer);
    // Each optional buffer keeps its number when the other is absent: bone indices stay on stream
    // 2 without weights. The stride of 16 is four floats. An absent buffer leaves its stream as it
    // was.
    if (weightBuffer)
        m_device->SetStreamSource(1, weightBuffer, 0, 16);
    if (boneBuffer)
        m_device->SetStreamSource(2, boneBuffer, 0, 16);
    if (GetMirror())
        ApplyMirrorWinding();
    D3DPRIMITIVETYPE primitiveType;
    UINT vertexCount = 0;
    UINT primitiveCount = 0;
    // The counts come from the current geometry and not from the arguments, so the buffers passed
    // in must hold at least as many vertices and indices as that geometry.
    if (!GetCurrentPrimitives(primitiveType, vertexCount, primitiveCount))
        return;
    m_device->DrawIndexedPrimitive(primitiveType, 0, 0, vertexCount, 0, primitiveCount);
}

// Frame.

void DirectX9Renderer::Clear(int32_t flags, const ColorRGBA& color, float depth, int32_t stencil)
{
    // The clear colour is remembered before the device and target checks, so it is kept even when
    // nothing is cleared.
    if (flags & CLEAR_COLOR)
        SetClearColor(color);
    DWORD deviceFlags = 0;
    if (flags & CLEAR_COLOR)
        deviceFlags |= D3DCLEAR_TARGET;
    if (flags & CLEAR_DEPTH)
        deviceFlags |= D3DCLEAR_ZBUFFER;
    if (flags & CLEAR_STENCIL)
        deviceFlags |= D3DCLEAR_STENCIL;
    const int32_t targets = m_renderTargets.GetCount();
    if (targets > 0 && m_renderTargets[targets - 1].withoutDepth)
    {
        // The device refuses the whole clear when it names a depth surface there is not.
        deviceFlags &= ~static_cast<DWORD>(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    }
    // Tested after the depth flags were removed: clearing only depth on a target without depth
    // leaves 0 and makes no device call.
    if (!m_device || deviceFlags == 0 || IsDiscarding())
        return;
    m_device->Clear(0, nullptr, deviceFlags, DevicePacking::PackColor(color), depth, static_cast<DWORD>(stencil));
}

// Returns 0 when the frame may be drawn and 1 when it may not.
int DirectX9Renderer::BeginScene()
{
    if (!m_device)
        return 1;
    // Any answer but success means the device cannot draw again without a reset, which this
    // renderer does not do.
    if (m_device->TestCooperativeLevel() != D3D_OK)
    {
        // Holds a reference to the renderer until this function returns, so it cannot be destroyed
        // while its device objects are being released.
        Pointer<Renderer> keep = KeepAlive();
        ReleaseDeviceObjects();
        return 1;
    }
    if (FAILED(m_device->BeginScene()))
        return 1;
    // Each frame starts unlit; EnableLight turns both states on again with the first light.
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    return 0;
}

int DirectX9Renderer::EndScene()
{
    if (!m_device)
        return 1;
    const HRESULT ended = m_device->EndScene();
    // Present is called even if EndScene failed; the result is 0 only when both succeeded.
    const HRESULT presented = m_device->Present(nullptr, nullptr, nullptr, nullptr);
    return SUCCEEDED(ended) && SUCCEEDED(presented) ? 0 : 1;
}

// Transforms.

void DirectX9Renderer::SetTransformMatrix(D3DTRANSFORMSTATETYPE state, const Matrix4& matrix)
{
    if (!m_device)
        return;
    // Matrix4 is row by row with row vectors, the layout of D3DMATRIX.
    D3DMATRIX deviceMatrix;
    static_assert(sizeof(deviceMatrix) == sizeof(matrix.m), "matrix layout");
    std::memcpy(&deviceMatrix, matrix.m, sizeof(deviceMatrix));
    m_device->SetTransform(state, &deviceMatrix);
}

// Copies the device's current matrix out. Without a device, or when the query fails, the output is
// left as it was, so callers should give it a sensible value first.
void DirectX9Renderer::GetTransformMatrix(D3DTRANSFORMSTATETYPE state, Matrix4& out)
{
    D3DMATRIX deviceMatrix;
    if (!m_device || FAILED(m_device->GetTransform(state, &deviceMatrix)))
        return;
    std::memcpy(out.m, &deviceMatrix, sizeof(deviceMatrix));
}

void DirectX9Renderer::GetWorldMatrix(Matrix4& out)
{
    GetTransformMatrix(D3DTS_WORLD, out);
}

void DirectX9Renderer::SetWorldMatrix(const Matrix4& matrix)
{
    SetTransformMatrix(D3DTS_WORLD, matrix);
}

void DirectX9Renderer::GetViewMatrix(Matrix4& out)
{
    GetTransformMatrix(D3DTS_VIEW, out);
}

void DirectX9Renderer::SetViewMatrix(const Matrix4& matrix)
{
    SetTransformMatrix(D3DTS_VIEW, matrix);
}

void DirectX9Renderer::GetProjectionMatrix(Matrix4& out)
{
    GetTransformMatrix(D3DTS_PROJECTION, out);
}

void DirectX9Renderer::SetProjectionMatrix(const Matrix4& matrix)
{
    SetTransformMatrix(D3DTS_PROJECTION, matrix);
}

void DirectX9Renderer::GetTextureMatrix(Matrix4& out, int32_t stage)
{
    if (stage >= 0 && stage < TEXTURE_STAGES)
        GetTransformMatrix(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), out);
}

void DirectX9Renderer::SetTextureMatrix(int32_t stage, const Matrix4& matrix)
{
    if (!m_device || stage < 0 || stage >= TEXTURE_STAGES)
        return;
    SetTransformMatrix(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), matrix);
    // The comparison is by bytes, so the matrix must match exactly: a negative zero counts as a
    // transform. For the identity the stage's transform is switched off and coordinates pass
    // through unchanged; otherwise three coordinates come out of it.
    const bool identity = std::memcmp(matrix.m, Matrix4::IDENTITY.m, sizeof(matrix.m)) == 0;
    m_device->SetTextureStageState(static_cast<DWORD>(stage), D3DTSS_TEXTURETRANSFORMFLAGS,
                                   identity ? D3DTTFF_DISABLE : D3DTTFF_COUNT3);
}

// Lights.

namespace
{

D3DCOLORVALUE ToColorValue(const ColorRGBA& color)
{
    D3DCOLORVALUE value;
    value.r = color.r;
    value.g = color.g;
    value.b = color.b;
    value.a = color.a;
    return value;
}

D3DVECTOR ToVector(const Vector3& vector)
{
    D3DVECTOR value;
    value.x = vector.x;
    value.y = vector.y;
    value.z = vector.z;
    return value;
}

}

// Sets up the light last added to the list: it must already be in GetLights() when this is called.
// Its place there is its device number, so with three lights the newest is number 2.
void DirectX9Renderer::EnableLight(Light* light)
{
    const int32_t index = GetLights().GetCount() - 1;
    if (!m_device || index < 0)
        return;
    if (index == 0)
    {
        m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
        m_device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    }
    const DWORD number = static_cast<DWORD>(index);
    // A type the device has no light for lights nothing.
    if (!light || light->lightType < Light::FIXED_DIRECTIONAL || light->lightType > Light::SPOT)
    {
        // The light keeps its place in the list, so its number is switched off explicitly; an
        // earlier light with this number might otherwise still shine.
        m_device->LightEnable(number, FALSE);
        return;
    }
    m_device->LightEnable(number, TRUE);

    D3DLIGHT9 deviceLight;
    ZeroMemory(&deviceLight, sizeof(deviceLight));
    deviceLight.Diffuse = ToColorValue(light->diffuse);
    deviceLight.Specular = ToColorValue(light->specular);
    deviceLight.Ambient = ToColorValue(light->ambient);
    deviceLight.Range = Light::DEVICE_RANGE;
    const Vector3 attenuation = light->GetDeviceAttenuation();
    // The device divides the light by a0 + a1*d + a2*d*d at distance d. With 1, 0 and 0.25, a
    // point at distance 2 receives 1 / (1 + 1), or half. Directional lights ignore these values.
    deviceLight.Attenuation0 = attenuation.x;
    deviceLight.Attenuation1 = attenuation.y;
    deviceLight.Attenuation2 = attenuation.z;
    deviceLight.Falloff = 1.0f;
    switch (light->lightType)
    {
    case Light::FIXED_DIRECTIONAL:
    case Light::DIRECTIONAL:
        deviceLight.Type = D3DLIGHT_DIRECTIONAL;
        deviceLight.Direction = ToVector(light->GetDeviceDirection());
        break;
    case Light::POINT:
        deviceLight.Type = D3DLIGHT_POINT;
        deviceLight.Position = ToVector(light->GetWorldTranslation());
        break;
    // Only spot lights use the cone. The device expects full angles in radians, with the inner one
    // (Theta) no larger than the outer one (Phi), and the falloff shapes the fade between them.
    default:
        deviceLight.Type = D3DLIGHT_SPOT;
        deviceLight.Position = ToVector(light->GetWorldTranslation());
        deviceLight.Direction = ToVector(light->GetDeviceDirection());
        deviceLight.Theta = light->GetInnerCone();
        deviceLight.Phi = light->GetOuterCone();
        deviceLight.Falloff = light->falloff;
        break;
    }
    m_device->SetLight(number, &deviceLight);
}

// Called after the light has left the list, so the count is the number it had: when three lights
// become two, number 2 goes off. Lights must therefore be removed in the reverse of the order they
// were added.
void DirectX9Renderer::DisableLight()
{
    if (!m_device)
        return;
    const int32_t count = GetLights().GetCount();
    m_device->LightEnable(static_cast<DWORD>(count), FALSE);
    if (count == 0)
    {
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    }
}

// Render targets.

bool DirectX9Renderer::IsPushedTexture(const BaseTexture* texture) const
{
    // Searches the whole stack, since a target lower down is bound again when those above it are
    // popped.
    for (int32_t i = 0; i < m_renderTargets.GetCount(); ++i)
    {
        if (m_renderTargets[i].texture == texture)
            return true;
    }
    return false;
}

// Looks at level 0 of a flat or cube texture for a usage flag such as render target or depth
// stencil. Other texture types, null and a failed query give false, which makes the push functions
// create the texture anew.
bool DirectX9Renderer::LevelHasUsage(IDirect3DBaseTexture9* texture, DWORD usage)
{
    if (!texture)
        return false;
    if (texture->GetType() == D3DRTYPE_TEXTURE)
    {
        D3DSURFACE_DESC desc;
        return SUCCEEDED(static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, &desc)) && (desc.Usage & usage);
    }
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE)
    {
        D3DSURFACE_DESC desc;
        return SUCCEEDED(static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(0, &desc)) &&
               (desc.Usage & usage);
    }
    return false;
}

// Saves the surfaces in force, binds the new ones and appends one stack entry. With only a depth
// surface, the colour target and viewport stay as they are.
void DirectX9Renderer::PushTarget(BaseTexture* texture, IDirect3DSurface9* color, IDirect3DSurface9* depth)
{
    RenderTargetEntry entry;
    if (m_device && (color || depth))
    {
        ForgetFailedTarget(texture);
        entry.texture = texture;
        // Both queries add a reference, which the entry holds until RestoreRenderTarget releases
        // it. The depth query fails when no depth surface is bound; null is then stored, and the
        // pop unbinds depth again.
        m_device->GetRenderTarget(0, &entry.previousColor);
        if (FAILED(m_device->GetDepthStencilSurface(&entry.previousDepth)))
            entry.previousDepth = nullptr;
        if (color)
        {
            m_device->SetRenderTarget(0, color);
            D3DSURFACE_DESC desc;
            if (SUCCEEDED(color->GetDesc(&desc)))
            {
                D3DVIEWPORT9 viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
                m_device->SetViewport(&viewport);
            }
        }
        if (depth)
            m_device->SetDepthStencilSurface(depth);
    }
    // A target that could not be made still gets its entry, so pushes and pops stay paired;
    // its pop restores nothing.
    m_renderTargets.Append(entry);
}

void DirectX9Renderer::PushColorTargetWithoutDepth(BaseTexture* texture, IDirect3DSurface9* color)
{
    PushTarget(texture, color, nullptr);
    const int32_t count = m_renderTargets.GetCount();
    // A null previous colour means that PushTarget changed no surfaces, so the depth surface in
    // force must stay too.
    if (count == 0 || !m_renderTargets[count - 1].previousColor)
        return;
    // The depth in force belongs to the target beneath: it must not be drawn over.
    m_device->SetDepthStencilSurface(nullptr);
    // Clear reads this flag to leave out depth and stencil while this target is on top.
    m_renderTargets[count - 1].withoutDepth = true;
}

// Adds an entry that saves no surfaces and makes IsDiscarding true, so draws and clears are
// dropped until the matching pop.
void DirectX9Renderer::PushDiscardingTarget()
{
    RenderTargetEntry entry;
    entry.discards = true;
    m_renderTargets.Append(entry);
}

// Remembers the last failed image for each texture. If image 7 fails twice, one message is logged;
// if the texture then gets image 9 and fails again, there is a second one. No image counts as -1.
void DirectX9Renderer::ReportFailedTarget(BaseTexture* texture, Object* image)
{
    if (!texture)
        return;
    // The push is tried again every time (every frame, for a screensaver), but told once.
    const int32_t imageId = image ? image->GetId() : -1;
    int32_t i = 0;
    while (i < m_failedTargets.GetCount() && m_failedTargets[i].textureId != texture->GetId())
        ++i;
    if (i == m_failedTargets.GetCount())
    {
        FailedTarget failed;
        failed.textureId = texture->GetId();
        m_failedTargets.Append(failed);
    }
    else if (m_failedTargets[i].imageId == imageId)
    {
        return;
    }
    m_failedTargets[i].imageId = imageId;
    LogError("Невозможно рисовать в текстуру [%s]: рисование пропущено.", texture->GetName().GetText());
}

// Called when a target is bound successfully, so a later failure of the same texture is reported
// again.
void DirectX9Renderer::ForgetFailedTarget(BaseTexture* texture)
{
    for (int32_t i = 0; texture && i < m_failedTargets.GetCount(); ++i)
    {
        if (m_failedTargets[i].textureId == texture->GetId())
        {
            m_failedTargets.RemoveAt(i);
            return;
        }
    }
}

bool DirectX9Renderer::IsDiscarding() const
{
    // An entry pushed above one that discards discards too, so the top speaks for the stack.
    const int32_t count = m_renderTargets.GetCount();
    return count > 0 && m_renderTargets[count - 1].discards;
}

// Makes the texture's first level the render target; null pops instead. Each call with a texture
// adds exactly one stack entry, whether it binds, lacks depth or fails, so the caller can pair
// pushes and pops without checking for success.
void DirectX9Renderer::PushTextureTarget(Texture* texture)
{
    if (!texture)
    {
        PopRenderTarget();
        return;
    }
    // Above a target that could not be made, nothing may reach the surfaces in force.
    if (IsDiscarding())
    {
        PushDiscardingTarget();
        return;
    }
    IDirect3DTexture9* deviceTexture = HandleOf<IDirect3DTexture9>(texture);
    if (deviceTexture && !LevelHasUsage(deviceTexture, D3DUSAGE_RENDERTARGET))
    {
        // Made as an ordinary texture first: made again as a target.
        ReleaseTexture(texture);
        deviceTexture = nullptr;
    }
    if (!deviceTexture)
        deviceTexture = CreateRenderTargetTexture(texture);
    IDirect3DSurface9* color = nullptr;
    IDirect3DSurface9* depth = nullptr;
    if (deviceTexture && SUCCEEDED(deviceTexture->GetSurfaceLevel(0, &color)))
        depth = GetAttachedDepthSurface(deviceTexture);
    // The three outcomes: colour with depth, colour alone, which can be drawn without depth
    // testing, and no colour, where draws are discarded.
    if (color && depth)
    {
        PushTarget(texture, color, depth);
    }
    else if (color)
    {
        PushColorTargetWithoutDepth(texture, color);
    }
    else
    {
        ReportFailedTarget(texture, texture->GetImage());
        PushDiscardingTarget();
    }
    // GetSurfaceLevel gave this function its own reference. The device holds the surfaces while
    // they are bound, so the local references can go on every path.
    if (color)
        color->Release();
    if (depth)
        depth->Release();
}

// The same steps as PushTextureTarget for one face of a cube. Every push uses its own face number;
// one outside 0 to 5 yields no surface and ends as a discarding entry.
void DirectX9Renderer::PushCubeFaceTarget(int32_t face, CubeTexture* texture)
{
    if (!texture)
    {
        PopRenderTarget();
        return;
    }
    if (IsDiscarding())
    {
        PushDiscardingTarget();
        return;
    }
    IDirect3DCubeTexture9* deviceTexture = HandleOf<IDirect3DCubeTexture9>(texture);
    if (deviceTexture && !LevelHasUsage(deviceTexture, D3DUSAGE_RENDERTARGET))
    {
        ReleaseTexture(texture);
        deviceTexture = nullptr;
    }
    if (!deviceTexture)
        deviceTexture = CreateRenderTargetCubeTexture(texture);
    IDirect3DSurface9* color = nullptr;
    IDirect3DSurface9* depth = nullptr;
    if (deviceTexture && face >= 0 && face < 6 &&
        SUCCEEDED(deviceTexture->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &color)))
        depth = GetAttachedDepthSurface(deviceTexture);
    if (color && depth)
    {
        PushTarget(texture, color, depth);
    }
    else if (color)
    {
        PushColorTargetWithoutDepth(texture, color);
    }
    else
    {
        ReportFailedTarget(texture, texture->GetImage());
        PushDiscardingTarget();
    }
    if (color)
        color->Release();
    if (depth)
        depth->Release();
}

// Draws depth into a texture with a bias, keeping the colour target in force. A null texture pops
// the target and sets both biases to zero.
void DirectX9Renderer::PushDepthTarget(Texture* texture, float depthBias, float slopeScaleBias)
{
    if (!texture)
    {
        // The pop comes before the bias reset because it draws the queued sorted geometry first,
        // which still belongs to this target and needs its bias.
        PopRenderTarget();
        SetFloatState(D3DRS_DEPTHBIAS, 0.0f);
        SetFloatState(D3DRS_SLOPESCALEDEPTHBIAS, 0.0f);
        return;
    }
    if (IsDiscarding())
    {
        PushDiscardingTarget();
        return;
    }
    IDirect3DTexture9* deviceTexture = HandleOf<IDirect3DTexture9>(texture);
    if (deviceTexture && !LevelHasUsage(deviceTexture, D3DUSAGE_DEPTHSTENCIL))
    {
        ReleaseTexture(texture);
        deviceTexture = nullptr;
    }
    if (!deviceTexture)
        deviceTexture = CreateDepthTexture(texture);
    IDirect3DSurface9* depth = nullptr;
    if (!deviceTexture || FAILED(deviceTexture->GetSurfaceLevel(0, &depth)))
        depth = nullptr;
    if (!depth)
    {
        ReportFailedTarget(texture, texture->GetImage());
        PushDiscardingTarget();
        return;
    }
    PushTarget(texture, nullptr, depth);
    depth->Release();
    // The bias in units of the smallest depth step of a 24-bit buffer (just above 2^-24).
    SetFloatState(D3DRS_DEPTHBIAS, depthBias * 5.9604652e-8f);
    // The slope factor goes through unscaled, as the device multiplies it by the polygon's own
    // depth slope. The constant bias above is scaled: 16 becomes about 9.5e-7.
    SetFloatState(D3DRS_SLOPESCALEDEPTHBIAS, slopeScaleBias);
}

void DirectX9Renderer::PopRenderTarget()
{
    // Sorted geometry queued for the target is drawn into it first.
    FlushSortedDraws();
    RestoreRenderTarget();
}

// Pops one entry without drawing the queued geometry, which is what UnbindDeviceObjects needs
// while it takes things down. An empty stack is left alone.
void DirectX9Renderer::RestoreRenderTarget()
{
    const int32_t count = m_renderTargets.GetCount();
    if (count == 0)
        return;
    // Copied before the entry is removed, because its surfaces are still needed for the rebinding
    // and for the releases at the end.
    RenderTargetEntry entry = m_renderTargets[count - 1];
    m_renderTargets.RemoveAt(count - 1);
    if (m_device && entry.previousColor)
    {
        m_device->SetDepthStencilSurface(entry.previousDepth);
        m_device->SetRenderTarget(0, entry.previousColor);
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(entry.previousColor->GetDesc(&desc)))
        {
            // The viewport becomes the full size of the restored surface, not the area set before
            // the push; a caller that used a smaller one must set it again.
            D3DVIEWPORT9 viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
            m_device->SetViewport(&viewport);
        }
    }
    if (entry.previousColor)
        entry.previousColor->Release();
    if (entry.previousDepth)
        entry.previousDepth->Release();
}

void DirectX9Renderer::UnbindDeviceObjects()
{
    // A target's depth surface lives in its texture's private data and holds the device; it
    // goes only with the texture, which the device keeps while the texture is bound. So the
    // targets and the stages let go of every texture before the objects are released.
    while (m_renderTargets.GetCount() > 0)
        RestoreRenderTarget();
    // The stack is emptied before this check, since its entries hold surface references that must
    // be released even without a device.
    if (!m_device)
        return;
    for (DWORD stage = 0; stage < static_cast<DWORD>(TEXTURE_STAGES); ++stage)
        m_device->SetTexture(stage, nullptr);
    // Vertex texture samplers have their own numbers, outside the stages 0 to 7, so the loop above
    // does not reach them.
    for (DWORD sampler = D3DVERTEXTEXTURESAMPLER0; sampler <= D3DVERTEXTEXTURESAMPLER3; ++sampler)
        m_device->SetTexture(sampler, nullptr);
}

// Viewport and gamma.

int32_t DirectX9Renderer::GetViewportWidth()
{
    D3DVIEWPORT9 viewport;
    if (!m_device || FAILED(m_device->GetViewport(&viewport)))
        return 0;
    return static_cast<int32_t>(viewport.Width);
}

int32_t DirectX9Renderer::GetViewportHeight()
{
    D3DVIEWPORT9 viewport;
    if (!m_device || FAILED(m_device->GetViewport(&viewport)))
        return 0;
    return static_cast<int32_t>(viewport.Height);
}

namespace
{

// Towards zero, and never below zero (the device takes unsigned pixels).
DWORD WholePixels(float value)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0.0f))
        return 0;
    // This is the largest float below 2^32. Converting a larger one to DWORD is undefined, so the
    // value is capped here; 12.9 simply becomes 12.
    if (value >= 4294967040.0f)
        return 0xFFFFFF00u;
    return static_cast<DWORD>(value);
}

}

void DirectX9Renderer::SetViewport(const Vector2& origin, const Vector2& size)
{
    if (!m_device)
        return;
    D3DVIEWPORT9 viewport = {WholePixels(origin.x), WholePixels(origin.y), WholePixels(size.x), WholePixels(size.y),
                             0.0f, 1.0f};
    m_device->SetViewport(&viewport);
}

void DirectX9Renderer::SetGamma(int32_t offset)
{
    if (!m_device)
        return;
    uint16_t ramp[DevicePacking::GAMMA_RAMP_SIZE];
    DevicePacking::GammaRamp(offset, ramp);
    D3DGAMMARAMP deviceRamp;
    // The three channels share one curve, so grey stays grey at any offset.
    for (int32_t i = 0; i < DevicePacking::GAMMA_RAMP_SIZE; ++i)
    {
        deviceRamp.red[i] = ramp[i];
        deviceRamp.green[i] = ramp[i];
        deviceRamp.blue[i] = ramp[i];
    }
    m_device->SetGammaRamp(0, D3DSGR_CALIBRATE, &deviceRamp);
}

void DirectX9Renderer::SetFloatState(D3DRENDERSTATETYPE state, float value)
{
    // Render states are passed as DWORD, and float states are read back from the raw bits: 1.0
    // must be sent as 0x3F800000, where an ordinary cast would send 1.
    if (m_device)
        m_device->SetRenderState(state, DevicePacking::FloatBits(value));
}

}
