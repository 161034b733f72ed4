#ifndef QYX_SCREENSAVERCONTROLLER_H
#define QYX_SCREENSAVERCONTROLLER_H

#include <cstdint>

#include "core/Array.h"
#include "scene/Controller.h"
#include "scene/ScreensaverSet.h"

namespace Qyx
{

// Plays the camera sets one after another in random order, never one of the last n / 2
// choices: each lasts its Duration, then the next is chosen, its animations restart and its
// camera becomes the renderer's. The application reads the current set and the elapsed time
// to fade between shots.
class ScreensaverController : public Controller
{
    QYX_DECLARE_CLASS(ScreensaverController)

public:
    explicit ScreensaverController(const String& name = String());
    ~ScreensaverController() override;

    void Update(double dt) override;
    // A new set from its start.
    void Reset() override;
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    // Picks the next set, restarts its animation controllers, takes its Duration from their
    // track periods and makes its camera current.
    void ChooseSet();

    int32_t GetSetCount() const { return m_sets.GetCount(); }
    ScreensaverSet& GetSet(int32_t index) { return m_sets[index]; }
    const ScreensaverSet& GetSet(int32_t index) const { return m_sets[index]; }
    void AppendSet(const ScreensaverSet& set) { m_sets.Append(set); }
    // -1 while none.
    int32_t GetCurrentSet() const { return m_currentSet; }
    double GetElapsed() const { return m_elapsed; }
    uint32_t GetHistorySize() const { return m_historySize; }
    const uint32_t* GetHistory() const { return m_history; }

    // The generator of the choices, the C library's unless a test puts its own in place
    // (null restores it).
    static void SetRandomSource(int (*source)());

    static constexpr uint32_t NO_HISTORY = 0xFFFFFFFFu;

protected:
    Array<ScreensaverSet> m_sets;
    int32_t m_currentSet;
    double m_elapsed;
    // The last choices, oldest first.
    uint32_t* m_history;
    uint32_t m_historySize;
};

QYX_REGISTER_CLASS(ScreensaverController)

}

#endif
