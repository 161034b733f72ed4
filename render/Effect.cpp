/*
 * Owns a list of techniques and settles on one of them lazily. Each insertion goes to the front,
 * so the technique inserted last is tried first. The first GetPassCount that finds a technique
 * able to build stores it and sets up its passes; later calls just read it, so techniques inserted
 * afterwards are not considered.
 */
#include "render/Effect.h"

#include <new>

#include "render/Pass.h"
#include "render/Technique.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(Effect, Object)

Effect::Effect(const String& name)
    : Object(name), m_techniqueCount(0), m_techniques(nullptr), m_currentTechnique(nullptr), m_enabled(true)
{
}

Effect::~Effect()
{
    for (int32_t i = 0; i < m_techniqueCount; ++i)
    {
        // A record inserted twice is deleted once.
        bool seen = false;
        for (int32_t j = 0; j < i && !seen; ++j)
            seen = m_techniques[j] == m_techniques[i];
        if (!seen)
            delete m_techniques[i];
    }
    delete[] m_techniques;
}

void Effect::Update(double time)
{
    RunControllers(time);
}

void Effect::Enable()
{
    m_enabled = true;
}

void Effect::Disable()
{
    m_enabled = false;
}

int Effect::InsertTechnique(Technique* technique)
{
    if (!technique)
        return 2;
    Technique** techniques = new (std::nothrow) Technique*[static_cast<size_t>(m_techniqueCount) + 1];
    if (!techniques)
    {
        // Ownership passes to the effect even on failure, so the caller must not touch the record
        // again.
        delete technique;
        return 2;
    }
    techniques[0] = technique;
    for (int32_t i = 0; i < m_techniqueCount; ++i)
        techniques[i + 1] = m_techniques[i];
    // Frees only the old pointer array; the techniques live on in the new one.
    delete[] m_techniques;
    m_techniques = techniques;
    ++m_techniqueCount;
    return 0;
}

Technique* Effect::GetTechnique(int32_t index) const
{
    if (index < 0 || index >= m_techniqueCount)
        return nullptr;
    return m_techniques[index];
}

int32_t Effect::GetPassCount()
{
    if (m_currentTechnique)
        return m_currentTechnique->GetPassCount();
    for (int32_t i = 0; i < m_techniqueCount; ++i)
    {
        Technique* technique = m_techniques[i];
        if (technique->Build())
        {
            // Must be stored before SetupPasses, which returns at once without a current
            // technique.
            m_currentTechnique = technique;
            SetupPasses();
            return technique->GetPassCount();
        }
    }
    // Nothing is remembered on failure, so the next call tries every Build again.
    return 0;
}

void Effect::SetupPasses()
{
    if (!m_currentTechnique)
        return;
    for (int32_t i = 0; i < m_currentTechnique->GetPassCount(); ++i)
    {
        Pass* pass = m_currentTechnique->GetPass(i);
        if (pass)
            pass->Setup();
    }
}

}
