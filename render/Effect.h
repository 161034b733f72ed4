#ifndef QYX_EFFECT_H
#define QYX_EFFECT_H

#include <cstdint>

#include "core/Object.h"

namespace Qyx
{

class Technique;

// How a node is drawn: an ordered list of techniques, the most demanding first. The effect
// chooses on its first GetPassCount, taking the first technique that can build on the
// device, and keeps that choice. Nothing of its own is streamed: the constructors of the
// concrete classes rebuild the list every time an effect is made.
class Effect : public Object
{
    QYX_DECLARE_CLASS(Effect)

public:
    explicit Effect(const String& name = String());
    ~Effect() override;

    // Runs the effect's own controllers with the frame time.
    virtual void Update(double time);
    virtual void Enable();
    virtual void Disable();
    bool IsEnabled() const { return m_enabled; }

    // Puts a record (whose owner is already this effect) at the front of the list. 2 when
    // the record is missing or the list cannot grow: the record is deleted and the list kept.
    int InsertTechnique(Technique* technique);
    // The current technique's pass count, choosing the technique first when there is none;
    // 0 while no technique can build.
    int32_t GetPassCount();
    Technique* GetCurrentTechnique() const { return m_currentTechnique; }
    int32_t GetTechniqueCount() const { return m_techniqueCount; }
    Technique* GetTechnique(int32_t index) const;

    // Setup on every pass of the current technique (none while none is chosen), after a
    // setting the passes copy has changed.
    void SetupPasses();

protected:
    int32_t m_techniqueCount;
    Technique** m_techniques;
    Technique* m_currentTechnique;
    bool m_enabled;
};

QYX_REGISTER_CLASS(Effect)

}

#endif
