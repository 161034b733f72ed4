/*
 * Cuts a settings text into tokens and splits one token into key and value. A caller starts
 * position at 0, calls ReadIniToken until it returns 1 and hands each token to SplitIniToken.
 * Nothing but position is carried from call to call.
 */
#include "saver/IniText.h"

namespace Qyx
{

namespace
{

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

}

int ReadIniToken(const char* text, int32_t& position, int32_t end, String& token)
{
    int32_t p = position;
    while (p < end)
    {
        char c = text[p];
        if (IsLineEnd(c))
        {
            ++p;
            continue;
        }
        if (c == ';')
        {
            while (p < end && !IsLineEnd(text[p]))
                ++p;
            if (p >= end)
            {
                position = p;
                return 1;
            }
            while (p < end && IsLineEnd(text[p]))
                ++p;
            if (p >= end)
            {
                position = p;
                return 1;
            }
            continue;
        }

        int32_t start = p;
        // "a = 1;note" gives the token "a = 1" and leaves position on the ";", so the next call
        // skips the note.
        while (p < end && !IsLineEnd(text[p]) && text[p] != ';')
            ++p;
        token = String(text + start, p - start);
        position = p;
        return 0;
    }
    position = p;
    return 1;
}

void SplitIniToken(const String& token, String& key, String& value)
{
    key = String();
    value = String();
    const char* text = token.GetText();
    int32_t length = token.GetLength();
    // The first separator wins: "a = b = c" gives key "a" and value "b = c".
    for (int32_t i = 0; i + 2 < length; ++i)
    {
        if (text[i] == ' ' && text[i + 1] == '=' && text[i + 2] == ' ')
        {
            key = String(text, i);
            value = String(text + i + 3, length - i - 3);
            return;
        }
    }
}

}
