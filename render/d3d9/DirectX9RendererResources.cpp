// Device objects behind buffers, textures, shaders and queries: made on first use, filled
// again when the engine object is dirty.
#include "render/d3d9/DirectX9Renderer.h"

#include <cstring>
#include <new>

#include <d3dx9.h>

#include "core/Log.h"
#include "render/DeviceFormats.h"
#include "render/DevicePacking.h"
#include "render/OcclusionQuery.h"
#include "render/PixelShader.h"
#include "render/d3d9/Direct3DX9Library.h"
#include "render/VertexShader.h"
#include "scene/ColorBuffer.h"
#include "scene/CubeTexture.h"
#include "scene/Image.h"
#include "scene/IntBuffer.h"
#include "scene/Texture.h"
#include "scene/VolumeImage.h"

namespace Qyx
{

namespace
{

// NO_SYSTEM_TEXTURE covers a 2D texture without a device object and a cube whose staging copy
// cannot be made. NO_UPDATE covers a cube image that is refused and a failed UpdateTexture. The %s
// takes the texture's name in both.
const char* const NO_SYSTEM_TEXTURE = "Невозможно создать системную текстуру для обновления изображения текстуры [%s].";
const char* const NO_UPDATE = "Невозможно обновить изображение текстуры [%s].";

// Both the size at creation and the packing at upload ask this, so they must get the same answer
// for one buffer: a copy sized for 4-byte colours cannot hold as many 16-byte ones.
bool ColorsAsBytes(const RendererCaps& caps)
{
    return caps.pixelShaderLevel == SHADER_LEVEL_NONE;
}

// Bytes a colour buffer takes on the device.
UINT ColorBufferSize(const ColorBuffer* buffer, bool asBytes)
{
    // The engine keeps 16 bytes a colour, the packed form 4. Ten colours are 160 bytes, so the
    // device copy takes 160 / 16 * 4 = 40 bytes when packed and 160 otherwise.
    const int32_t size = buffer->GetDataSize();
    return static_cast<UINT>(asBytes ? (size / 16) * 4 : size);
}

// Fills one locked level from an image; false when the image cannot be copied.
bool FillLevel(const D3DLOCKED_RECT& locked, const uint8_t* pixels, const Image* image, int32_t height)
{
    // The locked pitch is passed on because a device row may be longer than the image's row;
    // copying the level as one block would then skew the picture.
    return DevicePacking::CopyImageToLevel(pixels, image->GetWidth(), height, image->GetFormat(),
                                           static_cast<uint8_t*>(locked.pBits), static_cast<int32_t>(locked.Pitch));
}

}

// Vertex and index buffers.

IDirect3DVertexBuffer9* DirectX9Renderer::CreateDeviceVertexBuffer(Buffer* buffer)
{
    // An empty buffer is refused here because Direct3D cannot make a buffer of zero length.
    if (!m_device || !buffer || buffer->GetDataSize() <= 0)
        return nullptr;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    // The managed pool keeps a system-memory copy, so the contents survive a device reset without
    // a new upload. Usage and FVF stay 0: the buffer can be locked and has no fixed vertex format.
    if (FAILED(m_device->CreateVertexBuffer(static_cast<UINT>(buffer->GetDataSize()), 0, 0, D3DPOOL_MANAGED,
                                            &vertexBuffer, nullptr)) ||
        !vertexBuffer)
        return nullptr;
    // Bound before the upload, so a failed lock still leaves a device buffer that
    // PrepareVertexBuffer finds again through HandleOf. The result is therefore non-null even when
    // the filling did not succeed.
    BindDeviceObject(buffer, *buffer, vertexBuffer);
    UploadVertexBuffer(buffer, vertexBuffer);
    return vertexBuffer;
}

// Copies the engine's bytes over the start of the device buffer. Each early return leaves the
// dirty flag as it was, so a buffer that was dirty is tried again by the next PrepareVertexBuffer.
void DirectX9Renderer::UploadVertexBuffer(Buffer* buffer, IDirect3DVertexBuffer9* vertexBuffer)
{
    if (!buffer || !vertexBuffer || !buffer->GetData())
        return;
    D3DVERTEXBUFFER_DESC desc;
    if (FAILED(vertexBuffer->GetDesc(&desc)))
        return;
    // A buffer that grew since its device copy was made fills only what the copy holds.
    UINT size = static_cast<UINT>(buffer->GetDataSize());
    if (size > desc.Size)
        size = desc.Size;
    void* data = nullptr;
    // Offset 0 with size 0 locks the whole buffer.
    if (FAILED(vertexBuffer->Lock(0, 0, &data, 0)) || !data)
        return;
    std::memcpy(data, buffer->GetData(), size);
    vertexBuffer->Unlock();
    buffer->SetDirty(false);
}

IDirect3DVertexBuffer9* DirectX9Renderer::CreateDeviceColorBuffer(ColorBuffer* buffer)
{
    if (!m_device || !buffer)
        return nullptr;
    // A zero size covers an empty buffer and, when packing, one with less than a whole 16-byte
    // colour: 12 / 16 * 4 gives 0.
    const UINT size = ColorBufferSize(buffer, ColorsAsBytes(GetCaps()));
    if (size == 0)
        return nullptr;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    if (FAILED(m_device->CreateVertexBuffer(size, 0, 0, D3DPOOL_MANAGED, &vertexBuffer, nullptr)) || !vertexBuffer)
        return nullptr;
    BindDeviceObject(buffer, *buffer, vertexBuffer);
    UploadColorBuffer(buffer, vertexBuffer);
    return vertexBuffer;
}

// Works in whole colours, not bytes, because source and device elements can differ in size. As
// with plain vertices, the dirty flag is cleared after a completed copy and left alone on an early
// return.
void DirectX9Renderer::UploadColorBuffer(ColorBuffer* buffer, IDirect3DVertexBuffer9* vertexBuffer)
{
    if (!buffer || !vertexBuffer || !buffer->GetElements())
        return;
    const bool asBytes = ColorsAsBytes(GetCaps());
    D3DVERTEXBUFFER_DESC desc;
    if (FAILED(vertexBuffer->GetDesc(&desc)))
        return;
    const UINT elementSize = asBytes ? 4 : 16;
    int32_t count = buffer->GetDataSize() / 16;
    // The limit is what the device copy holds. One made for 10 packed colours has 40 bytes; if the
    // buffer now has 15, then 15 * 4 = 60 exceeds 40 and count becomes 40 / 4 = 10.
    if (static_cast<UINT>(count) * elementSize > desc.Size)
        count = static_cast<int32_t>(desc.Size / elementSize);
    void* data = nullptr;
    if (FAILED(vertexBuffer->Lock(0, 0, &data, 0)) || !data)
        return;
    if (asBytes)
        DevicePacking::PackColors(buffer->GetElements(), count, static_cast<uint32_t*>(data));
    else
        std::memcpy(data, buffer->GetElements(), static_cast<size_t>(count) * 16);
    vertexBuffer->Unlock();
    buffer->SetDirty(false);
}

IDirect3DIndexBuffer9* DirectX9Renderer::CreateDeviceIndexBuffer(IntBuffer* buffer)
{
    if (!m_device || !buffer || buffer->GetDataSize() <= 0)
        return nullptr;
    // The highest vertex index the device accepts decides between 16-bit and 32-bit indices. The
    // choice is fixed in the created buffer, and UploadIndexBuffer reads it back from there.
    const D3DFORMAT format = static_cast<D3DFORMAT>(DeviceFormats::IndexFormat(GetMaxVertexIndex()));
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    // Four bytes an index in both formats; 16-bit indices fill the first half.
    if (FAILED(m_device->CreateIndexBuffer(static_cast<UINT>(buffer->GetDataSize()), 0, format, D3DPOOL_MANAGED,
                                           &indexBuffer, nullptr)) ||
        !indexBuffer)
        return nullptr;
    BindDeviceObject(buffer, *buffer, indexBuffer);
    UploadIndexBuffer(buffer, indexBuffer);
    return indexBuffer;
}

// Copies 32-bit indices as they are or narrows them to 16 bits, depending on the device buffer.
// The dirty flag is cleared at the end, after the copy.
void DirectX9Renderer::UploadIndexBuffer(IntBuffer* buffer, IDirect3DIndexBuffer9* indexBuffer)
{
    if (!buffer || !indexBuffer || !buffer->GetElements())
        return;
    D3DINDEXBUFFER_DESC desc;
    if (FAILED(indexBuffer->GetDesc(&desc)))
        return;
    // The format comes from the buffer itself, so the written element size matches how the device
    // will read it.
    const bool wide = desc.Format == D3DFMT_INDEX32;
    int32_t count = buffer->GetDataSize() / 4;
    const UINT indexSize = wide ? 4 : 2;
    // A buffer made for 300 indices has 1200 bytes. If the engine buffer grows to 500, a 16-bit
    // copy still takes all of them (500 * 2 = 1000), while a 32-bit copy is cut to 1200 / 4 = 300.
    if (static_cast<UINT>(count) * indexSize > desc.Size)
        count = static_cast<int32_t>(desc.Size / indexSize);
    void* data = nullptr;
    if (FAILED(indexBuffer->Lock(0, 0, &data, 0)) || !data)
        return;
    if (wide)
        std::memcpy(data, buffer->GetElements(), static_cast<size_t>(count) * 4);
    else
        DevicePacking::PackIndices16(buffer->GetElements(), count, static_cast<uint16_t*>(data));
    indexBuffer->Unlock();
    buffer->SetDirty(false);
}

// Returns the device buffer ready for drawing: made and filled on first use, filled again when
// dirty, otherwise as it is. The casts are unchecked, so colors may be true only for a real
// ColorBuffer, and it must stay the same for one buffer because the device copy is sized by it.
IDirect3DVertexBuffer9* DirectX9Renderer::PrepareVertexBuffer(Buffer* buffer, bool colors)
{
    IDirect3DVertexBuffer9* vertexBuffer = HandleOf<IDirect3DVertexBuffer9>(buffer);
    if (!vertexBuffer)
    {
        return colors ? CreateDeviceColorBuffer(static_cast<ColorBuffer*>(buffer)) : CreateDeviceVertexBuffer(buffer);
    }
    if (buffer->IsDirty())
    {
        if (colors)
            UploadColorBuffer(static_cast<ColorBuffer*>(buffer), vertexBuffer);
        else
            UploadVertexBuffer(buffer, vertexBuffer);
    }
    return vertexBuffer;
}

// Same first-use and dirty handling as PrepareVertexBuffer. A null result means that the device
// buffer could not be made.
IDirect3DIndexBuffer9* DirectX9Renderer::PrepareIndexBuffer(IntBuffer* buffer)
{
    IDirect3DIndexBuffer9* indexBuffer = HandleOf<IDirect3DIndexBuffer9>(buffer);
    if (!indexBuffer)
        return CreateDeviceIndexBuffer(buffer);
    if (buffer->IsDirty())
        UploadIndexBuffer(buffer, indexBuffer);
    return indexBuffer;
}

// Textures.

IDirect3DBaseTexture9* DirectX9Renderer::CreateDeviceTexture(BaseTexture* texture)
{
    // Picks the device class from the engine type and takes size and format from the image, so a
    // texture without image data gets no device object. The object is bound before it is filled; a
    // failed upload still returns it.
    if (!m_device || !texture)
        return nullptr;
    if (texture->IsOfType(Texture::TYPE))
    {
        Image* image = static_cast<Texture*>(texture)->GetImage();
        if (!image || !image->GetData())
            return nullptr;
        const D3DFORMAT format = static_cast<D3DFORMAT>(DeviceFormats::TextureFormat(image->GetFormat()));
        // Formats without a device counterpart and empty images stop here, before Direct3D is
        // asked for anything.
        if (format == D3DFMT_UNKNOWN || image->GetWidth() <= 0 || image->GetHeight() <= 0)
            return nullptr;
        IDirect3DTexture9* deviceTexture = nullptr;
        // A level count of 0 asks Direct3D for the full chain. The managed pool lets
        // UploadTextureImage lock the texture directly.
        if (FAILED(m_device->CreateTexture(static_cast<UINT>(image->GetWidth()), static_cast<UINT>(image->GetHeight()),
                                           static_cast<UINT>(texture->GetMipLevels()), 0, format, D3DPOOL_MANAGED,
                                           &deviceTexture, nullptr)) ||
            !deviceTexture)
            return nullptr;
        // The real count replaces the requested one: a 256 x 64 texture created with 0 levels
        // reports 9, from 256 x 64 down to 1 x 1.
        texture->SetMipLevels(static_cast<int32_t>(deviceTexture->GetLevelCount()));
        BindDeviceObject(texture, *texture, deviceTexture);
        UploadTextureImage(texture, deviceTexture);
        return deviceTexture;
    }
    if (texture->IsOfType(CubeTexture::TYPE))
    {
        Image* image = static_cast<CubeTexture*>(texture)->GetImage();
        if (!image || !image->GetData())
            return nullptr;
        const D3DFORMAT format = static_cast<D3DFORMAT>(DeviceFormats::TextureFormat(image->GetFormat()));
        if (format == D3DFMT_UNKNOWN || image->GetWidth() <= 0)
            return nullptr;
        IDirect3DCubeTexture9* deviceTexture = nullptr;
        // A cube in the default pool without dynamic usage cannot be locked, so its pixels arrive
        // through the staging cube in UploadTextureImage.
        if (FAILED(m_device->CreateCubeTexture(static_cast<UINT>(image->GetWidth()),
                                               static_cast<UINT>(texture->GetMipLevels()), 0, format,
                                               D3DPOOL_DEFAULT, &deviceTexture, nullptr)) ||
            !deviceTexture)
            return nullptr;
        // Must precede the upload, which creates its staging cube with this count. Both cubes then
        // have equally many levels for UpdateTexture to pair.
        texture->SetMipLevels(static_cast<int32_t>(deviceTexture->GetLevelCount()));
        BindDeviceObject(texture, *texture, deviceTexture);
        UploadTextureImage(texture, deviceTexture);
        return deviceTexture;
    }
    // Volume textures get no device object.
    return nullptr;
}

// Fills level 0 from the image, has the lower levels filtered and clears the dirty flag. 2D
// textures are locked in place; cubes go through a temporary system-memory copy. Other types are
// ignored.
void DirectX9Renderer::UploadTextureImage(BaseTexture* texture, IDirect3DBaseTexture9* deviceTexture)
{
    if (!texture)
        return;
    if (texture->IsOfType(Texture::TYPE))
    {
        Image* image = static_cast<Texture*>(texture)->GetImage();
        if (!image || !image->GetData())
            return;
        if (!deviceTexture)
        {
            LogError(NO_SYSTEM_TEXTURE, texture->GetName().GetText());
            return;
        }
        IDirect3DTexture9* texture2D = static_cast<IDirect3DTexture9*>(deviceTexture);
        D3DLOCKED_RECT locked;
        // A null rectangle locks the whole of level 0.
        if (FAILED(texture2D->LockRect(0, &locked, nullptr, 0)))
            return;
        const bool copied = FillLevel(locked, image->GetData(), image, image->GetHeight());
        // Unlocked before the copy's result is looked at, so a refused image does not leave the
        // level locked. It must also be unlocked before the filter reads it.
        texture2D->UnlockRect(0);
        if (!copied)
            return;
        FilterTextureLevels(texture2D);
        // Reached after a complete copy. A failed lock or copy returns earlier with the flag still
        // set, so a dirty texture is tried again at its next SetTexture.
        texture->SetDirty(false);
        return;
    }
    if (!texture->IsOfType(CubeTexture::TYPE))
        return;

    Image* image = static_cast<CubeTexture*>(texture)->GetImage();
    if (!image || !image->GetData() || !m_device)
        return;
    // Six square faces or none: another image is refused before any staging cube is made,
    // and only once, until the texture changes again.
    if (!CubeTexture::IsCubeImage(image))
    {
        LogError(NO_UPDATE, texture->GetName().GetText());
        texture->SetDirty(false);
        return;
    }
    const D3DFORMAT format = static_cast<D3DFORMAT>(DeviceFormats::TextureFormat(image->GetFormat()));
    IDirect3DCubeTexture9* staging = nullptr;
    // UpdateTexture copies from a system-memory texture to one in the default pool, hence the pool
    // here. Format, edge and level count repeat those used for the device cube.
    if (FAILED(m_device->CreateCubeTexture(static_cast<UINT>(image->GetWidth()),
                                           static_cast<UINT>(texture->GetMipLevels()), 0, format,
                                           D3DPOOL_SYSTEMMEM, &staging, nullptr)) ||
        !staging)
    {
        LogError(NO_SYSTEM_TEXTURE, texture->GetName().GetText());
        return;
    }
    // The image holds six faces one after another, and its width and height are those of a single
    // face. At 4 bytes a pixel and 128 x 128, a face takes 65536 bytes and face 3 starts at
    // 196608.
    const size_t faceBytes = static_cast<size_t>(Image::GetBytesPerPixel(image->GetFormat())) *
                             static_cast<size_t>(image->GetWidth()) * static_cast<size_t>(image->GetHeight());
    bool filled = true;
    // Direct3D numbers the faces 0 to 5 as +X, -X, +Y, -Y, +Z, -Z, so the image must store them in
    // that order. The first face that fails ends the loop.
    for (int32_t face = 0; face < 6 && filled; ++face)
    {
        D3DLOCKED_RECT locked;
        if (FAILED(staging->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0)))
        {
            filled = false;
            break;
        }
        filled = FillLevel(locked, image->GetData() + static_cast<size_t>(face) * faceBytes, image,
                           image->GetHeight());
        staging->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }
    if (filled)
    {
        // Filtered on the staging cube before the transfer, so that one UpdateTexture carries the
        // finished lower levels along with level 0.
        FilterTextureLevels(staging);
        if (FAILED(m_device->UpdateTexture(staging, deviceTexture)))
            LogError(NO_UPDATE, texture->GetName().GetText());
        else
            texture->SetDirty(false);
    }
    // The staging cube lives for one upload. Failures inside the loop set filled to false instead
    // of returning, so that they also reach this release.
    staging->Release();
}

// Binds a texture to a sampler stage, making its device object on first use and refreshing it when
// dirty. This is where changes to an image reach the device.
void DirectX9Renderer::SetTexture(BaseTexture* texture, int32_t stage)
{
    if (!m_device || stage < 0)
        return;
    if (!texture)
    {
        m_device->SetTexture(static_cast<DWORD>(stage), nullptr);
        return;
    }
    // A texture being rendered into cannot be read at the same time.
    if (IsPushedTexture(texture))
        return;
    IDirect3DBaseTexture9* deviceTexture = HandleOf<IDirect3DBaseTexture9>(texture);
    if (!deviceTexture)
        deviceTexture = CreateDeviceTexture(texture);
    else if (texture->IsDirty())
        UploadTextureImage(texture, deviceTexture);
    // The pointer is null when no device texture could be made, as for a volume texture; the stage
    // is then cleared instead of keeping the previous texture.
    m_device->SetTexture(static_cast<DWORD>(stage), deviceTexture);
}

HRESULT DirectX9Renderer::CreateDepthSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface9** out)
{
    // The device must exist, as it is not checked here. No multisampling, and discard is FALSE, so
    // the depth contents stay valid when another depth surface is set. The caller owns the
    // returned reference.
    return m_device->CreateDepthStencilSurface(width, height, format, D3DMULTISAMPLE_NONE, 0, FALSE, out, nullptr);
}

IDirect3DSurface9* DirectX9Renderer::CreateTargetDepthSurface(UINT width, UINT height)
{
    IDirect3DSurface9* surface = nullptr;
    // Uses the same depth format as the device's automatic depth buffer.
    if (FAILED(CreateDepthSurface(width, height, m_presentParameters.AutoDepthStencilFormat, &surface)))
        return nullptr;
    return surface;
}

// Names the private-data slot on a target texture. AttachDepthSurface and GetAttachedDepthSurface
// must use the same key, or the surface is not found.
const GUID DirectX9Renderer::DEPTH_SURFACE_KEY = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// The texture adds a reference of its own and drops it when it is destroyed; the caller keeps, and
// must release, the one it came with.
bool DirectX9Renderer::AttachDepthSurface(IDirect3DResource9* texture, IDirect3DSurface9* surface)
{
    // Stored as a counted interface reference, so the texture keeps the surface alive: with
    // D3DSPD_IUNKNOWN the data is the interface itself, a pointer's size.
    return SUCCEEDED(texture->SetPrivateData(DEPTH_SURFACE_KEY, static_cast<IUnknown*>(surface), sizeof(IUnknown*),
                                             D3DSPD_IUNKNOWN));
}

IDirect3DSurface9* DirectX9Renderer::GetAttachedDepthSurface(IDirect3DResource9* texture)
{
    IUnknown* reference = nullptr;
    DWORD size = sizeof(reference);
    // The call fails when nothing was attached, which gives the caller null. The cast below relies
    // on AttachDepthSurface storing nothing but surfaces under this key.
    if (FAILED(texture->GetPrivateData(DEPTH_SURFACE_KEY, &reference, &size)) || size != sizeof(reference))
        return nullptr;
    // A counted reference for the caller, who releases it.
    return static_cast<IDirect3DSurface9*>(reference);
}

void DirectX9Renderer::AttachTargetDepthSurface(BaseTexture* texture, IDirect3DResource9* deviceTexture, UINT width,
                                                UINT height)
{
    // Without one the target still takes its own drawing, only without depth: what it
    // draws must never fall through to the target beneath.
    IDirect3DSurface9* depth = CreateTargetDepthSurface(width, height);
    if (!depth || !AttachDepthSurface(deviceTexture, depth))
        LogWarning("Невозможно создать буфер глубины для текстуры [%s]: рисование без глубины.",
                   texture->GetName().GetText());
    // The count is 1 after creation and 2 once attached; this release leaves 1, held by the
    // texture. If attaching failed, it frees the surface.
    if (depth)
        depth->Release();
}

IDirect3DTexture9* DirectX9Renderer::CreateRenderTargetTexture(Texture* texture)
{
    if (!m_device || !texture)
        return nullptr;
    Image* image = texture->GetImage();
    // The image gives size and format here; its pixels are not read, since drawing will supply the
    // contents.
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return nullptr;
    const D3DFORMAT format = static_cast<D3DFORMAT>(DeviceFormats::TextureFormat(image->GetFormat()));
    const UINT width = static_cast<UINT>(image->GetWidth());
    const UINT height = static_cast<UINT>(image->GetHeight());
    IDirect3DTexture9* deviceTexture = nullptr;
    // Direct3D allows render targets in the default pool only. Such a texture is lost on a device
    // reset and has to be created again.
    if (FAILED(m_device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                       &deviceTexture, nullptr)) ||
        !deviceTexture)
        return nullptr;
    AttachTargetDepthSurface(texture, deviceTexture, width, height);
    texture->SetMipLevels(1);
    // Marked clean so that SetTexture, when it later binds the target for reading, does not try to
    // upload the image over what was drawn.
    texture->SetDirty(false);
    BindDeviceObject(texture, *texture, deviceTexture);
    return deviceTexture;
}

IDirect3DCubeTexture9* DirectX9Renderer::CreateRenderTargetCubeTexture(CubeTexture* texture)
{
    if (!m_device || !texture)
        return nullptr;
    Image* image = texture->GetImage();
    if (!image || image->GetWidth() <= 0)
        return nullptr;
    const D3DFORMAT format = static_cast<D3DFORMAT>(DeviceFormats::TextureFormat(image->GetFormat()));
    const UINT edge = static_cast<UINT>(image->GetWidth());
    IDirect3DCubeTexture9* deviceTexture = nullptr;
    if (FAILED(m_device->CreateCubeTexture(edge, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &deviceTexture,
                                           nullptr)) ||
        !deviceTexture)
        return nullptr;
    // One edge x edge depth surface serves all six faces, so depth left from one face is still
    // there when the next is drawn unless it is cleared.
    AttachTargetDepthSurface(texture, deviceTexture, edge, edge);
    texture->SetMipLevels(1);
    texture->SetDirty(false);
    BindDeviceObject(texture, *texture, deviceTexture);
    return deviceTexture;
}

IDirect3DTexture9* DirectX9Renderer::CreateDepthTexture(Texture* texture)
{
    if (!m_device || !texture)
        return nullptr;
    // Without an image the texture gets one of the viewport's present size. It stays on the
    // texture, so a later call reuses that size even if the viewport has changed.
    if (!texture->GetImage())
    {
        // A depth image of the viewport's size, holding no pixels.
        Image* image = new (std::nothrow)
            Image(String(""), IMAGE_FORMAT_DEPTH_TARGET, GetViewportWidth(), GetViewportHeight());
        if (!image)
            return nullptr;
        texture->SetImage(image);
    }
    Image* image = texture->GetImage();
    if (image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return nullptr;
    IDirect3DTexture9* deviceTexture = nullptr;
    // The device format is that of the automatic depth buffer, not one derived from the image's
    // format.
    if (FAILED(m_device->CreateTexture(static_cast<UINT>(image->GetWidth()), static_cast<UINT>(image->GetHeight()),
                                       1, D3DUSAGE_DEPTHSTENCIL, m_presentParameters.AutoDepthStencilFormat,
                                       D3DPOOL_DEFAULT, &deviceTexture, nullptr)) ||
        !deviceTexture)
        return nullptr;
    texture->SetMipLevels(1);
    texture->SetDirty(false);
    BindDeviceObject(texture, *texture, deviceTexture);
    return deviceTexture;
}

// Shaders.

namespace
{

// The assembler's report for the log, without the trailing line break.
String AssemblerMessage(ID3DXBuffer* errors)
{
    if (!errors || !errors->GetBufferPointer() || errors->GetBufferSize() == 0)
        return String("");
    const char* text = static_cast<const char*>(errors->GetBufferPointer());
    // The search is bounded by the buffer's size, so a report without a terminating zero is not
    // read past its end.
    size_t length = strnlen(text, errors->GetBufferSize());
    // Strips every trailing CR and LF: a report ending in "\r\n" loses two characters, one of
    // nothing but line breaks becomes empty.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;
    return String(text, static_cast<int32_t>(length));
}

// Byte code of the shader's text, or null. A text that does not assemble is logged once and
// remembered, so that it is neither retried nor reported again every frame.
ID3DXBuffer* AssembleShader(Shader* shader)
{
    // Covers a missing shader, one that failed before and one without text. The caller owns the
    // returned buffer and must release it.
    if (!shader || shader->HasAssemblyFailed() || !shader->GetProgramText())
        return nullptr;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result = AssembleShaderText(shader->GetProgramText(),
                                              static_cast<uint32_t>(shader->GetProgramLength()), &code, &errors);
    if (FAILED(result) || !code)
    {
        // The report has to be read before errors is released below.
        String message = AssemblerMessage(errors);
        LogError("Невозможно ассемблировать шейдер. Имя[%s] ID[%d]. %s", shader->GetName().GetText(), shader->GetId(),
                 message.GetText());
        shader->SetAssemblyFailed(true);
        if (code)
            code->Release();
        if (errors)
            errors->Release();
        return nullptr;
    }
    // The assembler may hand back messages even on success, so the buffer is released on this path
    // too.
    if (errors)
        errors->Release();
    return code;
}

}

IDirect3DVertexShader9* DirectX9Renderer::CreateDeviceVertexShader(VertexShader* shader)
{
    if (!m_device)
        return nullptr;
    ID3DXBuffer* code = AssembleShader(shader);
    if (!code)
        return nullptr;
    IDirect3DVertexShader9* deviceShader = nullptr;
    const HRESULT result =
        m_device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &deviceShader);
    // The device has taken its own copy of the byte code, so the buffer can go before the result
    // is checked; success and failure then share one release.
    code->Release();
    if (FAILED(result) || !deviceShader)
        return nullptr;
    BindDeviceObject(shader, *shader, deviceShader);
    return deviceShader;
}

IDirect3DPixelShader9* DirectX9Renderer::CreateDevicePixelShader(PixelShader* shader)
{
    if (!m_device)
        return nullptr;
    ID3DXBuffer* code = AssembleShader(shader);
    if (!code)
        return nullptr;
    IDirect3DPixelShader9* deviceShader = nullptr;
    const HRESULT result =
        m_device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &deviceShader);
    code->Release();
    if (FAILED(result) || !deviceShader)
        return nullptr;
    BindDeviceObject(shader, *shader, deviceShader);
    return deviceShader;
}

void DirectX9Renderer::SetVertexShader(VertexShader* shader)
{
    if (!m_device)
        return;
    IDirect3DVertexShader9* deviceShader = nullptr;
    if (shader)
    {
        deviceShader = HandleOf<IDirect3DVertexShader9>(shader);
        if (!deviceShader)
            deviceShader = CreateDeviceVertexShader(shader);
    }
    // Null, whether asked for or left by a failed creation, turns the programmable stage off and
    // returns vertex processing to the fixed-function pipeline.
    m_device->SetVertexShader(deviceShader);
}

void DirectX9Renderer::SetPixelShader(PixelShader* shader)
{
    if (!m_device)
        return;
    IDirect3DPixelShader9* deviceShader = nullptr;
    if (shader)
    {
        deviceShader = HandleOf<IDirect3DPixelShader9>(shader);
        if (!deviceShader)
            deviceShader = CreateDevicePixelShader(shader);
    }
    // As for vertex shaders, null selects the fixed-function texture stages.
    m_device->SetPixelShader(deviceShader);
}

void DirectX9Renderer::SetVertexShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount)
{
    // A register is four floats, so data must hold registerCount * 4 of them: 3 registers read 12
    // floats.
    if (m_device && data && firstRegister >= 0 && registerCount > 0)
        m_device->SetVertexShaderConstantF(static_cast<UINT>(firstRegister), data, static_cast<UINT>(registerCount));
}

void DirectX9Renderer::SetPixelShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount)
{
    // Same four floats a register as for vertex constants; an empty or negative range is ignored.
    if (m_device && data && firstRegister >= 0 && registerCount > 0)
        m_device->SetPixelShaderConstantF(static_cast<UINT>(firstRegister), data, static_cast<UINT>(registerCount));
}

// Occlusion queries.

IDirect3DQuery9* DirectX9Renderer::CreateDeviceQuery(OcclusionQuery* query)
{
    if (!m_device || !query)
        return nullptr;
    IDirect3DQuery9* deviceQuery = nullptr;
    if (FAILED(m_device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &deviceQuery)) || !deviceQuery)
        return nullptr;
    BindDeviceObject(query, *query, deviceQuery);
    return deviceQuery;
}

// Opens the counting of pixels that pass the depth test; draws up to EndQuery are counted. Without
// a device query the answer is set to 0 at once.
void DirectX9Renderer::BeginQuery(OcclusionQuery* query)
{
    if (!query)
        return;
    IDirect3DQuery9* deviceQuery = HandleOf<IDirect3DQuery9>(query);
    if (!deviceQuery)
        deviceQuery = CreateDeviceQuery(query);
    if (!deviceQuery)
    {
        query->SetVisiblePixels(0);
        return;
    }
    deviceQuery->Issue(D3DISSUE_BEGIN);
}

// Closes the query and waits for its answer, so the calling thread is held until the device has
// worked through the draws issued so far.
void DirectX9Renderer::EndQuery(OcclusionQuery* query)
{
    if (!query)
        return;
    IDirect3DQuery9* deviceQuery = HandleOf<IDirect3DQuery9>(query);
    if (!deviceQuery)
        deviceQuery = CreateDeviceQuery(query);
    if (!deviceQuery)
    {
        query->SetVisiblePixels(0);
        return;
    }
    deviceQuery->Issue(D3DISSUE_END);
    // The flush makes the answer come; the bound keeps a device that never answers from
    // hanging the run.
    const int32_t MAX_POLLS = 10000000;
    DWORD count = 0;
    for (int32_t poll = 0; poll < MAX_POLLS; ++poll)
    {
        // S_OK means that count is filled, S_FALSE that the answer is still pending. Another
        // result, such as a lost device, ends the wait at once.
        const HRESULT result = deviceQuery->GetData(&count, sizeof(count), D3DGETDATA_FLUSH);
        if (result == S_OK)
        {
            query->SetVisiblePixels(count);
            return;
        }
        if (result != S_FALSE)
            break;
    }
    // Reached after an error or when the polls run out. The query then reads as 0 visible pixels,
    // the same as for something fully hidden.
    query->SetVisiblePixels(0);
}

}
