#!/usr/bin/env bash
# Times photonym against a bare read floor and against the Exif tools that are
# installed (exiftool, exiv2, jhead), doing the same job on N camera-like
# files: a real camera file with its Exif header (from the build's
# PHOTONYM_CORPUS_DIR, else an example photo), then a sparse hole up to 3 MB.
#
#   bench/compare.sh [N [ROUNDS]]      (defaults: 5000 files, 5 rounds)
#
# The commands run interleaved, once each per round, with a warm page cache.
# For each it prints the median time, the median ratio to the read floor of
# the same round, the peak RSS and the bytes read per file (rchar); then
# photonym's ratios to the floors of its own work: -p to the header floor
# (open, read 4 KiB, close) and renaming to the rename floor (the same and a
# renameat2 to a name as long as photonym's), each the median over the
# rounds of the ratio within a round. PEERS names
# the other tools to run (default jhead,exiv2,exiftool; PEERS=none for none),
# PHOTONYM_OTHER another photonym binary to time beside this one,
# and TMPDIR the file system the files are made on. Needs the default build (cmake --workflow --preset
# default) and python3.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exec python3 - "$top" "${PHOTONYM_BUILD:-$top/build/default}" "${1:-5000}" "${2:-5}" <<'PY'
import os, shutil, statistics, subprocess, sys, tempfile

top, build, n, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
SIZE = 3 * 1024 * 1024

def corpus_dir():
    """The build's PHOTONYM_CORPUS_DIR."""
    try:
        for line in open(os.path.join(build, "CMakeCache.txt")):
            if line.startswith("PHOTONYM_CORPUS_DIR:"):
                return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return ""

def camera_file():
    """A real camera file (from the corpus when it is there) and its date."""
    real = os.path.join(corpus_dir(), "exif-samples", "jpg", "Canon_40D.jpg")
    if os.path.exists(real):
        return open(real, "rb").read(), b"2008:05:30 15:56:01"
    return open(os.path.join(top, "examples", "IMG_0042.JPG"), "rb").read(), b"2013:05:12 14:22:33"

CAMERA, DATE = camera_file()

def make_photos(folder):
    """N camera-like files with distinct capture minutes, so that no two share a
    new name: the real file, then a sparse hole up to SIZE bytes."""
    os.makedirs(folder)
    names = []
    for k in range(n):
        day, minute = divmod(k, 24 * 60)
        stamp = b"2009:%02d:%02d %02d:%02d:00" % (1 + day // 28 % 12, 1 + day % 28, minute // 60, minute % 60)
        name = "IMG_%05d.JPG" % k
        with open(os.path.join(folder, name), "wb") as f:
            f.write(CAMERA.replace(DATE, stamp))
            f.truncate(SIZE)
        names.append(name)
    return names

measure = os.path.join(build, "run_measured")

def run(argv, cwd):
    """Runs argv in cwd; returns seconds, peak RSS in KiB and bytes read."""
    done = subprocess.run([measure] + argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    if done.returncode not in (0, 1):
        print("warning: %s exited with %d" % (argv[0], done.returncode), file=sys.stderr)
    seconds, rss, read = done.stderr.decode().split()[-3:]
    return float(seconds), int(rss), int(read)

photonym = os.path.join(build, "photonym")
floor = os.path.join(build, "floor")
have = lambda tool: shutil.which(tool) is not None
fmt = "%Y-%m-%d_%H%M"

# name, whether it renames (and so needs fresh copies), and its argv for the names
READ_FLOOR = "floor (open, read 300000, close)"
HEADER_FLOOR = "header floor (open, read 4096, close)"
RENAME_FLOOR = "rename floor (header floor + renameat2)"
commands = [
    (READ_FLOOR, False, lambda names: [floor, "read", "300000"] + names),
    (HEADER_FLOOR, False, lambda names: [floor, "read", "4096"] + names),
    ("photonym -p", False, lambda names: [photonym, "-p"] + names),
    (RENAME_FLOOR, True, lambda names: [floor, "rename"] + names),
    ("photonym", True, lambda names: [photonym] + names),
]
other = os.environ.get("PHOTONYM_OTHER")
if other:
    commands += [("other photonym -p", False, lambda names: [other, "-p"] + names),
                 ("other photonym", True, lambda names: [other] + names)]
peers = os.environ.get("PEERS", "jhead,exiv2,exiftool").split(",")
if "jhead" in peers and have("jhead"):
    commands += [("jhead -se", False, lambda names: ["jhead", "-se"] + names),
                 ("jhead -n", True, lambda names: ["jhead", "-q", "-n" + fmt] + names)]
if "exiv2" in peers and have("exiv2"):
    commands += [("exiv2 pr (date only)", False,
                  lambda names: ["exiv2", "-q", "-K", "Exif.Photo.DateTimeOriginal", "pr"] + names),
                 ("exiv2 mv", True, lambda names: ["exiv2", "-q", "-F", "-r", fmt, "mv"] + names)]
if "exiftool" in peers and have("exiftool"):
    commands += [("exiftool -testname", False,
                  lambda names: ["exiftool", "-q", "-q", "-TestName<DateTimeOriginal", "-d", fmt + ".%%e", "."]),
                 ("exiftool -filename", True,
                  lambda names: ["exiftool", "-q", "-q", "-FileName<DateTimeOriginal", "-d", fmt + ".%%e", "."])]

work = tempfile.mkdtemp(prefix="photonym-compare-")
try:
    names = make_photos(os.path.join(work, "photos"))
    os.sync()
    results = {name: [] for name, _, _ in commands}
    for r in range(rounds):
        run([floor, "read", "300000"] + names, os.path.join(work, "photos"))  # warm the cache
        floor_seconds = None
        for name, renames, argv in commands:
            folder = os.path.join(work, "photos")
            if renames:
                # Fresh copies, written out and read once, so that the renaming
                # commands too find a warm cache and no pending writes.
                folder = os.path.join(work, "fresh-%d" % r)
                shutil.rmtree(folder, ignore_errors=True)
                make_photos(folder)
                os.sync()
                run([floor, "read", "300000"] + names, folder)
            seconds, rss, read = run(argv(names), folder)
            if floor_seconds is None:
                floor_seconds = seconds
            results[name].append((seconds, seconds / floor_seconds, rss, read / n))
            if renames:
                shutil.rmtree(folder)
    print("%d files of %d bytes, %d rounds; load average %s" % (n, SIZE, rounds, open("/proc/loadavg").read().split()[0]))
    print("| command | median s | × floor | peak RSS KiB | bytes read per file |")
    print("|---|---:|---:|---:|---:|")
    for name, _, _ in commands:
        rows = results[name]
        print("| %s | %.3f | %.3f | %d | %d |" % (
            name, statistics.median(x[0] for x in rows), statistics.median(x[1] for x in rows),
            max(x[2] for x in rows), statistics.median(x[3] for x in rows)))
    pairs = [("photonym -p", HEADER_FLOOR), ("photonym", RENAME_FLOOR)]
    if other:
        pairs += [("other photonym -p", HEADER_FLOOR), ("other photonym", RENAME_FLOOR)]
    for mine, base in pairs:
        ratios = [a[0] / b[0] for a, b in zip(results[mine], results[base])]
        print("%s / %s: %.3f (rounds: %s)" % (mine, base, statistics.median(ratios),
                                             " ".join("%.3f" % x for x in ratios)))
finally:
    shutil.rmtree(work, ignore_errors=True)
PY
