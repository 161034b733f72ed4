/*
 * Holds a borrowed assembly text and gives up the device shader whenever that text or the object
 * goes.
 */
#include "render/Shader.h"

#include <cstring>

#include "render/Renderer.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(Shader, Object)

Shader::Shader()
    : Object(String()), m_programText(nullptr), m_programLength(0), m_assemblyFailed(false)
{
}

Shader::~Shader()
{
    ReleaseDeviceShader();
}

void Shader::ReleaseDeviceShader()
{
    Renderer* owner = GetOwner();
    if (owner)
        owner->ReleaseShader(this);
}

void Shader::SetProgram(const char* text)
{
    ReleaseDeviceShader();
    m_programText = text;
    // The length leaves out the terminating zero; a null text counts 0.
    m_programLength = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    m_assemblyFailed = false;
}

}
