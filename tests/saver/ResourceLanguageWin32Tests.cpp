// Which version of the text resources the program reads, by the language it runs in.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/ProgramResource.h"
#include "saver/ScreensaverApplication.h"

using namespace Qyx;

namespace
{

// The thread's language for the length of a scope.
class ScopedThreadLanguage
{
public:
    // Reads both current languages in the initialisers, before the body changes either, so the
    // destructor can put back exactly what was there.
    explicit ScopedThreadLanguage(LANGID language) : m_locale(GetThreadLocale()), m_interface(GetThreadUILanguage())
    {
        // The thread keeps its locale and its interface language separately, so both are switched
        // and both are restored.
        SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
        SetThreadUILanguage(language);
    }
    ~ScopedThreadLanguage()
    {
        SetThreadLocale(m_locale);
        SetThreadUILanguage(m_interface);
    }

private:
    LCID m_locale;
    LANGID m_interface;
};

const uint8_t* VersionOf(int32_t id, LANGID language)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceExA(module, "MEDIADATA", MAKEINTRESOURCEA(id), language);
    // The search takes one exact language, so null means that the resource has no version in it.
    // The pointer leads into the loaded module and needs no freeing.
    return resource ? static_cast<const uint8_t*>(LockResource(LoadResource(module, resource))) : nullptr;
}

}

TEST(ResourceLanguage, TheTextsAndDefaultsFollowTheLanguage)
{
    const LANGID english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    const LANGID russian = MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA);
    const LANGID german = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
    // A language without a version of its own gets the English one.
    const struct
    {
        LANGID language;
        LANGID version;
    } cases[] = {{russian, russian}, {english, english}, {german, english}};
    for (int32_t id : {RESOURCE_UI_TEXTS, RESOURCE_DEFAULTS})
    {
        ASSERT_NE(VersionOf(id, english), nullptr) << id;
        ASSERT_NE(VersionOf(id, russian), nullptr) << id;
        for (const auto& c : cases)
        {
            // Made anew for each case and undone at the end of the pass, also when an ASSERT
            // leaves the test early.
            ScopedThreadLanguage language(c.language);
            const uint8_t* data = nullptr;
            uint32_t size = 0;
            ASSERT_EQ(FindProgramResource(id, &data, &size), RESOURCE_FOUND) << id;
            // Compares addresses, not contents: equal pointers prove which version was picked. For
            // German the expected address is that of the English version.
            EXPECT_EQ(data, VersionOf(id, c.version)) << "resource " << id << ", language " << std::hex << c.language;
        }
    }
}
