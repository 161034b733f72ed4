/*
 * Runs camera shots one after another in random order. Load or AppendSet fills m_sets; ChooseSet
 * picks one, restarts its controllers and hands its camera to the global renderer; Update counts
 * time and calls ChooseSet when the shot is over. Until ChooseSet has picked a set, the current
 * index is -1 and Update does nothing. m_history, sized to half the sets, keeps recent choices
 * from coming back too soon.
 */
#include "scene/ScreensaverController.h"

#include <cstdlib>
#include <new>

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "render/Renderer.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(ScreensaverController, Controller)

namespace
{

// The smallest stored set: a link and two doubles.
const uint64_t SET_RECORD_MINIMUM = 4 + 8 + 8;

int (*s_random)() = nullptr;

// count must not be zero. The value turns unsigned before the remainder, so a negative number from
// the source still gives an index: -1 becomes 4294967295, and with 10 sets the index is 5.
uint32_t RandomIndex(uint32_t count)
{
    int value = s_random ? s_random() : std::rand();
    return static_cast<uint32_t>(value) % count;
}

bool Contains(const uint32_t* values, uint32_t count, uint32_t value)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (values[i] == value)
            return true;
    }
    return false;
}

}

void ScreensaverController::SetRandomSource(int (*source)())
{
    s_random = source;
}

ScreensaverController::ScreensaverController(const String& name)
    : Controller(name), m_sets(1, 1), m_currentSet(-1), m_elapsed(0.0), m_history(nullptr), m_historySize(NO_HISTORY)
{
}

ScreensaverController::~ScreensaverController()
{
    delete[] m_history;
}

// With 5 sets the history holds 2: from [3, 1] a draw of 1 is repeated, and a draw of 4 is taken
// and leaves [1, 4]. With 2 sets the choices alternate; a single set needs no draw. The loop ends
// only on an index outside the history, so a custom source must be able to yield one.
void ScreensaverController::ChooseSet()
{
    int32_t count = m_sets.GetCount();
    if (count == 0)
        return;
    uint32_t n = static_cast<uint32_t>(count);
    uint32_t index = 0;
    if (n > 1)
    {
        uint32_t half = n / 2;
        // Going from 3 to 4 sets changes the half from 1 to 2 and starts a new history; going from
        // 4 to 5 keeps it.
        if (m_historySize != half)
        {
            delete[] m_history;
            m_history = nullptr;
            m_historySize = half;
        }
        // The first choices also avoid a few random sets that were never shown.
        if (!m_history)
        {
            m_history = new (std::nothrow) uint32_t[half];
            if (m_history)
            {
                for (uint32_t i = 0; i < half; ++i)
                    m_history[i] = RandomIndex(n);
            }
            else
            {
                // Without memory the choice is free; the history is tried again next time.
                m_historySize = NO_HISTORY;
            }
        }
        // Fewer remembered than sets, so some index is always free.
        for (;;)
        {
            uint32_t r = RandomIndex(n);
            if (!m_history)
            {
                index = r;
                break;
            }
            if (Contains(m_history, half, r))
                continue;
            for (uint32_t i = 0; i + 1 < half; ++i)
                m_history[i] = m_history[i + 1];
            m_history[half - 1] = r;
            index = r;
            break;
        }
    }

    m_currentSet = static_cast<int32_t>(index);
    ScreensaverSet& set = m_sets[m_currentSet];
    // The shot ends with the shorter track: a camera period of 12 and a target period of 8 give 8.
    // Without a camera controller the present Duration stands unless the target's period is
    // shorter.
    if (set.cameraController)
    {
        set.cameraController->Reset();
        set.Duration = set.cameraController->TrackPeriod;
    }
    if (set.targetController)
    {
        set.targetController->Reset();
        if (set.targetController->TrackPeriod < set.Duration)
            set.Duration = set.targetController->TrackPeriod;
    }
    Renderer* renderer = GlobalRenderer;
    if (renderer)
        renderer->SetCamera(set.camera);
}

void ScreensaverController::Update(double dt)
{
    if (!m_active || m_currentSet < 0 || m_currentSet >= m_sets.GetCount())
        return;
    m_elapsed += dt;
    // Read before ChooseSet, which moves m_currentSet and may rewrite a Duration.
    double duration = m_sets[m_currentSet].Duration;
    if (m_elapsed < duration)
        return;
    // The part of this frame beyond the old shot is already spent in the new one.
    m_elapsed -= duration;
    ChooseSet();
    // With a duration of 10, 9.9 elapsed and a dt of 0.3, the new shot starts at 0.2. The phase
    // counts in periods, so 0.1 divided by the period is taken off; a controller then advanced by
    // the full 0.3 also stands at 0.2.
    ScreensaverSet& set = m_sets[m_currentSet];
    AnimationController* controllers[2] = {set.cameraController, set.targetController};
    for (AnimationController* controller : controllers)
    {
        if (controller && controller->TrackPeriod != 0.0)
            controller->TrackPhase -= (dt - m_elapsed) / controller->TrackPeriod;
    }
}

void ScreensaverController::Reset()
{
    ChooseSet();
    m_elapsed = 0.0;
}

// Only the sets follow the base data; the current set, elapsed time and history are not written,
// and Load chooses afresh.
int ScreensaverController::Save(Stream& stream)
{
    if (Controller::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (stream.WriteUInt32(static_cast<uint32_t>(m_sets.GetCount())) != 0)
    {
        LogError("Невозможно сохранить количество сетов. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    for (int32_t i = 0; i < m_sets.GetCount(); ++i)
    {
        if (m_sets[i].Save(stream) != 0)
        {
            LogError("Невозможно сохранить сет. Имя[%s] ID[%d]", m_name.GetText(), m_id);
            return 1;
        }
    }
    return 0;
}

int ScreensaverController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    uint32_t count = 0;
    if (stream.ReadUInt32(count) != 0 || !stream.HasBytesLeft(count * SET_RECORD_MINIMUM))
    {
        LogError("Невозможно загрузить количество сетов. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    m_sets.Reserve(m_sets.GetCount() + static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        ScreensaverSet set;
        if (set.Load(stream) != 0)
        {
            LogError("Невозможно загрузить сет. Имя[%s] ID[%d]", m_name.GetText(), m_id);
            stream.SetFailed();
            return 1;
        }
        m_sets.Append(set);
    }
    // A loaded controller already shows a set before the first frame.
    ChooseSet();
    return 0;
}

// A set is a plain record outside the object graph, so the controller reports its links, from the
// stored sets rather than copies.
void ScreensaverController::VisitLinks(LinkVisitor& visitor)
{
    Controller::VisitLinks(visitor);
    for (int32_t i = 0; i < m_sets.GetCount(); ++i)
    {
        ScreensaverSet& set = m_sets[i];
        visitor.Link(set.camera);
        visitor.Link(set.cameraController);
        visitor.Link(set.targetController);
    }
}

}
