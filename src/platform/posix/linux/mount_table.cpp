// SPDX-License-Identifier: MIT
// A reader of the mount table (/proc/self/mountinfo), by the read system
// call itself: one import fewer for the loader on every run.
#include "platform/posix/linux/mount_table.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace merivast::sys::fallback {
namespace {

// Writes MAJOR:MINOR, as the mount table names a device.
ShortText device_text(dev_t device)
{
    ShortText text{{}, 0};
    const unsigned int numbers[2] = {major(device), minor(device)};
    for (unsigned int number : numbers) {
        char digits[10];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        if (text.size != 0)
            text.bytes[text.size++] = ':';
        while (count > 0)
            text.bytes[text.size++] = digits[--count];
    }
    text.bytes[text.size] = '\0';
    return text;
}

// One line of the mount table, read a field at a time: the third field is
// the device, MAJOR:MINOR; the type is the field after the lone "-" that
// ends the optional fields.
struct MountLine {
    int field;
    bool same_device;
    int type_field;
    ShortText text;
};

// Ends the field that `line` holds; keeps the type of `device`'s line.
void end_field(MountLine* line, const ShortText& device, ShortText* type)
{
    if (line->field == 2)
        line->same_device = same_text(line->text, device.bytes);
    else if (line->field == line->type_field && line->same_device)
        *type = line->text;
    else if (line->field >= 6 && line->type_field == 0 && same_text(line->text, "-"))
        line->type_field = line->field + 1;
    ++line->field;
    line->text.size = 0;
}

} // namespace

bool same_text(const ShortText& text, const char* wanted)
{
    std::size_t at = 0;
    while (at < text.size && wanted[at] == text.bytes[at])
        ++at;
    return at == text.size && wanted[at] == '\0';
}

ShortText mount_type(dev_t device)
{
    const ShortText wanted = device_text(device);
    ShortText type{{}, 0};
    const int table = openat(AT_FDCWD, "/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (table < 0)
        return type;
    MountLine line{0, false, 0, {{}, 0}};
    char chunk[4096];
    long got = 0;
    while (type.size == 0 && (got = syscall(SYS_read, table, chunk, sizeof chunk)) > 0) {
        for (long at = 0; at < got; ++at) {
            if (chunk[at] == ' ' || chunk[at] == '\n') {
                end_field(&line, wanted, &type);
                if (chunk[at] == '\n')
                    line = {0, false, 0, {{}, 0}};
            } else if (line.text.size < sizeof line.text.bytes) {
                line.text.bytes[line.text.size++] = chunk[at];
            }
        }
    }
    static_cast<void>(close(table));
    return type;
}

} // namespace merivast::sys::fallback
