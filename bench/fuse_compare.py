"""The body of bench/fuse_compare.sh, which says what it measures; started by
it as: fuse_compare.py TOP BUILD WORK N ROUNDS."""
import os
import re
import shutil
import subprocess
import sys

import benchkit

top, build, work, n, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
CAMERA = benchkit.camera_file(top, build)
SIZE = int(os.environ.get("PHOTO_SIZE", "0"))
delay = os.environ.get("SLOWFS_DELAY", "1")
measure = os.path.join(build, "run_measured")
floor = os.path.join(build, "floor")
slowfs = os.path.join(build, "slowfs")
photonym = os.environ.get("PHOTONYM", os.path.join(build, "photonym"))
other = os.environ.get("PHOTONYM_OTHER")
fmt = "%Y-%m-%d_%H%M"
FOLDER = os.path.join("DCIM", "100CANON")
# As a camera numbers its photos: 8.3 names, in the order it wrote them.
names = ["IMG_%04d.JPG" % k for k in range(1, n + 1)]

FLOOR = "lstat+rename floor (open, read 4096, close, lstat, rename)"


def command_list():
    commands = [(FLOOR, [floor, "lstat-rename"]), ("photonym", [photonym])]
    if other:
        commands += [("other photonym", [other])]
    peers = os.environ.get("PEERS", "jhead,exiv2").split(",")
    if "exiv2" in peers and shutil.which("exiv2"):
        commands += [("exiv2 mv", ["exiv2", "-q", "-F", "-r", fmt, "mv"])]
    if "jhead" in peers and shutil.which("jhead"):
        commands += [("jhead -n", ["jhead", "-q", "-n" + fmt])]
    return commands


class Card:
    """A file system of one kind holding the photos in DCIM/100CANON: made
    once, then copied afresh and mounted afresh for each command."""

    def __init__(self, kind):
        self.kind = kind
        self.master = os.path.join(work, kind + ".master")
        self.copy = os.path.join(work, kind + ".copy")
        self.point = os.path.join(work, kind + ".mnt")
        os.makedirs(self.point)
        self.device = None
        self.slow = None
        photos = os.path.join(work, "photos")
        if not os.path.isdir(photos):
            # Written bytes, not holes: FAT and exFAT have none.
            benchkit.write_photos(photos, names, CAMERA, SIZE, sparse=False)
        getattr(self, "make_" + kind)(photos)

    def image_size(self):
        return max(1 << 30, 2 * n * max(SIZE, len(CAMERA[0]) + 65536))

    def make_fat32(self, photos):
        # mtools writes the names as a camera does: 8.3 entries alone, with no
        # long-name entries beside them.
        with open(self.master, "wb") as f:
            f.truncate(self.image_size())
        benchkit.quiet(["mkfs.vfat", "-F", "32", self.master])
        benchkit.quiet(["mmd", "-i", self.master, "::/DCIM", "::/DCIM/100CANON"])
        benchkit.quiet(["mcopy", "-i", self.master] + [os.path.join(photos, name) for name in names] +
                       ["::/DCIM/100CANON/"])

    def make_exfat(self, photos):
        with open(self.master, "wb") as f:
            f.truncate(self.image_size())
        benchkit.quiet(["mkfs.exfat", self.master])
        self.mount(self.master)
        try:
            folder = os.path.join(self.point, FOLDER)
            os.makedirs(folder)
            for name in names:
                shutil.copyfile(os.path.join(photos, name), os.path.join(folder, name))
        finally:
            self.unmount()

    def make_slowfs(self, photos):
        os.makedirs(os.path.join(self.master, "DCIM"))
        shutil.copytree(photos, os.path.join(self.master, FOLDER))

    def fresh_copy(self):
        if self.kind == "slowfs":
            shutil.copytree(self.master, self.copy, symlinks=True)
        else:
            benchkit.quiet(["cp", "--sparse=always", self.master, self.copy])
        os.sync()

    def remove_copy(self):
        if os.path.isdir(self.copy):
            shutil.rmtree(self.copy)
        else:
            os.remove(self.copy)

    def mount(self, image):
        if self.kind == "slowfs":
            self.slow = benchkit.SlowFs(slowfs, image, self.point, delay)
            return
        self.device = benchkit.attach_loop(image)
        # fusefat mounts read-only unless told rw+.
        argv = ["fusefat", "-o", "rw+"] if self.kind == "fat32" else ["mount.exfat-fuse"]
        benchkit.start_daemon(argv + [self.device, self.point], os.path.join(work, self.kind + ".log"))
        benchkit.wait_for_mount(self.point)

    def unmount(self):
        """Returns slowfs's request counts, if any."""
        counts = {}
        if self.slow is not None:
            counts = self.slow.stop()
            self.slow = None
        else:
            benchkit.unmount(self.point)
        if self.device is not None:
            benchkit.detach_loop(self.device)
            self.device = None
        return counts

    def run(self, argv, under=None):
        """Runs argv over the photos on a fresh mount of a fresh copy; returns
        the measurement (by run_measured, or by `under`), slowfs's request
        counts, and how many photos kept their old names."""
        self.fresh_copy()
        self.mount(self.copy)
        left = 0
        try:
            folder = os.path.join(self.point, FOLDER)
            result = (under or self.measured)(argv + names, folder)
            # On slowfs, counted from the backing folder, so that the count
            # adds no requests.
            if self.slow is None:
                left = photos_left(folder)
        finally:
            counts = self.unmount()
        if self.kind == "slowfs":
            left = photos_left(os.path.join(self.copy, FOLDER))
        self.remove_copy()
        return result, counts, left

    @staticmethod
    def measured(argv, folder):
        return benchkit.run(measure, argv, folder, log=os.path.join(work, "output.txt"))


def photos_left(folder):
    old = set(names)
    return sum(1 for name in os.listdir(folder) if name in old)


def system_calls(argv, folder):
    """strace -c -f of argv in folder: the calls by name."""
    out = os.path.join(work, "strace.txt")
    subprocess.run(["strace", "-c", "-f", "-o", out] + argv, cwd=folder, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    calls = {}
    for line in open(out):
        # % time, seconds, usecs/call, calls, [errors,] syscall
        fields = line.split()
        if len(fields) in (5, 6) and re.fullmatch(r"[0-9.]+", fields[0]) and fields[-1] != "total":
            calls[fields[-1]] = int(fields[3])
    return calls


def per_photo(counts, least=0.5):
    """The kinds that come at least `least` times a photo, as 'kind x.y'."""
    rows = sorted(counts.items(), key=lambda item: -item[1])
    return ", ".join("%s %.2g" % (kind, count / n) for kind, count in rows if count / n >= least and kind != "total")


LABELS = {"fat32": "FAT32 through fusefat", "exfat": "exFAT through exfat-fuse",
          "slowfs": "slowfs (%s ms a request) over a folder in %s" % (delay, os.path.dirname(os.path.realpath(work)))}


def compare(kind, commands):
    card = Card(kind)
    times = {name: [] for name, _ in commands}
    requests = {name: [] for name, _ in commands}
    for r in range(rounds):
        for name, argv in commands:
            (seconds, _, _), counts, left = card.run(argv)
            if left:
                print("warning: %s left %d of %d photos with their old names; it said:" % (name, left, n),
                      file=sys.stderr)
                said = [line for line in open(os.path.join(work, "output.txt"), errors="replace")
                        if "->" not in line]
                sys.stderr.writelines(said[:20])
            times[name].append(seconds)
            requests[name].append(counts)
    calls = {}
    if os.environ.get("STRACE", "1") != "0" and shutil.which("strace"):
        for name, argv in commands:
            calls[name] = card.run(argv, under=system_calls)[0]
    print_results(kind, commands, times, requests, calls)


def print_results(kind, commands, times, requests, calls):
    median = benchkit.median
    print("%s: %d photos of %d bytes in %s, %d rounds; load average %s" % (
        LABELS[kind], n, SIZE or len(CAMERA[0]), FOLDER, rounds, open("/proc/loadavg").read().split()[0]))
    slow = kind == "slowfs"
    print("| command | median s | min s | max s | × floor | system calls per photo |%s" %
          (" requests per photo |" if slow else ""))
    print("|---|---:|---:|---:|---:|---:|%s" % ("---:|" if slow else ""))
    for name, _ in commands:
        ratios = [a / b for a, b in zip(times[name], times[FLOOR])]
        row = "| %s | %.3f | %.3f | %.3f | %.3f | %s |" % (
            name, median(times[name]), min(times[name]), max(times[name]), median(ratios),
            "%.1f" % (sum(calls[name].values()) / n) if name in calls else "")
        if slow:
            row += " %.2f |" % median(c.get("total", 0) / n for c in requests[name])
        print(row)
    for mine in [name for name, _ in commands if name.endswith("photonym")]:
        for base in [FLOOR] + [name for name, _ in commands if name in ("exiv2 mv", "jhead -n")]:
            ratios = [a / b for a, b in zip(times[mine], times[base])]
            print("%s / %s: %.3f (rounds: %s)" % (mine, base, median(ratios), " ".join("%.3f" % x for x in ratios)))
    for name, _ in commands:
        if name in calls:
            print("system calls per photo, %s: %s" % (name, per_photo(calls[name])))
    if slow:
        for name, _ in commands:
            print("requests per photo (round 1), %s: %s" % (name, per_photo(requests[name][0], 0.01)))
    print()


def main():
    benchkit.exit_on_signals()
    benchkit.need_root("mounting file systems")
    kinds = os.environ.get("FILESYSTEMS", "fat32 exfat").split()
    tools = {"fat32": ["mkfs.vfat", "mmd", "mcopy", "fusefat", "losetup"],
             "exfat": ["mkfs.exfat", "mount.exfat-fuse", "losetup"], "slowfs": []}
    for kind in kinds:
        if kind not in tools:
            sys.exit("FILESYSTEMS names fat32, exfat and slowfs, not %s" % kind)
        benchkit.need_tools(*tools[kind])
    if "slowfs" in kinds and not os.path.exists(slowfs):
        sys.exit("%s is not built (it needs libfuse3-dev)" % slowfs)
    if n > 9999:
        sys.exit("a camera's folder holds at most 9999 photos")
    commands = command_list()
    try:
        for kind in kinds:
            compare(kind, commands)
    finally:
        benchkit.release(work, remove=False)


main()
