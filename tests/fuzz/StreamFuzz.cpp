// Feeds the object reader arbitrary bytes with the factory table filled: every engine class
// linked into this program, plus two classes of its own with plain, typed and counted links.
#include <cstddef>
#include <cstdint>

#include "core/Array.h"
#include "core/EngineFunctions.h"
#include "core/LinkVisitor.h"
#include "core/Object.h"
#include "core/Stream.h"
#include "core/Transform.h"
#include "core/Vector3.h"
#include "scene/Controller.h"

namespace Qyx
{

// A node with a plain link (may point anywhere, cycles included), a typed owned link and a
// counted list of owned links.
class FuzzNode : public Object
{
    QYX_DECLARE_CLASS(FuzzNode)

public:
    explicit FuzzNode(const String& name = String()) : Object(name), link(nullptr), children(1, 1) {}

    int Save(Stream& stream) override
    {
        if (Object::Save(stream) != 0 || stream.WriteObject(link) != 0 || stream.WriteObject(first) != 0)
            return 1;
        if (stream.WriteInt32(children.GetCount()) != 0)
            return 1;
        for (int32_t i = 0; i < children.GetCount(); ++i)
        {
            if (stream.WriteObject(children[i]) != 0)
                return 1;
        }
        return 0;
    }

    int Load(Stream& stream) override
    {
        if (Object::Load(stream) != 0 || stream.ReadObject(link) != 0)
            return 1;
        FuzzNode* node = nullptr;
        if (stream.ReadObjectOf(node) != 0)
            return 1;
        first = node;
        int32_t count = 0;
        if (stream.ReadInt32(count) != 0)
            return 1;
        if (count < 0 || !stream.HasBytesLeft(static_cast<uint64_t>(count) * 4))
        {
            stream.SetFailed();
            return 1;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            Object* child = nullptr;
            if (stream.ReadObject(child) != 0)
                return 1;
            children.Append(Pointer<Object>(child));
        }
        return 0;
    }

    void VisitLinks(LinkVisitor& visitor) override
    {
        Object::VisitLinks(visitor);
        visitor.Link(first);
        visitor.Links(children);
    }

    Object* link;
    Pointer<FuzzNode> first;
    Array<Pointer<Object>> children;
};

// A controller with value fields of every kind and a counted block of doubles.
class FuzzLeaf : public Controller
{
    QYX_DECLARE_CLASS(FuzzLeaf)

public:
    explicit FuzzLeaf(const String& name = String()) : Controller(name), values(nullptr), count(0), flag(false) {}
    ~FuzzLeaf() override { delete[] values; }

    int Save(Stream& stream) override
    {
        if (Controller::Save(stream) != 0)
            return 1;
        stream.WriteText(label);
        stream.WriteTransform(transform);
        stream.WriteVector3(position);
        stream.WriteInt32(count);
        for (int32_t i = 0; i < count; ++i)
            stream.WriteDouble(values[i]);
        stream.WriteBool(flag);
        return stream.GetState();
    }

    int Load(Stream& stream) override
    {
        if (Controller::Load(stream) != 0)
            return 1;
        if (stream.ReadText(label) != 0 || stream.ReadTransform(transform) != 0 || stream.ReadVector3(position) != 0)
            return 1;
        if (stream.ReadInt32(count) != 0)
            return 1;
        if (count < 0 || !stream.HasBytesLeft(static_cast<uint64_t>(count) * 8))
        {
            count = 0;
            stream.SetFailed();
            return 1;
        }
        values = new double[static_cast<size_t>(count) + 1];
        for (int32_t i = 0; i < count; ++i)
        {
            if (stream.ReadDouble(values[i]) != 0)
                return 1;
        }
        return stream.ReadBool(flag);
    }

    String label;
    Transform transform;
    Vector3 position;
    double* values;
    int32_t count;
    bool flag;
};

QYX_REGISTER_CLASS(FuzzNode)
QYX_REGISTER_CLASS(FuzzLeaf)

QYX_IMPLEMENT_CLASS(FuzzNode, Object)
QYX_IMPLEMENT_CLASS(FuzzLeaf, Controller)

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The factory table stays filled for the whole run.
    return Qyx::EngineInitialize();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFu)
        return 0;
    uint32_t length = static_cast<uint32_t>(size);
    Qyx::Stream stream(length, 16);
    if (length > 0)
        stream.Write(data, length);
    stream.SetPosition(0);

    Qyx::Object* root = nullptr;
    if (stream.ReadObject(root) == 0 && root)
    {
        // The loaded graph belongs to the caller, links back up and all: taken apart whole
        // (leak detection is on).
        Qyx::ReleaseObjectGraph(root);
    }
    return 0;
}
