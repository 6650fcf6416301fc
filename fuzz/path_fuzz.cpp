// SPDX-License-Identifier: MIT
// split_path, merge_path and make_dated_name on arbitrary text and dates,
// checked against a plain reference written with std::string and its own
// UTF-8 decoder.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command/dated_name.h"
#include "path/path_parts.h"

namespace {

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Length of the well-formed UTF-8 character at s[i], or 0 if there is none
// (the ranges of the Unicode standard's table of well-formed byte sequences).
std::size_t utf8_char(const std::string& s, std::size_t i)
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

bool valid_utf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        std::size_t length = utf8_char(s, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// The longest start of s of at most max bytes; with UTF-8 it ends between
// characters, a stray byte being a character of its own.
std::string cut_reference(const std::string& s, std::size_t max, bool utf8)
{
    if (!utf8)
        return s.substr(0, max);
    std::size_t end = 0;
    while (end < s.size()) {
        std::size_t length = std::max<std::size_t>(utf8_char(s, end), 1);
        if (end + length > max)
            break;
        end += length;
    }
    return s.substr(0, end);
}

struct Reference {
    std::string drive, dir, name, ext;
    bool cut = false; // some part was longer than its field, or the text than 80
};

Reference split_reference(const std::string& path, bool utf8)
{
    Reference r;
    std::string text = path.substr(std::min(path.find_first_not_of(' '), path.size()));
    if (text.size() > 80) {
        text = cut_reference(text, 80, utf8);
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
        if (field.size() > max) {
            field = cut_reference(field, max, utf8);
            r.cut = true;
        }
    };
    keep(r.dir, 65);
    keep(r.name, 8);
    keep(r.ext, 4);
    return r;
}

std::string text(std::string_view view) { return std::string(view); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    merivast::CalendarDate date{input.ConsumeIntegral<std::int16_t>(),
                                input.ConsumeIntegral<std::uint8_t>(),
                                input.ConsumeIntegral<std::uint8_t>()};
    bool utf8 = input.ConsumeBool();
    std::string path = input.ConsumeRemainingBytesAsString();

    merivast::Charset names = utf8 ? merivast::Charset::utf8 : merivast::Charset::single_byte;
    merivast::PathParts parts = merivast::split_path(path, names);
    Reference r = split_reference(path, utf8);
    require(parts.drive.size() <= 2 && parts.dir.size() <= 65 && parts.name.size() <= 8 &&
                parts.ext.size() <= 4,
            "every field within its bound");
    require(text(parts.drive.view()) == r.drive && text(parts.dir.view()) == r.dir &&
                text(parts.name.view()) == r.name && text(parts.ext.view()) == r.ext,
            "split_path agrees with the reference");

    std::string merged = text(merge_path(parts).view());
    require(merged.size() <= 80, "merge_path within 80 characters");
    if (!r.cut) {
        std::string unspaced = path.substr(std::min(path.find_first_not_of(' '), path.size()));
        require(merged == unspaced, "merge_path undoes split_path when nothing was cut");
    }

    merivast::PathParts dated = merivast::make_dated_name(parts, date, names);
    require(dated.drive.view() == parts.drive.view() && dated.dir.view() == parts.dir.view(),
            "the dated name keeps drive and directory");
    require(dated.name.size() <= 8 && dated.ext.size() <= 7, "dated fields within their bounds");
    std::string expected_prefix = cut_reference(r.name, 4, utf8);
    require(text(dated.name.view()).compare(0, expected_prefix.size(), expected_prefix) == 0,
            "the name starts with the old name's prefix");
    char digits[32];
    std::snprintf(digits, sizeof digits, "%02d%02d", date.month, date.day);
    require(text(dated.name.view()) == (expected_prefix + digits).substr(0, 8),
            "the name is the prefix, the month and the day");
    std::snprintf(digits, sizeof digits, ".%02d", date.year - 1900);
    require(text(dated.ext.view()) == digits, "the extension holds the whole year");

    // Whatever the reference says, a UTF-8 path never yields a field or a
    // dated name that is not UTF-8.
    if (utf8 && valid_utf8(path)) {
        require(valid_utf8(text(parts.drive.view())) && valid_utf8(text(parts.dir.view())) &&
                    valid_utf8(text(parts.name.view())) && valid_utf8(text(parts.ext.view())),
                "every field of a UTF-8 path is UTF-8");
        require(valid_utf8(text(merge_path(dated).view())), "the dated name of a UTF-8 path is UTF-8");
    }
    return 0;
}
