#!/bin/sh
# Releases the mounts, loop devices and FUSE drivers that a killed run of the
# file-system tests left under DIR, then removes DIR.
#   release.sh DIR
dir=$1
[ -d "$dir" ] || exit 0
alive() {
  [ -r "/proc/$1/stat" ] || return 1
  set -- "$2" $(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null)
  [ "$1" = "${21}" ]
}
# The drivers the tests started (rclone, sshfs and its sftp-server, fusefat,
# fuse2fs, unionfs-fuse, slowfs), each listed as "pid start-time" in a kind's daemons file.
# One that a test stopped, to play a daemon that hangs, goes on first: the
# look at its mount that umount takes would wait for it.
find "$dir" -name daemons -type f 2>/dev/null | while read -r list; do
  while read -r pid start; do
    if alive "$pid" "$start"; then kill -s CONT "$pid" 2>/dev/null; fi
  done < "$list"
done
# Mount points under DIR, the deepest first (field 5 of mountinfo).
awk -v d="$dir/" 'index($5, d) == 1 { print $5 }' /proc/self/mountinfo | sort -r | while read -r point; do
  umount "$point" 2>/dev/null || umount -l "$point"
done
# Once unmounted the drivers end by themselves; one that does not is ended,
# if it is still the process of that number and start time.
find "$dir" -name daemons -type f 2>/dev/null | while read -r list; do
  while read -r pid start; do
    for signal in TERM KILL; do
      tries=20
      while [ $tries -gt 0 ] && alive "$pid" "$start"; do sleep 0.1; tries=$((tries - 1)); done
      alive "$pid" "$start" || break
      kill -s $signal "$pid" 2>/dev/null
    done
  done < "$list"
done
if command -v losetup > /dev/null; then
  losetup -n -O NAME,BACK-FILE 2>/dev/null | while read -r device file; do
    case "$file" in "$dir"/*) losetup -d "$device" ;; esac
  done
fi
rm -rf "$dir"
