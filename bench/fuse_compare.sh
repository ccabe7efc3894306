#!/usr/bin/env bash
# Times the renaming of a camera's folder on FUSE file systems: photonym, a
# floor of bare system calls, and the Exif tools that rename (exiv2 mv and
# jhead -n, as bench/compare.sh runs them).
#
#   bench/fuse_compare.sh [N [ROUNDS]]     (defaults: 1000 photos, 3 rounds; as root)
#
# The photos are camera-like (a real camera file with its own capture date)
# and lie in DCIM/100CANON as a camera writes them: IMG_0001.JPG, ... with
# 8.3 names, in that order. Each file system is made once; then for each
# round and each command, interleaved, a fresh copy of it is mounted afresh,
# the command renames the photos, and the copy is unmounted. The floor is the
# least a program does that checks the new name is free where there is no
# no-replace rename: open, read 4 KiB, close, lstat of the new name, rename().
# For each command it prints the median, least and most seconds, the median
# ratio to the floor within a round, and the system calls per photo (strace
# -c -f of one more run); on slowfs also the requests per photo; then
# photonym's ratios to the floor, to exiv2 mv and to jhead -n.
#
# Settings, from the environment:
#   FILESYSTEMS     the file systems, from: fat32 (FAT32 through fusefat -o rw+),
#                   exfat (exFAT through exfat-fuse), slowfs (slowfs over a
#                   folder in TMPDIR, waiting SLOWFS_DELAY ms before each answer,
#                   default 1); default "fat32 exfat"
#   PHOTONYM        the photonym binary (default: the build's)
#   PHOTONYM_OTHER  another photonym binary to time beside it
#   PHOTO_SIZE      bytes a photo, zeros after the camera file (default: the
#                   camera file alone)
#   PEERS           which of jhead,exiv2 to run (default both; none for none)
#   STRACE=0        leaves the system-call counts out
#   PHOTONYM_BUILD  the build to take floor, slowfs and run_measured from
#                   (default build/default)
# Needs fusefat, exfat-fuse, exfatprogs, dosfstools, mtools (and strace,
# exiv2, jhead), the default build and python3. Every mount and loop device
# it makes is released when it ends, also when it is interrupted.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exec "$top/bench/run_released.sh" fuse-compare "$top/bench/fuse_compare.py" "${1:-1000}" "${2:-3}"
