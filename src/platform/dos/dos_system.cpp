// SPDX-License-Identifier: MIT
// The services on MS-DOS, through interrupt 21h, and the entry point.
#include <cstddef>
#include <cstdint>

#include "command/driver.h"
#include "command/system.h"

extern "C" const unsigned char psp_command_tail[]; // length byte, text, CR

namespace merivast::sys {
namespace {

constexpr std::uint16_t stdout_handle = 1;

void write_handle(const char* data, std::size_t size)
{
    std::uint16_t ax = 0x4000;
    asm volatile("int $0x21"
                 : "+a"(ax)
                 : "b"(stdout_handle), "c"(static_cast<std::uint16_t>(size)), "d"(data)
                 : "memory", "cc");
}

} // namespace

HostRules host_rules() { return {Charset::single_byte, PathStyle::dos, false, true}; }

CalendarDate today()
{
    std::uint16_t ax = 0x2A00;
    std::uint16_t year;
    std::uint16_t month_day;
    asm volatile("int $0x21" : "+a"(ax), "=c"(year), "=d"(month_day) : : "cc");
    return {static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month_day & 0xFF),
            static_cast<std::uint8_t>(month_day >> 8)};
}

// DOS looks every name up by its whole path.
bool open_directory(const Entry& /*entry*/) { return true; }

bool can_open(const Entry& entry)
{
    const char* path = entry.path;
    std::uint16_t ax = 0x3D00; // open, read access; the handle is released at exit
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed), "+d"(path) : : "memory");
    return !failed;
}

bool rename_no_replace(const Entry& from_entry, const Entry& to_entry)
{
    const char* from = from_entry.path;
    const char* to = to_entry.path;
    // DOS itself refuses to rename onto an existing name.
    std::uint16_t ax = 0x5600;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed), "+d"(from), "+D"(to) : : "memory");
    return !failed;
}

// Standard output's device information (IOCTL 4400h): a character device
// (bit 7) that is the console output (bit 1), not a file, NUL or a port.
// Its names are shown in the code page, a byte a character.
Output standard_output()
{
    std::uint16_t ax = 0x4400;
    std::uint16_t info;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=d"(info), "=@ccc"(failed) : "b"(stdout_handle));
    constexpr std::uint16_t console_device = 0x80 | 0x02;
    return {!failed && (info & console_device) == console_device, Charset::single_byte};
}

void write_out(const std::string_view* pieces, std::size_t count)
{
    // Standard output is a text stream: every LF goes out as CR LF.
    char buffer[128];
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        for (char c : pieces[i]) {
            if (used + 2 > sizeof buffer) {
                write_handle(buffer, used);
                used = 0;
            }
            if (c == '\n')
                buffer[used++] = '\r';
            buffer[used++] = c;
        }
    }
    if (used > 0)
        write_handle(buffer, used);
}

} // namespace merivast::sys

namespace {

bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }

} // namespace

// Argument 1 is the first word of the command tail; further words are ignored.
extern "C" int dos_main()
{
    static char program[] = "MERIVAST";
    static char path[128];
    const unsigned char* tail = psp_command_tail + 1;
    const unsigned char* end = tail + (psp_command_tail[0] & 0x7F);

    while (tail < end && is_blank(*tail))
        ++tail;
    std::size_t length = 0;
    while (tail < end && *tail != '\r' && !is_blank(*tail))
        path[length++] = static_cast<char>(*tail++);
    path[length] = '\0';

    const char* argv[] = {program, path, nullptr};
    static char new_path[128]; // longer than any command tail
    return merivast::run(length > 0 ? 2 : 1, argv, {new_path, sizeof new_path});
}
