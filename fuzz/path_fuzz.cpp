// SPDX-License-Identifier: MIT
// split_path, merge_path and make_dated_name on arbitrary text and dates,
// checked against a plain reference written with std::string and its own
// UTF-8 decoder, which counts every bound in characters.
// Also the field bounds, and that merge_path undoes a split that cut
// nothing. A minute per target under CTest (run_fuzzer.sh), under ASan and
// UBSan, from the seeds in fuzz/corpus/; a failure prints its input.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command/dated_name.h"
#include "path/path_parts.h"
#include "reference.h"

namespace {

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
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
    reference::Split r = reference::split(path, utf8);
    auto within = [&](std::string_view field, std::size_t max) {
        return reference::count_characters(text(field), utf8) <= max;
    };
    require(parts.drive.size() <= 2 && within(parts.dir.view(), 65) && within(parts.name.view(), 8) &&
                within(parts.ext.view(), 4),
            "every field within its bound in characters");
    require(text(parts.drive.view()) == r.drive && text(parts.dir.view()) == r.dir &&
                text(parts.name.view()) == r.name && text(parts.ext.view()) == r.ext,
            "split_path agrees with the reference");

    std::string merged = text(merge_path(parts).view());
    require(reference::count_characters(merged, utf8) <= 80, "merge_path within 80 characters");
    if (!r.cut) {
        std::string unspaced = path.substr(std::min(path.find_first_not_of(' '), path.size()));
        require(merged == unspaced, "merge_path undoes split_path when nothing was cut");
    }

    merivast::PathParts dated = merivast::make_dated_name(parts, date, names);
    require(dated.drive.view() == parts.drive.view() && dated.dir.view() == parts.dir.view(),
            "the dated name keeps drive and directory");
    require(within(dated.name.view(), 8) && dated.ext.size() <= 7, "dated fields within their bounds");
    std::string expected_prefix = reference::first_characters(r.name, 4, utf8);
    require(text(dated.name.view()).compare(0, expected_prefix.size(), expected_prefix) == 0,
            "the name starts with the old name's first four characters");
    require(text(dated.name.view()) == reference::dated_name(r, date.month, date.day, utf8),
            "the name is the prefix, the month and the day");
    require(text(dated.ext.view()) == reference::dated_ext(date.year), "the extension holds the whole year");
    require(text(merge_path(dated).view()) == reference::dated_path(path, date.year, date.month, date.day, utf8),
            "the dated path is the reference's");

    // Whatever the reference says, a UTF-8 path never yields a field or a
    // dated name that is not UTF-8.
    if (utf8 && reference::valid_utf8(path)) {
        require(reference::valid_utf8(text(parts.drive.view())) && reference::valid_utf8(text(parts.dir.view())) &&
                    reference::valid_utf8(text(parts.name.view())) && reference::valid_utf8(text(parts.ext.view())),
                "every field of a UTF-8 path is UTF-8");
        require(reference::valid_utf8(text(merge_path(dated).view())), "the dated name of a UTF-8 path is UTF-8");
    }
    return 0;
}
