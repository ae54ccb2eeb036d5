#!/bin/sh
# Runs a test program with /dev/shm read-only, as in some containers, inside
# a mount namespace of its own; skipped (77) where the system allows none.
#   WithoutSharedMemory.sh PROGRAM [ARGS...]
# root needs no user namespace (none is allowed inside a chroot).
if [ "$(id -u)" -eq 0 ]; then own="--mount"; else own="--map-root-user --mount"; fi
unshare $own true 2>/dev/null || { echo "cannot check: no mount namespace"; exit 77; }
TAVO_TEST_SHM_READONLY=1 exec unshare $own \
  sh -c 'mount -t tmpfs -o ro tmpfs /dev/shm && exec "$@"' sh "$@"
