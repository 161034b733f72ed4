/*
 * Follows input from a window message to the handlers that receive it. TranslateWindowMessage and
 * the key map turn message parameters into an InputEvent and are tested alone; InputManager queues
 * events until DispatchInput hands them to the registered handlers. RecordingHandler appends what
 * it receives to g_deliveries, a list shared by all handlers so that the order between them can be
 * checked. The manager's state is static, so the fixture starts it before and stops it after each
 * of its tests, while the last test needs it stopped at the outset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/InputHandler.h"
#include "core/InputManager.h"
#include "core/KeyMap.h"
#include "core/WindowMessage.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;

namespace
{

// Keeps the event by value, because the manager's storage can move or be reused after the call.
struct Delivery
{
    std::string handler;
    InputEvent event;
};

// Outlives the single test, so SetUp has to empty it.
std::vector<Delivery> g_deliveries;

bool operator==(const InputEvent& a, const InputEvent& b)
{
    return a.device == b.device && a.action == b.action && a.code == b.code && a.value == b.value;
}

// Records every event it receives; may post events of its own while handling one.
class RecordingHandler : public InputHandler
{
public:
    explicit RecordingHandler(const char* name) : InputHandler(String(name)) {}
    // The event is recorded before anything is posted, so g_deliveries shows the order of arrival.
    // Events posted here come back to this same handler; postLimit bounds their total number,
    // without which a handler that posts would keep itself busy forever.
    int HandleInput(const InputEvent* event) override
    {
        g_deliveries.push_back(Delivery{GetName().GetText(), *event});
        // Each posted event carries its running number as its code, starting at 0, so a test can
        // tell which one arrived.
        for (int32_t i = 0; i < postsPerEvent && postedSoFar < postLimit; ++i, ++postedSoFar)
            InputManager::PostInputEvent(InputEvent{DEVICE_MOUSE, ACTION_MOVE, postedSoFar, 0});
        // Read after posting: the storage may have moved meanwhile.
        codesReadAfterPosting.push_back(event->code);
        return 1;
    }
    // With both numbers at 0 the handler only records; tests that want posts set them before
    // dispatching.
    int32_t postsPerEvent = 0;
    int32_t postLimit = 0;
    int32_t postedSoFar = 0;
    // One entry per handled event, filled after the posts, to compare with the code that arrived.
    std::vector<int32_t> codesReadAfterPosting;
};

InputEvent Key(int32_t action, int32_t code)
{
    return InputEvent{DEVICE_KEYBOARD, action, code, 0};
}

class InputManagerTest : public ::testing::Test
{
protected:
    // Starts every test with an empty record and a running manager without handlers.
    void SetUp() override
    {
        g_deliveries.clear();
        ASSERT_EQ(InputManager::Initialize(), 0);
    }
    // Runs even when an assertion ended the test early, so handlers and waiting events do not
    // reach the next test.
    void TearDown() override { InputManager::Terminate(); }
};

// Both parameters are 64 bits wide, as in a 64-bit Windows program, so that cases can set or clear
// the upper half.
struct TranslationCase
{
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    InputEvent event;
};

}

TEST(WindowMessageTest, KnownMessagesBecomeEvents)
{
    // Mouse positions are packed with y in the high word and x in the low one: (20 << 16) | 300 is
    // x 300, y 20. The words stay unsigned, so 0xFFFE0005 gives y 65534 and not -2. For side
    // buttons the high word of wParam names the button, 1 for back and 2 for forward, and the low
    // word does not matter. The wheel's -120 is cut to 16 bits before the shift, which keeps the
    // bits above the high word clear. The 7 of the quit message does not reach the event.
    const TranslationCase cases[] = {
        {WINDOW_MESSAGE_DESTROY, 0, 0, {DEVICE_SYSTEM, ACTION_CLOSE, 0, 0}},
        {WINDOW_MESSAGE_CLOSE, 0, 0, {DEVICE_SYSTEM, ACTION_CLOSE, 0, 0}},
        {WINDOW_MESSAGE_QUIT, 7, 0, {DEVICE_SYSTEM, ACTION_CLOSE, 0, 0}},
        {WINDOW_MESSAGE_KEY_DOWN, 0x20, 0x00390001, {DEVICE_KEYBOARD, ACTION_PRESS, KEY_SPACE, 0}},
        {WINDOW_MESSAGE_KEY_UP, 0x20, static_cast<int64_t>(0xC0390001), {DEVICE_KEYBOARD, ACTION_RELEASE, KEY_SPACE, 0}},
        // Key messages carry VK_SHIFT, VK_CONTROL and VK_MENU, which have no code.
        {WINDOW_MESSAGE_KEY_DOWN, 0x10, 0, {DEVICE_KEYBOARD, ACTION_PRESS, KEY_NONE, 0}},
        {WINDOW_MESSAGE_KEY_DOWN, 0x11, 0, {DEVICE_KEYBOARD, ACTION_PRESS, KEY_NONE, 0}},
        {WINDOW_MESSAGE_KEY_DOWN, 0x1B, 0, {DEVICE_KEYBOARD, ACTION_PRESS, KEY_ESCAPE, 0}},
        {WINDOW_MESSAGE_KEY_DOWN, 0x100, 0, {DEVICE_KEYBOARD, ACTION_PRESS, KEY_NONE, 0}},
        {WINDOW_MESSAGE_MOUSE_MOVE, 0, (20 << 16) | 300, {DEVICE_MOUSE, ACTION_MOVE, 300, 20}},
        // Left of and above the window: LPARAM sign-extends the packed words on 64 bits.
        {WINDOW_MESSAGE_MOUSE_MOVE, 0, -1, {DEVICE_MOUSE, ACTION_MOVE, 65535, 65535}},
        {WINDOW_MESSAGE_MOUSE_MOVE, 0, static_cast<int64_t>(static_cast<int32_t>(0xFFFE0005)), {DEVICE_MOUSE, ACTION_MOVE, 5, 65534}},
        {WINDOW_MESSAGE_LEFT_BUTTON_DOWN, 1, 0, {DEVICE_MOUSE, ACTION_PRESS, BUTTON_LEFT, 0}},
        {WINDOW_MESSAGE_RIGHT_BUTTON_DOWN, 2, 0, {DEVICE_MOUSE, ACTION_PRESS, BUTTON_RIGHT, 0}},
        {WINDOW_MESSAGE_MIDDLE_BUTTON_DOWN, 16, 0, {DEVICE_MOUSE, ACTION_PRESS, BUTTON_MIDDLE, 0}},
        {WINDOW_MESSAGE_LEFT_BUTTON_UP, 0, 0, {DEVICE_MOUSE, ACTION_RELEASE, BUTTON_LEFT, 0}},
        {WINDOW_MESSAGE_RIGHT_BUTTON_UP, 0, 0, {DEVICE_MOUSE, ACTION_RELEASE, BUTTON_RIGHT, 0}},
        {WINDOW_MESSAGE_MIDDLE_BUTTON_UP, 0, 0, {DEVICE_MOUSE, ACTION_RELEASE, BUTTON_MIDDLE, 0}},
        // System keys are keys: Alt (VK_MENU, no code), F10, Alt+Tab's Tab.
        {WINDOW_MESSAGE_SYSTEM_KEY_DOWN, 0x12, 0x20380001, {DEVICE_KEYBOARD, ACTION_PRESS, KEY_NONE, 0}},
        {WINDOW_MESSAGE_SYSTEM_KEY_UP, 0x12, static_cast<int64_t>(0xC0380001), {DEVICE_KEYBOARD, ACTION_RELEASE, KEY_NONE, 0}},
        {WINDOW_MESSAGE_SYSTEM_KEY_DOWN, 0x79, 0x00440001, {DEVICE_KEYBOARD, ACTION_PRESS, KEY_F10, 0}},
        {WINDOW_MESSAGE_SYSTEM_KEY_DOWN, 0x09, 0x200F0001, {DEVICE_KEYBOARD, ACTION_PRESS, KEY_TAB, 0}},
        // Either wheel turned either way, and the side buttons, are buttons.
        {WINDOW_MESSAGE_WHEEL, 120u << 16, 0, {DEVICE_MOUSE, ACTION_PRESS, BUTTON_WHEEL, 0}},
        {WINDOW_MESSAGE_WHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-120)) << 16, 0, {DEVICE_MOUSE, ACTION_PRESS, BUTTON_WHEEL, 0}},
        {WINDOW_MESSAGE_HORIZONTAL_WHEEL, 120u << 16, 0, {DEVICE_MOUSE, ACTION_PRESS, BUTTON_WHEEL, 0}},
        {WINDOW_MESSAGE_SIDE_BUTTON_DOWN, (1u << 16) | 0x20, 0, {DEVICE_MOUSE, ACTION_PRESS, BUTTON_BACK, 0}},
        {WINDOW_MESSAGE_SIDE_BUTTON_DOWN, (2u << 16) | 0x40, 0, {DEVICE_MOUSE, ACTION_PRESS, BUTTON_FORWARD, 0}},
        {WINDOW_MESSAGE_SIDE_BUTTON_UP, 1u << 16, 0, {DEVICE_MOUSE, ACTION_RELEASE, BUTTON_BACK, 0}},
        {WINDOW_MESSAGE_SIDE_BUTTON_UP, 2u << 16, 0, {DEVICE_MOUSE, ACTION_RELEASE, BUTTON_FORWARD, 0}},
    };
    for (const TranslationCase& c : cases)
    {
        // No expected event contains -1, so a field that the translation fails to set makes the
        // comparison fail.
        InputEvent event = {-1, -1, -1, -1};
        ASSERT_TRUE(TranslateWindowMessage(c.message, c.wParam, c.lParam, event)) << std::hex << c.message;
        EXPECT_TRUE(event == c.event) << std::hex << c.message << " " << c.wParam << ": " << std::dec
                                      << event.device << " " << event.action << " " << event.code << " "
                                      << event.value;
    }
}

// The high word must be 1 or 2; here it is 3 and then 0. A refused message also leaves the
// caller's event untouched, which the -1 in device shows.
TEST(WindowMessageTest, ASideButtonMessageNamingNoSideButtonIsNotTranslated)
{
    InputEvent event = {-1, -1, -1, -1};
    EXPECT_FALSE(TranslateWindowMessage(WINDOW_MESSAGE_SIDE_BUTTON_DOWN, 3u << 16, 0, event));
    EXPECT_FALSE(TranslateWindowMessage(WINDOW_MESSAGE_SIDE_BUTTON_UP, 0, 0, event));
    EXPECT_EQ(event.device, -1);
}

TEST(WindowMessageTest, OtherMessagesAreNotTranslated)
{
    // Double clicks, activation, paint, character messages (system ones too).
    for (uint32_t message : {0x0203u, 0x0206u, 0x0209u, 0x020Du, 0x0006u, 0x000Fu, 0x0102u, 0x0106u, 0x0001u})
    {
        // 0x20 is the space key in a key message, so the refusal must come from the message number
        // and not from an unknown key.
        InputEvent event = {-1, -1, -1, -1};
        EXPECT_FALSE(TranslateWindowMessage(message, 0x20, 0, event)) << std::hex << message;
        EXPECT_EQ(event.device, -1);
    }
}

// Checks KeyMap and KeyVirtualKeys against each other: a key that maps to a code must be the key
// listed for that code, and each code must be reached once. A new key therefore has to be entered
// in both tables.
TEST(KeyMapTest, EveryCodeComesFromExactlyOneVirtualKey)
{
    int32_t sources[KEY_CODE_COUNT] = {};
    for (int32_t key = 0; key < VIRTUAL_KEY_COUNT; ++key)
    {
        KeyCode code = KeyMap[static_cast<size_t>(key)];
        // Must come before the code is used as an index; an assertion that only noted the failure
        // would let a bad code write outside sources.
        ASSERT_TRUE(code >= 0 && code <= KEY_NONE) << key;
        // Many virtual keys share KEY_NONE, so it is left out of the count.
        if (code != KEY_NONE)
        {
            ++sources[code];
            EXPECT_EQ(KeyVirtualKeys[static_cast<size_t>(code)], key);
        }
    }
    // 0 here means a code that no key produces, 2 or more a code given to several keys.
    for (int32_t code = 0; code < KEY_CODE_COUNT; ++code)
        EXPECT_EQ(sources[code], 1) << code;
}

TEST(KeyMapTest, DigitsLettersAndTheNamedKeys)
{
    const struct
    {
        uint32_t virtualKey;
        KeyCode code;
    } cases[] = {
        {'0', KEY_0}, {'9', KEY_9}, {'A', KEY_A}, {'Z', KEY_Z}, {0x70, KEY_F1}, {0x7B, KEY_F12},
        {0x60, KEY_NUMPAD_0}, {0x69, KEY_NUMPAD_9}, {0x0D, KEY_RETURN}, {0x08, KEY_BACKSPACE}, {0x26, KEY_UP},
        {0x09, KEY_TAB}, {0xDE, KEY_APOSTROPHE}, {0xA0, KEY_LEFT_SHIFT}, {0xA5, KEY_RIGHT_ALT},
        // Virtual key 'a' is VK_NUMPAD1; the Windows keys, VK_F13 and the mouse buttons have no code.
        {'a', KEY_NUMPAD_1}, {0x5B, KEY_NONE}, {0x7C, KEY_NONE}, {0x01, KEY_NONE}, {0x12, KEY_NONE}, {0xFF, KEY_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateVirtualKey(c.virtualKey), c.code) << std::hex << c.virtualKey;
    // The first value beyond the one-byte virtual keys.
    EXPECT_EQ(TranslateVirtualKey(256), KEY_NONE);
    // The low 32 bits are 0x20, so a translation that narrowed the value first would report the
    // space key.
    EXPECT_EQ(TranslateVirtualKey(0x10000000020ull), KEY_NONE);
}

// The order is handler by handler, not event by event: B, registered last, gets the press and the
// release before A gets either.
TEST_F(InputManagerTest, EveryHandlerGetsEveryEventNewestRegistrationFirst)
{
    Pointer<RecordingHandler> a = new RecordingHandler("A");
    Pointer<RecordingHandler> b = new RecordingHandler("B");
    ASSERT_EQ(InputManager::RegisterInputHandler(a), 0);
    ASSERT_EQ(InputManager::RegisterInputHandler(b), 0);
    InputManager::PostInputEvent(Key(ACTION_PRESS, KEY_SPACE));
    InputManager::PostInputEvent(Key(ACTION_RELEASE, KEY_SPACE));
    ASSERT_EQ(InputManager::DispatchInput(), 0);

    // Two handlers times two events.
    ASSERT_EQ(g_deliveries.size(), 4u);
    EXPECT_EQ(g_deliveries[0].handler, "B");
    EXPECT_TRUE(g_deliveries[0].event == Key(ACTION_PRESS, KEY_SPACE));
    EXPECT_EQ(g_deliveries[1].handler, "B");
    EXPECT_TRUE(g_deliveries[1].event == Key(ACTION_RELEASE, KEY_SPACE));
    EXPECT_EQ(g_deliveries[2].handler, "A");
    EXPECT_EQ(g_deliveries[3].handler, "A");
    EXPECT_EQ(InputManager::GetPendingCount(), 0);

    // The events are gone after their dispatch.
    g_deliveries.clear();
    // An empty queue is no error: the dispatch still returns 0 and calls no handler.
    ASSERT_EQ(InputManager::DispatchInput(), 0);
    EXPECT_TRUE(g_deliveries.empty());
}

TEST_F(InputManagerTest, RegisteringTwiceWarnsAndDeliversOnce)
{
    Pointer<RecordingHandler> a = new RecordingHandler("Заставка");
    ASSERT_EQ(InputManager::RegisterInputHandler(a), 0);
    {
        // Begins after the first registration, so the warning can only come from the second one.
        QyxTest::ScopedLogCapture log;
        // A repeated registration is reported in the log but still counts as success, unlike the
        // null handler below.
        EXPECT_EQ(InputManager::RegisterInputHandler(a), 0);
        EXPECT_TRUE(log->Contains(LOG_WARNING, "Обработчик ввода [Заставка] уже зарегестрирован."));
    }
    EXPECT_EQ(InputManager::GetHandlerCount(), 1);
    InputManager::PostInputEvent(Key(ACTION_PRESS, KEY_A));
    InputManager::DispatchInput();
    EXPECT_EQ(g_deliveries.size(), 1u);
}

TEST_F(InputManagerTest, NullHandlerIsRefused)
{
    QyxTest::ScopedLogCapture log;
    // Refused with a code of its own, and nothing is added to the handlers.
    EXPECT_EQ(InputManager::RegisterInputHandler(nullptr), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на обработчик ввода равен 0."));
    EXPECT_EQ(InputManager::GetHandlerCount(), 0);
}

TEST_F(InputManagerTest, HandlersAreHeldUntilTerminate)
{
    // The raw pointer takes no reference, so it can read the count without changing it; the object
    // lives as long as a does.
    RecordingHandler* raw = new RecordingHandler("held");
    Pointer<RecordingHandler> a = raw;
    ASSERT_EQ(InputManager::RegisterInputHandler(a), 0);
    // One reference is held by a and one by the manager.
    EXPECT_EQ(raw->GetReferences(), 2);
    // Opened after the registration, so the log holds exactly the two lines of Terminate.
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(InputManager::Terminate(), 0);
    EXPECT_EQ(raw->GetReferences(), 1);
    EXPECT_EQ(InputManager::GetHandlerCount(), 0);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "Завершение работы менеджера ввода.");
    EXPECT_EQ(log.Lines()[1].text, "Менеджер ввода завершил работу.");
    // The test stopped the manager itself, so it starts it again for the Terminate in TearDown.
    ASSERT_EQ(InputManager::Initialize(), 0);
}

TEST_F(InputManagerTest, MoreThan128EventsGrowTheQueue)
{
    Pointer<RecordingHandler> a = new RecordingHandler("A");
    InputManager::RegisterInputHandler(a);
    EXPECT_EQ(InputManager::GetQueueCapacity(), 128);
    // Code and value both change with i, in opposite directions, so a lost, repeated or swapped
    // event is noticed after the move to larger storage.
    for (int32_t i = 0; i < 200; ++i)
        InputManager::PostInputEvent(InputEvent{DEVICE_MOUSE, ACTION_MOVE, i, 200 - i});
    // Event 129 no longer fits and the capacity doubles; the remaining events up to 200 fit into
    // 256.
    EXPECT_EQ(InputManager::GetQueueCapacity(), 256);
    ASSERT_EQ(InputManager::DispatchInput(), 0);
    ASSERT_EQ(g_deliveries.size(), 200u);
    for (int32_t i = 0; i < 200; ++i)
        EXPECT_TRUE(g_deliveries[static_cast<size_t>(i)].event == (InputEvent{DEVICE_MOUSE, ACTION_MOVE, i, 200 - i}));
}

TEST_F(InputManagerTest, ALaterFrameOverwritesTheEarlierEvents)
{
    Pointer<RecordingHandler> a = new RecordingHandler("A");
    InputManager::RegisterInputHandler(a);
    for (int32_t i = 0; i < 3; ++i)
        InputManager::PostInputEvent(Key(ACTION_PRESS, i));
    InputManager::DispatchInput();
    g_deliveries.clear();
    InputManager::PostInputEvent(Key(ACTION_RELEASE, KEY_Q));
    // The dispatch has set the count back to zero, so the new event is the only one waiting. The
    // two older events behind it must not be delivered again.
    EXPECT_EQ(InputManager::GetPendingCount(), 1);
    InputManager::DispatchInput();
    ASSERT_EQ(g_deliveries.size(), 1u);
    EXPECT_TRUE(g_deliveries[0].event == Key(ACTION_RELEASE, KEY_Q));
}

TEST_F(InputManagerTest, EventsPostedByAHandlerReachItAndTheHandlersAfterIt)
{
    Pointer<RecordingHandler> first = new RecordingHandler("first");
    Pointer<RecordingHandler> poster = new RecordingHandler("poster");
    Pointer<RecordingHandler> last = new RecordingHandler("last");
    // Registration order is the reverse of delivery order.
    InputManager::RegisterInputHandler(last);
    InputManager::RegisterInputHandler(poster);
    InputManager::RegisterInputHandler(first);
    // A single post in total: the mouse event that comes back to the poster does not trigger
    // another.
    poster->postsPerEvent = 1;
    poster->postLimit = 1;
    InputManager::PostInputEvent(Key(ACTION_PRESS, KEY_X));
    ASSERT_EQ(InputManager::DispatchInput(), 0);

    std::vector<std::string> order;
    for (const Delivery& d : g_deliveries)
        order.push_back(d.handler + ":" + std::to_string(d.event.device));
    // The number is the device, 0 for the key event and 1 for the posted mouse event. The first
    // handler had finished before the post and never sees it; the poster and the last handler get
    // it in the same dispatch, which means the number of events is read anew as the dispatch goes
    // on.
    const std::vector<std::string> expected = {"first:0", "poster:0", "poster:1", "last:0", "last:1"};
    EXPECT_EQ(order, expected);
    // The posted event is cleared with the others, so it does not reach the first handler in a
    // later dispatch either.
    EXPECT_EQ(InputManager::GetPendingCount(), 0);
}

TEST_F(InputManagerTest, AHandlerThatMovesTheQueueStillReadsItsEvent)
{
    // Posting 300 events from inside the handler reallocates the queue's storage twice while
    // the handler still holds its event.
    Pointer<RecordingHandler> poster = new RecordingHandler("poster");
    InputManager::RegisterInputHandler(poster);
    // The key event uses up the whole limit at once, so the 300 events that follow post nothing
    // more.
    poster->postsPerEvent = 300;
    poster->postLimit = 300;
    InputManager::PostInputEvent(Key(ACTION_PRESS, KEY_SPACE));
    ASSERT_EQ(InputManager::DispatchInput(), 0);
    // The key event and the 300 posted ones; 301 no longer fit into 256.
    EXPECT_EQ(g_deliveries.size(), 301u);
    // 128, then 256 and 512: the queue at least doubles when it grows.
    EXPECT_EQ(InputManager::GetQueueCapacity(), 512);
    // The posted codes start at 0 behind the key event, so delivery 300 carries code 299.
    EXPECT_EQ(g_deliveries[300].event.code, 299);
    EXPECT_TRUE(g_deliveries[0].event == Key(ACTION_PRESS, KEY_SPACE));
    // What the handler read from its event after the 300 posts moved the queue.
    ASSERT_EQ(poster->codesReadAfterPosting.size(), 301u);
    // The event pointer a handler receives must stay readable for the whole call, even when the
    // handler's own posts replace the queue's storage.
    EXPECT_EQ(poster->codesReadAfterPosting[0], KEY_SPACE);
    EXPECT_EQ(poster->codesReadAfterPosting[300], 299);
}

// Uses no fixture, because the manager must not be running at the start; the fixture's tests leave
// it stopped.
TEST(InputManagerLifecycleTest, EventsOutsideTheRunningSpanAreDropped)
{
    // A window destroyed after the engine stopped still sends WM_DESTROY.
    InputManager::PostInputEvent(InputEvent{DEVICE_SYSTEM, ACTION_CLOSE, 0, 0});
    EXPECT_EQ(InputManager::GetPendingCount(), 0);
    // Dispatching while stopped does nothing and still reports success.
    EXPECT_EQ(InputManager::DispatchInput(), 0);

    QyxTest::ScopedLogCapture log;
    ASSERT_EQ(InputManager::Initialize(), 0);
    // The event posted before the start has not been kept for the new run.
    EXPECT_EQ(InputManager::GetPendingCount(), 0);
    EXPECT_EQ(InputManager::Terminate(), 0);
    // Terminate adds lines of its own, so the exact number is left open; the check only makes sure
    // that the two lines read below exist.
    ASSERT_GE(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "Инициализация менеджера ввода.");
    EXPECT_EQ(log.Lines()[1].text, "Менеджер ввода инициализирован.");
}
