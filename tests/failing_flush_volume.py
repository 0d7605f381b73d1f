#!/usr/bin/python3 -I
"""A volume whose disk fails every flush, as a failing drive or a share whose
server has gone away does: a FUSE file system that passes every call through
to a folder, except that fsync answers EIO. Writes and closes succeed, so
only a writer that flushes learns that its data never reached the disk.
Runs in the foreground until the mount point is unmounted.

    failing_flush_volume.py FOLDER MOUNT_POINT
"""
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class FailingFlushVolume(Operations):
    def __init__(self, folder):
        self.folder = folder

    def __call__(self, op, path, *args):
        try:
            return super().__call__(op, self.folder + path, *args)
        except OSError as error:
            raise FuseOSError(error.errno) from None

    def getattr(self, path, fh=None):
        st = os.lstat(path)
        return {key: getattr(st, key) for key in (
            'st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_size', 'st_atime', 'st_mtime', 'st_ctime')}

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(path)

    def statfs(self, path):
        st = os.statvfs(path)
        return {key: getattr(st, key) for key in (
            'f_bsize', 'f_frsize', 'f_blocks', 'f_bfree', 'f_bavail', 'f_files', 'f_ffree', 'f_namemax')}

    def access(self, path, mode):
        if not os.access(path, mode):
            raise FuseOSError(errno.EACCES)

    def create(self, path, mode, fi=None):
        return os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def open(self, path, flags):
        return os.open(path, flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(path, length)

    def release(self, path, fh):
        os.close(fh)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        raise FuseOSError(errno.EIO)

    def rename(self, old, new):
        os.rename(old, self.folder + new)

    def unlink(self, path):
        os.unlink(path)

    def mkdir(self, path, mode):
        os.mkdir(path, mode)

    def rmdir(self, path):
        os.rmdir(path)

    def chmod(self, path, mode):
        os.chmod(path, mode)

    def utimens(self, path, times=None):
        os.utime(path, times)


if __name__ == '__main__':
    FUSE(FailingFlushVolume(sys.argv[1]), sys.argv[2], foreground=True, nothreads=True)
