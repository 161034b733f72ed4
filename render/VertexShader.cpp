/*
 * Registers VertexShader as a Shader subclass; construction and destruction add no work.
 */
#include "render/VertexShader.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(VertexShader, Shader)

VertexShader::VertexShader()
{
}

VertexShader::~VertexShader()
{
}

}
