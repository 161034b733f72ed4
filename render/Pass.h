#ifndef QYX_PASS_H
#define QYX_PASS_H

#include "core/Object.h"
#include "core/Pointer.h"
#include "render/RenderStateBlock.h"
#include "render/RendererResource.h"

namespace Qyx
{

// One drawing pass of a technique. It owns its render-state block; the handle of its
// resource part is the vertex declaration made when the renderer recorded it, and its dirty
// flag asks the renderer to record it anew at its next application.
class Pass : public RendererResource, public Object
{
    QYX_DECLARE_CLASS(Pass)

public:
    Pass();
    ~Pass() override;

    // Binds what the draw needs (buffers, textures, shaders, constants, lights) after the
    // renderer put the pass's states into force. 0: the caller draws with this pass; 1: the
    // pass drew everything itself.
    virtual int Apply() = 0;
    // Refreshes the pass from its effect; every override ends with this one, which marks the
    // pass for recording again.
    virtual void Setup();
    // Whether everything the constructor allocates was made; a technique stores no pass
    // that is not.
    virtual bool IsComplete() const { return m_renderStateBlock != nullptr; }

    RenderStateBlock* GetRenderStateBlock() const { return m_renderStateBlock; }

protected:
    Pointer<RenderStateBlock> m_renderStateBlock;
};

QYX_REGISTER_CLASS(Pass)

}

#endif
