#!/bin/sh
# Runs a test program with /dev/shm read-only, as in some containers, inside
# a mount namespace of its own; skipped (77) where the system allows none.
#   WithoutSharedMemory.sh PROGRAM [ARGS...]
unshare --map-root-user --mount true 2>/dev/null || { echo "cannot check: no user namespace"; exit 77; }
TAVO_TEST_SHM_READONLY=1 exec unshare --map-root-user --mount \
  sh -c 'mount -t tmpfs -o ro tmpfs /dev/shm && exec "$@"' sh "$@"
