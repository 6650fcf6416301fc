// SPDX-License-Identifier: MIT
// A plain reference for the name rules, written with std::string and its own
// UTF-8 decoder, apart from the program's code: what split_path gives, and
// the dated name the rules form from a file's own name.
#ifndef MERIVAST_FUZZ_REFERENCE_H
#define MERIVAST_FUZZ_REFERENCE_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace reference {

// Length of the well-formed UTF-8 character at s[i], or 0 if there is none
// (the ranges of the Unicode standard's table of well-formed byte sequences).
inline std::size_t utf8_char(const std::string& s, std::size_t i)
{
    auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0x100U; };
    auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return b(k) >= lo && b(k) <= hi; };
    unsigned c = b(0);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

inline bool valid_utf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        std::size_t length = utf8_char(s, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// The characters of s, each as its bytes: with UTF-8 a well-formed
// character, or a byte that is part of none; else every byte.
inline std::vector<std::string> characters(const std::string& s, bool utf8)
{
    std::vector<std::string> result;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t length = utf8 ? std::max<std::size_t>(utf8_char(s, i), 1) : 1;
        result.push_back(s.substr(i, length));
        i += length;
    }
    return result;
}

// The first max characters of s.
inline std::string first_characters(const std::string& s, std::size_t max, bool utf8)
{
    std::string result;
    std::vector<std::string> all = characters(s, utf8);
    for (std::size_t i = 0; i < all.size() && i < max; ++i)
        result += all[i];
    return result;
}

inline std::size_t count_characters(const std::string& s, bool utf8) { return characters(s, utf8).size(); }

struct Split {
    std::string drive, dir, name, ext;
    bool cut = false; // some part was longer than its field, or the text than 80
};

inline Split split(const std::string& path, bool utf8)
{
    Split r;
    std::string text = path.substr(std::min(path.find_first_not_of(' '), path.size()));
    if (count_characters(text, utf8) > 80) {
        text = first_characters(text, 80, utf8);
        r.cut = true;
    }
    if (text.size() >= 2 && text[1] == ':') {
        r.drive = text.substr(0, 2);
        text.erase(0, 2);
    }
    std::size_t sep = text.find_last_of("\\/");
    std::string final_component = text;
    if (sep != std::string::npos) {
        r.dir = text.substr(0, sep + 1);
        final_component = text.substr(sep + 1);
    }
    std::size_t dot = final_component.rfind('.');
    r.name = final_component.substr(0, dot);
    if (dot != std::string::npos)
        r.ext = final_component.substr(dot);
    auto keep = [&](std::string& field, std::size_t max) {
        if (count_characters(field, utf8) > max) {
            field = first_characters(field, max, utf8);
            r.cut = true;
        }
    };
    keep(r.dir, 65);
    keep(r.name, 8);
    keep(r.ext, 4);
    return r;
}

// The dated name of a split name, and the dated extension.
inline std::string dated_name(const Split& old_parts, int month, int day, bool utf8)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, "%02d%02d", month, day);
    return first_characters(first_characters(old_parts.name, 4, utf8) + digits, 8, utf8);
}

inline std::string dated_ext(int year)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, ".%02d", year - 1900);
    return digits;
}

// The whole dated path the rules form from text.
inline std::string dated_path(const std::string& text, int year, int month, int day, bool utf8)
{
    Split parts = split(text, utf8);
    std::string path;
    if (!parts.drive.empty())
        path += parts.drive.substr(0, 1) + ":";
    if (!parts.dir.empty()) {
        path += parts.dir;
        if (parts.dir.back() != '\\' && parts.dir.back() != '/')
            path += '\\';
    }
    return path + dated_name(parts, month, day, utf8) + dated_ext(year);
}

} // namespace reference

#endif
