// SPDX-License-Identifier: MIT
// The services on Windows. The core sees UTF-8; every system call gets
// UTF-16, and argument 1 reaches the rename exactly as it was received.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "command/driver.h"
#include "command/system.h"

namespace merivast::sys {
namespace {

const wchar_t* received_path = nullptr; // argument 1 as Windows gave it
std::string received_path_utf8;         // the same, as the core sees it

// With WC_ERR_INVALID_CHARS the conversion fails on a lone surrogate;
// without, that becomes U+FFFD.
std::string to_utf8(const wchar_t* text, DWORD flags)
{
    int size = WideCharToMultiByte(CP_UTF8, flags, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? static_cast<std::size_t>(size) : 1U, '\0');
    WideCharToMultiByte(CP_UTF8, flags, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(std::strlen(result.c_str()));
    return result;
}

// Empty when text is not valid UTF-8: such a name is never passed on altered.
std::wstring to_utf16(std::string_view text)
{
    if (text.empty())
        return {};
    int length = static_cast<int>(text.size());
    int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, result.data(), size);
    return result;
}

std::wstring system_path(const char* path)
{
    if (received_path != nullptr && path == received_path_utf8.c_str())
        return received_path;
    return to_utf16(path);
}

void write_console(HANDLE console, std::string_view text)
{
    std::wstring wide = to_utf16(text);
    DWORD written = 0;
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

void write_file(HANDLE file, std::string_view text)
{
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

} // namespace

HostRules host_rules() { return {Charset::utf8, PathStyle::dos, true}; }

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
    std::wstring wide = system_path(entry.path);
    if (wide.empty())
        return false;
    // Backup semantics let a directory open too: it takes the name as well.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return file != INVALID_HANDLE_VALUE; // released at exit
}

bool rename_no_replace(const Entry& from, const Entry& to)
{
    std::wstring old_name = system_path(from.path);
    std::wstring new_name = system_path(to.path);
    if (old_name.empty() || new_name.empty())
        return false;
    // Without MOVEFILE_REPLACE_EXISTING an existing name makes it fail, and
    // without MOVEFILE_COPY_ALLOWED it stays on its volume.
    return MoveFileExW(old_name.c_str(), new_name.c_str(), 0) != 0;
}

void write_out(const std::string_view* pieces, std::size_t count)
{
    // Lines end in CR LF; a console gets UTF-16 so that any name shows.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        for (char c : pieces[i]) {
            if (c == '\n')
                text += '\r';
            text += c;
        }
    }
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    if (GetConsoleMode(output, &mode))
        write_console(output, text);
    else
        write_file(output, text);
}

} // namespace merivast::sys

int wmain(int argc, wchar_t** argv)
{
    using namespace merivast::sys;
    // A long path holds up to 32,767 UTF-16 units, each at most three bytes of UTF-8.
    static char new_path[3 * 32768];
    std::size_t room = sizeof new_path;
    if (argc >= 2) {
        received_path = argv[1];
        received_path_utf8 = to_utf8(argv[1], WC_ERR_INVALID_CHARS);
        if (received_path_utf8.empty() && argv[1][0] != L'\0') {
            // Not valid UTF-16: the line shows it with U+FFFD, and with no
            // room for a new name the run refuses it before any probe.
            received_path_utf8 = to_utf8(argv[1], 0);
            room = 0;
        }
    }
    const char* utf8_argv[] = {"merivast", received_path_utf8.c_str(), nullptr};
    return merivast::run(argc >= 2 ? 2 : 1, utf8_argv, {new_path, room});
}
