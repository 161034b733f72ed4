#ifndef QYX_KEYFRAME_H
#define QYX_KEYFRAME_H

namespace Qyx
{

class Object;
class Stream;
class String;
class TypeRecord;

template <typename T>
class Array;
typedef Array<Object*> ObjectArray;

// One key of an animation: a time on the animation's own axis from 0 to 1. A plain record,
// not an engine object: no id, no type name, never linked; the animation owns it.
class Keyframe
{
public:
    Keyframe();
    virtual ~Keyframe();

    // Without a message: the caller reports. Answers the stream's state.
    virtual int Save(Stream& stream);
    virtual int Load(Stream& stream);
    // Keys hold no objects.
    virtual Object* FindObjectByName(const String& name);
    virtual void CollectObjectsOfType(const TypeRecord* type, ObjectArray& out);

    double time;
};

}

#endif
