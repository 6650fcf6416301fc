/* SPDX-License-Identifier: MIT */
/* hold SHARE FILE PROGRAM ARG: opens FILE for appending, shared as the
   letters of SHARE say (r read, w write, d delete; - none), runs PROGRAM ARG
   while it is open, then appends "later" through that handle, as a program
   that keeps its log open would; exits with PROGRAM's status (3 when FILE
   cannot be opened or PROGRAM started). */
#include <process.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 5)
        return 3;
    DWORD share = 0;
    if (strchr(argv[1], 'r'))
        share |= FILE_SHARE_READ;
    if (strchr(argv[1], 'w'))
        share |= FILE_SHARE_WRITE;
    if (strchr(argv[1], 'd'))
        share |= FILE_SHARE_DELETE;
    HANDLE log = CreateFileA(argv[2], FILE_APPEND_DATA, share, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (log == INVALID_HANDLE_VALUE)
        return 3;
    intptr_t status = _spawnl(_P_WAIT, argv[3], argv[3], argv[4], NULL);
    DWORD written;
    if (status < 0 || !WriteFile(log, "later", 5, &written, NULL) || written != 5)
        status = 3;
    CloseHandle(log);
    return (int)status;
}
