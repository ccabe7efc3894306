"""The body of bench/sidecars_compare.sh, which says what it measures;
started by it as: sidecars_compare.py TOP BUILD WORK N ROUNDS."""
import os
import shutil
import sys

import benchkit

top, build, work, n, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
where = os.environ.get("FILESYSTEM", "tmpdir")
delay = os.environ.get("SLOWFS_DELAY", "1")

measure = os.path.join(build, "run_measured")
sidecars = os.path.join(build, "photonym-sidecars")
floor = os.path.join(build, "floor")
slowfs = os.path.join(build, "slowfs")

photos = n // 3
ENDINGS = [".CR2", ".CR2.xmp", ".JPG.xmp"]
FLOOR = "rename floor (%d bare renameat2)" % (photos * len(ENDINGS))
LSTAT_FLOOR = "rename floor (%d bare lstat + rename: no renameat2 there)" % (photos * len(ENDINGS))
# bench/compare.sh's rename floor of as many files, which reads each first.
READ_FLOOR = "photo rename floor (%d x open, read 4 KiB, close, renameat2)" % (photos * len(ENDINGS))
READ_LSTAT_FLOOR = "photo rename floor (%d x open, read 4 KiB, close, lstat, rename)" % (photos * len(ENDINGS))
SIDECARS = "photonym-sidecars (%d companions of %d photos), record to a file" % (photos * len(ENDINGS), photos)
SIDECARS_NULL = "photonym-sidecars, record to /dev/null"
mounted = []


def prepare_place():
    """Where the files are made and where the commands find them."""
    return benchkit.prepare_place(where, work, max(1 << 30, n * 16 * 1024), slowfs, delay, mounted)


def has_no_replace_rename(made, ran):
    """Whether renameat2(RENAME_NOREPLACE) works where the commands run (not
    on FUSE: photonym's rename falls back to a look and rename() there)."""
    os.makedirs(os.path.join(made, "probe"))
    open(os.path.join(made, "probe", "probe"), "wb").close()
    benchkit.run(measure, [floor, "bare-rename", "probe"], os.path.join(ran, "probe"))
    works = os.path.exists(os.path.join(made, "probe", "renamed-00000000002.jpg"))
    shutil.rmtree(os.path.join(made, "probe"))
    return works


def companions():
    return ["IMG_%05d%s" % (k, ending) for k in range(photos) for ending in ENDINGS]


def make_shoot(folder):
    """The photos at their new names, their companions at the old stems, and
    the record of the photonym run that renamed the photos, beside the folder."""
    os.makedirs(folder)
    record = []
    for k in range(photos):
        new = "2013-05-12_1422-%05d.jpg" % k
        with open(os.path.join(folder, new), "wb") as f:
            f.write(b"photo")
        record.append("IMG_%05d.JPG-> %s\n" % (k, new))
    for name in companions():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"companion")
    with open(os.path.join(folder, "..", os.path.basename(folder) + ".log"), "w") as f:
        f.writelines(record)
    os.sync()


def main():
    benchkit.exit_on_signals()
    try:
        made, ran = prepare_place()
        renameat2 = has_no_replace_rename(made, ran)
        floor_name = FLOOR if renameat2 else LSTAT_FLOOR
        read_floor_name = READ_FLOOR if renameat2 else READ_LSTAT_FLOOR
        results = {floor_name: [], read_floor_name: [], SIDECARS: [], SIDECARS_NULL: []}
        for r in range(rounds):
            for index, name in enumerate(results):
                folder = "round-%d-%d" % (r, index)
                make_shoot(os.path.join(made, folder))
                cwd = os.path.join(ran, folder)
                if name == floor_name:
                    argv = [floor, "bare-rename" if renameat2 else "bare-lstat-rename"] + companions()
                elif name == read_floor_name:
                    argv = [floor, "rename" if renameat2 else "lstat-rename"] + companions()
                else:
                    argv = [sidecars, "../%s.log" % folder]
                log = os.path.join(work, "%s.out" % folder) if name == SIDECARS else None
                seconds, _, _ = benchkit.run(measure, argv, cwd, log)
                results[name].append(seconds)
                if name == SIDECARS:
                    with open(log) as f:
                        renamed = sum(1 for line in f if "-> " in line)
                    if renamed != photos * len(ENDINGS):
                        sys.exit("photonym-sidecars renamed %d of %d" % (renamed, photos * len(ENDINGS)))
                shutil.rmtree(os.path.join(made, folder))
        median = benchkit.median
        on = {"tmpdir": "in %s" % os.path.dirname(os.path.realpath(work)), "ext4": "on ext4 on a loop device",
              "slowfs": "on slowfs (%s ms a request) over ext4 on a loop device" % delay}[where]
        print("%d rounds, files %s, warm cache; load average %s" % (rounds, on, open("/proc/loadavg").read().split()[0]))
        for name, seconds in results.items():
            print("| %s | %.3f |" % (name, median(seconds)))
        for name in (SIDECARS, SIDECARS_NULL):
            for floor_of, label in ((floor_name, "rename floor"), (read_floor_name, "photo rename floor")):
                ratios = [a / b for a, b in zip(results[name], results[floor_of])]
                print("%s / %s: %.3f (rounds: %s)" % (name, label, median(ratios), " ".join("%.3f" % x for x in ratios)))
    finally:
        for fs in mounted:
            fs.stop()
        benchkit.release(work, remove=False)


main()
