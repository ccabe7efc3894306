"""What the benchmark scripts share: camera-like photos, the measured runs,
cold caches, and file systems made and mounted for a run (images on loop
devices, FUSE mounts, slowfs) that are all released afterwards.

    python3 bench/benchkit.py release DIR

releases every mount and loop device under DIR and removes DIR: the scripts
run it when they end, however they end.
"""
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

SLOWFS_COUNTS = "slowfs requests:"


def corpus_dir(build):
    """The build's PHOTONYM_CORPUS_DIR."""
    try:
        for line in open(os.path.join(build, "CMakeCache.txt")):
            if line.startswith("PHOTONYM_CORPUS_DIR:"):
                return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return ""


def camera_file(top, build):
    """A real camera file (from the corpus when it is there) and its date."""
    real = os.path.join(corpus_dir(build), "exif-samples", "jpg", "Canon_40D.jpg")
    if os.path.exists(real):
        return open(real, "rb").read(), b"2008:05:30 15:56:01"
    return open(os.path.join(top, "examples", "IMG_0042.JPG"), "rb").read(), b"2013:05:12 14:22:33"


def capture_date(k):
    """The k-th of distinct capture minutes, so that no two photos share a new name."""
    day, minute = divmod(k, 24 * 60)
    return b"2009:%02d:%02d %02d:%02d:00" % (1 + day // 28 % 12, 1 + day % 28, minute // 60, minute % 60)


def write_photos(folder, names, camera, size, sparse=True):
    """Writes the photos `names` into `folder`: the camera file with the k-th
    capture date, then zeros up to `size` bytes (a sparse hole, or written
    bytes where the file system has no holes)."""
    data, date = camera
    os.makedirs(folder, exist_ok=True)
    for k, name in enumerate(names):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data.replace(date, capture_date(k)))
            if size > len(data):
                if sparse:
                    f.truncate(size)
                else:
                    f.write(bytes(size - len(data)))


def run(measure, argv, cwd, log=None):
    """Runs argv in cwd under run_measured; returns seconds, peak RSS in KiB and
    bytes read. The command's output is dropped, or kept in the file log."""
    out = open(log, "wb") if log else subprocess.DEVNULL
    try:
        done = subprocess.run([measure] + argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE)
    finally:
        if log:
            out.close()
    errors = done.stderr.decode(errors="replace").splitlines()
    if log:
        with open(log, "a") as f:
            f.writelines(line + "\n" for line in errors[:-1])
    if done.returncode not in (0, 1):
        print("warning: %s exited with %d" % (argv[0], done.returncode), file=sys.stderr)
    seconds, rss, read = errors[-1].split()
    return float(seconds), int(rss), int(read)


def median(values):
    return statistics.median(list(values))


def exit_on_signals():
    """SIGINT, SIGTERM and SIGHUP end the script through its finally blocks,
    which release what it mounted."""
    def leave(number, frame):
        raise SystemExit(128 + number)
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, leave)


def need_root(why):
    if os.geteuid() != 0:
        sys.exit("%s needs root" % why)


def need_tools(*tools):
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        sys.exit("not installed: %s" % " ".join(missing))


def quiet(argv, cwd=None):
    """Runs a set-up step, which must succeed; its output is shown only when it fails."""
    done = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(argv), done.stdout.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


def start_daemon(argv, log):
    """Runs a command that leaves a daemon behind (a FUSE mount): its output
    goes to log, which the daemon may keep open, and is shown if it fails."""
    with open(log, "ab") as out:
        code = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT).returncode
    if code != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(argv), open(log, errors="replace").read()[-2000:]))


def drop_caches():
    """Writes out what is pending, then empties the page cache and the caches
    of names and inodes."""
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def warm_program(program):
    """Reads a program and the shared libraries it loads back into the cache,
    so that after drop_caches() only the files it works on are cold."""
    path = shutil.which(program)
    if path is None:
        return
    files = [path]
    try:
        listed = subprocess.run(["ldd", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
        files += re.findall(r"(/\S+) \(0x", listed)
    except OSError:
        pass
    for name in files:
        try:
            with open(name, "rb") as f:
                while f.read(1 << 20):
                    pass
        except OSError:
            pass


def mount_points_under(folder):
    """The mount points below folder, the deepest first."""
    folder = os.path.realpath(folder) + "/"
    points = []
    for line in open("/proc/self/mountinfo"):
        point = re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), line.split()[4])
        if point.startswith(folder):
            points.append(point)
    return sorted(points, reverse=True)


def wait_for_mount(point, process=None, seconds=30):
    """Waits until point is a mount point; fails when process ends first."""
    point = os.path.realpath(point)
    deadline = time.monotonic() + seconds
    while point not in mount_points_under(os.path.dirname(point)):
        if process is not None and process.poll() is not None:
            raise RuntimeError("%s ended before %s was mounted" % (process.args[0], point))
        if time.monotonic() > deadline:
            raise RuntimeError("%s was not mounted in %d s" % (point, seconds))
        time.sleep(0.01)


def unmount(point):
    if subprocess.run(["umount", point], stderr=subprocess.DEVNULL).returncode != 0:
        subprocess.run(["umount", "-l", point], stderr=subprocess.DEVNULL)


def attach_loop(image):
    """A loop device for image, with direct I/O, so that its blocks are
    cached once (by the file system on it), as on a disk."""
    return quiet(["losetup", "--direct-io=on", "--find", "--show", image]).strip()


def detach_loop(device):
    subprocess.run(["losetup", "-d", device], stderr=subprocess.DEVNULL)


def release(folder, remove=True):
    """Unmounts everything below folder, detaches the loop devices of images in
    it, and removes it."""
    if not os.path.isdir(folder):
        return
    for point in mount_points_under(folder):
        unmount(point)
    real = os.path.realpath(folder) + "/"
    if shutil.which("losetup"):
        listed = subprocess.run(["losetup", "-n", "-O", "NAME,BACK-FILE"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL).stdout.decode()
        for line in listed.splitlines():
            fields = line.split(None, 1)
            if len(fields) == 2 and fields[1].strip().startswith(real):
                detach_loop(fields[0])
    if remove:
        shutil.rmtree(folder, ignore_errors=True)


def make_ext4(image, point, size):
    """An ext4 file system of size bytes in the sparse file image, on a loop
    device, mounted at point; returns the device. Its inode tables and journal
    are written out at once, so that no lazy initialisation runs beside the
    measurements."""
    with open(image, "wb") as f:
        f.truncate(size)
    quiet(["mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0", image])
    device = attach_loop(image)
    os.makedirs(point, exist_ok=True)
    quiet(["mount", device, point])
    return device


def prepare_place(where, work, size, slowfs, delay_ms, mounted):
    """Where a benchmark's files are made and where its commands find them,
    by FILESYSTEM (`where`): in work (tmpdir), on an ext4 image of `size`
    bytes on a loop device (ext4), or on slowfs over such an image (slowfs),
    whose files are made in its backing folder. The slowfs mount is added to
    `mounted`, to be stopped before the rest is released."""
    if where == "tmpdir":
        return work, work
    if where not in ("ext4", "slowfs"):
        sys.exit("FILESYSTEM is tmpdir, ext4 or slowfs, not %s" % where)
    need_root("FILESYSTEM=%s" % where)
    need_tools("mkfs.ext4", "losetup")
    backing = os.path.join(work, "ext4")
    make_ext4(os.path.join(work, "ext4.img"), backing, size)
    if where == "ext4":
        return backing, backing
    if not os.path.exists(slowfs):
        sys.exit("%s is not built (it needs libfuse3-dev)" % slowfs)
    mounted.append(SlowFs(slowfs, backing, os.path.join(work, "slowfs"), delay_ms))
    return backing, os.path.join(work, "slowfs")


class SlowFs:
    """slowfs mounted at point over backing, for as long as the object is in use."""

    def __init__(self, program, backing, point, delay_ms):
        os.makedirs(point, exist_ok=True)
        self.point = point
        self.process = subprocess.Popen([program, "-f", "--delay=%s" % delay_ms, backing, point],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        try:
            wait_for_mount(point, self.process)
        except BaseException:
            self.process.kill()
            self.process.wait()
            raise

    def stop(self):
        """Unmounts it; returns the requests it answered, by kind and as 'total'."""
        unmount(self.point)
        out = self.process.communicate()[0].decode()
        lines = [line for line in out.splitlines() if line.startswith(SLOWFS_COUNTS)]
        if not lines:
            return {}
        pairs = (item.split("=") for item in lines[-1][len(SLOWFS_COUNTS):].split())
        return {kind: int(count) for kind, count in pairs}


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "release":
        release(sys.argv[2])
    else:
        sys.exit("usage: benchkit.py release DIR")
