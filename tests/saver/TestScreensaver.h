/*
 * A test double for ScreensaverApplication that lets a test script the application's answers and
 * inspect what was called. Most overrides go through Hook, which appends the method's name to
 * hooks and returns 0, so the vector also shows the order of calls. The public result fields are
 * set before the run, and the counters and lists are read after it.
 */
#ifndef QYX_TESTS_SAVER_TESTSCREENSAVER_H
#define QYX_TESTS_SAVER_TESTSCREENSAVER_H

#include <string>
#include <utility>
#include <vector>
#include "core/InputManager.h"
#include "saver/ScreensaverApplication.h"

namespace QyxTest
{

using Qyx::InputEvent;
using Qyx::RegistryKey;
using Qyx::String;
using Qyx::WindowHandle;

// Records the hooks and answers as told.
class TestScreensaver : public Qyx::ScreensaverApplication
{
public:
    std::vector<std::string> hooks;
    std::vector<std::pair<std::string, std::string>> extra;
    // Zero-based index of the extra setting to refuse; -1 matches no index, so nothing is refused.
    int refuseExtraAt = -1;
    int createDataResult = 0;
    int updateResult = 0;
    int frames = 0;
    int closeAfterFrames = -1;
    int inputs = 0;

    int OnInput(const InputEvent*) override
    {
        ++inputs;
        return 0;
    }
    int OnDefaultsApplied() override { return Hook("OnDefaultsApplied"); }
    int OnSettingsLogged() override { return Hook("OnSettingsLogged"); }
    int ParseExtraSetting(const String& key, const String& value) override
    {
        extra.emplace_back(std::string(key.GetText(), static_cast<size_t>(key.GetLength())),
                           std::string(value.GetText(), static_cast<size_t>(value.GetLength())));
        // The pair is stored before the test, so size minus one is its own index: with
        // refuseExtraAt at 1, the second call returns 1.
        return static_cast<int>(extra.size()) - 1 == refuseExtraAt ? 1 : 0;
    }
    int ReadExtraSettings(RegistryKey) override { return Hook("ReadExtraSettings"); }
    int WriteExtraSettings(RegistryKey) override { return Hook("WriteExtraSettings"); }
    bool OnSettingsDialogMessage(WindowHandle, uint32_t, uintptr_t, intptr_t) override { return false; }
    void OnSettingsDialogFilled() override {}
    int OnEngineStarted() override { return Hook("OnEngineStarted"); }
    int OnEngineStopping() override { return Hook("OnEngineStopping"); }
    int UpdateScene(double) override
    {
        ++frames;
        // Equality makes the key press go out once, in the chosen frame. The count is at least 1
        // here, so the default -1 posts nothing.
        if (frames == closeAfterFrames)
            Qyx::InputManager::PostInputEvent(InputEvent{Qyx::DEVICE_KEYBOARD, Qyx::ACTION_PRESS, 27, 0});
        return updateResult;
    }
    int RenderScene() override { return Hook("RenderScene"); }
    int OnCreateRenderData() override { return Hook("OnCreateRenderData"); }
    int OnDeleteRenderData() override { return Hook("OnDeleteRenderData"); }
    // Leaves no entry in hooks, so Count("CreateData") stays 0.
    int CreateData() override { return createDataResult; }
    int DeleteData() override { return Hook("DeleteData"); }
    int CacheData() override { return Hook("CacheData"); }

    size_t Count(const std::string& name) const
    {
        size_t n = 0;
        for (const std::string& hook : hooks)
            n += hook == name ? 1 : 0;
        return n;
    }

private:
    int Hook(const char* name)
    {
        hooks.push_back(name);
        return 0;
    }
};

}

#endif
