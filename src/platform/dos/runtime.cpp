// SPDX-License-Identifier: MIT
// What the compiler may call in a program without a C library.
#include <cstddef>
#include <string_view>

extern "C" {

void* memcpy(void* to, const void* from, std::size_t count)
{
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    while (count-- > 0)
        *out++ = *in++;
    return to;
}

void* memmove(void* to, const void* from, std::size_t count)
{
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (out < in) {
        while (count-- > 0)
            *out++ = *in++;
    } else {
        while (count-- > 0)
            out[count] = in[count];
    }
    return to;
}

void* memset(void* to, int value, std::size_t count)
{
    auto* out = static_cast<unsigned char*>(to);
    while (count-- > 0)
        *out++ = static_cast<unsigned char>(value);
    return to;
}

int memcmp(const void* left, const void* right, std::size_t count)
{
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (; count > 0; --count, ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
    }
    return 0;
}

void* memchr(const void* text, int value, std::size_t count)
{
    const auto* in = static_cast<const unsigned char*>(text);
    for (; count > 0; --count, ++in) {
        if (*in == static_cast<unsigned char>(value))
            return const_cast<unsigned char*>(in);
    }
    return nullptr;
}

std::size_t strlen(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

} // extern "C"

// string_view's checked members would call this; the program uses none of
// them, so it is never reached. It ends the run with status 1 all the same.
void std::__throw_out_of_range_fmt(const char*, ...)
{
    asm volatile("int $0x21" : : "a"(0x4C01));
    __builtin_unreachable();
}
