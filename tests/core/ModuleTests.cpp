/*
 * Tests modules built into the program and modules loaded from libraries, from registration to
 * release. Built-in modules are tables of named functions whose Shutdown runs when the object is
 * destroyed; the functions used here count their calls in globals. Libraries are placed in the
 * virtual file system, loaded by name through ModuleManager and checked by return value, log lines
 * and the temporary copy on disk. The fixture starts the file, module and codec managers before
 * its tests, and a test may terminate the module manager early to watch the modules being
 * released.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/CodecManager.h"
#include "core/Directory.h"
#include "core/DynamicModule.h"
#include "core/FileManager.h"
#include "core/MemoryFile.h"
#include "core/ModuleManager.h"
#include "core/StaticModule.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::ScopedLogCapture;

namespace
{

// Symbols are bare function pointers and carry no state, so the calls are counted in globals.
// Deleting a counting module calls CountingShutdown, so tests reset the count just before the step
// they measure.
int g_initializeCalls = 0;
int g_shutdownCalls = 0;
// Set to a non-zero value to make Shutdown report failure; it must go back to 0, since later
// modules share the function.
int g_shutdownResult = 0;

int CountingInitialize() { ++g_initializeCalls; return 0; }
int CountingShutdown() { ++g_shutdownCalls; return g_shutdownResult; }
int OtherFunction() { return 5; }

template <typename F>
ModuleSymbol Symbol(F function)
{
    return reinterpret_cast<ModuleSymbol>(function);
}

// Returns a module with no references yet. A successful registration gives it to the manager;
// otherwise the caller has to delete it.
StaticModule* MakeCountingModule(const char* name)
{
    StaticModule* module = new StaticModule(String(name));
    module->AddSymbol(String("Initialize"), Symbol(&CountingInitialize));
    module->AddSymbol(String("Shutdown"), Symbol(&CountingShutdown));
    return module;
}

#ifdef _WIN32
int MakeFolder(const std::string& path) { return _mkdir(path.c_str()); }
int ChangeFolder(const std::string& path) { return _chdir(path.c_str()); }
std::string CurrentFolder()
{
    char buffer[4096];
    return _getcwd(buffer, sizeof(buffer)) ? buffer : "";
}
#else
int MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0700); }
int ChangeFolder(const std::string& path) { return chdir(path.c_str()); }
std::string CurrentFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) ? buffer : "";
}
#endif

bool FileExists(const String& path)
{
    std::FILE* file = std::fopen(path.GetText(), "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

// The file, module and codec managers, started and stopped in the engine's order.
class ModuleManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_initializeCalls = 0;
        g_shutdownCalls = 0;
        g_shutdownResult = 0;
        ASSERT_EQ(FileManager::Initialize(), 0);
        ASSERT_EQ(ModuleManager::Initialize(), 0);
        ASSERT_EQ(CodecManager::Initialize(), 0);
    }
    void TearDown() override
    {
        // A test may have terminated the module manager already; terminating it a second time just
        // returns 0.
        FileManager::Terminate();
        ModuleManager::Terminate();
        CodecManager::Terminate();
    }

    // Puts a library built by the project into the virtual file system as name + ".dll".
    static void AddLibrary(const char* archive, const char* name, const char* builtPath)
    {
        std::vector<unsigned char> bytes = QyxTest::ReadFileBytes(builtPath);
        // A fatal failure in this helper returns from the helper alone; the calling test goes on.
        ASSERT_FALSE(bytes.empty()) << builtPath;
        // Null and the root itself are both taken to mean there is no archive directory yet, so a
        // new one is made under the root.
        Directory* directory = FileManager::GetRoot()->FindDirectory(String(archive));
        if (!directory || directory == FileManager::GetRoot())
            directory = new Directory(String(archive), FileManager::GetRoot());
        MemoryFile* file = new MemoryFile(String(name) + ".dll");
        // The local vector dies with this call, so the file gets its own heap copy, which is not
        // freed here.
        uint8_t* data = new uint8_t[bytes.size()];
        std::memcpy(data, bytes.data(), bytes.size());
        file->SetSource(data, static_cast<uint32_t>(bytes.size()));
        ASSERT_EQ(directory->AttachFile(file), 0);
    }
};

}

TEST(StaticModuleTest, AnswersItsSymbolsByName)
{
    StaticModule* module = MakeCountingModule("Counting");
    EXPECT_FALSE(module->AddSymbol(String("Initialize"), Symbol(&OtherFunction)));

    ModuleFunction function = nullptr;
    ASSERT_EQ(module->GetFunction(&function, String("Initialize")), 0);
    // The first function registered under a name stays.
    EXPECT_EQ(function, &CountingInitialize);

    ScopedLogCapture log;
    ModuleSymbol symbol = nullptr;
    // 1 means the name is not there and 3 that there is nowhere to store the answer, each with its
    // own warning.
    EXPECT_EQ(module->GetSymbol(&symbol, String("CreateCodec")), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Невозможно найти символ [CreateCodec] в модуле [Counting]."));
    EXPECT_EQ(module->GetSymbol(nullptr, String("Initialize")), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на символ [Initialize] равен 0."));

    // Zeroed here so that the 1 read after the delete comes from the destructor.
    g_shutdownCalls = 0;
    delete module;
    EXPECT_EQ(g_shutdownCalls, 1);
}

TEST(StaticModuleTest, DestructionReportsAMissingOrFailingShutdown)
{
    ScopedLogCapture log;
    delete new StaticModule(String("Bare"));
    // With no symbols at all, the lookup of Shutdown logs the first warning and the destruction
    // itself adds the second.
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Невозможно найти символ [Shutdown] в модуле [Bare]."));
    EXPECT_TRUE(log->Contains(LOG_WARNING, "В модуле не найдена функция завершения работы модуля [Bare]."));

    g_shutdownResult = 1;
    delete MakeCountingModule("Failing");
    g_shutdownResult = 0;
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Неудачно завершение работы модуля."));
}

TEST_F(ModuleManagerTest, RegisteredModulesAreFoundAndKeptUntilTerminate)
{
    StaticModule* module = MakeCountingModule("Counting");
    ASSERT_EQ(ModuleManager::RegisterModule(module), 0);
    // The manager holds the single reference, so the test never deletes this module.
    EXPECT_EQ(module->GetReferences(), 1);
    EXPECT_EQ(ModuleManager::FindModule(String("Counting")), module);
    EXPECT_EQ(ModuleManager::FindModule(String("counting")), nullptr);

    // A built-in module is handed out as it is: its "Initialize" is not called.
    Module* loaded = nullptr;
    EXPECT_EQ(ModuleManager::LoadModule(String("Counting"), &loaded), 0);
    EXPECT_EQ(loaded, module);
    EXPECT_EQ(g_initializeCalls, 0);

    ScopedLogCapture log;
    StaticModule* second = MakeCountingModule("Counting");
    EXPECT_EQ(ModuleManager::RegisterModule(second), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Модуль с именем [Counting] уже зарегестрирован."));
    EXPECT_EQ(ModuleManager::FindModule(String("Counting")), module);
    // The refused module is still the caller's.
    EXPECT_EQ(second->GetReferences(), 0);
    delete second;
    EXPECT_EQ(ModuleManager::RegisterModule(nullptr), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на модуль равен 0 при регистрации."));

    // Deleting second has already counted one Shutdown, so the count starts afresh before
    // Terminate releases the registered module.
    g_shutdownCalls = 0;
    ModuleManager::Terminate();
    EXPECT_EQ(g_shutdownCalls, 1);
    EXPECT_EQ(ModuleManager::FindModule(String("Counting")), nullptr);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Менеджер модулей завершил работу."));
}

TEST_F(ModuleManagerTest, BuiltInRegistrationMakesTheThreeSymbols)
{
    ASSERT_EQ(StaticModule::RegisterBuiltIn(String("Factory"), String("CreateCodec"), Symbol(&OtherFunction)), 0);
    Module* module = ModuleManager::FindModule(String("Factory"));
    ASSERT_NE(module, nullptr);
    // The two functions supplied for a built-in module answer 0, the value for success; the third
    // symbol is the one passed in.
    for (const char* name : {"Initialize", "Shutdown"})
    {
        ModuleFunction function = nullptr;
        ASSERT_EQ(module->GetFunction(&function, String(name)), 0);
        EXPECT_EQ(function(), 0);
    }
    ModuleFunction factory = nullptr;
    ASSERT_EQ(module->GetFunction(&factory, String("CreateCodec")), 0);
    EXPECT_EQ(factory, &OtherFunction);
    // A taken name fails, and the module made for it is destroyed again.
    EXPECT_EQ(StaticModule::RegisterBuiltIn(String("Factory"), String("CreateCodec"), Symbol(&OtherFunction)), 1);
}

TEST_F(ModuleManagerTest, ANameWithoutModuleOrLibraryIsNotFound)
{
    ScopedLogCapture log;
    Module* module = nullptr;
    // A missing file gives 3, while a file that fails to load gives 1 in the next test. The output
    // pointer stays null.
    EXPECT_EQ(ModuleManager::LoadModule(String("Nowhere"), &module), 3);
    EXPECT_EQ(module, nullptr);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Не найден файл модуля [Nowhere.dll]."));
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно загрузить модуль [Nowhere]."));
    DynamicModule* dynamic = nullptr;
    // The result 3 covers both a null output and a file that is not found.
    EXPECT_EQ(LoadDynamicModule(nullptr, String("Nowhere")), 3);
    EXPECT_EQ(LoadDynamicModule(&dynamic, String("Nowhere")), 3);
    ModuleSymbol symbol = nullptr;
    EXPECT_EQ(GetDynamicSymbol(&symbol, nullptr, String("Initialize")), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель при поиске символа [Initialize] равен 0."));
}

TEST_F(ModuleManagerTest, ALibraryThatIsNoLibraryIsRefused)
{
    Directory* archive = new Directory(String("Modules.rar2"), FileManager::GetRoot());
    MemoryFile* file = new MemoryFile(String("Broken.dll"));
    uint8_t* junk = new uint8_t[16]();
    file->SetSource(junk, 16);
    archive->AttachFile(file);
    ScopedLogCapture log;
    EXPECT_EQ(ModuleManager::LoadModule(String("Broken"), nullptr), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Загрузка модуля [Broken] неудачна."));
    EXPECT_EQ(ModuleManager::FindModule(String("Broken")), nullptr);
}

TEST_F(ModuleManagerTest, ALibraryIsLoadedFromAPrivateTemporaryCopy)
{
    AddLibrary("Modules.rar2", "TestModule", QYX_TEST_MODULE_OK);
    // A library planted where the virtual path would point, relative to the current folder,
    // must not be the one that runs.
    std::string folder = QyxTest::MakeTempDir("planted");
    std::string planted = folder + "/Modules.rar2";
    ASSERT_EQ(MakeFolder(planted), 0);
    // The planted file is the refusing module. If it were picked up by its relative path,
    // LoadModule would return 1, as it does in the test of that module.
    ASSERT_TRUE(QyxTest::WriteFileBytes(planted + "/TestModule.dll", QyxTest::ReadFileBytes(QYX_TEST_MODULE_REFUSING)));
    std::string previous = CurrentFolder();
    ASSERT_FALSE(previous.empty());
    ASSERT_EQ(ChangeFolder(folder), 0);

    ScopedLogCapture log;
    Module* module = nullptr;
    // The result is kept and checked after the folder is restored: a failing ASSERT returns at
    // once and would leave the process in the temporary folder.
    int result = ModuleManager::LoadModule(String("TestModule"), &module);
    ASSERT_EQ(ChangeFolder(previous), 0);
    ASSERT_EQ(result, 0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(ModuleManager::FindModule(String("TestModule")), module);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Загружается модуль [TestModule]."));

    DynamicModule* dynamic = static_cast<DynamicModule*>(module);
    // Copied now because Terminate destroys the module, while the path is needed afterwards to see
    // that the file is gone.
    String copy = dynamic->GetLibraryPath();
    EXPECT_TRUE(FileExists(copy)) << copy.GetText();
    EXPECT_EQ(std::string(copy.GetText()).find("Modules.rar2"), std::string::npos);

    ModuleFunction count = nullptr;
    ASSERT_EQ(module->GetFunction(&count, String("InitializeCount")), 0);
    // Initialize ran exactly once, during the load.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(module->GetSymbol(nullptr, String("InitializeCount")), 3);
    ModuleSymbol missing = nullptr;
    EXPECT_EQ(module->GetSymbol(&missing, String("Missing")), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Символ [Missing] не найден в модуле [TestModule]."));

    // Its "CreateCodec" is reached through the codec manager like a built-in one.
    EXPECT_EQ(CodecManager::LoadCodec(String("TestModule"), nullptr), 1);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Создание кодека [TestModule] неудачно."));

    // Terminate releases the last reference: "Shutdown" runs, the library is freed and its
    // copy deleted.
    ModuleManager::Terminate();
    EXPECT_TRUE(log->Contains(LOG_INFO, "Выгружается модуль [TestModule]."));
    EXPECT_FALSE(FileExists(copy));
}

TEST_F(ModuleManagerTest, AModuleThatRefusesToInitializeIsUnloadedAgain)
{
    AddLibrary("Modules.rar2", "Refusing", QYX_TEST_MODULE_REFUSING);
    ScopedLogCapture log;
    Module* module = nullptr;
    // Initialization fails after the library has been loaded, so the load is undone: no module is
    // returned or registered.
    EXPECT_EQ(ModuleManager::LoadModule(String("Refusing"), &module), 1);
    EXPECT_EQ(module, nullptr);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Неудачна инициализация модуля."));
    EXPECT_TRUE(log->Contains(LOG_INFO, "Выгружается модуль [Refusing]."));
    EXPECT_EQ(ModuleManager::FindModule(String("Refusing")), nullptr);
    // Never initialised, so it gets no "Shutdown" and no warning about one.
    EXPECT_FALSE(log->ContainsText("В модуле не найдена функция завершения работы модуля [Refusing]."));
}

TEST_F(ModuleManagerTest, AModuleThatCannotBeRegisteredIsUnloadedAgain)
{
    // Without the manager's table the loaded and initialised library cannot be registered.
    AddLibrary("Modules.rar2", "Unkept", QYX_TEST_MODULE_OK);
    // The file manager keeps running, so the library is still found and loads; just the table to
    // register it in is gone.
    ModuleManager::Terminate();
    ScopedLogCapture log;
    Module* module = nullptr;
    EXPECT_EQ(ModuleManager::LoadModule(String("Unkept"), &module), 1);
    EXPECT_EQ(module, nullptr);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно зарегестрировать модуль [Unkept]."));
    EXPECT_TRUE(log->Contains(LOG_INFO, "Выгружается модуль [Unkept]."));
    EXPECT_FALSE(log->ContainsText("В модуле не найдена функция завершения работы модуля [Unkept]."));
}

TEST(ModuleManagerLifetimeTest, TerminateWithoutInitializeIsHarmless)
{
    // Relies on earlier tests having terminated the manager: a null table is the starting state
    // examined here.
    ASSERT_EQ(ModuleManager::GetModules(), nullptr);
    ScopedLogCapture log;
    EXPECT_EQ(ModuleManager::Terminate(), 0);
    StaticModule* orphan = MakeCountingModule("Orphan");
    // Without a table the module is refused, so it stays the caller's and is deleted at the end.
    EXPECT_EQ(ModuleManager::RegisterModule(orphan), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Невозможно вставить модуль [Orphan] в таблицу зарегестрированных модулей."));
    EXPECT_EQ(ModuleManager::FindModule(String("Orphan")), nullptr);
    delete orphan;
}
