#!/usr/bin/python3 -I
"""A volume whose disk fails every flush, as a failing drive or a share whose
server has gone does: a FUSE file system over FOLDER whose calls all pass
through, but fsync answers EIO. Runs until MOUNT_POINT is unmounted.
    failing_flush_volume.py FOLDER MOUNT_POINT"""
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations

STAT = ('st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_size', 'st_atime', 'st_mtime', 'st_ctime')
STATVFS = ('f_bsize', 'f_frsize', 'f_blocks', 'f_bfree', 'f_bavail', 'f_files', 'f_ffree', 'f_namemax')


class FailingFlushVolume(Operations):
    def __call__(self, op, path, *args):
        try:
            return super().__call__(op, sys.argv[1] + path, *args)
        except OSError as error:
            raise FuseOSError(error.errno) from None

    getattr = lambda self, path, fh=None: {key: getattr(os.lstat(path), key) for key in STAT}
    statfs = lambda self, path: {key: getattr(os.statvfs(path), key) for key in STATVFS}
    readdir = lambda self, path, fh: ['.', '..'] + os.listdir(path)
    create = lambda self, path, mode, fi=None: os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)
    open = lambda self, path, flags: os.open(path, flags)
    read = lambda self, path, size, offset, fh: os.pread(fh, size, offset)
    write = lambda self, path, data, offset, fh: os.pwrite(fh, data, offset)
    truncate = lambda self, path, length, fh=None: os.truncate(path, length)
    release = lambda self, path, fh: os.close(fh)
    unlink = lambda self, path: os.unlink(path)
    mkdir = lambda self, path, mode: os.mkdir(path, mode)
    rename = lambda self, old, new: os.rename(old, sys.argv[1] + new)

    def fsync(self, path, datasync, fh):
        raise FuseOSError(errno.EIO)


FUSE(FailingFlushVolume(), sys.argv[2], foreground=True, nothreads=True)
