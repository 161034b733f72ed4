/*
 * Builders that let an animation test state its keys as a short literal list and its expected
 * doubles as bytes. MakeTimedAnimation turns bare times into NodeKey values and passes them to
 * MakeNodeAnimation, which appends one new NodeKeyframe per key.
 */
#ifndef QYX_TESTS_SCENE_ANIMATIONTESTSUPPORT_H
#define QYX_TESTS_SCENE_ANIMATIONTESTSUPPORT_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "scene/NodeAnimation.h"
#include "tests/scene/SceneGraphFixtures.h"

namespace QyxTest
{

// A double as its eight little-endian bytes.
inline Bytes& F64(Bytes& bytes, double value)
{
    // Shifting the integer copy puts the low byte first whatever the host's byte order.
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        bytes.data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return bytes;
}

// The defaults let a test give only a time and a translation.
struct NodeKey
{
    double time;
    Qyx::Vector3 translation;
    Qyx::Quaternion rotation = Qyx::Quaternion();
    Qyx::Vector3 scale = Qyx::Vector3(1, 1, 1);
};

// Keys are appended in list order and not sorted, so the caller lists them by ascending time.
inline Qyx::NodeAnimation* MakeNodeAnimation(const char* name, const std::vector<NodeKey>& keys)
{
    Qyx::NodeAnimation* animation = new Qyx::NodeAnimation(Qyx::String(name));
    for (const NodeKey& key : keys)
    {
        Qyx::NodeKeyframe* record = new Qyx::NodeKeyframe();
        record->time = key.time;
        record->translation = key.translation;
        record->rotation = key.rotation;
        record->scale = key.scale;
        animation->AppendKey(record);
    }
    return animation;
}

// Keys at the given times, translations along x equal to the time.
inline Qyx::NodeAnimation* MakeTimedAnimation(const char* name, const std::vector<double>& times)
{
    std::vector<NodeKey> keys;
    for (double t : times)
        keys.push_back(NodeKey{t, Qyx::Vector3(static_cast<float>(t), 0, 0)});
    return MakeNodeAnimation(name, keys);
}

}

#endif
