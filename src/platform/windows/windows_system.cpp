// SPDX-License-Identifier: MIT
// The services on Windows. The core sees UTF-8; every system call gets
// UTF-16, and argument 1 reaches the rename exactly as it was received. All
// text is kept in fixed buffers sized for the longest path: no heap.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "command/driver.h"
#include "command/system.h"

namespace merivast::sys {
namespace {

// The longest path Windows takes is 32,767 UTF-16 units, and a command line
// is no longer: with its NUL, this many units hold any path or argument.
constexpr std::size_t path_units = 32768;
// Each unit is at most three bytes of UTF-8 (a surrogate pair, two units, four).
constexpr std::size_t path_bytes = 3 * path_units;
// The longest line holds the fixed words, argument 1 and the new path; an
// LF with the CR put before it is two bytes, still within its unit's three.
constexpr std::size_t text_bytes = 2 * path_bytes + 256;

const wchar_t* received_path = nullptr; // argument 1 as Windows gave it
char received_path_utf8[path_bytes];    // the same, as the core sees it

// The UTF-16 of a path the core formed; one buffer for each name of a call.
wchar_t old_name_utf16[path_units];
wchar_t new_name_utf16[path_units];

char text[text_bytes];          // a line as it is written, CR LF included
wchar_t text_utf16[text_bytes]; // the same for a console: no more units than bytes

// Argument 1 into received_path_utf8, empty when that fails. With
// WC_ERR_INVALID_CHARS the conversion fails on a lone surrogate; without,
// that becomes U+FFFD.
bool receive_utf8(const wchar_t* argument, DWORD flags)
{
    int size = WideCharToMultiByte(CP_UTF8, flags, argument, -1, received_path_utf8,
                                   static_cast<int>(sizeof received_path_utf8), nullptr, nullptr);
    if (size > 0)
        return true;
    received_path_utf8[0] = '\0';
    return false;
}

// The UTF-16 of a path, or null when it is empty or not valid UTF-8: such a
// name is never passed on altered.
const wchar_t* system_path(const char* path, wchar_t (&buffer)[path_units])
{
    if (received_path != nullptr && path == received_path_utf8)
        return received_path[0] != L'\0' ? received_path : nullptr;
    if (path[0] == '\0')
        return nullptr;
    int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, buffer,
                                   static_cast<int>(path_units));
    return size > 0 ? buffer : nullptr;
}

void write_text(HANDLE output, bool console, std::size_t size)
{
    DWORD written = 0;
    if (!console) {
        WriteFile(output, text, static_cast<DWORD>(size), &written, nullptr);
        return;
    }
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(size),
                                    text_utf16, static_cast<int>(text_bytes));
    if (units > 0)
        WriteConsoleW(output, text_utf16, static_cast<DWORD>(units), &written, nullptr);
}

} // namespace

HostRules host_rules() { return {Charset::utf8, PathStyle::dos, true, true}; }

CalendarDate today()
{
    SYSTEMTIME local;
    GetLocalTime(&local);
    return {static_cast<std::int16_t>(local.wYear), static_cast<std::uint8_t>(local.wDay),
            static_cast<std::uint8_t>(local.wMonth)};
}

// Windows looks every name up by its whole path.
bool open_directory(const Entry& /*entry*/) { return true; }

bool can_open(const Entry& entry)
{
    const wchar_t* name = system_path(entry.path, new_name_utf16);
    if (name == nullptr)
        return false;
    // Backup semantics let a directory open too: it takes the name as well.
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return file != INVALID_HANDLE_VALUE; // released at exit
}

bool rename_no_replace(const Entry& from, const Entry& to)
{
    const wchar_t* old_name = system_path(from.path, old_name_utf16);
    const wchar_t* new_name = system_path(to.path, new_name_utf16);
    if (old_name == nullptr || new_name == nullptr)
        return false;
    // Without MOVEFILE_REPLACE_EXISTING an existing name makes it fail, and
    // without MOVEFILE_COPY_ALLOWED it stays on its volume.
    return MoveFileExW(old_name, new_name, 0) != 0;
}

// A console, which a terminal that Wine runs in stands behind as well. It
// shows Unicode: names are written to it as UTF-16.
Output standard_output()
{
    DWORD mode = 0;
    return {GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0, Charset::utf8};
}

void write_out(const std::string_view* pieces, std::size_t count)
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        return;
    // A console gets UTF-16 so that any name shows.
    DWORD mode = 0;
    const bool console = GetConsoleMode(output, &mode) != 0;
    // Lines end in CR LF. The line fits text; were it longer, it would go
    // out in parts.
    std::size_t size = 0;
    for (std::size_t i = 0; i < count; ++i) {
        for (char c : pieces[i]) {
            if (size + 2 > sizeof text) {
                write_text(output, console, size);
                size = 0;
            }
            if (c == '\n')
                text[size++] = '\r';
            text[size++] = c;
        }
    }
    write_text(output, console, size);
}

} // namespace merivast::sys

int wmain(int argc, wchar_t** argv)
{
    using namespace merivast::sys;
    static char new_path[path_bytes]; // the longest path, in UTF-8
    std::size_t room = sizeof new_path;
    if (argc >= 2) {
        received_path = argv[1];
        if (!receive_utf8(argv[1], WC_ERR_INVALID_CHARS)) {
            // Not valid UTF-16: the line shows it with U+FFFD, and with no
            // room for a new name the run refuses it before any probe.
            receive_utf8(argv[1], 0);
            room = 0;
        }
    }
    const char* utf8_argv[] = {"merivast", received_path_utf8, nullptr};
    return merivast::run(argc >= 2 ? 2 : 1, utf8_argv, {new_path, room});
}
