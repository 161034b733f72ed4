/*
 * Implements a string that owns its buffer and carries an explicit length. Every buffer comes from
 * Allocate, so m_text is never null and ends in a zero even when empty; the copying and comparing
 * code relies on that.
 */
#include "core/String.h"

#include <cstring>

namespace Qyx
{

char* String::Allocate(int32_t length)
{
    char* text = new char[static_cast<size_t>(length) + 1];
    text[length] = 0;
    return text;
}

String::String()
    : m_text(Allocate(0)), m_length(0)
{
}

// Null gives an empty string whatever the length, and a negative length means measure up to the
// terminator. An explicit length must not exceed the bytes readable at text.
String::String(const char* text, int32_t length)
{
    if (!text)
        length = 0;
    else if (length < 0)
        length = static_cast<int32_t>(std::strlen(text));
    m_length = length;
    m_text = Allocate(length);
    if (length > 0)
        std::memcpy(m_text, text, static_cast<size_t>(length));
}

String::String(const String& other)
    : m_text(Allocate(other.m_length)), m_length(other.m_length)
{
    std::memcpy(m_text, other.m_text, static_cast<size_t>(m_length));
}

String::~String()
{
    delete[] m_text;
}

String& String::operator=(const String& other)
{
    if (this == &other)
        return *this;
    // Equal lengths reuse the present buffer and skip the allocation.
    if (m_length != other.m_length)
    {
        // Allocate before freeing so a failed allocation leaves the old text.
        char* text = Allocate(other.m_length);
        delete[] m_text;
        m_text = text;
        m_length = other.m_length;
    }
    std::memcpy(m_text, other.m_text, static_cast<size_t>(m_length));
    return *this;
}

String& String::operator=(const char* text)
{
    int32_t length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    // Copied before the old buffer is freed, so text may point into this very string.
    char* copy = Allocate(length);
    if (length > 0)
        std::memcpy(copy, text, static_cast<size_t>(length));
    delete[] m_text;
    m_text = copy;
    m_length = length;
    return *this;
}

String String::operator+(const char* text) const
{
    return *this + String(text);
}

String String::operator+(const String& other) const
{
    String result;
    delete[] result.m_text;
    result.m_length = m_length + other.m_length;
    result.m_text = Allocate(result.m_length);
    std::memcpy(result.m_text, m_text, static_cast<size_t>(m_length));
    std::memcpy(result.m_text + m_length, other.m_text, static_cast<size_t>(other.m_length));
    return result;
}

bool String::operator==(const String& other) const
{
    // Lengths are compared first, so memcmp never runs past the shorter text.
    return m_length == other.m_length
        && std::memcmp(m_text, other.m_text, static_cast<size_t>(m_length)) == 0;
}

bool String::operator==(const char* text) const
{
    if (!text)
        return m_length == 0;
    size_t length = std::strlen(text);
    return length == static_cast<size_t>(m_length)
        && std::memcmp(m_text, text, length) == 0;
}

String String::Substring(int32_t start, int32_t count) const
{
    if (start < 0 || start >= m_length || count <= 0)
        return String();
    // Clamped by subtraction, as start + count could overflow. For "abcdef" with start 4 and count
    // 10, count becomes 2 and the result is "ef".
    if (count > m_length - start)
        count = m_length - start;
    return String(m_text + start, count);
}

}
