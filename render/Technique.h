#ifndef QYX_TECHNIQUE_H
#define QYX_TECHNIQUE_H

#include <cstdint>

#include "core/Pointer.h"
#include "render/Pass.h"

namespace Qyx
{

class Effect;

// One way of drawing an effect: a short list of passes that a device of some capability can
// run. The effects make theirs with PassTechnique; Build checks the capabilities and makes
// the passes. A plain record: not streamed, not reference-counted, owned by its effect.
class Technique
{
public:
    explicit Technique(Effect* owner);
    virtual ~Technique();

    // False, creating nothing, when the device falls short or a pass cannot be made; else
    // makes the passes.
    virtual bool Build() = 0;

    // Makes pass index the renderer's current pass, lets the renderer apply (or record) its
    // states, then answers the pass's Apply. An index outside the passes, or no renderer,
    // answers 1: there is nothing for the caller to draw.
    int ApplyPass(int32_t index);

    int32_t GetPassCount() const { return m_passCount; }
    Pass* GetPass(int32_t index) const;
    Effect* GetOwner() const { return m_owner; }

protected:
    // Replaces the pass array by count empty entries; false, with no array, when it cannot
    // be made.
    bool CreatePasses(int32_t count);
    void SetPass(int32_t index, Pass* pass);
    // Takes the freshly made passes, in order. Any of them missing or not complete leaves the
    // technique without passes and answers false: a technique never holds a null pass.
    bool StorePasses(Pass* const* passes, int32_t count);

    int32_t m_passCount;
    Pointer<Pass>* m_passes;
    Effect* m_owner;

private:
    Technique(const Technique&) = delete;
    Technique& operator=(const Technique&) = delete;
};

}

#endif
