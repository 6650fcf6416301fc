/* SPDX-License-Identifier: MIT */
/* launch PROGRAM [=X:DIR] TEXT: starts PROGRAM with the command line
   "PROGRAM" TEXT, where \uXXXX in TEXT stands for that one UTF-16 unit, so
   that a lone surrogate can be passed; exits with PROGRAM's status (3 when it
   cannot be started). =X:DIR first sets drive X:'s current directory to DIR
   for PROGRAM, as cmd keeps it, in the variable "=X:". */
#include <stddef.h>
#include <windows.h>

static int hex_digit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

/* The unit \uXXXX at text stands for, or -1. */
static long escaped_unit(const wchar_t* text)
{
    long unit = 0;
    if (text[0] != L'\\' || text[1] != L'u')
        return -1;
    for (int i = 2; i < 6; ++i) {
        int digit = hex_digit(text[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

int wmain(int argc, wchar_t** argv)
{
    static wchar_t line[40000];
    const size_t room = sizeof line / sizeof line[0] - 2;
    size_t length = 0;
    if (argc == 4 && argv[2][0] == L'=') {
        wchar_t name[4] = {L'=', argv[2][1], L':', L'\0'};
        if (!SetEnvironmentVariableW(name, argv[2] + 3))
            return 3;
    } else if (argc != 3) {
        return 3;
    }
    const wchar_t* program = argv[1];
    const wchar_t* text = argv[argc - 1];

    line[length++] = L'"';
    for (const wchar_t* p = program; *p != L'\0' && length < room; ++p)
        line[length++] = *p;
    line[length++] = L'"';
    line[length++] = L' ';
    for (const wchar_t* p = text; *p != L'\0' && length < room; ++p) {
        long unit = escaped_unit(p);
        if (unit >= 0) {
            line[length++] = (wchar_t)unit;
            p += 5;
        } else {
            line[length++] = *p;
        }
    }
    if (length >= room)
        return 3;
    line[length] = L'\0';

    STARTUPINFOW startup = {0};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child;
    if (!CreateProcessW(program, line, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &child))
        return 3;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 3;
    if (!GetExitCodeProcess(child.hProcess, &status))
        status = 3;
    return (int)status;
}
