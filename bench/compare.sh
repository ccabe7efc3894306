#!/usr/bin/env bash
# Times photonym against floors made of bare system calls and against the Exif
# tools that are installed (exiftool, exiv2, jhead), doing the same job on N
# camera-like files: a real camera file with its Exif header (from the build's
# PHOTONYM_CORPUS_DIR, else an example photo), then a sparse hole up to 3 MB.
#
#   bench/compare.sh [N [ROUNDS]]      (defaults: 5000 files, 5 rounds)
#
# The commands run interleaved, once each per round. For each it prints the
# median time, the median ratio to the read floor of the same round, the peak
# RSS and the bytes read per file (rchar); then photonym's ratios to the
# floors of its own work, each the median over the rounds of the ratio within
# a round: -p to the header floor (open, read 4 KiB, close) and to the
# parallel read floors (the same reads by 16 and by 64 threads, which take the
# files in order), and renaming to the rename floor (the header floor and a
# renameat2 to a name as long as photonym's; left out where the file system
# has no no-replace rename) and to the lstat+rename floor (the header floor,
# an lstat of the new name and a rename()), and photonym-undo, which gives
# back the names of photos that photonym renamed just before (unmeasured),
# to photonym's renaming.
#
# Settings, from the environment:
#   COLD=1          (root) a cold cache: the caches are dropped before each
#                   command (echo 3 > /proc/sys/vm/drop_caches) and only the
#                   command's program and libraries read back in; else every
#                   photo is read once before the commands run
#   FILESYSTEM      where the files lie: tmpdir (the default: in TMPDIR, on
#                   whatever file system that is), ext4 (root: an ext4 image
#                   made in TMPDIR, on a loop device) or slowfs (root: slowfs
#                   mounted over such an ext4, waiting SLOWFS_DELAY ms, default
#                   1, before each answer)
#   PEERS           the other tools to run (default jhead,exiv2,exiftool;
#                   PEERS=none for none)
#   PHOTONYM_OTHER  another photonym binary to time beside this one; its
#                   ratios and this build's ratios to it, round by round,
#                   are printed too
#   PHOTONYM_OTHER_UNDO  and its photonym-undo
#   PHOTONYM_BUILD  the build to take photonym, floor, slowfs and run_measured
#                   from (default build/default)
# Every mount and loop device it makes is released when it ends, also when it
# is interrupted. Needs the default build (cmake --workflow --preset default)
# and python3.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exec "$top/bench/run_released.sh" compare "$top/bench/compare.py" "${1:-5000}" "${2:-5}"
