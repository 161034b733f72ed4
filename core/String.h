#ifndef QYX_STRING_H
#define QYX_STRING_H

#include <cstdint>

namespace Qyx
{

// The engine's string: an owned copy of 8-bit text (Windows-1251), always terminated,
// compared as raw bytes. An explicit length may include zero bytes.
class String
{
public:
    String();
    String(const char* text, int32_t length = -1);
    String(const String& other);
    ~String();

    String& operator=(const String& other);
    String& operator=(const char* text);

    String operator+(const char* text) const;
    String operator+(const String& other) const;

    bool operator==(const String& other) const;
    bool operator!=(const String& other) const { return !(*this == other); }
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }

    String Substring(int32_t start, int32_t count) const;

    const char* GetText() const { return m_text; }
    int32_t GetLength() const { return m_length; }
    operator const char*() const = delete;

private:
    static char* Allocate(int32_t length);

    char* m_text;
    int32_t m_length;
};

}

#endif
