#!/bin/sh
# Releases the mounts and loop devices that a killed run of the file-system
# tests left under DIR, then removes DIR.
#   release.sh DIR
dir=$1
[ -d "$dir" ] || exit 0
# Mount points under DIR, the deepest first (field 5 of mountinfo).
awk -v d="$dir/" 'index($5, d) == 1 { print $5 }' /proc/self/mountinfo | sort -r | while read -r point; do
  umount "$point" 2>/dev/null || umount -l "$point"
done
if command -v losetup > /dev/null; then
  losetup -n -O NAME,BACK-FILE 2>/dev/null | while read -r device file; do
    case "$file" in "$dir"/*) losetup -d "$device" ;; esac
  done
fi
rm -rf "$dir"
