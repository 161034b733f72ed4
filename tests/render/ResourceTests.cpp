/*
 * Checks how resources are tied to a renderer and let go again. Using a buffer or texture through
 * the renderer binds it: the resource gets a handle and an owner, enters the renderer's table
 * under its id and holds one reference on the renderer. The tests then undo this from different
 * sides, by destroying the resource, changing its image, losing the device or closing the window,
 * and compare reference counts, table size and recorded calls. Since a bound resource keeps its
 * renderer alive, the order in which references are dropped decides when the renderer dies.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/EngineFunctions.h"
#include "render/Pass.h"
#include "render/RenderStateBlock.h"
#include "render/Renderer.h"
#include "render/RendererResource.h"
#include "scene/ColorBuffer.h"
#include "scene/IntBuffer.h"
#include "scene/Texture.h"
#include "scene/Vector3Buffer.h"
#include "tests/support/RecordingRenderer.h"

using namespace Qyx;
using QyxTest::RecordingRenderer;

namespace
{

// A recording renderer that says when it is gone.
class TrackedRenderer : public RecordingRenderer
{
public:
    // Resets the caller's flag, so a later true comes from the destructor. The flag must outlive
    // the renderer, which may die well after ReleaseRenderer.
    explicit TrackedRenderer(bool& destroyed) : m_destroyed(destroyed) { m_destroyed = false; }
    ~TrackedRenderer() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

// The smallest drawable pass.
class TestPass : public Pass
{
public:
    int Apply() override { return 0; }
};

class ResourceTest : public testing::Test
{
protected:
    // A failed assertion here makes the test framework skip the test body, while TearDown still
    // runs.
    void SetUp() override { ASSERT_EQ(EngineInitialize(), 0); }
    void TearDown() override
    {
        // The renderer goes before the engine is shut down. Some tests have released it
        // themselves, so this also runs when the global pointer is already null.
        ReleaseRenderer();
        EngineTerminate();
    }

    static VideoMode Windowed()
    {
        VideoMode mode;
        mode.colorBits = 32;
        return mode;
    }
};

}

TEST_F(ResourceTest, ARecordStartsDirtyUnboundAndWithAPointerSizedZeroHandle)
{
    RendererResource resource;
    EXPECT_TRUE(resource.IsDirty());
    EXPECT_EQ(resource.GetOwner(), nullptr);
    EXPECT_EQ(resource.GetHandle(), nullptr);
    EXPECT_EQ(RendererResource::HANDLE_SIZE, static_cast<int32_t>(sizeof(void*)));

    // The buffer is wider than a handle and is filled with 0xEE first, so the zeros must come from
    // GetHandle. With 8-byte pointers that is 8 bytes of handle and 8 of padding.
    uint8_t bytes[16];
    std::memset(bytes, 0xEE, sizeof(bytes));
    resource.GetHandle(16, bytes);
    for (uint8_t byte : bytes)
        EXPECT_EQ(byte, 0);
}

TEST_F(ResourceTest, BindTakesTheGlobalRendererAndTheHandleBytesButLeavesDirtyAlone)
{
    Pointer<Renderer> renderer = QyxTest::InstallRecordingRenderer();
    // One reference is the global one, the other is this Pointer.
    EXPECT_EQ(renderer->GetReferences(), 2);
    {
        RendererResource resource;
        int marker = 0;
        void* handle = &marker;
        // Bind reads the handle's bytes from the given address, hence &handle; the marker's
        // address is just a recognisable non-null value.
        resource.Bind(static_cast<int32_t>(sizeof(handle)), &handle);
        EXPECT_EQ(resource.GetOwner(), renderer.Get());
        EXPECT_EQ(resource.GetHandle(), handle);
        EXPECT_TRUE(resource.IsDirty());
        EXPECT_EQ(renderer->GetReferences(), 3);

        // The same owner again adds no reference; four bytes land in the low part.
        uint32_t low = 0x01020304u;
        resource.Bind(4, &low);
        EXPECT_EQ(renderer->GetReferences(), 3);
        uint32_t read = 0;
        resource.GetHandle(4, &read);
        EXPECT_EQ(read, low);

        // The flag is still true from construction, so it is lowered first; otherwise the check
        // after Clear would prove nothing.
        resource.SetDirty(false);
        resource.Clear();
        EXPECT_TRUE(resource.IsDirty());
        EXPECT_EQ(resource.GetOwner(), nullptr);
        EXPECT_EQ(resource.GetHandle(), nullptr);
        EXPECT_EQ(renderer->GetReferences(), 2);
    }
}

TEST_F(ResourceTest, FirstUseBindsAndEntersTheObject)
{
    RecordingRenderer* renderer = QyxTest::InstallRecordingRenderer();
    Pointer<Vector3Buffer> positions = new Vector3Buffer(3, nullptr);
    renderer->SetPositions(positions);
    EXPECT_EQ(positions->GetOwner(), static_cast<Renderer*>(renderer));
    EXPECT_NE(positions->GetHandle(), nullptr);
    EXPECT_FALSE(positions->IsDirty());
    // The table is keyed by the object's id and yields its RendererResource part.
    EXPECT_EQ(renderer->FindResource(positions->GetId()), static_cast<RendererResource*>(positions.Get()));
    EXPECT_EQ(renderer->GetResourceCount(), 1);

}

TEST_F(ResourceTest, AnIdThatIsPresentIsNotEnteredAgain)
{
    RecordingRenderer* renderer = QyxTest::InstallRecordingRenderer();
    RendererResource first;
    RendererResource second;
    renderer->InsertResource(77, &first);
    // The second insert under a taken id is ignored, so the first record stays and one removal
    // empties the table.
    renderer->InsertResource(77, &second);
    EXPECT_EQ(renderer->GetResourceCount(), 1);
    EXPECT_EQ(renderer->FindResource(77), &first);
    // The table holds the address of a local record, so the entry is taken out before the record
    // goes out of scope.
    renderer->RemoveResource(77);
    EXPECT_EQ(renderer->GetResourceCount(), 0);
}

TEST_F(ResourceTest, DestroyingABoundBufferReleasesItsDeviceBufferAndTableEntry)
{
    RecordingRenderer* renderer = QyxTest::InstallRecordingRenderer();
    Pointer<IntBuffer> indices = new IntBuffer(6, nullptr);
    // The control case: it is never bound, so its destruction must reach the device with no call.
    Pointer<IntBuffer> neverDrawn = new IntBuffer(6, nullptr);
    renderer->SetIndices(indices);
    // Taken now because the pointer is null after the release; it is compared and not
    // dereferenced.
    const void* address = indices.Get();
    // Drops what SetIndices recorded, leaving the release as the sole entry.
    renderer->ClearCalls();

    indices = nullptr;
    ASSERT_EQ(renderer->Names(), std::vector<std::string>{"ReleaseBuffer"});
    EXPECT_EQ(renderer->calls[0].objects[0], address);
    EXPECT_EQ(renderer->GetResourceCount(), 0);
    // Together these three counts show that the device object was handed back exactly once and
    // that the renderer knew it.
    EXPECT_EQ(renderer->GetLiveDeviceObjects(), 0);
    EXPECT_EQ(renderer->GetReleasedDeviceObjects(), 1);
    EXPECT_EQ(renderer->GetUnknownReleases(), 0);

    neverDrawn = nullptr;
    EXPECT_EQ(renderer->calls.size(), 1u);
}

TEST_F(ResourceTest, ADeviceLossLeavesEveryResourceDirtyUnboundAndTheTableEmpty)
{
    RecordingRenderer* renderer = QyxTest::InstallRecordingRenderer();
    Pointer<Vector3Buffer> positions = new Vector3Buffer(3, nullptr);
    Pointer<ColorBuffer> colors = new ColorBuffer(3, nullptr);
    Pointer<Texture> texture = new Texture(String("t"), nullptr, 0);
    renderer->SetPositions(positions);
    renderer->SetColors(colors);
    renderer->SetTexture(texture, 0);
    ASSERT_EQ(renderer->GetResourceCount(), 3);
    // One global reference and one for each of the three bound resources.
    EXPECT_EQ(renderer->GetReferences(), 4);

    // The enrolled renders must not run on a lost device; only their list entries are used.
    int first = 0;
    int second = 0;
    renderer->AddPostUpdate(reinterpret_cast<PostUpdateController*>(&first));
    renderer->AddPostUpdate(reinterpret_cast<PostUpdateController*>(&second));
    // Enrolling the first controller again adds no entry, so the list stays at two.
    renderer->AddPostUpdate(reinterpret_cast<PostUpdateController*>(&first));
    EXPECT_EQ(renderer->GetPostUpdates().GetCount(), 2);

    renderer->deviceLost = true;
    // BeginFrame notices the loss, returns 1 and unbinds everything, which brings the references
    // from four back to the global one.
    EXPECT_EQ(renderer->BeginFrame(), 1);
    EXPECT_EQ(renderer->GetPostUpdates().GetCount(), 0);
    EXPECT_EQ(renderer->GetResourceCount(), 0);
    EXPECT_EQ(renderer->GetLiveDeviceObjects(), 0);
    EXPECT_EQ(renderer->GetReferences(), 1);
    for (RendererResource* resource : {static_cast<RendererResource*>(positions.Get()),
                                       static_cast<RendererResource*>(colors.Get()),
                                       static_cast<RendererResource*>(texture.Get())})
    {
        EXPECT_TRUE(resource->IsDirty());
        EXPECT_EQ(resource->GetOwner(), nullptr);
        EXPECT_EQ(resource->GetHandle(), nullptr);
    }

    // A later use makes the device objects again.
    renderer->deviceLost = false;
    renderer->SetPositions(positions);
    // Only the positions were used again, so the other two stay out of the table.
    EXPECT_EQ(renderer->GetResourceCount(), 1);
}

TEST_F(ResourceTest, ARendererOutlivesItsGlobalReferenceUntilTheLastResourceLetsGo)
{
    bool destroyed = false;
    // The raw pointer adds no reference, so the counts below come from the global pointer and the
    // resources alone.
    TrackedRenderer* renderer = new TrackedRenderer(destroyed);
    GlobalRenderer = renderer;
    Pointer<Vector3Buffer> first = new Vector3Buffer(2, nullptr);
    Pointer<Texture> second = new Texture(String("t"), nullptr, 0);
    renderer->SetPositions(first);
    renderer->SetTexture(second, 0);

    ReleaseRenderer();
    EXPECT_EQ(GlobalRenderer, nullptr);
    // Fatal on failure, because the next line reads the renderer through the raw pointer.
    ASSERT_FALSE(destroyed);
    EXPECT_EQ(renderer->GetReferences(), 2);

    first = nullptr;
    ASSERT_FALSE(destroyed);
    EXPECT_EQ(renderer->GetResourceCount(), 1);

    // The release of the last resource drops the last reference from inside the renderer's
    // own release slot; the table is done with before that, and the renderer goes after.
    second = nullptr;
    // From here the raw pointer dangles; only the flag may be read.
    EXPECT_TRUE(destroyed);
}

TEST_F(ResourceTest, SetImageCanDropTheLastReferenceToTheRenderer)
{
    bool destroyed = false;
    TrackedRenderer* renderer = new TrackedRenderer(destroyed);
    GlobalRenderer = renderer;
    Pointer<Texture> texture = new Texture(String("t"), nullptr, 0);
    renderer->SetTexture(texture, 0);
    ReleaseRenderer();
    ASSERT_FALSE(destroyed);
    // The texture stays alive here. Changing its image gives up its binding, which held the last
    // reference, so the renderer is destroyed during this call.
    texture->SetImage(nullptr);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(texture->IsBound());
}

TEST_F(ResourceTest, ResourcesUnboundByTheDeviceOutliveTheRendererWithoutTouchingIt)
{
    bool destroyed = false;
    TrackedRenderer* renderer = new TrackedRenderer(destroyed);
    GlobalRenderer = renderer;
    renderer->AddMode(Windowed());
    ASSERT_EQ(renderer->OpenWindow(0, String("scene"), nullptr, 0, 0, 320, 240), 0);
    Pointer<Vector3Buffer> positions = new Vector3Buffer(2, nullptr);
    Pointer<Texture> texture = new Texture(String("t"), nullptr, 0);
    renderer->SetPositions(positions);
    renderer->SetTexture(texture, 0);

    // Closing the window unbinds both resources and drops their references, so the global one is
    // the last and ReleaseRenderer destroys the renderer at once.
    ASSERT_EQ(renderer->CloseWindow(), 0);
    EXPECT_FALSE(positions->IsBound());
    EXPECT_FALSE(texture->IsBound());
    ReleaseRenderer();
    EXPECT_TRUE(destroyed);

    // The resources die after their renderer. They have no owner left, so their destructors have
    // nothing to call.
    positions = nullptr;
    texture = nullptr;
}

TEST_F(ResourceTest, DestroyingARecordedPassReleasesItsBlockAndItsDeclaration)
{
    RecordingRenderer* renderer = QyxTest::InstallRecordingRenderer();
    Pointer<Pass> pass = new TestPass;
    // This second reference keeps the block alive after the pass is gone, so its binding can still
    // be checked at the end.
    Pointer<RenderStateBlock> block = pass->GetRenderStateBlock();
    ASSERT_NE(block, nullptr);
    // What the device's first draw of a recorded pass binds.
    renderer->BindResource(block->GetId(), *block, renderer->NewDeviceObject());
    renderer->BindResource(pass->GetId(), *pass, renderer->NewDeviceObject());
    ASSERT_EQ(renderer->GetResourceCount(), 2);

    const void* address = pass.Get();
    pass = nullptr;
    // One ReleasePass call covers both device objects. The manual binding above is not recorded,
    // so no ClearCalls is needed.
    ASSERT_EQ(renderer->Names(), std::vector<std::string>{"ReleasePass"});
    EXPECT_EQ(renderer->calls[0].objects[0], address);
    EXPECT_EQ(renderer->GetResourceCount(), 0);
    EXPECT_EQ(renderer->GetLiveDeviceObjects(), 0);
    EXPECT_FALSE(block->IsBound());
}
