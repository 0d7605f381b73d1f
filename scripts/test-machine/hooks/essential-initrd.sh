# The machine's initrd holds just what mounts its virtual disk: virtio's
# PCI and block drivers, and ext4.
set -e
mkdir -p "$1/etc/initramfs-tools/conf.d" "$1/etc/initramfs-tools/hooks"
echo MODULES=list >"$1/etc/initramfs-tools/conf.d/meadowbrookgate"
cat >"$1/etc/initramfs-tools/hooks/meadowbrookgate" <<'HOOK'
#!/bin/sh
[ "$1" = prereqs ] && exit 0
. /usr/share/initramfs-tools/hook-functions
force_load virtio_pci
force_load virtio_blk
force_load ext4
HOOK
chmod +x "$1/etc/initramfs-tools/hooks/meadowbrookgate"
