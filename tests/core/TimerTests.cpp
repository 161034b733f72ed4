#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "core/FrameRateCounter.h"
#include "core/Timer.h"

using namespace Qyx;

namespace
{

// The tick source the tests drive.
uint32_t g_now = 0;
double FakeTicks() { return static_cast<double>(g_now); }

class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override { g_now = 1000; }
};

}

TEST_F(TimerTest, ElapsedSecondsAreTheTicksSinceThePreviousCall)
{
    Timer timer(&FakeTicks);
    g_now += 250;
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds(), 0.25);
    // Measured from the previous call, not from construction.
    g_now += 40;
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds(), 0.04);
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds(), 0.0);
    EXPECT_FALSE(timer.IsPaused());
}

TEST_F(TimerTest, TheTickCountersWrapGivesTheShortInterval)
{
    g_now = 4294967290u;
    Timer timer(&FakeTicks);
    g_now = 10;
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds(), 0.016);
    g_now = 20;
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds(), 0.01);
}

TEST_F(TimerTest, ResetAndResumeStartFromNow)
{
    Timer timer(&FakeTicks);
    g_now += 5000;
    timer.Reset();
    g_now += 100;
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds(), 0.1);
    g_now += 700;
    timer.Resume();
    g_now += 30;
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds(), 0.03);
}

TEST_F(TimerTest, SystemClockAdvances)
{
    // The system's tick source is the default one: a wait of 100 ms shows in it (less one
    // tick of the clock's resolution), and it does not run backwards.
    Timer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    double seconds = timer.GetElapsedSeconds();
    EXPECT_GE(seconds, 0.07);
    EXPECT_LT(seconds, 30.0);
}

TEST_F(TimerTest, CounterComputesAfterMoreThanOneSecondAndKeepsTheSurplus)
{
    FrameRateCounter counter(&FakeTicks);
    EXPECT_EQ(counter.GetFramesPerSecond(), 0.0);
    g_now += 400;
    counter.Update();
    g_now += 400;
    counter.Update();
    EXPECT_EQ(counter.GetFramesPerSecond(), 0.0);
    g_now += 400;
    counter.Update();
    EXPECT_DOUBLE_EQ(counter.GetFramesPerSecond(), 3.0 / 1.2);
    EXPECT_NEAR(counter.GetAccumulated(), 0.2, 1e-12);
    EXPECT_EQ(counter.GetFrames(), 0u);
}

TEST_F(TimerTest, CounterAtExactlyOneSecondComputesNothingYet)
{
    FrameRateCounter counter(&FakeTicks);
    // 60 frames that add up to exactly 1.0 s: the last one carries the whole second, so the
    // sum is exact.
    for (int frame = 0; frame < 59; ++frame)
        counter.Update();
    g_now += 1000;
    counter.Update();
    EXPECT_EQ(counter.GetFramesPerSecond(), 0.0);
    EXPECT_EQ(counter.GetFrames(), 60u);
    g_now += 16;
    counter.Update();
    EXPECT_DOUBLE_EQ(counter.GetFramesPerSecond(), 61.0 / 1.016);
}

TEST_F(TimerTest, CounterIncludesTheTimeBeforeTheFirstFrame)
{
    // The counter's timer runs from construction: a long start-up makes the first figures low
    // and the surplus is worked off one second per computed figure.
    FrameRateCounter counter(&FakeTicks);
    g_now += 3000;
    counter.Update();
    EXPECT_DOUBLE_EQ(counter.GetFramesPerSecond(), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(counter.GetAccumulated(), 2.0);
    g_now += 10;
    counter.Update();
    EXPECT_DOUBLE_EQ(counter.GetFramesPerSecond(), 1.0 / 2.01);
}

TEST_F(TimerTest, CounterAcrossTheTickWrap)
{
    g_now = 4294967000u;
    FrameRateCounter counter(&FakeTicks);
    for (int frame = 0; frame < 11; ++frame)
    {
        g_now += 100;
        counter.Update();
    }
    // 11 frames of 0.1 s, the counter having wrapped in the middle.
    EXPECT_NEAR(counter.GetFramesPerSecond(), 11.0 / 1.1, 1e-9);
}
