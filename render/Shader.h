#ifndef QYX_SHADER_H
#define QYX_SHADER_H

#include <cstdint>

#include "core/Object.h"
#include "render/RendererResource.h"

namespace Qyx
{

// A vertex or pixel program: a pointer to one of the program's constant assembly texts. The
// renderer assembles it and makes the device shader the first time the shader is bound.
// Nothing of its own is streamed; passes make their shaders.
class Shader : public Object, public RendererResource
{
    QYX_DECLARE_CLASS(Shader)

public:
    enum Kind : int32_t
    {
        KIND_VERTEX = 0,
        KIND_PIXEL = 1
    };

    Shader();
    ~Shader() override;

    virtual int32_t GetKind() const = 0;

    // Frees the device shader through the renderer it is bound to; nothing when unbound.
    void ReleaseDeviceShader();

    // Frees the device shader, then points at the new text (not copied, not owned). The next
    // bind assembles it.
    void SetProgram(const char* text);
    const char* GetProgramText() const { return m_programText; }
    int32_t GetProgramLength() const { return m_programLength; }

    // Set by the renderer when the text does not assemble, so that the failure is reported
    // once and not retried every frame; a new text clears it.
    bool HasAssemblyFailed() const { return m_assemblyFailed; }
    void SetAssemblyFailed(bool failed) { m_assemblyFailed = failed; }

protected:
    const char* m_programText;
    int32_t m_programLength;
    bool m_assemblyFailed;
};

QYX_REGISTER_CLASS(Shader)

}

#endif
