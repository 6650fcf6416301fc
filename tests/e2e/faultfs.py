#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A FUSE file system that passes through to a directory and misbehaves on
# request, as served file systems do. Usage:
#   faultfs.py BACKING MOUNTPOINT CONTROL LOG [use_ino] [one_mode] [subtype=NAME] [negative=SECONDS]
# CONTROL is read at each link, unlink, rename, listing and statfs; each of its lines switches a
# fault on:
#   unlink-eio              an unlink is carried out, then answered EIO
#   unlink-refuse           every unlink is refused (EPERM)
#   unlink-enoent-undone    every unlink is answered ENOENT, and not carried out
#   unlink-refuse-first     the first unlink is refused, the others are done
#   swap-on-unlink N S D    an unlink of N first moves S onto D in the
#                           backing directory, then is refused (EPERM)
#   link-refuse             every link is refused (EPERM)
#   link-eio                a link is made, then answered EIO
#   link-enoent             every link is answered ENOENT, as archivemount does
#   rename-after ERRNO      a rename is carried out, then answered ERRNO (EIO, ENOMEM, ...)
#   rename-undone           every rename is answered 0, and not carried out
#   unlink-undone           every unlink is answered 0, and not carried out
#   new-at-old-name         right after a rename or an unlink carried out, a new
#                           empty file is made at the old name, as a logger does
#   readdir-delay SECONDS   every listing is answered after that long, as a slow server's
#   readdir-endless         every read of a listing gives more entries, without end
#   readdir-endless-after-change
#                           so once a rename or an unlink has been carried out
#   readdir-dots-endless    every read of a listing gives . and .. again, without end
#   statfs-eio              every statfs is answered EIO
# LOG gets one line per link, unlink and rename: the call, its names and its answer.
# With use_ino the backing file's inode number is shown; without it, the
# kernel shows a number of each name's own (so two links of one file differ).
# With one_mode every entry shows mode 0777 and owner root, as exfat-fuse shows them.
# With subtype=NAME the mount table gives its type as fuse.NAME. With
# negative=SECONDS the kernel keeps a missing name's absence that long.
import errno
import os
import sys
import time

import fusepy


class FaultFs(fusepy.Operations):
    use_ns = True

    def __init__(self, backing, control, log, one_mode=False):
        self.one_mode = one_mode
        self.backing = backing
        self.control = control
        self.log_path = log
        self.unlinks = 0
        self.changed = False
        self.seen = None

    def path(self, name):
        return os.path.join(self.backing, name.lstrip('/'))

    def faults(self):
        try:
            with open(self.control, encoding='utf-8') as control:
                text = control.read()
        except FileNotFoundError:
            text = ''
        if text != self.seen:  # a new setting starts the counts again
            self.seen, self.unlinks, self.changed = text, 0, False
        return [line.split() for line in text.splitlines() if line.strip()]

    def log(self, *words):
        with open(self.log_path, 'a', encoding='utf-8') as log:
            log.write(' '.join(words) + '\n')

    def getattr(self, path, fh=None):
        status = os.lstat(self.path(path))
        keys = ('st_mode', 'st_ino', 'st_nlink', 'st_uid', 'st_gid', 'st_size',
                'st_atime_ns', 'st_mtime_ns', 'st_ctime_ns')
        attributes = {key: getattr(status, key) for key in keys}
        for key in ('st_atime', 'st_mtime', 'st_ctime'):
            attributes[key] = attributes.pop(key + '_ns')
        if self.one_mode:
            attributes.update(st_mode=(status.st_mode & ~0o7777) | 0o777, st_uid=0, st_gid=0)
        return attributes

    def access(self, path, mode):
        if not os.access(self.path(path), mode):
            raise fusepy.FuseOSError(errno.EACCES)

    def readdir(self, path, fh):
        faults = self.faults()
        for fault in faults:
            if fault[0] == 'readdir-delay' and len(fault) == 2:
                time.sleep(float(fault[1]))
        if ['readdir-endless'] in faults or (['readdir-endless-after-change'] in faults and self.changed):
            return self.endless()
        if ['readdir-dots-endless'] in faults:
            return self.endless(('.', '..'))
        return ['.', '..'] + os.listdir(self.path(path))

    @staticmethod
    def endless(names=None):
        # Each entry with an offset of its own: every read gets a bufferful,
        # and the next read starts the listing again.
        number = 0
        while True:
            number += 1
            yield names[number % 2] if names else 'entry%d' % number, None, number

    def readlink(self, path):
        return os.readlink(self.path(path))

    def statfs(self, path):
        if ['statfs-eio'] in self.faults():
            raise fusepy.FuseOSError(errno.EIO)
        status = os.statvfs(self.path(path))
        keys = ('f_bavail', 'f_bfree', 'f_blocks', 'f_bsize', 'f_favail', 'f_ffree',
                'f_files', 'f_flag', 'f_frsize', 'f_namemax')
        return {key: getattr(status, key) for key in keys}

    def chmod(self, path, mode):
        os.chmod(self.path(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self.path(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self.path(path), ns=times, follow_symlinks=False)

    def mkdir(self, path, mode):
        os.mkdir(self.path(path), mode)

    def rmdir(self, path):
        os.rmdir(self.path(path))

    def symlink(self, target, source):
        os.symlink(source, self.path(target))

    def mknod(self, path, mode, dev):
        os.mknod(self.path(path), mode, dev)

    def rename(self, old, new):
        if ['rename-undone'] in self.faults():
            return self.answer('rename', old, new, 0)
        try:
            os.rename(self.path(old), self.path(new))
        except OSError as error:
            self.log('rename', old, new, errno.errorcode[error.errno])
            raise fusepy.FuseOSError(error.errno)
        self.changed_at(old)
        after = [fault[1] for fault in self.faults() if fault[0] == 'rename-after' and len(fault) == 2]
        return self.answer('rename', old, new, getattr(errno, after[0]) if after else 0)

    def changed_at(self, old):
        # A name moved or removed in the backing directory.
        self.changed = True
        if ['new-at-old-name'] in self.faults():
            with open(self.path(old), 'x', encoding='utf-8'):
                pass

    def link(self, target, source):
        faults = self.faults()
        if ['link-refuse'] in faults:
            return self.answer('link', source, target, errno.EPERM)
        if ['link-enoent'] in faults:
            return self.answer('link', source, target, errno.ENOENT)
        try:
            os.link(self.path(source), self.path(target))
        except OSError as error:
            return self.answer('link', source, target, error.errno)
        return self.answer('link', source, target, errno.EIO if ['link-eio'] in faults else 0)

    def unlink(self, path):
        faults = self.faults()
        self.unlinks += 1
        for fault in faults:
            if fault[0] == 'swap-on-unlink' and len(fault) == 4 and fault[1] == path.lstrip('/'):
                os.rename(self.path(fault[2]), self.path(fault[3]))
                return self.answer('unlink', path, errno.EPERM)
        if ['unlink-enoent-undone'] in faults:
            return self.answer('unlink', path, errno.ENOENT)
        if ['unlink-undone'] in faults:
            return self.answer('unlink', path, 0)
        if ['unlink-refuse'] in faults or (['unlink-refuse-first'] in faults and self.unlinks == 1):
            return self.answer('unlink', path, errno.EPERM)
        try:
            os.unlink(self.path(path))
        except OSError as error:
            return self.answer('unlink', path, error.errno)
        self.changed_at(path)
        return self.answer('unlink', path, errno.EIO if ['unlink-eio'] in faults else 0)

    def answer(self, call, *names_and_error):
        *names, error = names_and_error
        self.log(call, *names, errno.errorcode[error] if error else '0')
        if error:
            raise fusepy.FuseOSError(error)
        return 0

    def open(self, path, flags):
        return os.open(self.path(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self.path(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self.path(path), length)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)

    def fsync(self, path, datasync, fh):
        os.fsync(fh)


def main():
    backing, mountpoint, control, log = sys.argv[1:5]
    options = {'use_ino': 'use_ino' in sys.argv[5:]}
    for option in sys.argv[5:]:
        if option.startswith('subtype='):
            options['subtype'] = option.split('=', 1)[1]
        if option.startswith('negative='):
            options['negative_timeout'] = option.split('=', 1)[1]
    fusepy.FUSE(FaultFs(os.path.realpath(backing), control, log, 'one_mode' in sys.argv[5:]), mountpoint,
                foreground=True,
                nothreads=True, allow_other=True, default_permissions=True, **options)


if __name__ == '__main__':
    main()
