#!/usr/bin/env bash
# Times photonym-sidecars renaming N companions of N/3 photos (a RAW file, a
# sidecar of it and a sidecar of the photo's whole name each: IMG_00042.CR2,
# IMG_00042.CR2.xmp, IMG_00042.JPG.xmp), from the record of photonym's run
# that renamed the photos, against the rename floor of N files: N bare
# renameat2(RENAME_NOREPLACE) calls, in one folder, to names as long (where
# the file system has no no-replace rename, as FUSE has none, N bare lstat
# and rename() calls, as photonym renames there); and against
# bench/compare.sh's rename floor of as many files, which also opens each,
# reads its first 4 KiB and closes it before the rename.
#
#   bench/sidecars_compare.sh [N [ROUNDS]]      (defaults: 30000 files, 7 rounds)
#
# Each round makes the folder anew for each of the two (its files written
# and in the cache) and runs them in turn; the record of photonym-sidecars
# goes to a file beside the folder, and again to /dev/null (as
# bench/compare.sh sends photonym's). It prints the median time of each and
# the median, over the rounds, of the ratio within a round.
#
# Settings, from the environment:
#   FILESYSTEM      tmpdir (the default: in TMPDIR), ext4 (root: an ext4 image
#                   on a loop device) or slowfs (root: slowfs over such an
#                   ext4, waiting SLOWFS_DELAY ms, default 1, before each answer)
#   PHOTONYM_BUILD  the build to take photonym-sidecars, floor, slowfs and
#                   run_measured from (default build/default)
# Every mount and loop device it makes is released when it ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exec "$top/bench/run_released.sh" sidecars "$top/bench/sidecars_compare.py" "${1:-30000}" "${2:-7}"
