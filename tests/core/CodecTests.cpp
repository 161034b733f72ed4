/*
 * Checks how codecs are matched to files, registered, and created through modules, along with the
 * return codes, log lines and reference counts each step leaves. A small codec with a fixed
 * extension list is used throughout, and static modules supply the factory and shutdown functions
 * that loading looks up by symbol name. Those functions are plain callbacks, so they report to the
 * tests through globals, which the fixture clears before each test. A loaded codec holds a
 * reference to its module, and this decides when the module's shutdown runs.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <new>

#include "core/CodecManager.h"
#include "core/FileCodec.h"
#include "core/FileManager.h"
#include "core/MemoryFile.h"
#include "core/ModuleManager.h"
#include "core/StaticModule.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::ScopedLogCapture;

namespace
{

// A codec of any kind with a fixed list of extensions.
class ListCodec : public Codec
{
public:
    // Extensions are added with their spelling unchanged. As matching is exact, a test has to list
    // each spelling it wants accepted.
    ListCodec(const char* name, int32_t kind, std::initializer_list<const char*> extensions)
        : Codec(String(name)), m_kind(kind)
    {
        for (const char* extension : extensions)
            AddExtension(String(extension));
    }
    int32_t GetKind() const override { return m_kind; }

private:
    int32_t m_kind;
};

// Counts calls to the factory, including those told to fail.
int g_creates = 0;
int g_shutdowns = 0;
// A nonzero value makes the factory return it at once without creating a codec.
int g_createResult = 0;

// The codec bears the name "Listing", the same as the module that offers this factory, so it can
// be found under the name it was loaded by. On a forced failure *out is left untouched; a failed
// allocation sets it to null and returns 2.
int CreateListCodec(Codec** out)
{
    ++g_creates;
    if (g_createResult != 0)
        return g_createResult;
    *out = new (std::nothrow) ListCodec("Listing", CODEC_SCENE, {"LST"});
    return *out ? 0 : 2;
}

int CountingShutdown()
{
    ++g_shutdowns;
    return 0;
}

// Symbols share one pointer type, so each function is cast to it here and has to be cast back to
// its real signature before it is called. The module is not deleted here: registration holds the
// reference that keeps it alive.
void RegisterListingModule(const char* name, bool withFactory)
{
    StaticModule* module = new StaticModule(String(name));
    module->AddSymbol(String("Initialize"), reinterpret_cast<ModuleSymbol>(&StaticModule::EmptyFunction));
    module->AddSymbol(String("Shutdown"), reinterpret_cast<ModuleSymbol>(&CountingShutdown));
    // Leaving this symbol out gives a module that registers normally but cannot make codecs, which
    // LoadCodec has to report as a failure of its own.
    if (withFactory)
        module->AddSymbol(String("CreateCodec"), reinterpret_cast<ModuleSymbol>(&CreateListCodec));
    ASSERT_EQ(ModuleManager::RegisterModule(module), 0);
}

class CodecManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_creates = 0;
        g_shutdowns = 0;
        g_createResult = 0;
        ASSERT_EQ(ModuleManager::Initialize(), 0);
        ASSERT_EQ(CodecManager::Initialize(), 0);
    }
    // Some tests stop a manager themselves, so both calls must put up with a manager that is
    // already down. Codecs still registered release their modules in the second call.
    void TearDown() override
    {
        ModuleManager::Terminate();
        CodecManager::Terminate();
    }
};

}

// The results are 0 for a match, 1 for no match and 3 for a null file. Just the part after the
// last dot counts: "Main.STR.bak" fails though it contains a listed extension, and "STR" fails
// because it has no dot.
TEST(CodecTest, ExtensionsCompareExactly)
{
    ListCodec codec("STRSceneCodec", CODEC_SCENE, {"STR", "str", "Str"});
    struct Case
    {
        const char* name;
        int result;
    };
    const Case cases[] = {
        {"Main.STR", 0}, {"Main.str", 0}, {"Main.Str", 0}, {"Main.sTR", 1}, {"Main.STr", 1},
        {"Main", 1}, {"Main.", 1}, {"Main.STR.bak", 1}, {"STR", 1},
    };
    for (const Case& c : cases)
    {
        MemoryFile file{String(c.name)};
        EXPECT_EQ(codec.CanHandleFile(&file), c.result) << c.name;
    }
    ScopedLogCapture log;
    EXPECT_EQ(codec.CanHandleFile(nullptr), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на файл равен 0 при проверке кодеком [STRSceneCodec]."));
    EXPECT_EQ(Codec(String("Base")).GetKind(), CODEC_BASE);
}

TEST_F(CodecManagerTest, RegistrationKeepsTheFirstOfAName)
{
    ListCodec* first = new ListCodec("Same", CODEC_IMAGE, {"A"});
    ListCodec* second = new ListCodec("Same", CODEC_IMAGE, {"B"});
    ASSERT_EQ(CodecManager::RegisterCodec(first), 0);
    EXPECT_EQ(first->GetReferences(), 1);
    ScopedLogCapture log;
    EXPECT_EQ(CodecManager::RegisterCodec(second), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Кодек с именем [Same] уже зарегестрирован."));
    EXPECT_EQ(CodecManager::FindCodec(String("Same")), first);
    // A refused codec gains no reference, so it still belongs to the test, which has to delete it.
    EXPECT_EQ(second->GetReferences(), 0);
    delete second;
    EXPECT_EQ(CodecManager::RegisterCodec(nullptr), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на кодек равен 0 при регистрации."));
}

TEST_F(CodecManagerTest, ACodecIsChosenByExtensionAndKind)
{
    // Both list "pak"; only the one of the kind asked for may be returned.
    ListCodec* scene = new ListCodec("ScenePak", CODEC_SCENE, {"pak"});
    ListCodec* archive = new ListCodec("ArchivePak", CODEC_FILE, {"pak", "PAK"});
    ListCodec* image = new ListCodec("Image", CODEC_IMAGE, {"bmp"});
    ASSERT_EQ(CodecManager::RegisterCodec(scene), 0);
    ASSERT_EQ(CodecManager::RegisterCodec(archive), 0);
    ASSERT_EQ(CodecManager::RegisterCodec(image), 0);

    MemoryFile pak{String("Media.pak")};
    MemoryFile upper{String("Media.PAK")};
    MemoryFile bmp{String("sky.bmp")};
    MemoryFile none{String("README")};
    // The same file is looked up for both kinds. Whichever codec the search meets first, one of
    // these two lookups has to go past an extension match of the wrong kind.
    EXPECT_EQ(CodecManager::FindCodecForFile(&pak, CODEC_FILE), archive);
    EXPECT_EQ(CodecManager::FindCodecForFile(&pak, CODEC_SCENE), scene);
    EXPECT_EQ(CodecManager::FindCodecForFile(&pak, CODEC_IMAGE), nullptr);
    // The scene codec lists "pak" but not "PAK", so the right kind alone is not enough.
    EXPECT_EQ(CodecManager::FindCodecForFile(&upper, CODEC_SCENE), nullptr);
    EXPECT_EQ(CodecManager::FindCodecForFile(&upper, CODEC_FILE), archive);
    EXPECT_EQ(CodecManager::FindCodecForFile(&bmp, CODEC_IMAGE), image);
    EXPECT_EQ(CodecManager::FindCodecForFile(&none, CODEC_IMAGE), nullptr);
    EXPECT_EQ(CodecManager::FindCodecForFile(nullptr, CODEC_IMAGE), nullptr);
}

TEST_F(CodecManagerTest, LoadCodecCreatesThroughTheModuleOfTheSameName)
{
    RegisterListingModule("Listing", true);
    Module* module = ModuleManager::FindModule(String("Listing"));
    ScopedLogCapture log;
    Codec* codec = nullptr;
    ASSERT_EQ(CodecManager::LoadCodec(String("Listing"), &codec), 0);
    ASSERT_NE(codec, nullptr);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Загружается кодек [Listing]."));
    EXPECT_EQ(codec->GetModule(), module);
    // One reference is the module manager's and the other the codec's.
    EXPECT_EQ(module->GetReferences(), 2);
    EXPECT_EQ(CodecManager::FindCodec(String("Listing")), codec);

    // Loaded twice, the registered codec comes back; nothing new is made.
    Codec* again = nullptr;
    EXPECT_EQ(CodecManager::LoadCodec(String("Listing"), &again), 0);
    EXPECT_EQ(again, codec);
    EXPECT_EQ(g_creates, 1);

    // The module manager stops first; the codec keeps the module until it goes itself.
    ModuleManager::Terminate();
    // Stopping the module manager drops the count from 2 to 1, so the shutdown function has not
    // run yet. Destroying the codec then releases the last reference and runs it once.
    EXPECT_EQ(g_shutdowns, 0);
    CodecManager::Terminate();
    EXPECT_EQ(g_shutdowns, 1);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Менеджер кодеков завершил работу."));
}

// A missing module and a missing factory both give 3, while a factory that fails gives 1. The
// factory's own code, 2 here, is not passed on. The null output pointer shows that callers may
// decline the result.
TEST_F(CodecManagerTest, LoadCodecFailures)
{
    RegisterListingModule("NoFactory", false);
    RegisterListingModule("Listing", true);
    ScopedLogCapture log;
    EXPECT_EQ(CodecManager::LoadCodec(String("Missing"), nullptr), 3);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Не найден модуль для кодека [Missing]."));
    EXPECT_EQ(CodecManager::LoadCodec(String("NoFactory"), nullptr), 3);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "В модуле не найдена функция создания кодека [NoFactory]."));
    g_createResult = 2;
    EXPECT_EQ(CodecManager::LoadCodec(String("Listing"), nullptr), 1);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Создание кодека [Listing] неудачно."));
    EXPECT_EQ(CodecManager::FindCodec(String("Listing")), nullptr);
}

TEST_F(CodecManagerTest, ACodecThatCannotBeRegisteredIsDestroyed)
{
    RegisterListingModule("Listing", true);
    Module* module = ModuleManager::FindModule(String("Listing"));
    // Without its table the manager refuses every codec; the new one must not linger.
    CodecManager::Terminate();
    ScopedLogCapture log;
    EXPECT_EQ(CodecManager::LoadCodec(String("Listing"), nullptr), 1);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно зарегестрировать кодек [Listing]."));
    // Back at 1, the count shows that the rejected codec was destroyed and gave up its reference
    // to the module.
    EXPECT_EQ(module->GetReferences(), 1);
}

// Runs without the fixture, so the first Terminate meets a manager that was never started in this
// test. A second Initialize keeps the existing table, and a single Terminate is then enough to
// remove it.
TEST(CodecManagerLifetimeTest, StartAndStopAreLoggedAndTerminateIsSafeAlone)
{
    ScopedLogCapture log;
    EXPECT_EQ(CodecManager::Terminate(), 0);
    ASSERT_EQ(CodecManager::Initialize(), 0);
    CodecTable* table = CodecManager::GetCodecs();
    ASSERT_EQ(CodecManager::Initialize(), 0);
    EXPECT_EQ(CodecManager::GetCodecs(), table);
    EXPECT_EQ(CodecManager::Terminate(), 0);
    EXPECT_EQ(CodecManager::GetCodecs(), nullptr);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Инициализация менеджера кодеков."));
    EXPECT_TRUE(log->Contains(LOG_INFO, "Менеджер кодеков инициализирован."));
    EXPECT_TRUE(log->Contains(LOG_INFO, "Завершение работы менеджера кодеков."));
}
