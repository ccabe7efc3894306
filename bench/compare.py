"""The body of bench/compare.sh, which says what it measures; started by it
as: compare.py TOP BUILD WORK N ROUNDS."""
import os
import shutil
import subprocess
import sys

import benchkit

top, build, work, n, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
SIZE = 3 * 1024 * 1024
CAMERA = benchkit.camera_file(top, build)
cold = os.environ.get("COLD", "0") not in ("", "0")
where = os.environ.get("FILESYSTEM", "tmpdir")
delay = os.environ.get("SLOWFS_DELAY", "1")

measure = os.path.join(build, "run_measured")
photonym = os.path.join(build, "photonym")
undo = os.path.join(build, "photonym-undo")
floor = os.path.join(build, "floor")
slowfs = os.path.join(build, "slowfs")
have = lambda tool: shutil.which(tool) is not None
fmt = "%Y-%m-%d_%H%M"
names = ["IMG_%05d.JPG" % k for k in range(n)]

READ_FLOOR = "floor (open, read 300000, close)"
HEADER_FLOOR = "header floor (open, read 4096, close)"
PARALLEL_16 = "parallel read floor (header floor, 16 threads)"
PARALLEL_64 = "parallel read floor (header floor, 64 threads)"
RENAME_FLOOR = "rename floor (header floor + renameat2)"
LSTAT_RENAME_FLOOR = "lstat+rename floor (header floor + lstat + rename)"
# photonym-undo of the record of a photonym run over fresh copies, which that
# run renamed first: the photos are given their names back.
# The photonym of each undo.
UNDOES = {"photonym-undo": photonym}


mounted = []  # the slowfs mount, stopped before the rest is released


def prepare_place():
    """Where the photos are made and where the commands find them. The ext4
    image has room for the photos and one set of fresh copies: their data,
    the extents of the holes, and the inodes."""
    return benchkit.prepare_place(where, work, max(1 << 30, 2 * n * 64 * 1024), slowfs, delay, mounted)


def describe_place():
    on = {"tmpdir": "in %s" % os.path.dirname(os.path.realpath(work)),
          "ext4": "on ext4 on a loop device",
          "slowfs": "on slowfs (%s ms a request) over ext4 on a loop device" % delay}[where]
    return "files %s, %s cache" % (on, "cold" if cold else "warm")


def has_no_replace_rename(made, ran):
    """Whether renameat2(RENAME_NOREPLACE) works where the commands run."""
    benchkit.write_photos(os.path.join(made, "probe"), ["probe.jpg"], CAMERA, 0)
    benchkit.run(measure, [floor, "rename", "probe.jpg"], os.path.join(ran, "probe"))
    works = os.path.exists(os.path.join(made, "probe", "renamed-00000000002.jpg"))
    shutil.rmtree(os.path.join(made, "probe"))
    return works


def command_list(renameat2):
    """(name, whether it renames (and so needs fresh copies), argv for the names)."""
    commands = [
        (READ_FLOOR, False, lambda names: [floor, "read", "300000"] + names),
        (HEADER_FLOOR, False, lambda names: [floor, "read", "4096"] + names),
        (PARALLEL_16, False, lambda names: [floor, "parallel", "16", "4096"] + names),
        (PARALLEL_64, False, lambda names: [floor, "parallel", "64", "4096"] + names),
        ("photonym -p", False, lambda names: [photonym, "-p"] + names),
    ]
    if renameat2:
        commands += [(RENAME_FLOOR, True, lambda names: [floor, "rename"] + names)]
    commands += [
        (LSTAT_RENAME_FLOOR, True, lambda names: [floor, "lstat-rename"] + names),
        ("photonym", True, lambda names: [photonym] + names),
    ]
    if os.path.exists(undo):
        commands += [("photonym-undo", True, lambda names: [undo, "../record.log"])]
    other = os.environ.get("PHOTONYM_OTHER")
    if other:
        commands += [("other photonym -p", False, lambda names: [other, "-p"] + names),
                     ("other photonym", True, lambda names: [other] + names)]
    other_undo = os.environ.get("PHOTONYM_OTHER_UNDO")
    if other and other_undo:
        UNDOES["other photonym-undo"] = other
        commands += [("other photonym-undo", True, lambda names: [other_undo, "../record.log"])]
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
    return commands


def warm(folder, these=None):
    benchkit.run(measure, [floor, "read", "300000"] + (these or names), folder)


def rename_for_the_undo(renamer, made, ran, folder):
    """Renames the fresh copies with `renamer`, keeping its record beside the
    folder, where the undo finds it as ../record.log."""
    with open(os.path.join(made, folder, "..", "record.log"), "wb") as record:
        subprocess.run([renamer] + names, cwd=os.path.join(ran, folder), stdin=subprocess.DEVNULL, stdout=record,
                       check=True)
    os.sync()
    return sorted(os.listdir(os.path.join(made, folder)))


def measure_rounds(made, ran, commands):
    results = {name: [] for name, _, _ in commands}
    for r in range(rounds):
        if not cold:
            warm(os.path.join(ran, "photos"))
        floor_seconds = None
        for index, (name, renames, argv) in enumerate(commands):
            folder = "photos"
            if renames:
                # Fresh copies, written out and (warm) read once, so that the
                # renaming commands too find no pending writes and the cache
                # as the other commands find it. Each in a folder of its own
                # name: a FUSE mount may still know the name of one removed.
                folder = "fresh-%d-%d" % (r, index)
                shutil.rmtree(os.path.join(made, folder), ignore_errors=True)
                benchkit.write_photos(os.path.join(made, folder), names, CAMERA, SIZE)
                os.sync()
                present = names
                if name in UNDOES:
                    present = rename_for_the_undo(UNDOES[name], made, ran, folder)
                if not cold:
                    warm(os.path.join(ran, folder), present)
            if cold:
                # Nothing cached but the program: only the photos are cold.
                benchkit.drop_caches()
                benchkit.warm_program(argv(names)[0])
            seconds, rss, read = benchkit.run(measure, argv(names), os.path.join(ran, folder))
            if floor_seconds is None:
                floor_seconds = seconds
            results[name].append((seconds, seconds / floor_seconds, rss, read / n))
            if renames:
                shutil.rmtree(os.path.join(made, folder))
    return results


def print_results(results, commands, renameat2):
    median = benchkit.median
    print("%d files of %d bytes, %d rounds; load average %s" % (n, SIZE, rounds, open("/proc/loadavg").read().split()[0]))
    print(describe_place())
    print("| command | median s | × floor | peak RSS KiB | bytes read per file |")
    print("|---|---:|---:|---:|---:|")
    for name, _, _ in commands:
        rows = results[name]
        print("| %s | %.3f | %.3f | %d | %d |" % (
            name, median(x[0] for x in rows), median(x[1] for x in rows),
            max(x[2] for x in rows), median(x[3] for x in rows)))
    pairs = []
    for prefix in ("", "other ") if os.environ.get("PHOTONYM_OTHER") else ("",):
        pairs += [(prefix + "photonym -p", HEADER_FLOOR), (prefix + "photonym -p", PARALLEL_16),
                  (prefix + "photonym -p", PARALLEL_64)]
        if renameat2:
            pairs += [(prefix + "photonym", RENAME_FLOOR)]
        pairs += [(prefix + "photonym", LSTAT_RENAME_FLOOR)]
        if prefix + "photonym-undo" in results:
            pairs += [(prefix + "photonym-undo", prefix + "photonym")]
    if os.environ.get("PHOTONYM_OTHER"):
        # This build against the other one, round by round.
        pairs += [(name, "other " + name) for name in ("photonym -p", "photonym", "photonym-undo")
                  if "other " + name in results]
    for mine, base in pairs:
        ratios = [a[0] / b[0] for a, b in zip(results[mine], results[base])]
        print("%s / %s: %.3f (rounds: %s)" % (mine, base, median(ratios), " ".join("%.3f" % x for x in ratios)))


def main():
    benchkit.exit_on_signals()
    if cold:
        benchkit.need_root("COLD=1 (dropping the caches)")
    try:
        made, ran = prepare_place()
        benchkit.write_photos(os.path.join(made, "photos"), names, CAMERA, SIZE)
        os.sync()
        renameat2 = has_no_replace_rename(made, ran)
        commands = command_list(renameat2)
        print_results(measure_rounds(made, ran, commands), commands, renameat2)
    finally:
        for fs in mounted:
            fs.stop()
        benchkit.release(work, remove=False)


main()
