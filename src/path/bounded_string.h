// SPDX-License-Identifier: MIT
// A string of at most Capacity bytes in a fixed array: no heap, always
// NUL-terminated, and text that does not fit is dropped from the right.
#ifndef MERIVAST_PATH_BOUNDED_STRING_H
#define MERIVAST_PATH_BOUNDED_STRING_H

#include <cstddef>
#include <string_view>

namespace merivast {

template <std::size_t Capacity>
class BoundedString {
public:
    BoundedString() { chars_[0] = '\0'; }

    // Only the text and its NUL are copied; the rest of the array is never read.
    BoundedString(const BoundedString& other) { *this = other; }
    BoundedString& operator=(const BoundedString& other)
    {
        if (this != &other) {
            size_ = other.size_;
            std::char_traits<char>::copy(chars_, other.chars_, size_ + 1);
        }
        return *this;
    }

    constexpr void push_back(char c)
    {
        if (size_ < Capacity) {
            chars_[size_++] = c;
            chars_[size_] = '\0';
        }
    }

    // Keeps the leftmost characters of text that fit.
    constexpr void append(std::string_view text)
    {
        for (char c : text) {
            if (size_ == Capacity)
                break;
            chars_[size_++] = c;
        }
        chars_[size_] = '\0';
    }

    template <std::size_t Other>
    constexpr void append(const BoundedString<Other>& text)
    {
        append(text.view());
    }

    // Keeps the first count bytes only.
    constexpr void truncate(std::size_t count)
    {
        if (count < size_) {
            size_ = count;
            chars_[size_] = '\0';
        }
    }

    constexpr std::string_view view() const { return {chars_, size_}; }
    constexpr const char* c_str() const { return chars_; }
    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr char front() const { return chars_[0]; }
    constexpr char back() const { return chars_[size_ - 1]; }

private:
    char chars_[Capacity + 1];
    std::size_t size_ = 0;
};

} // namespace merivast

#endif
